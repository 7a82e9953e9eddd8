#pragma once

#include "core/documents/pdf_document_builder.h"
#include "features/kpo/domain/kpo_book.h"

#include <QByteArray>
#include <QList>

#include <QCoro/QCoroTask>

namespace korvik::kpo {

// The turnover book as a PDF: A4 landscape, margins 28 pt left and right, 32 top and 36
// bottom. Page 1 opens with the book's title, "KPO " and the year, the kind of a filtered
// book and the taxpayer's lines; then the table of the rows given (their book numbers kept,
// heads repeated on every page, a row never split) closed by the sums of the rows shown, or
// the empty-book text. From page 2 a running header names the year and the company; every
// page has "Strana N / M" in its footer. Nothing is drawn outside the margins.
class KpoPdfDocument
{
public:
    struct Written
    {
        QByteArray bytes;
        QList<documents::PdfTextRecord> texts;
        int pageCount = 0;
    };

    // Lays the book out and writes it on the calling thread. Throws PdfExportException with
    // a Serbian text when it cannot.
    static Written write(const KpoBook &book);
    // The PDF bytes, written on the PDF engine's thread.
    static QCoro::Task<QByteArray> build(KpoBook book);
};

} // namespace korvik::kpo

#pragma once

#include <QByteArray>
#include <QString>

#include <QCoro/QCoroTask>

#include <memory>

namespace korvik::files {
class PdfOutputGateway;
}

namespace korvik::invoices {

// Generated PDF bytes with the file name they are offered under.
struct GeneratedPdfDocument
{
    QByteArray bytes;
    QString fileName;

    friend bool operator==(const GeneratedPdfDocument &, const GeneratedPdfDocument &) = default;
};

// The download, print and share actions for any generated PDF (invoices, the turnover book,
// reports, payment slips): each checks the bytes (ensureValidPdf) and normalises the file
// name (normalizePdfFileName) before the gateway delivers them. Every failure is a
// PdfExportException with a Serbian text.
class PdfActions
{
public:
    explicit PdfActions(std::shared_ptr<files::PdfOutputGateway> gateway);

    // The saved path. A closed save dialog fails with "Čuvanje PDF-a je otkazano.", a
    // failed save with "PDF fajl nije sačuvan.".
    QCoro::Task<QString> download(QByteArray bytes, QString fileName) const;
    // Completes when the print dialog is done; fails with "PDF nije moguće odštampati.".
    QCoro::Task<> printPdf(QByteArray bytes, QString fileName) const;
    // Completes when the PDF is handed over; fails with "Deljenje PDF-a nije uspelo.".
    QCoro::Task<> share(QByteArray bytes, QString fileName) const;

private:
    std::shared_ptr<files::PdfOutputGateway> m_gateway;
};

} // namespace korvik::invoices

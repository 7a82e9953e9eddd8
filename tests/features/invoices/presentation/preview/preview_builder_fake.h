#pragma once

// A PDF builder whose builds the test finishes by hand: each call is recorded with the
// document it was given and completes (or fails) only when the test says so.

#include "features/invoices/application/invoice_document_data.h"
#include "features/invoices/presentation/preview/invoice_live_preview_renderer.h"

#include <QByteArray>
#include <QCoro/QCoroFuture>
#include <QFuture>
#include <QList>
#include <QPromise>

#include <memory>
#include <stdexcept>

namespace korvik::invoices::testing {

class ManualPdfBuilder
{
public:
    struct Call
    {
        InvoiceDocumentData data;
        std::shared_ptr<QPromise<bool>> done;
    };

    // The bytes a successful build of `numberLabel` gives.
    static QByteArray bytesOf(const QString &numberLabel)
    {
        return QByteArrayLiteral("%PDF-1.4 ") + numberLabel.toUtf8() + QByteArrayLiteral("\n%%EOF");
    }

    InvoiceLivePreviewRenderer::Builder builder()
    {
        return [this](InvoiceDocumentData data) -> QCoro::Task<QByteArray> {
            auto done = std::make_shared<QPromise<bool>>();
            done->start();
            calls.append({data, done});
            QFuture<bool> finished = done->future();
            const bool ok = co_await finished;
            if (!ok)
                throw std::runtime_error("build failed");
            co_return bytesOf(data.numberLabel);
        };
    }

    void finish(int index, bool ok = true)
    {
        calls[index].done->addResult(ok);
        calls[index].done->finish();
    }

    QList<Call> calls;
};

inline std::shared_ptr<const InvoiceDocumentData> numbered(const QString &numberLabel)
{
    auto data = std::make_shared<InvoiceDocumentData>();
    data->numberLabel = numberLabel;
    return data;
}

} // namespace korvik::invoices::testing

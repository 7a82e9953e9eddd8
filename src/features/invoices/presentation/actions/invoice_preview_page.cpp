#include "features/invoices/presentation/actions/invoice_preview_page.h"

#include "app/design/lumeno_detail_header.h"
#include "app/design/lumeno_page_scaffold.h"
#include "app/navigation/navigator.h"
#include "app/navigation/route.h"
#include "features/invoices/application/invoice_pdf_document.h"

#include <QBuffer>
#include <QPdfDocument>
#include <QPdfView>
#include <QPointer>

namespace korvik::invoices {

using app::navigation::Navigator;
using app::navigation::RouteSpec;

namespace {

// The document is the view's child: QWidget's destructor deletes it after QPdfView's own
// destructor ran, and the closing document's statusChanged would reach the half-destroyed
// view. Letting go of it first leaves nobody listening.
class PreviewPdfView : public QPdfView
{
public:
    using QPdfView::QPdfView;
    ~PreviewPdfView() override { setDocument(nullptr); }
};

} // namespace

QWidget *makePdfPreviewPage(const QString &title, const QByteArray &pdfBytes)
{
    auto *view = new PreviewPdfView(nullptr);
    view->setObjectName(QStringLiteral("invoicePdfPreview"));
    view->setPageMode(QPdfView::PageMode::MultiPage);
    view->setZoomMode(QPdfView::ZoomMode::FitToWidth);
    // The document reads from the buffer for as long as it lives: both belong to the view.
    auto *buffer = new QBuffer(view);
    buffer->setData(pdfBytes);
    buffer->open(QIODevice::ReadOnly);
    auto *document = new QPdfDocument(view);
    document->load(buffer);
    view->setDocument(document);
    auto *header = new design::LumenoDetailHeader(title);
    auto *page = new design::LumenoPageScaffold(view, header);
    page->setObjectName(QStringLiteral("invoicePreviewPage"));
    return page;
}

QCoro::Task<> openInvoicePreview(QWidget *context, InvoiceDocumentData data)
{
    QPointer<QWidget> guard(context);
    const QByteArray bytes = co_await InvoicePdfDocument::buildData(std::move(data));
    if (!guard)
        co_return;
    QPointer<Navigator> navigator = Navigator::of(guard);
    if (!navigator)
        co_return;
    auto build = [bytes]() { return makePdfPreviewPage(QStringLiteral("Pregled PDF-a"), bytes); };
    co_await navigator->push(RouteSpec::page(std::move(build), QStringLiteral("invoicePreview")));
}

} // namespace korvik::invoices

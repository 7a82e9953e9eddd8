#pragma once

// Opening the editor page on a ScreenHost over an EditorFixture, filling its least data and
// making stored documents to open, for the page tests that drive it through its widgets.

#include "editor_fixture.h"

#include "app/services/providers.h"
#include "core/platform/clock.h"

#include <QPointer>
#include <QPushButton>

namespace korvik::invoices::testing {

inline QWidget *plainRootPage()
{
    return new QLabel(QStringLiteral("Fakture"));
}

inline InvoiceEditorInputs editorKind(InvoiceDocumentKind documentKind)
{
    InvoiceEditorInputs inputs;
    inputs.documentKind = documentKind;
    return inputs;
}

inline InvoiceEditorInputs storedDocument(qint64 id)
{
    InvoiceEditorInputs inputs;
    inputs.invoiceId = id;
    return inputs;
}

// The page for `inputs` with the given backend and dialogs, once its form (or, for a
// document that shows no form, its first phase) is on screen.
inline InvoiceEditorPage *openEditorWith(const testsupport::ScreenHost &host, InvoiceEditorInputs inputs,
                                         InvoiceEditorBackend backend, InvoiceEditorDialogs dialogs,
                                         bool waitForForm = true)
{
    host.navigator()->pushRoute(app::navigation::RouteSpec::page(
        [inputs, backend, dialogs] { return new InvoiceEditorPage(inputs, backend, dialogs); }));
    if (!waitForForm)
        return editorOf(host);
    if (!QTest::qWaitFor([&host] { return editorWidget(host, names::primaryButton) != nullptr; }, 30000))
        return nullptr;
    return editorOf(host);
}

inline InvoiceEditorPage *openEditorOn(const testsupport::ScreenHost &host, EditorFixture &fixture,
                                       InvoiceEditorInputs inputs)
{
    return openEditorWith(host, std::move(inputs), InvoiceEditorBackend::fromContainer(&fixture.workspace.container()),
                          InvoiceEditorDialogs::standard());
}

// A client, a description and a price in the first row.
inline void fillLeast(const testsupport::ScreenHost &host, qint64 clientId,
                      const QString &price = QStringLiteral("1500,50"))
{
    chooseClient(host, clientId);
    typeDescription(host, 1, QStringLiteral("Izrada sajta"));
    typePrice(host, 1, price);
    QTRY_COMPARE(editorOf(host)->state()->items().first()->price(), price);
}

inline void pressButton(const testsupport::ScreenHost &host, const QString &name)
{
    auto *button = editorWidget<QPushButton>(host, name);
    QVERIFY2(button, qPrintable(name));
    QTRY_VERIFY(button->isEnabled());
    button->click();
}

// A draft of `kind` written by the editor itself (client, one row of `price`), saved and
// closed; its id.
inline qint64 storeDraft(EditorFixture &fixture, InvoiceDocumentKind kind = InvoiceDocumentKind::invoice,
                         const QString &price = QStringLiteral("1000"))
{
    testsupport::ScreenHost host(&fixture.workspace.container(), plainRootPage);
    InvoiceEditorPage *page = openEditorOn(host, fixture, editorKind(kind));
    if (!page)
        return 0;
    fillLeast(host, fixture.clientId, price);
    if (!testsupport::waitForTask(page->save(false, false)))
        return 0;
    return page->state()->fields().createdDraftId.value_or(0);
}

} // namespace korvik::invoices::testing

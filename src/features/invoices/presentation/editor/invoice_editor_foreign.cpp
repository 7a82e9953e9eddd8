// The editor page's operations for foreign documents (the central bank's rate, the currency,
// a foreign bank account), the advances applied to an invoice, the link to its pro-forma and
// the exchange calculator. Each checks after every await that the page is still there.

#include "app/hooks/task_runner.h"
#include "core/errors/user_text.h"
#include "core/formatters/currency_formatter.h"
#include "core/formatters/date_formatter.h"
#include "core/forms/description_editor/description_controller.h"
#include "core/forms/ui/action_feedback.h"
#include "features/invoices/domain/invoice_exchange_rate_policy.h"
#include "features/invoices/domain/invoice_numbering.h"
#include "features/invoices/presentation/editor/invoice_editor_page.h"

namespace korvik::invoices {

namespace {

// 1171235 gives "11712.35": the price text of a row, with a point.
QString priceText(qint64 minor)
{
    const bool negative = minor < 0;
    // The size is taken in unsigned arithmetic because negating the smallest qint64 would
    // overflow. The sign goes back on as text, so -5 becomes magnitude 5 and then "-0.05".
    const quint64 magnitude = negative ? quint64(0) - quint64(minor) : quint64(minor);
    // The remainder is padded to two digits: 1205 must give "12.05", and without the padding it
    // would read "12.5".
    return (negative ? QStringLiteral("-") : QString()) + QString::number(magnitude / 100) + QLatin1Char('.') +
           QStringLiteral("%1").arg(magnitude % 100, 2, 10, QLatin1Char('0'));
}

} // namespace

// The request taken from the state travels through the whole load: its currency and date go to the
// lookup, and the same object is handed back when the quote is applied and when the load ends. A
// failed lookup is shown on the page, while any other exception leaves the coroutine after the
// load has been ended.
QCoro::Task<> InvoiceEditorPage::loadExchangeRate(bool showSuccess)
{
    QPointer<InvoiceEditorPage> self(this);
    const std::optional<InvoiceRateRequest> request = m_state->beginRateLoad();
    if (!request)
        co_return;
    std::exception_ptr other;
    try {
        const ExchangeRateQuote quote = co_await m_backend.exchangeRate(request->currency, request->date);
        // The order of the operands matters. The page is tested before its state is touched, and
        // showSuccess comes last so that a silent load still applies its quote.
        if (self &&
            m_state->applyRateQuote(*request, InvoiceExchangeRatePolicy::format(quote.rateScaled), quote.date,
                                    quote.source) &&
            showSuccess)
            forms::showActionFeedback(this, QStringLiteral("Srednji kurs NBS je učitan."),
                                      forms::FeedbackKind::Success);
    } catch (const ExchangeRateLookupException &error) {
        // A lookup that is no longer the latest fails silently, so its error does not appear over
        // the result of a newer one.
        if (self && m_state->isLatestRate(request->generation))
            forms::showActionFeedback(this, error.message(), forms::FeedbackKind::Error);
    } catch (...) {
        // Held back instead of thrown on at once, since the load must be ended first.
        other = std::current_exception();
    }
    if (!self)
        co_return;
    // Reached after a quote, a failed lookup and any other exception alike, as long as the page
    // exists. A return placed above this point would leave the load open in the state.
    m_state->endRateLoad(*request);
    if (other)
        std::rethrow_exception(other);
}

void InvoiceEditorPage::chooseCurrency(const QString &currency)
{
    // Picking the current currency again must not start another lookup. The empty text is what the
    // currency list returns for an index outside it.
    if (currency.isEmpty() || currency == m_state->fields().currency)
        return;
    m_state->chooseCurrency(currency);
    // The new currency is set before the load starts, because the load takes its request from the
    // state. With false a successful load says nothing, but a failed lookup is still reported.
    app::startTask(loadExchangeRate(false));
}

QCoro::Task<> InvoiceEditorPage::addForeignAccount()
{
    QPointer<InvoiceEditorPage> self(this);
    const std::optional<database::BankAccount> account =
        co_await m_dialogs.addForeignAccount(this, m_state->fields().currency);
    if (!self || !account)
        co_return;
    // Read again after the dialog instead of kept from before it, so the account is compared with
    // the currency the document has now.
    const QString currency = m_state->fields().currency;
    // Wrapping the currency in an optional makes an account without a currency count as different.
    // A USD account added to a EUR invoice gets the warning below, and the payment fields stay as
    // they were.
    if (account->currency == std::optional<QString>(currency)) {
        m_state->applyPaymentAccount(*account);
        co_return;
    }
    forms::showActionFeedback(this,
                              QStringLiteral("Račun je sačuvan, ali njegova valuta nije ") + currency +
                                  QStringLiteral(". Izabrani račun fakture nije promenjen."),
                              forms::FeedbackKind::Warning);
}

QCoro::Task<> InvoiceEditorPage::selectProforma()
{
    QPointer<InvoiceEditorPage> self(this);
    const std::optional<qint64> clientId = m_state->fields().clientId;
    if (!clientId)
        co_return;
    // A document opened by id uses that id; otherwise the draft created from this page counts, if
    // there is one.
    const std::optional<qint64> documentId =
        m_state->inputs().invoiceId ? m_state->inputs().invoiceId : m_state->fields().createdDraftId;
    const QList<database::Invoice> proformas = co_await m_backend.draftProformas(*clientId, m_state->fields().currency);
    if (!self)
        co_return;
    QList<InvoiceProformaOption> options;
    for (const database::Invoice &proforma : proformas) {
        // One lookup per pro-forma, each followed by its own page check. For document 7, a
        // pro-forma linked to invoice 7 is offered and one linked to invoice 9 is skipped. A
        // document without an id compares as -1.
        const std::optional<database::Invoice> made = co_await m_backend.linkedInvoice(proforma.id);
        if (!self)
            co_return;
        // One another document came from is taken; the one linked to this document stays.
        if (made && made->id != documentId.value_or(-1))
            continue;
        options.append({proforma.id, numberLabel(proforma) + QStringLiteral(" · ") +
                                         formatters::formatDate(proforma.issueDate.date()) + QStringLiteral(" · ") +
                                         formatters::formatCurrency(proforma.totalAmountMinor, proforma.currency)});
    }
    const std::optional<InvoiceProformaChoice> choice =
        co_await m_dialogs.pickProforma(this, options, m_state->fields().sourceProformaId.has_value());
    if (!self || !choice)
        co_return;
    // A choice with an empty id removes the link. It differs from a cancelled dialog, which gives
    // no choice at all and has returned above.
    m_state->set(&InvoiceEditorFields::sourceProformaId, choice->proformaId);
}

QCoro::Task<> InvoiceEditorPage::selectAdvances()
{
    QPointer<InvoiceEditorPage> self(this);
    const std::optional<qint64> clientId = m_state->fields().clientId;
    if (!clientId)
        co_return;
    const std::optional<qint64> documentId =
        m_state->inputs().invoiceId ? m_state->inputs().invoiceId : m_state->fields().createdDraftId;
    std::exception_ptr failure;
    try {
        // The try block covers the query and the dialog, so an exception from either ends in the
        // same message on the page.
        const QList<AvailableAdvance> available =
            co_await m_backend.availableAdvances(*clientId, m_state->fields().currency, documentId);
        if (!self)
            co_return;
        const std::optional<QList<InvoiceDocumentAdvance>> chosen =
            co_await m_dialogs.pickAdvances(this, available, m_state->fields().advances, m_state->advancesMaxAmount());
        if (!self || !chosen)
            co_return;
        // Replaces the whole list. An accepted empty list therefore clears the advances, while a
        // cancelled dialog leaves them alone.
        m_state->set(&InvoiceEditorFields::advances, *chosen);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !failure)
        co_return;
    QString text;
    try {
        // Thrown again only to find its type. Both handlers end here, so nothing leaves the
        // coroutine.
        std::rethrow_exception(failure);
    } catch (const std::exception &error) {
        text = userFacingText(error, QStringLiteral("Pokušajte ponovo."));
    } catch (...) {
        text = QStringLiteral("Pokušajte ponovo.");
    }
    forms::showActionFeedback(this, QStringLiteral("Avansni računi nisu dostupni: ") + text,
                              forms::FeedbackKind::Error);
}

void InvoiceEditorPage::removeAdvance(qint64 advanceInvoiceId)
{
    // Works on a copy and sets the whole list back through the state. An id that is not in the
    // list removes nothing.
    QList<InvoiceDocumentAdvance> advances = m_state->fields().advances;
    advances.removeIf(
        [advanceInvoiceId](const InvoiceDocumentAdvance &a) { return a.advanceInvoiceId == advanceInvoiceId; });
    m_state->set(&InvoiceEditorFields::advances, advances);
}

QCoro::Task<> InvoiceEditorPage::openExchangeCalculator()
{
    QPointer<InvoiceEditorPage> self(this);
    // This reference into the state is read only before the await. What the dialog needs is copied
    // into inputs, and later decisions ask the state again.
    const InvoiceEditorFields &f = m_state->fields();
    InvoiceCalculatorInputs inputs;
    inputs.foreign = m_state->isForeign();
    inputs.currency = f.currency;
    inputs.rateText = inputs.foreign ? f.rateText : QString();
    inputs.rateSource = f.rateSource;
    inputs.rateDate = f.issueDate.value_or(f.dateFallback);
    inputs.documentAmountMinor = m_state->total().value_or(0);
    // Descriptions are added in item order, so the result's targetRow is a position in the same
    // list.
    for (InvoiceItemFields *row : m_state->items())
        inputs.rows.append(row->description()->text());
    inputs.lookup = m_backend.exchangeRate;
    const std::optional<InvoiceCalculatorResult> result = co_await m_dialogs.exchangeCalculator(this, inputs);
    if (!self || !result)
        co_return;
    if (m_state->isForeign()) {
        m_state->applyCalculatedRate(result->rateText, result->rateSource, result->rateDate);
    } else {
        // value() gives a null row for an index outside the list, for example when the document
        // has fewer rows than when the dialog opened. Then nothing is applied and no success is
        // shown.
        InvoiceItemFields *row = m_state->items().value(result->targetRow);
        if (!row)
            co_return;
        row->setPrice(priceText(result->convertedMinor));
    }
    forms::showActionFeedback(this, QStringLiteral("Proračun je primenjen na fakturu."), forms::FeedbackKind::Success);
}

} // namespace korvik::invoices

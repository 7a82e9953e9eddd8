// The state's part for foreign documents and advances: the rate with its lookups, the
// currency, and the amount the advances may cover.

#include "core/formatters/currency_formatter.h"
#include "features/invoices/domain/invoice_exchange_rate_policy.h"
#include "features/invoices/presentation/editor/invoice_editor_page_state.h"

namespace korvik::invoices {

// Starts a lookup for a foreign document with an issue date; otherwise there is nothing to ask
// for. The returned request carries the raised generation, by which applyRateQuote and endRateLoad
// tell its answer from an outdated one.
std::optional<InvoiceRateRequest> InvoiceEditorPageState::beginRateLoad()
{
    if (!isForeign() || !m_fields.issueDate)
        return std::nullopt;
    InvoiceRateRequest request{m_fields.rateGeneration + 1, m_fields.currency, *m_fields.issueDate};
    set(&InvoiceEditorFields::rateGeneration, request.generation);
    set(&InvoiceEditorFields::loadingRate, true);
    return request;
}

bool InvoiceEditorPageState::applyRateQuote(const InvoiceRateRequest &request, const QString &rateText, QDate date,
                                            const QString &source)
{
    // The user may have typed a rate or chosen another currency while the lookup ran; such a late
    // quote must not overwrite the newer input.
    if (!isLatestRate(request.generation) || m_fields.currency != request.currency)
        return false;
    set(&InvoiceEditorFields::rateText, rateText);
    set(&InvoiceEditorFields::rateDate, std::optional<QDate>(date));
    set(&InvoiceEditorFields::rateSource, source);
    return true;
}

void InvoiceEditorPageState::endRateLoad(const InvoiceRateRequest &request)
{
    // An outdated request ending late must not clear the loading mark of the lookup that replaced
    // it.
    if (isLatestRate(request.generation))
        set(&InvoiceEditorFields::loadingRate, false);
}

// Raising the generation shuts out a lookup still running. Its endRateLoad will then do nothing,
// so the loading mark is cleared here.
void InvoiceEditorPageState::typeRate(const QString &text)
{
    set(&InvoiceEditorFields::rateText, text);
    set(&InvoiceEditorFields::rateSource, QStringLiteral("manual"));
    set(&InvoiceEditorFields::rateDate, m_fields.issueDate);
    set(&InvoiceEditorFields::rateGeneration, m_fields.rateGeneration + 1);
    set(&InvoiceEditorFields::loadingRate, false);
}

// Clears text and date together, so rateValid() fails until a new rate is set.
void InvoiceEditorPageState::invalidateExchangeRate()
{
    set(&InvoiceEditorFields::rateGeneration, m_fields.rateGeneration + 1);
    set(&InvoiceEditorFields::rateText, QString());
    set(&InvoiceEditorFields::rateDate, std::optional<QDate>());
    set(&InvoiceEditorFields::rateSource, QStringLiteral("manual"));
}

void InvoiceEditorPageState::chooseCurrency(const QString &currency)
{
    set(&InvoiceEditorFields::currency, currency);
    invalidateExchangeRate();
}

bool InvoiceEditorPageState::rateValid() const
{
    // Read with six decimals: 117.25 becomes 117250000, and the smallest rate accepted is
    // 0.000001.
    const std::optional<qint64> rate = formatters::parseDecimalToMinor(m_fields.rateText, 6);
    if (!rate || *rate < 1 || !m_fields.issueDate || !m_fields.rateDate)
        return false;
    return InvoiceExchangeRatePolicy::matches(DateTime::startOfDay(*m_fields.rateDate),
                                              DateTime::startOfDay(*m_fields.issueDate));
}

void InvoiceEditorPageState::applyCalculatedRate(const QString &rateText, const QString &source, QDate date)
{
    set(&InvoiceEditorFields::rateGeneration, m_fields.rateGeneration + 1);
    set(&InvoiceEditorFields::loadingRate, false);
    set(&InvoiceEditorFields::rateText, rateText);
    set(&InvoiceEditorFields::rateSource, source);
    set(&InvoiceEditorFields::rateDate, std::optional<QDate>(date));
}

qint64 InvoiceEditorPageState::advancesMaxAmount() const
{
    const qint64 documentTotal = total().value_or(0);
    qint64 payments = 0;
    if (m_fields.details) {
        for (const database::Payment &payment : m_fields.details->payments) {
            // A sum that overflows leaves nothing to cover instead of a wrapped figure.
            if (__builtin_add_overflow(payments, payment.amountMinor, &payments))
                return 0;
        }
    }
    qint64 left = 0;
    if (__builtin_sub_overflow(documentTotal, payments, &left))
        return 0;
    // With a total of 10000, payments of 3000 leave 7000 and payments of 12000 leave 0. The upper
    // bound is itself kept at 0 or more, since std::clamp needs its low bound not above its high
    // one.
    return std::clamp<qint64>(left, 0, std::max<qint64>(documentTotal, 0));
}

} // namespace korvik::invoices

#pragma once

#include "features/invoices/application/exchange_rate_service.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QFrame>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace korvik::forms {
class ActionFeedbackMessage;
}

namespace korvik::invoices {

// What the "NBS kalkulator" starts from, taken from the editor when it opens.
struct InvoiceCalculatorInputs
{
    bool foreign = false;
    // Foreign: the document's currency; domestic: the calculation starts in "EUR".
    QString currency;
    // Foreign: the editor's rate text; domestic: empty.
    QString rateText;
    QString rateSource;
    // The issue day, or the editor's fallback day without one.
    QDate rateDate;
    // Foreign: the document's total after its fixed discount (the base amount).
    qint64 documentAmountMinor = 0;
    // The description text of each item row, in order.
    QStringList rows;
    std::function<QCoro::Task<ExchangeRateQuote>(QString currency, QDate date)> lookup;
};

// What "Primeni na fakturu" hands back.
struct InvoiceCalculatorResult
{
    QString rateText;
    QString rateSource;
    QDate rateDate;
    int targetRow = 0;
    // The converted value in dinar minor units.
    qint64 convertedMinor = 0;
};

// "NBS kalkulator" ("exchangeCalculatorDialog"): converts an amount of a foreign currency
// into dinars at a rate loaded from the central bank or typed by hand. The product of the
// amount and the rate is formed in 128 bits; a converted value beyond 64 bits is refused
// ("Iznos je prevelik za proračun.") and cannot be applied.
class InvoiceExchangeCalculator : public QFrame
{
    Q_OBJECT

public:
    using Close = std::function<void(std::optional<InvoiceCalculatorResult>)>;

    InvoiceExchangeCalculator(InvoiceCalculatorInputs inputs, Close close, QWidget *parent = nullptr);

    // (amount x rate + 500000) / 1000000, truncated; absent when it leaves 64 bits.
    static std::optional<qint64> convert(qint64 amountMinor, qint64 rateScaled);

    bool isLoading() const { return m_loading; }

private:
    QCoro::Task<> loadRate();
    qint64 baseAmount() const;
    qint64 rate() const;
    void refresh();

    InvoiceCalculatorInputs m_inputs;
    Close m_close;
    QString m_currency;
    QString m_rateSource;
    bool m_loading = false;
    QLabel *m_summary = nullptr;
    QComboBox *m_currencyField = nullptr;
    QLineEdit *m_amount = nullptr;
    QComboBox *m_row = nullptr;
    QLineEdit *m_rate = nullptr;
    QPushButton *m_load = nullptr;
    forms::ActionFeedbackMessage *m_error = nullptr;
    QLabel *m_result = nullptr;
    QPushButton *m_apply = nullptr;
};

} // namespace korvik::invoices

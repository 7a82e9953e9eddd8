/*
 * Converts a foreign amount into dinars with integer arithmetic, the amount in hundredths and the
 * rate in millionths. The constructor builds the dialog and ties edits to refresh(), which reads
 * the texts afresh through baseAmount() and rate(), shows the result and decides whether it can be
 * applied. A foreign document brings its own fixed amount, while a domestic one lets the user
 * choose currency, amount and item row. loadRate() fills the rate field asynchronously and records
 * where the rate came from. Both closing buttons end in the close callback, cancelling with an
 * absent result.
 */
#include "features/invoices/presentation/editor/invoice_exchange_calculator.h"

#include "app/design/design_icons.h"
#include "app/design/field_wheel.h"
#include "app/hooks/task_runner.h"
#include "core/errors/errors.h"
#include "core/formatters/currency_formatter.h"
#include "core/formatters/date_formatter.h"
#include "core/forms/ui/action_feedback.h"
#include "core/forms/ui/confirmation_dialog.h"
#include "core/forms/ui/form_field.h"
#include "features/invoices/domain/invoice_exchange_rate_policy.h"
#include "features/invoices/domain/money_math.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvik::invoices {

namespace {

// The combo box index is used directly as an index into this list, so both share one order. "EUR"
// must stay in it, since a domestic calculation looks up its starting index by that code.
const QStringList calculationCurrencies{QStringLiteral("EUR"), QStringLiteral("USD"), QStringLiteral("CHF"),
                                        QStringLiteral("GBP")};

// Names the input and its frame apart: "calculatorRateField" is the line edit and
// "calculatorRateFieldBox" the field around it.
forms::FormField *labelled(QWidget *input, const QString &name, const QString &label)
{
    input->setObjectName(name);
    auto *field = new forms::FormField(input);
    field->setObjectName(name + QStringLiteral("Box"));
    field->setLabelText(label);
    return field;
}

} // namespace

// Adding half the scale before the truncating division rounds a positive value to the nearest
// minor unit. An amount of 1 at 117.500000 gives (117500000 + 500000) / 1000000 = 118.
std::optional<qint64> InvoiceExchangeCalculator::convert(qint64 amountMinor, qint64 rateScaled)
{
    try {
        return money::mulAddDiv(amountMinor, rateScaled, InvoiceExchangeRatePolicy::scale / 2,
                                InvoiceExchangeRatePolicy::scale, QStringLiteral("Iznos je prevelik za proračun."));
    } catch (const RangeError &) {
        // Overflow becomes an absent value, which refresh() turns into a message and a disabled
        // apply button.
        return std::nullopt;
    }
}

// The later members are initialised from m_inputs, not from the parameter, which has been moved
// from by then. This relies on m_inputs being declared ahead of them.
InvoiceExchangeCalculator::InvoiceExchangeCalculator(InvoiceCalculatorInputs inputs, Close close, QWidget *parent)
    : QFrame(parent), m_inputs(std::move(inputs)), m_close(std::move(close)), m_currency(m_inputs.currency),
      m_rateSource(m_inputs.rateSource)
{
    setObjectName(QStringLiteral("exchangeCalculatorDialog"));
    if (!m_inputs.foreign)
        m_currency = QStringLiteral("EUR");
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    QFrame *card = forms::makeDialogCard(QStringLiteral("NBS kalkulator"), QStringLiteral("exchangeCalculatorCard"));
    outer->addWidget(card);
    auto *layout = qobject_cast<QVBoxLayout *>(card->layout());

    m_summary = new QLabel;
    m_summary->setObjectName(QStringLiteral("calculatorSummary"));
    layout->addWidget(m_summary);

    // For a foreign document these three inputs are not created and their pointers stay null, so
    // code that uses them has to test for that case first.
    if (!m_inputs.foreign) {
        m_currencyField = new QComboBox;
        design::takeWheelOnlyWhenFocused(m_currencyField);
        m_currencyField->addItems(calculationCurrencies);
        m_currencyField->setCurrentIndex(int(calculationCurrencies.indexOf(m_currency)));
        layout->addWidget(
            labelled(m_currencyField, QStringLiteral("calculatorCurrencyField"), QStringLiteral("Valuta proračuna")));
        // activated reports a choice by the user, not a change made by code. The handler uses
        // m_rate, which is created further down but exists before a choice can be made.
        connect(m_currencyField, qOverload<int>(&QComboBox::activated), this, [this](int index) {
            m_currency = calculationCurrencies.value(index, m_currency);
            // A rate of the old currency must never be applied to the new one.
            m_rate->clear();
            // Needed explicitly, because clear() does not emit textEdited and the source of a
            // loaded rate would otherwise remain.
            m_rateSource = QStringLiteral("manual");
            refresh();
        });
        // Zero keeps the apply button disabled until a real amount is entered.
        m_amount = new QLineEdit(QStringLiteral("0"));
        m_amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        layout->addWidget(labelled(m_amount, QStringLiteral("calculatorAmountField"), QStringLiteral("Cena u valuti")));
        // Connected after the starting text is set, as refresh() uses widgets that do not exist
        // yet at this point.
        connect(m_amount, &QLineEdit::textChanged, this, [this] { refresh(); });
        m_row = new QComboBox;
        design::takeWheelOnlyWhenFocused(m_row);
        // Sizes the box by the minimum length below, so a long description does not widen the
        // dialog.
        m_row->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        m_row->setMinimumContentsLength(24);
        for (qsizetype i = 0; i < m_inputs.rows.size(); ++i) {
            // Line breaks and runs of spaces collapse to single spaces, so a description of
            // several lines fits one entry. The shown number starts at 1, the index handed back at
            // 0.
            const QString description = m_inputs.rows[i].simplified();
            m_row->addItem(QString::number(i + 1) + QStringLiteral(". ") + description);
        }
        m_row->setCurrentIndex(m_inputs.rows.isEmpty() ? -1 : 0);
        layout->addWidget(
            labelled(m_row, QStringLiteral("calculatorRowField"), QStringLiteral("Primeni cenu na stavku")));
    }

    m_rate = new QLineEdit(m_inputs.foreign ? m_inputs.rateText : QString());
    m_rate->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    layout->addWidget(
        labelled(m_rate, QStringLiteral("calculatorRateField"), QStringLiteral("RSD za 1 jedinicu valute")));
    // textEdited fires for typing but not for setText(), so a hand-made change marks the rate as
    // manual while a loaded one keeps its own source.
    connect(m_rate, &QLineEdit::textEdited, this, [this] {
        m_rateSource = QStringLiteral("manual");
        refresh();
    });
    // Covers changes made by code as well, such as a loaded or cleared rate.
    connect(m_rate, &QLineEdit::textChanged, this, [this] { refresh(); });

    m_load = new QPushButton(design::designIcon(design::DesignIcon::CurrencyExchange), QString());
    m_load->setObjectName(QStringLiteral("calculatorLoadButton"));
    m_load->setProperty("variant", QStringLiteral("outlined"));
    connect(m_load, &QPushButton::clicked, this, [this] { app::startTask(loadRate()); });
    layout->addWidget(m_load, 0, Qt::AlignLeft);

    m_error = new forms::ActionFeedbackMessage;
    m_error->setObjectName(QStringLiteral("calculatorError"));
    m_error->setKind(forms::FeedbackKind::Error);
    layout->addWidget(m_error);

    m_result = new QLabel;
    m_result->setObjectName(QStringLiteral("calculatorResult"));
    QFont bold = m_result->font();
    bold.setBold(true);
    m_result->setFont(bold);
    layout->addWidget(m_result);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = new QPushButton(QStringLiteral("Odustani"));
    cancel->setObjectName(QStringLiteral("calculatorCancelButton"));
    cancel->setProperty("variant", QStringLiteral("text"));
    m_apply = new QPushButton(QStringLiteral("Primeni na fakturu"));
    m_apply->setObjectName(QStringLiteral("calculatorApplyButton"));
    buttons->addWidget(cancel);
    buttons->addWidget(m_apply);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, [this] { m_close(std::nullopt); });
    connect(m_apply, &QPushButton::clicked, this, [this] {
        // Converts again from the current texts instead of reading the label, and checks the
        // button state again, so an amount or rate of zero is not handed back.
        const std::optional<qint64> converted = convert(baseAmount(), rate());
        if (!m_apply->isEnabled() || !converted)
            return;
        InvoiceCalculatorResult result;
        result.rateText = m_rate->text();
        result.rateSource = m_rateSource;
        result.rateDate = m_inputs.rateDate;
        // Without a row box, or with an empty one whose index is -1, the target becomes 0.
        result.targetRow = m_row ? std::max(0, m_row->currentIndex()) : 0;
        result.convertedMinor = *converted;
        m_close(result);
    });
    // The first fill has to wait until every widget that refresh() touches has been created.
    refresh();
}

// Gives hundredths. The foreign case must return first, since m_amount is null there. Text that
// cannot be parsed counts as 0, which blocks applying.
qint64 InvoiceExchangeCalculator::baseAmount() const
{
    if (m_inputs.foreign)
        return m_inputs.documentAmountMinor;
    return formatters::parseDecimalToMinor(m_amount->text(), 2).value_or(0);
}

// Six decimals match the scale convert() divides by: a rate of 117.25 becomes 117250000. Empty or
// unreadable text becomes 0.
qint64 InvoiceExchangeCalculator::rate() const
{
    return formatters::parseDecimalToMinor(m_rate->text(), 6).value_or(0);
}

// Derives everything shown from the current inputs and the loading flag, so it can be called after
// any change and in any order. The flag has to be set before the call to show.
void InvoiceExchangeCalculator::refresh()
{
    const qint64 amount = baseAmount();
    const qint64 scaled = rate();
    m_summary->setText(formatters::formatCurrency(amount, m_currency) + QStringLiteral(" · ") +
                       formatters::formatDate(m_inputs.rateDate));
    m_load->setText(m_loading ? QStringLiteral("Učitavanje...") : QStringLiteral("Učitaj srednji kurs NBS"));
    m_load->setEnabled(!m_loading);
    const std::optional<qint64> converted = convert(amount, scaled);
    const QString label =
        m_inputs.foreign ? QStringLiteral("Knjigovodstvena vrednost") : QStringLiteral("Nova cena po jedinici");
    m_result->setText(
        label + QStringLiteral(": ") +
        (converted ? formatters::formatRsd(*converted) : QStringLiteral("Iznos je prevelik za proračun.")));
    // A zero amount or rate converts without error to 0, so both are tested separately from
    // overflow. Applying is also held back while a rate is loading.
    m_apply->setEnabled(converted.has_value() && scaled >= 1 && amount >= 1 && !m_loading);
}

// Fetches the rate for the chosen currency and the given date. A second start during loading, or a
// dialog without a lookup function, ends at once.
QCoro::Task<> InvoiceExchangeCalculator::loadRate()
{
    QPointer<InvoiceExchangeCalculator> self(this);
    if (m_loading || !m_inputs.lookup)
        co_return;
    m_loading = true;
    m_error->setMessage(QString());
    refresh();
    const QString currency = m_currency;
    std::optional<ExchangeRateQuote> quote;
    try {
        quote = co_await m_inputs.lookup(currency, m_inputs.rateDate);
    } catch (...) {
        // Any failure counts as no quote. The rate already in the field stays, and the user is
        // told to type one.
        quote.reset();
    }
    // A dialog closed meanwhile takes nothing.
    if (!self)
        co_return;
    if (quote) {
        // setText() triggers refresh() while m_loading is still true, so applying stays disabled
        // until the last refresh below. It does not emit textEdited, so the source set next is not
        // turned into "manual".
        m_rate->setText(InvoiceExchangeRatePolicy::format(quote->rateScaled));
        m_rateSource = quote->source;
    } else {
        m_error->setMessage(QStringLiteral("Kurs nije dostupan. Možete ga uneti ručno."));
    }
    // Reached with and without a quote, so the load button becomes usable again after a failure
    // too.
    m_loading = false;
    refresh();
}

} // namespace korvik::invoices

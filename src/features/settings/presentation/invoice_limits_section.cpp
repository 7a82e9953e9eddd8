/*
 * Edits the order of the turnover book and two turnover limits, each with the behaviour for
 * exceeding it, and writes valid changes into the shared draft. Amounts are held in hundredths of
 * a dinar: limitMinor() reads typed text into them and limitText() writes them back. The draft
 * handlers and the form validators both rely on limitMinor(), so they agree on what an amount is.
 * fill() loads the controls with m_filling raised, which makes the handlers ignore the signals it
 * causes.
 */
#include "features/settings/presentation/invoice_limits_section.h"

#include "app/design/design_grid.h"
#include "app/design/field_wheel.h"
#include "core/formatters/currency_formatter.h"
#include "core/forms/ui/form_field.h"
#include "features/settings/presentation/invoice_settings_draft.h"
#include "features/settings/presentation/settings_page_support.h"

#include <QComboBox>
#include <QLineEdit>
#include <QVBoxLayout>

namespace korvik::settings {

namespace {

// A limit as typed: a positive amount in RSD with at most two decimals.
std::optional<qint64> limitMinor(const QString &text)
{
    // A typed 1500 gives 150000. Zero can parse as a number but fails the test below, so it is
    // absent just like text that is no amount.
    const std::optional<qint64> minor = formatters::parseDecimalToMinor(text.trimmed(), 2);
    return minor && *minor > 0 ? minor : std::nullopt;
}

// The result has to be text that limitMinor() can read again, or the validator would refuse a
// limit the user has not touched.
QString limitText(qint64 minor)
{
    // The amount without its currency code: the field's label names RSD.
    return formatters::formatCurrency(minor, QString()).trimmed();
}

// Each item shows the label and carries the code as its data. Handlers and fill() go by the code,
// so neither the wording nor the order of the items matters to them.
QComboBox *behaviorBox(const QString &name)
{
    auto *box = new QComboBox;
    design::takeWheelOnlyWhenFocused(box);
    box->setObjectName(name);
    for (LimitExceedBehavior behavior : LimitExceedBehavior::values())
        box->addItem(behavior.label(), behavior.code());
    return box;
}

// The field is registered under the input's object name, so that name must be set before this is
// called. A missing value is checked as empty text.
forms::FormField *limitField(forms::Form &form, QLineEdit *input, const QString &label)
{
    forms::FormField *field = forms::FormField::labelled(form, input, input->objectName(), label, true);
    field->setValidator([](const std::optional<QString> &text) -> std::optional<QString> {
        if (limitMinor(text.value_or(QString())))
            return std::nullopt;
        return QStringLiteral("Unesite iznos veći od nule, sa najviše dve decimale.");
    });
    return field;
}

} // namespace

InvoiceLimitsSection::InvoiceLimitsSection(InvoiceSettingsDraft *draft, forms::Form &form, QWidget *parent)
    : QWidget(parent), m_draft(draft)
{
    m_kpoOrder = new QComboBox;
    design::takeWheelOnlyWhenFocused(m_kpoOrder);
    m_kpoOrder->setObjectName(QStringLiteral("invoiceSettings-kpoOrder"));
    for (KpoSortOrder order : KpoSortOrder::values())
        m_kpoOrder->addItem(order.label(), order.code());
    m_annual = new QLineEdit;
    m_annual->setObjectName(QStringLiteral("invoiceSettings-annualLimit"));
    m_rolling = new QLineEdit;
    m_rolling->setObjectName(QStringLiteral("invoiceSettings-rollingLimit"));
    m_annualBehavior = behaviorBox(QStringLiteral("invoiceSettings-annualBehavior"));
    m_rollingBehavior = behaviorBox(QStringLiteral("invoiceSettings-rollingBehavior"));

    // Connected after the items are added: the first item makes the index change from -1 to 0, and
    // that must not reach the draft as a choice.
    connect(m_kpoOrder, &QComboBox::currentIndexChanged, this, [this] {
        if (m_filling)
            return;
        const KpoSortOrder order = KpoSortOrder::fromDatabase(m_kpoOrder->currentData().toString());
        m_draft->update([order](InvoiceSettings &settings) { settings.kpoSortOrder = order; });
    });
    // One handler serves both limits, with a pointer to the settings member saying which to write.
    // The pointer is captured by value, as the inner lambda runs long after this helper has
    // returned.
    const auto onAmount = [this](QLineEdit *input, qint64 InvoiceSettings::*member) {
        // This signal comes for each change of the text, so typing 250 stores 200, 2500 and then
        // 25000. Deleting it key by key ends with 200 in the draft and an empty field, which the
        // validator refuses.
        connect(input, &QLineEdit::textChanged, this, [this, member](const QString &text) {
            if (m_filling)
                return;
            // A text that is not an amount yet keeps the last good one; saving refuses it.
            if (const std::optional<qint64> minor = limitMinor(text))
                m_draft->update([member, value = *minor](InvoiceSettings &settings) { settings.*member = value; });
        });
    };
    onAmount(m_annual, &InvoiceSettings::annualTurnoverLimitMinor);
    onAmount(m_rolling, &InvoiceSettings::rollingTurnoverLimitMinor);
    const auto onBehavior = [this](QComboBox *box, LimitExceedBehavior InvoiceSettings::*member) {
        connect(box, &QComboBox::currentIndexChanged, this, [this, box, member] {
            if (m_filling)
                return;
            const LimitExceedBehavior behavior = LimitExceedBehavior::fromDatabase(box->currentData().toString());
            m_draft->update([member, behavior](InvoiceSettings &settings) { settings.*member = behavior; });
        });
    };
    onBehavior(m_annualBehavior, &InvoiceSettings::annualLimitBehavior);
    onBehavior(m_rollingBehavior, &InvoiceSettings::rollingLimitBehavior);

    // The empty widget takes the cell beside the book order, so that with two cells to a row each
    // limit stands next to its own behaviour.
    auto *grid = new design::DesignGrid(
        {labelledInput(QStringLiteral("Redosled knjige prometa (KPO)"), m_kpoOrder), new QWidget,
         limitField(form, m_annual, QStringLiteral("Godišnji limit prometa (RSD)")),
         labelledInput(QStringLiteral("Kada se godišnji limit prekorači"), m_annualBehavior),
         limitField(form, m_rolling, QStringLiteral("Limit za 12 meseci (RSD)")),
         labelledInput(QStringLiteral("Kada se limit za 12 meseci prekorači"), m_rollingBehavior)},
        260, 2);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(settingsCard(QStringLiteral("Knjiga prometa i limiti"), grid));
}

// Replaces whatever is typed in the amount fields, including text that has not reached the draft
// because it is not valid yet.
void InvoiceLimitsSection::fill(const InvoiceSettings &settings)
{
    m_filling = true;
    // The entry is looked up by code; a code not in the box would give -1 and leave it with
    // nothing selected.
    m_kpoOrder->setCurrentIndex(m_kpoOrder->findData(settings.kpoSortOrder.code()));
    // Setting the text signals a change just as typing does; without m_filling the formatted
    // amount would be parsed and written back to the draft.
    m_annual->setText(limitText(settings.annualTurnoverLimitMinor));
    m_rolling->setText(limitText(settings.rollingTurnoverLimitMinor));
    m_annualBehavior->setCurrentIndex(m_annualBehavior->findData(settings.annualLimitBehavior.code()));
    m_rollingBehavior->setCurrentIndex(m_rollingBehavior->findData(settings.rollingLimitBehavior.code()));
    m_filling = false;
}

} // namespace korvik::settings

/*
 * Builds the editor's parts for foreign documents, their bank fields and the applied advances, and
 * keeps them in step with the shared page state. Data runs in a circle: a user's edit is written
 * to the state directly or through an operation of the page, and refresh() carries the state back
 * into the widgets. Validators read the state and not the text passed to them, so a handler must
 * write the state before it asks for validation. Refreshing compares before it writes, and blocks
 * signals where a write would otherwise return as an edit. The page and the state are borrowed
 * pointers that the handlers use later, so both must outlive the sections.
 */
#include "features/invoices/presentation/editor/invoice_editor_foreign_sections.h"

#include "app/design/design_icons.h"
#include "app/design/design_section.h"
#include "app/design/field_wheel.h"
#include "app/design/trevalo_segmented_control.h"
#include "app/hooks/task_runner.h"
#include "core/errors/errors.h"
#include "core/formatters/currency_formatter.h"
#include "core/formatters/date_formatter.h"
#include "core/forms/ui/form_field.h"
#include "core/forms/ui/required_field_label.h"
#include "features/invoices/presentation/editor/invoice_editor_form.h"
#include "features/invoices/presentation/editor/invoice_editor_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvik::invoices {

using forms::FormField;

namespace {

// The order is shared by both directions: the combo box index picks the currency from this list,
// and refresh() finds the index of the state's currency in it. EUR is 0 and GBP is 3.
const QStringList foreignCurrencies{QStringLiteral("EUR"), QStringLiteral("USD"), QStringLiteral("CHF"),
                                    QStringLiteral("GBP")};

// Wraps an input in a labelled field and registers it with the validation form. It sets no rule
// itself, so the caller adds the validator. The input keeps the given name and the wrapper gets a
// suffix: "paymentIbanField" sits in "paymentIbanFieldBox".
FormField *requiredField(forms::Form *form, QWidget *input, const QString &name, const QString &label)
{
    input->setObjectName(name);
    auto *field = new FormField(input);
    field->setObjectName(name + QStringLiteral("Box"));
    field->setLabelText(label);
    field->setCustomLabel(new forms::RequiredFieldLabel(label));
    form->addField(field);
    return field;
}

// Blank text becomes no value, which is what the bank validators test for. "  ABC " gives "ABC"
// and "   " gives nullopt.
std::optional<QString> optionalText(const QString &text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

void pushOptional(QLineEdit *input, const std::optional<QString> &value)
{
    // The comparison uses the trimmed text, as the state does. If the user has typed "ABC " and
    // the state holds "ABC", the two count as equal and the space stays; a plain comparison would
    // remove it during typing.
    if (optionalText(input->text()) == value)
        return;
    const QSignalBlocker blocker(input);
    input->setText(value.value_or(QString()));
}

void pushLabel(QLabel *label, const QString &text)
{
    if (label->text() != text)
        label->setText(text);
}

// Fonts of the theme carry pixel sizes, so the point size may be unset.
QFont scaled(QFont font, double factor)
{
    // A font sized in pixels reports a point size of -1, so the pixel branch takes over. At 14
    // pixels and a factor of 0.85 the product is 11.9, and adding 0.5 before the cut gives 12. The
    // lower bound of 1 keeps a tiny font from reaching size 0.
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * factor);
    else if (font.pixelSize() > 0)
        font.setPixelSize(std::max(1, int(font.pixelSize() * factor + 0.5)));
    return font;
}

QLabel *line(const QString &name)
{
    auto *label = new QLabel;
    label->setObjectName(name);
    label->setWordWrap(true);
    return label;
}

} // namespace

InvoiceForeignSection::InvoiceForeignSection(InvoiceEditorPage *page, InvoiceEditorPageState *state,
                                             InvoiceEditorForm *form, forms::Form *validation, QWidget *parent)
    : QWidget(parent), m_page(page), m_state(state)
{
    setObjectName(QStringLiteral("invoiceForeignSection"));
    m_currency = new QComboBox;
    design::takeWheelOnlyWhenFocused(m_currency);
    m_currency->addItems(foreignCurrencies);
    m_currencyField =
        requiredField(validation, m_currency, QStringLiteral("foreignCurrencyField"), QStringLiteral("Valuta"));
    // Gives the message to show, or nullopt when there is nothing to refuse. It stays quiet until
    // an issue has been attempted, so a new draft does not open with errors.
    m_currencyField->setValidator([this](const std::optional<QString> &) -> std::optional<QString> {
        const InvoiceEditorFields &f = m_state->fields();
        if (m_state->isForeign() && f.issueAttempted && f.currency.trimmed().isEmpty())
            return QStringLiteral("Izaberite valutu");
        return std::nullopt;
    });
    // activated comes only from a choice made by the user, so the index set by refresh() does not
    // start a rate lookup. The currency is stored before the validation, which reads it from the
    // state.
    connect(m_currency, qOverload<int>(&QComboBox::activated), this, [this, form](int index) {
        m_page->chooseCurrency(foreignCurrencies.value(index));
        form->validateOnInteraction(m_currencyField);
    });

    // The control works with plain integers, so the value is turned back into the language type
    // here. A choice that arrives while the document is not editable is dropped.
    m_language = design::makeTrevaloSegmentedControl<int>(
        {{InvoiceLanguage::english, QStringLiteral("English")}, {InvoiceLanguage::serbian, QStringLiteral("Srpski")}},
        int(m_state->fields().language), [this](const int &value) {
            if (m_state->isEditable())
                m_state->set(&InvoiceEditorFields::language, InvoiceLanguage(InvoiceLanguage::Value(value)));
        });
    m_language->setObjectName(QStringLiteral("foreignLanguageControl"));

    m_rate = new QLineEdit;
    m_rate->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    m_rateField = requiredField(validation, m_rate, QStringLiteral("foreignExchangeRateField"),
                                QStringLiteral("Kurs RSD za 1 jedinicu valute"));
    // The rule asks the state whether the rate is valid and does not parse the text again, so the
    // field and the state cannot disagree about it.
    m_rateField->setValidator([this](const std::optional<QString> &) -> std::optional<QString> {
        if (m_state->isForeign() && m_state->fields().issueAttempted && !m_state->rateValid())
            return QStringLiteral("Unesite ispravan kurs");
        return std::nullopt;
    });
    // textEdited is sent for typing and not for setText(), so a rate written by refresh() does not
    // pass through typeRate() as if entered by hand.
    connect(m_rate, &QLineEdit::textEdited, this, [this, form](const QString &text) {
        m_state->typeRate(text);
        form->validateOnInteraction(m_rateField);
    });
    m_rateDate = line(QStringLiteral("foreignRateDate"));
    m_load = new QPushButton(design::designIcon(design::DesignIcon::CurrencyExchange), QString());
    m_load->setObjectName(QStringLiteral("foreignRateButton"));
    m_load->setProperty("variant", QStringLiteral("outlined"));
    // A click asks for the success message; the load that follows a change of currency runs
    // without it.
    connect(m_load, &QPushButton::clicked, this, [this] { app::startTask(m_page->loadExchangeRate(true)); });
    m_accounting = line(QStringLiteral("foreignAccountingValue"));
    m_source = line(QStringLiteral("foreignRateSource"));
    m_source->setFont(scaled(m_source->font(), 0.85));
    m_annual = new QCheckBox(QStringLiteral("Uključi u korvikni godišnji limit"));
    m_annual->setObjectName(QStringLiteral("foreignAnnualLimitSwitch"));
    // Unlike textEdited, toggled is also sent when the program changes the box. refresh()
    // therefore blocks the signals of both switches while it sets them.
    connect(m_annual, &QCheckBox::toggled, this,
            [this](bool on) { m_state->set(&InvoiceEditorFields::includeInAnnualLimit, on); });
    m_rolling = new QCheckBox(QStringLiteral("Uključi u rolling/PDV limit"));
    m_rolling->setObjectName(QStringLiteral("foreignRollingLimitSwitch"));
    connect(m_rolling, &QCheckBox::toggled, this,
            [this](bool on) { m_state->set(&InvoiceEditorFields::includeInRollingLimit, on); });

    auto *body = new QWidget;
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(m_currencyField);
    layout->addWidget(m_language, 0, Qt::AlignLeft);
    layout->addWidget(m_rateField);
    layout->addWidget(m_rateDate);
    layout->addWidget(m_load, 0, Qt::AlignLeft);
    layout->addWidget(m_accounting);
    layout->addWidget(m_source);
    layout->addWidget(m_annual);
    layout->addWidget(m_rolling);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new design::DesignSection(QStringLiteral("Devizni podaci"), body));
}

// Brings the section in line with the state. For a document that is not foreign it only hides the
// section; the widgets keep their old content until the next refresh of a foreign one.
void InvoiceForeignSection::refresh()
{
    const InvoiceEditorFields &f = m_state->fields();
    setVisible(m_state->isForeign());
    if (!m_state->isForeign())
        return;
    const bool editable = m_state->isEditable();
    // A currency outside the list gives -1, which leaves the combo box without a selection instead
    // of showing a wrong currency.
    const int index = int(foreignCurrencies.indexOf(f.currency));
    if (m_currency->currentIndex() != index) {
        const QSignalBlocker blocker(m_currency);
        m_currency->setCurrentIndex(index);
    }
    m_currency->setEnabled(editable);
    if (m_language->selected().toInt() != int(f.language))
        m_language->setSelected(int(f.language));
    m_language->setEnabled(editable);
    // Writing the same text again would move the caret to the end, so the field is touched only
    // when the state holds something else, such as a loaded or calculated rate.
    if (m_rate->text() != f.rateText) {
        const QSignalBlocker blocker(m_rate);
        m_rate->setText(f.rateText);
    }
    m_rate->setEnabled(editable);
    pushLabel(m_rateDate, QStringLiteral("Datum kursa: ") +
                              (f.rateDate ? formatters::formatDate(*f.rateDate) : QStringLiteral("-")));
    m_load->setText(f.loadingRate ? QStringLiteral("Učitavanje...") : QStringLiteral("Učitaj srednji kurs NBS"));
    // Off while a load is running, so a second click cannot start another, and off without an
    // issue date.
    m_load->setEnabled(editable && !f.loadingRate && f.issueDate.has_value());
    QString accounting;
    // The accounting value may be refused with an Error, for which the message takes the place of
    // the amount. Other exception types are not caught here.
    try {
        accounting = formatters::formatRsd(m_state->content().accountingAmountRsdMinor());
    } catch (const Error &error) {
        accounting = error.message();
    }
    pushLabel(m_accounting, QStringLiteral("RSD knjigovodstvena vrednost: ") + accounting);
    // Every source other than "nbs_middle", a missing one included, is shown as manual entry.
    pushLabel(m_source, f.rateSource == QStringLiteral("nbs_middle") ? QStringLiteral("Izvor kursa: srednji kurs NBS")
                                                                     : QStringLiteral("Izvor kursa: ručni unos"));
    // For an advance the switches are only hidden. Their values in the state are not changed here.
    const bool switches = !m_state->isAdvance();
    m_annual->setVisible(switches);
    m_rolling->setVisible(switches);
    m_annual->setEnabled(editable);
    m_rolling->setEnabled(editable);
    // Without the blocker, setChecked() would send toggled and the handler would write to the
    // state in the middle of a refresh.
    if (m_annual->isChecked() != f.includeInAnnualLimit) {
        const QSignalBlocker blocker(m_annual);
        m_annual->setChecked(f.includeInAnnualLimit);
    }
    if (m_rolling->isChecked() != f.includeInRollingLimit) {
        const QSignalBlocker blocker(m_rolling);
        m_rolling->setChecked(f.includeInRollingLimit);
    }
}

// The three inputs differ only in names, texts and the state field behind them, so one loop over a
// small table makes and connects them. The button starts the page's operation, which fills the
// payment fields if the new account fits the currency.
InvoiceForeignBankFields::InvoiceForeignBankFields(InvoiceEditorPage *page, InvoiceEditorPageState *state,
                                                   InvoiceEditorForm *form, forms::Form *validation, QWidget *parent)
    : QWidget(parent), m_page(page), m_state(state)
{
    setObjectName(QStringLiteral("invoiceForeignBankFields"));
    m_add = new QPushButton(design::designIcon(design::DesignIcon::Add), QStringLiteral("Dodaj devizni račun"));
    m_add->setObjectName(QStringLiteral("addForeignAccountButton"));
    m_add->setProperty("variant", QStringLiteral("text"));
    connect(m_add, &QPushButton::clicked, this, [this] { app::startTask(m_page->addForeignAccount()); });
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(m_add, 0, Qt::AlignLeft);
    // Each entry ties a widget member of this class to a field of the state: input is the address
    // where the new line edit is stored, and member points to the optional text it edits. A
    // further bank field also has to be added to both lists in refresh().
    struct Spec
    {
        QLineEdit **input;
        QString name;
        QString label;
        QString refusal;
        std::optional<QString> InvoiceEditorFields::*member;
    };
    const QList<Spec> specs{
        {&m_bankName, QStringLiteral("paymentBankNameField"), QStringLiteral("Naziv banke / Bank name"),
         QStringLiteral("Unesite naziv banke"), &InvoiceEditorFields::paymentBankName},
        {&m_iban, QStringLiteral("paymentIbanField"), QStringLiteral("IBAN"), QStringLiteral("Unesite IBAN"),
         &InvoiceEditorFields::paymentIban},
        {&m_swift, QStringLiteral("paymentSwiftField"), QStringLiteral("SWIFT / BIC"),
         QStringLiteral("Unesite SWIFT/BIC"), &InvoiceEditorFields::paymentSwiftBic},
    };
    for (const Spec &spec : specs) {
        auto *input = new QLineEdit;
        *spec.input = input;
        FormField *field = requiredField(validation, input, spec.name, spec.label);
        const auto member = spec.member;
        const QString refusal = spec.refusal;
        // The captures are copies because the table is gone once the constructor ends. Only a
        // missing value is refused, and that covers text of spaces, since the edit handler stores
        // it as nullopt.
        field->setValidator([this, member, refusal](const std::optional<QString> &) -> std::optional<QString> {
            const InvoiceEditorFields &f = m_state->fields();
            if (m_state->isForeign() && f.issueAttempted && !(f.*member))
                return refusal;
            return std::nullopt;
        });
        // The trimmed value goes into the state first, then the field is validated against it.
        connect(input, &QLineEdit::textEdited, this, [this, member, field, form](const QString &text) {
            m_state->set(member, optionalText(text));
            form->validateOnInteraction(field);
        });
        layout->addWidget(field);
    }
}

void InvoiceForeignBankFields::refresh()
{
    setVisible(m_state->isForeign());
    if (!m_state->isForeign())
        return;
    const InvoiceEditorFields &f = m_state->fields();
    const bool editable = m_state->isEditable();
    // A document that cannot be edited loses the button, while its bank fields stay readable but
    // disabled.
    m_add->setVisible(editable);
    for (QLineEdit *input : {m_bankName, m_iban, m_swift})
        input->setEnabled(editable);
    pushOptional(m_bankName, f.paymentBankName);
    pushOptional(m_iban, f.paymentIban);
    pushOptional(m_swift, f.paymentSwiftBic);
}

// Sets up a fixed frame with an empty container for the advance rows, which refresh() fills. The
// link button is placed beside the section and not inside it, so its visibility follows its own
// rule.
InvoiceAdvancesSection::InvoiceAdvancesSection(InvoiceEditorPage *page, InvoiceEditorPageState *state, QWidget *parent)
    : QWidget(parent), m_page(page), m_state(state)
{
    setObjectName(QStringLiteral("invoiceAdvancesSection"));
    m_choose = new QPushButton(design::designIcon(design::DesignIcon::Wallet), QStringLiteral("Izaberi avansni račun"));
    m_choose->setObjectName(QStringLiteral("selectAdvancesButton"));
    m_choose->setProperty("variant", QStringLiteral("outlined"));
    connect(m_choose, &QPushButton::clicked, this, [this] { app::startTask(m_page->selectAdvances()); });
    auto *rows = new QWidget;
    // The rows have a layout of their own, so refresh() can empty it completely without touching
    // the button above or the summary below.
    m_rows = new QVBoxLayout(rows);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(8);

    m_summary = new QFrame;
    m_summary->setObjectName(QStringLiteral("advancesSummary"));
    auto *summary = new QVBoxLayout(m_summary);
    summary->setContentsMargins(0, 8, 0, 0);
    auto *sumRow = new QHBoxLayout;
    sumRow->addWidget(new QLabel(QStringLiteral("Avansni računi")), 1);
    m_sum = line(QStringLiteral("advancesSum"));
    sumRow->addWidget(m_sum);
    summary->addLayout(sumRow);
    auto *divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    summary->addWidget(divider);
    auto *dueRow = new QHBoxLayout;
    auto *dueTitle = new QLabel(QStringLiteral("UKUPNO ZA UPLATU"));
    QFont bold = dueTitle->font();
    bold.setBold(true);
    dueTitle->setFont(bold);
    dueRow->addWidget(dueTitle, 1);
    m_due = line(QStringLiteral("advancesDue"));
    m_due->setFont(scaled(bold, 1.3));
    dueRow->addWidget(m_due);
    summary->addLayout(dueRow);

    auto *body = new QWidget;
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(m_choose, 0, Qt::AlignLeft);
    layout->addWidget(rows);
    layout->addWidget(m_summary);
    m_section = new design::DesignSection(QStringLiteral("Avansni račun"), body);

    m_proforma = new QPushButton(design::designIcon(design::DesignIcon::Link), QString());
    m_proforma->setObjectName(QStringLiteral("linkProformaButton"));
    m_proforma->setProperty("variant", QStringLiteral("outlined"));
    connect(m_proforma, &QPushButton::clicked, this, [this] { app::startTask(m_page->selectProforma()); });

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(16);
    outer->addWidget(m_section);
    outer->addWidget(m_proforma, 0, Qt::AlignLeft);
}

// Updates three parts with separate conditions: the section is for invoices, the summary needs at
// least one advance, and the link button needs a draft invoice.
void InvoiceAdvancesSection::refresh()
{
    const InvoiceEditorFields &f = m_state->fields();
    const bool invoice = f.documentKind == InvoiceDocumentKind::invoice;
    const bool editable = m_state->isEditable();
    m_section->setVisible(invoice);
    m_choose->setVisible(editable);
    // selectAdvances() returns without doing anything when no client is set, so the button is
    // disabled in that case.
    m_choose->setEnabled(f.clientId.has_value());

    // The signature holds everything a row shows: the remove button, the currency, the number and
    // the amount. An editable EUR document with 5000 applied from advance 12, number "A-3", gives
    // "e|EUR|12:A-3:5000". Anything new shown in a row must be added here, or a change to it would
    // not rebuild the rows.
    QStringList parts{editable ? QStringLiteral("e") : QString(), f.currency};
    for (const InvoiceDocumentAdvance &advance : f.advances)
        parts << QString::number(advance.advanceInvoiceId) + QLatin1Char(':') + advance.number + QLatin1Char(':') +
                     QString::number(advance.appliedAmountMinor);
    const QString signature = parts.join(QLatin1Char('|'));
    if (signature != m_rowSignature) {
        m_rowSignature = signature;
        // The rows hold no input, so they are made again when the list changes.
        while (QLayoutItem *item = m_rows->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        for (const InvoiceDocumentAdvance &advance : f.advances) {
            auto *row = new QWidget;
            row->setObjectName(QStringLiteral("advanceRow-") + QString::number(advance.advanceInvoiceId));
            auto *rowLayout = new QHBoxLayout(row);
            rowLayout->setContentsMargins(0, 0, 0, 0);
            auto *text = new QVBoxLayout;
            text->addWidget(new QLabel(advance.number));
            text->addWidget(new QLabel(formatters::formatCurrency(advance.appliedAmountMinor, f.currency)));
            rowLayout->addLayout(text, 1);
            if (editable) {
                auto *remove = new QToolButton;
                remove->setObjectName(QStringLiteral("advanceRemove-") + QString::number(advance.advanceInvoiceId));
                remove->setIcon(design::designIcon(design::DesignIcon::Close));
                remove->setToolTip(QStringLiteral("Ukloni izbor avansa"));
                // The handler keeps the id by value, because the list that the loop reads from can
                // be replaced before the click.
                const qint64 id = advance.advanceInvoiceId;
                connect(remove, &QToolButton::clicked, this, [this, id] { m_page->removeAdvance(id); });
                rowLayout->addWidget(remove);
            }
            m_rows->addWidget(row);
        }
    }
    m_summary->setVisible(!f.advances.isEmpty());
    if (!f.advances.isEmpty()) {
        qint64 sum = 0;
        bool overflow = false;
        // Once an addition overflows, the short circuit skips the rest and the flag stays set. The
        // sum is then meaningless and a dash is shown in its place.
        for (const InvoiceDocumentAdvance &advance : f.advances)
            overflow = overflow || __builtin_add_overflow(sum, advance.appliedAmountMinor, &sum);
        QString refusal;
        // If no total can be given, the text left in refusal is shown on the amount due line.
        const std::optional<qint64> total = m_state->total(&refusal);
        qint64 due = 0;
        // The amount due needs a total, a sum that did not overflow and a subtraction that fits. A
        // total of 100000 with advances of 30000 leaves 70000 minor units. The result is not cut
        // at zero.
        const bool dueKnown = total && !overflow && !__builtin_sub_overflow(*total, sum, &due);
        pushLabel(m_sum, overflow ? QStringLiteral("-") : formatters::formatCurrency(sum, f.currency));
        pushLabel(m_due, dueKnown ? formatters::formatCurrency(due, f.currency)
                                  : (refusal.isEmpty() ? QStringLiteral("-") : refusal));
    }

    // The link is offered for draft invoices only. A draft that cannot be edited now, or has no
    // client, still shows the button but disabled, as selectProforma() needs the client to find
    // candidates.
    const bool offerLink = invoice && m_state->isDraft();
    m_proforma->setVisible(offerLink);
    m_proforma->setText(f.sourceProformaId ? QStringLiteral("Promeni povezani predračun")
                                           : QStringLiteral("Poveži predračun"));
    m_proforma->setEnabled(editable && f.clientId.has_value());
}

} // namespace korvik::invoices

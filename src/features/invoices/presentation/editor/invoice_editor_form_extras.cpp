// The parts of the editor form that stand beside its sections: the preview card, the
// settlement summary of an issued document and the historical entry's own fields.

#include "app/design/design_section.h"
#include "app/design/design_typography.h"
#include "app/design/field_wheel.h"
#include "app/design/lumeno_surface.h"
#include "app/hooks/task_runner.h"
#include "core/formatters/date_formatter.h"
#include "core/forms/ui/form_field.h"
#include "core/forms/ui/required_field_label.h"
#include "features/invoices/application/invoice_document_data.h"
#include "features/invoices/presentation/editor/historical_year_warning.h"
#include "features/invoices/presentation/editor/invoice_editor_form.h"
#include "features/invoices/presentation/editor/invoice_editor_object_names.h"
#include "features/invoices/presentation/editor/invoice_editor_page.h"
#include "features/invoices/presentation/editor/invoice_settlement_summary.h"
#include "features/invoices/presentation/preview/invoice_live_preview.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace korvik::invoices {

namespace names = editor_names;

namespace {

// The label gets no parent here; the caller passes it on to the surface that shows it. The text
// doubles as the accessible name.
QLabel *heading(const QString &text)
{
    auto *label = new QLabel(text);
    label->setFont(design::designFont(label->font(), 16, QFont::Bold));
    label->setAccessibleName(text);
    return label;
}

// Wraps an input in a form field and names both: the input gets `name`, the field `name` plus
// "Box", so each can be found apart. `required` changes the label alone; no validator is attached
// here, so a field that must be checked needs its own, as prepareHistoricalNumber() sets for the
// number.
forms::FormField *requiredField(QWidget *input, const QString &name, const QString &label, bool required)
{
    input->setObjectName(name);
    auto *field = new forms::FormField(input);
    field->setObjectName(name + QStringLiteral("Box"));
    field->setLabelText(label);
    if (required)
        field->setCustomLabel(new forms::RequiredFieldLabel(label));
    return field;
}

} // namespace

// Sets m_preview, which refreshPreview() uses without a null check, so the card has to be built
// before the first refresh. No document is handed over here.
QWidget *InvoiceEditorForm::buildPreviewCard()
{
    m_preview = new InvoiceLivePreview(m_page->previewBuilder());
    auto *card = new design::LumenoSurface({heading(QStringLiteral("Pregled fakture")), m_preview});
    card->setObjectName(names::previewCard);
    return card;
}

QWidget *InvoiceEditorForm::buildSettlementCard()
{
    m_settlement = new InvoiceSettlementSummary;
    m_settlementCard = new design::LumenoSurface({m_settlement});
    m_settlementCard->setObjectName(names::settlementCard);
    // Hidden until refreshHistorical() finds the stored details of an issued document.
    m_settlementCard->hide();
    return m_settlementCard;
}

// Turns the number field into one the user types into, for a historical entry only; otherwise it
// stays as it was built. It needs m_number and m_numberField to exist already, and it should run
// once, since a second run would connect the edit handler twice.
void InvoiceEditorForm::prepareHistoricalNumber()
{
    if (!m_state->isHistorical())
        return;
    const QString label = QStringLiteral("Originalni broj fakture");
    m_number->setReadOnly(false);
    m_numberField->setLabelText(label);
    m_numberField->setCustomLabel(new forms::RequiredFieldLabel(label));
    m_validation->addField(m_numberField);
    // The validator ignores the value passed to it and reads the number from the state. An empty
    // or blank number passes until issueAttempted is set, so the error does not show while the
    // user is still filling in the form; after that "  " fails as well, because the text is
    // trimmed.
    m_numberField->setValidator([this](const std::optional<QString> &) -> std::optional<QString> {
        if (m_state->fields().issueAttempted && m_state->fields().historicalNumber.trimmed().isEmpty())
            return QStringLiteral("Unesite originalni broj fakture");
        return std::nullopt;
    });
    // textEdited comes from the user's typing and not from setText(), so a number pushed into the
    // field does not return here. The state is set before validation because the validator reads
    // it from there.
    connect(m_number, &QLineEdit::textEdited, this, [this](const QString &text) {
        m_state->set(&InvoiceEditorFields::historicalNumber, text);
        validateOnInteraction(m_numberField);
    });
}

QWidget *InvoiceEditorForm::buildHistoricalBasics()
{
    auto *holder = new QWidget;
    auto *column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    m_historicalCurrency = new QComboBox;
    design::takeWheelOnlyWhenFocused(m_historicalCurrency);
    // Each code is both the text and the data of its item; refreshHistorical() finds the item by
    // the data.
    for (const char *code : {"RSD", "EUR", "USD", "CHF", "GBP"})
        m_historicalCurrency->addItem(QString::fromLatin1(code), QString::fromLatin1(code));
    auto *currencyField =
        requiredField(m_historicalCurrency, names::historicalCurrencyField, QStringLiteral("Valuta"), true);
    currencyField->setFixedWidth(240);
    m_historicalCurrencyField = currencyField;
    // A choice sets the currency and nothing else: no rate, no account of that currency.
    connect(m_historicalCurrency, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        m_state->set(&InvoiceEditorFields::currency, m_historicalCurrency->itemData(index).toString());
    });
    column->addWidget(currencyField, 0, Qt::AlignLeft);
    m_yearWarning = new HistoricalYearWarning;
    // Adding the warning to this column makes the holder its parent. refreshHistorical() shows and
    // hides the holder through m_yearWarning->parentWidget(), so the warning must stay a direct
    // child of it.
    column->addWidget(m_yearWarning);
    holder->setVisible(m_state->isHistorical() ||
                       (m_state->fields().details && m_state->fields().details->invoice.isHistorical));
    return holder;
}

QWidget *InvoiceEditorForm::buildHistoricalRecord()
{
    m_historicalStatus = new QComboBox;
    design::takeWheelOnlyWhenFocused(m_historicalStatus);
    // The order matters: refreshHistorical() selects by position, 0 for unpaid and 1 for paid,
    // while the handler below reads the item's bool.
    m_historicalStatus->addItem(QStringLiteral("NEPLAĆENA"), false);
    m_historicalStatus->addItem(QStringLiteral("PLAĆENA"), true);
    auto *statusField = requiredField(m_historicalStatus, names::historicalStatusField, QStringLiteral("Status"), true);
    statusField->setFixedWidth(240);
    connect(m_historicalStatus, qOverload<int>(&QComboBox::activated), this,
            [this](int index) { m_page->setHistoricalPaid(m_historicalStatus->itemData(index).toBool()); });

    m_historicalPaidOn = new QPushButton;
    m_historicalPaidOn->setProperty("variant", QStringLiteral("outlined"));
    m_historicalPaidOnField = requiredField(m_historicalPaidOn, names::historicalPaidOnField,
                                            QStringLiteral("Datum uplate (opciono)"), false);
    m_historicalPaidOnField->setFixedWidth(160);
    // The click just starts the picking task; the button's text is written from the state in
    // refreshHistorical().
    connect(m_historicalPaidOn, &QPushButton::clicked, this,
            [this] { app::startTask(m_page->pickHistoricalPaidOn()); });

    auto *body = new QWidget;
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(statusField, 0, Qt::AlignLeft);
    layout->addWidget(m_historicalPaidOnField, 0, Qt::AlignLeft);
    m_historicalRecord = new design::DesignSection(QStringLiteral("Evidencija postojeće fakture"), body);
    m_historicalRecord->setObjectName(names::historicalRecord);
    // refreshHistorical() does not touch this section's visibility, so what is set here stands
    // there.
    m_historicalRecord->setVisible(m_state->isHistorical());
    return m_historicalRecord;
}

// Pushes the state into the widgets of the settlement card, the historical basics and the
// historical record. It uses them without null checks, so all three builders must have run first.
void InvoiceEditorForm::refreshHistorical()
{
    const InvoiceEditorFields &f = m_state->fields();
    const bool storedHistorical = f.details && f.details->invoice.isHistorical;
    // True for stored details that are neither a proforma nor a draft. It includes the check that
    // details exist, which makes the dereference below valid.
    const bool settlement = f.details && !m_state->isProforma() && !m_state->isDraft();
    m_settlementCard->setVisible(settlement);
    if (settlement)
        m_settlement->setDetails(*f.details);

    m_yearWarning->parentWidget()->setVisible(m_state->isHistorical() || storedHistorical);
    // While a historical entry is being made, the number checked is the one typed; for a stored
    // historical invoice it is the state's number label.
    if (m_state->isHistorical() || storedHistorical)
        m_yearWarning->setInputs(m_state->isHistorical() ? f.historicalNumber : m_state->numberLabel(), f.issueDate,
                                 f.numberFormat);
    else
        m_yearWarning->hide();
    // A stored historical invoice outside historical mode still gets the year warning, but not
    // this currency choice.
    const bool domesticHistorical = m_state->isHistorical() && !m_state->isForeign();
    m_historicalCurrencyField->setVisible(domesticHistorical);
    if (domesticHistorical) {
        // EUR gives index 1. A currency outside the five gives -1, which leaves the box without a
        // selection instead of showing a wrong code.
        const int index = m_historicalCurrency->findData(f.currency);
        if (m_historicalCurrency->currentIndex() != index) {
            const QSignalBlocker blocker(m_historicalCurrency);
            m_historicalCurrency->setCurrentIndex(index);
        }
        m_historicalCurrency->setEnabled(!f.saving);
    }

    if (!m_state->isHistorical())
        return;
    const int status = f.historicalPaid ? 1 : 0;
    if (m_historicalStatus->currentIndex() != status) {
        const QSignalBlocker blocker(m_historicalStatus);
        m_historicalStatus->setCurrentIndex(status);
    }
    m_historicalStatus->setEnabled(!f.saving);
    // With an unpaid status the date field is only hidden; the date in the state is not cleared
    // here.
    m_historicalPaidOnField->setVisible(f.historicalPaid);
    const QString paidOn =
        f.historicalPaidOn ? formatters::formatDate(*f.historicalPaidOn) : QStringLiteral("Izaberite datum");
    if (m_historicalPaidOn->text() != paidOn)
        m_historicalPaidOn->setText(paidOn);
    m_historicalPaidOn->setEnabled(!f.saving);
}

void InvoiceEditorForm::refreshPreview()
{
    const std::optional<database::Client> client = m_state->currentClient(m_page->customers());
    std::shared_ptr<const InvoiceDocumentData> next;
    try {
        // If this throws, m_previewChange and m_previewData keep their values, so the next refresh
        // that succeeds is compared with the last document actually handed over.
        next = std::make_shared<const InvoiceDocumentData>(m_state->previewData(client));
    } catch (const Error &) {
        // Amounts beyond 64 bits: the total line says so; the preview keeps the last PDF.
        return;
    }
    // A new value for every refresh that changed the state (or the client it shows): each
    // one is a new rendering, 250 ms after the last.
    if (m_previewData && m_previewChange == m_state->changeCount() && *m_previewData == *next)
        return;
    // The count and the data are remembered together for the next comparison. If the count stays
    // at 7 and the data is equal, nothing is sent; at 8 the document goes out even with equal
    // data, and at 7 a changed client still gets through because the data differs.
    m_previewChange = m_state->changeCount();
    m_previewData = next;
    // The move has to come after the member has taken its copy of the pointer; the other way round
    // m_previewData would be null and the next refresh would have nothing to compare with.
    m_preview->setDocument(std::move(next));
}

} // namespace korvik::invoices

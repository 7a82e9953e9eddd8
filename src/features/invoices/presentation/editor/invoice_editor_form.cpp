/*
 * Lays out the invoice editor's form and keeps it in step with the InvoiceEditorPageState it
 * shares with the page. The constructor builds the sections once; from then on the widgets'
 * signals write into the state or start tasks on the page, and refresh() carries the state back
 * into the widgets. Most pushes compare first, so a refresh leaves alone what the user is typing
 * in. Item rows belong to the state, and each gets a card held in a map under the row's pointer.
 * Validators read the state rather than the widgets, so handlers store a value before they
 * validate.
 */
#include "features/invoices/presentation/editor/invoice_editor_form.h"

#include "app/design/design_colors.h"
#include "app/design/design_icons.h"
#include "app/design/design_label.h"
#include "app/design/design_section.h"
#include "app/design/design_typography.h"
#include "app/design/document_workspace.h"
#include "app/design/field_wheel.h"
#include "app/design/figure_label.h"
#include "app/design/flow_layout.h"
#include "app/design/height_cached_layout.h"
#include "app/design/lumeno_surface.h"
#include "app/design/measured_label.h"
#include "app/design/trevalo_segmented_control.h"
#include "app/hooks/task_runner.h"
#include "app/providers/provider_scope.h"
#include "core/formatters/currency_formatter.h"
#include "core/formatters/date_formatter.h"
#include "core/forms/description_editor/description_controller.h"
#include "core/forms/ui/form_field.h"
#include "core/forms/ui/required_field_label.h"
#include "features/invoices/domain/invoice_discount.h"
#include "features/invoices/presentation/editor/invoice_editor_foreign_sections.h"
#include "features/invoices/presentation/editor/invoice_editor_object_names.h"
#include "features/invoices/presentation/editor/invoice_editor_page.h"
#include "features/invoices/presentation/editor/invoice_item_editor.h"
#include "features/invoices/presentation/editor/invoice_limit_preview.h"
#include "features/invoices/presentation/editor/invoice_notes_editor.h"
#include "features/invoices/presentation/editor/invoice_payment_terms_field.h"
#include "features/invoices/presentation/editor/invoice_recovery_notice.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvik::invoices {

namespace names = editor_names;
using database::BankAccount;
using database::Client;
using forms::FormField;

namespace {

// Wraps an input in a labelled field. The input takes the plain object name and the field the same
// name with "Box" added, so both can be found. Without a form the field is only laid out: no
// validation run reaches it through the form, and its errors have to be set by hand, as
// refreshBasicData() does for the dates.
FormField *makeField(forms::Form *form, QWidget *input, const QString &name, const QString &label, bool required)
{
    input->setObjectName(name);
    auto *field = new FormField(input);
    field->setObjectName(name + QStringLiteral("Box"));
    field->setLabelText(label);
    // The required label carries its own copy of the text, so a later change of wording has to
    // replace this label as well as the label text.
    if (required)
        field->setCustomLabel(new forms::RequiredFieldLabel(label));
    if (form)
        form->addField(field);
    return field;
}

// QLineEdit::setText moves the cursor to the end and drops the undo history, so an equal text is
// left alone. The blocker keeps a push from the state from being heard as a change by the user.
void pushText(QLineEdit *input, const QString &text)
{
    if (input->text() == text)
        return;
    const QSignalBlocker blocker(input);
    input->setText(text);
}

// Setting a label's text asks for a new layout even when the text is the same, and this runs for
// many labels at each refresh.
void pushLabel(QLabel *label, const QString &text)
{
    if (label->text() != text)
        label->setText(text);
}

// Turns blank input into "no value", so a required text made of spaces counts as missing. "  Novi
// Sad " is stored as "Novi Sad".
std::optional<QString> optionalText(const QString &text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

QString dayText(const std::optional<QDate> &day)
{
    return day ? formatters::formatDate(*day) : QStringLiteral("Izaberite datum");
}

QLabel *line(const QString &name = QString())
{
    auto *label = new design::MeasuredLabel;
    label->setWordWrap(true);
    if (!name.isEmpty())
        label->setObjectName(name);
    return label;
}

QPushButton *dateButton()
{
    auto *button = new QPushButton;
    button->setProperty("variant", QStringLiteral("outlined"));
    return button;
}

// A push into a field the user may be typing in: only a value that reads differently.
void pushOptional(QLineEdit *input, const std::optional<QString> &value)
{
    // Compares trimmed values. After "Novi " is typed the state holds "Novi"; a plain comparison
    // would push that back and swallow the space before the second word could follow.
    if (optionalText(input->text()) == value)
        return;
    pushText(input, value.value_or(QString()));
}

} // namespace

InvoiceBasicDataRows::InvoiceBasicDataRows(QWidget *parent) : QWidget(parent)
{
    setObjectName(names::basicData);
    // The fields' widths follow this widget's own width; were they its minimum, a column
    // once wide could never narrow again (the preview moving beside the form).
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

// The lower bounds are inclusive: 780 gives three columns, 779 two, 520 two and 519 one.
int InvoiceBasicDataRows::columnsFor(int width)
{
    if (width >= 780)
        return 3;
    if (width >= 520)
        return 2;
    return 1;
}

// To be called once, as it installs this widget's layout. Each group gets a flow layout of its
// own, so a group starts on a new row even when the one before left room. The fields are also
// collected in m_fields for applyWidths().
void InvoiceBasicDataRows::setFields(const QList<QWidget *> &first, const QList<QWidget *> &middle, QWidget *last)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(20);
    for (const QList<QWidget *> &group : {first, middle, QList<QWidget *>{last}}) {
        auto *holder = new QWidget;
        auto *flow = new design::FlowLayout(12, 16, holder);
        for (QWidget *field : group) {
            flow->addWidget(field);
            m_fields.append(field);
        }
        column->addWidget(holder);
    }
}

void InvoiceBasicDataRows::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    applyWidths();
}

void InvoiceBasicDataRows::applyWidths()
{
    m_columns = columnsFor(width());
    // The 12 is the gap given to the flow layouts in setFields() and has to change with it. A
    // width of 800 gives three columns of (800 - 24) / 3 = 258, which take 798 with their gaps;
    // rounding down keeps the last one from wrapping. The lower bound of 1 covers a widget that
    // has no width yet.
    const int columnWidth = std::max(1, (width() - 12 * (m_columns - 1)) / m_columns);
    for (QWidget *field : m_fields)
        field->setFixedWidth(columnWidth);
}

// build() already reads the state's fields and asks the page for its limit evaluation, so both
// must be usable when the form is made. The validation form is created in the initialisers because
// the sections register their fields with it.
InvoiceEditorForm::InvoiceEditorForm(InvoiceEditorPage *page, InvoiceEditorPageState *state, QWidget *parent)
    : QWidget(parent), m_page(page), m_state(state), m_validation(new forms::Form(this))
{
    setObjectName(names::form);
    build();
}

InvoiceEditorForm::~InvoiceEditorForm() = default;

// Stays silent until the first attempt to issue, so a new form does not greet the user with
// errors; after that each edit rechecks its field. A null field is accepted and ignored.
void InvoiceEditorForm::validateOnInteraction(FormField *field)
{
    if (field && m_state->fields().issueAttempted)
        field->validate();
}

// Stacks the sections in the order they appear on screen. It only creates and connects: texts that
// depend on the document, visibility and enabled states come with refresh().
void InvoiceEditorForm::build()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *content = new QWidget;
    // The long column and its boxes answer their heights from memory while unchanged: a
    // keystroke relayouts the boxes on its way up, not every label of the form.
    auto *column = new design::HeightCachedColumn(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    m_lockedTitle = line();
    m_lockedLine = line();
    QFont bold = m_lockedLine->font();
    bold.setBold(true);
    m_lockedLine->setFont(bold);
    m_lockedPaid = line();
    m_lockedCancelled = line();
    m_lockedNotice = new design::LumenoSurface({m_lockedTitle, m_lockedLine, m_lockedPaid, m_lockedCancelled});
    m_lockedNotice->setObjectName(names::lockedNotice);
    column->addWidget(m_lockedNotice);
    column->addWidget(buildSettlementCard());
    m_kpoState = line();
    m_kpoCard = new design::LumenoSurface({line(), m_kpoState});
    // The title is reached as the first label found under the card, so it has to stay ahead of
    // m_kpoState in the list above.
    qobject_cast<QLabel *>(m_kpoCard->findChildren<QLabel *>().first())->setText(QStringLiteral("KPO stavka"));
    column->addWidget(m_kpoCard);

    column->addWidget(buildBasicData());
    m_foreign = new InvoiceForeignSection(m_page, m_state, this, m_validation);
    column->addWidget(m_foreign);
    column->addWidget(buildItems());
    m_advances = new InvoiceAdvancesSection(m_page, m_state);
    column->addWidget(m_advances);
    column->addWidget(buildPayment());
    column->addWidget(buildHistoricalRecord());

    auto *totalCard = new QWidget;
    auto *totalLayout = new design::HeightCachedRow(totalCard);
    // The style's own margins and spacing, held: the row checks them at every keystroke.
    totalLayout->setContentsMargins(totalLayout->contentsMargins());
    totalLayout->setSpacing(totalLayout->spacing());
    m_totalTitle = line(names::totalTitle);
    // One line in large type, measured once per figure: it changes at every keystroke.
    m_total = new design::FigureLabel;
    m_total->setObjectName(names::total);
    m_total->setFont(design::designFont(design::TextStyle::HeadlineSmall, m_total->font()));
    m_total->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    totalLayout->addWidget(m_totalTitle, 1);
    totalLayout->addWidget(m_total);
    column->addWidget(new design::LumenoSurface({totalCard}));

    m_globalDiscount = new QPushButton(QStringLiteral("Primeni isti rabat na sve stavke"));
    m_globalDiscount->setObjectName(names::globalDiscountButton);
    m_globalDiscount->setProperty("variant", QStringLiteral("text"));
    connect(m_globalDiscount, &QPushButton::clicked, this, [this] { app::startTask(m_page->applyGlobalDiscount()); });
    column->addWidget(m_globalDiscount, 0, Qt::AlignLeft);

    m_limitPreview = new InvoiceLimitPreview(m_page->limitEvaluation());
    m_limitPreview->setObjectName(names::limitPreview);
    column->addWidget(m_limitPreview);
    // The stretch takes up spare height, so the cards keep their own heights when the form is
    // shorter than its view.
    column->addStretch(1);
    // Made last but put at index 0, so the recovery notice stands above the locked notice and
    // everything else in the column.
    column->insertWidget(0, new InvoiceRecoveryNotice(m_state));

    // The preview stands beside the form from 1120 px, under it below; the action bar under both.
    m_workspace = new design::DocumentWorkspace({content}, buildPreviewCard(), buildActionBar());
    m_scroll = m_workspace->formScroll();
    outer->addWidget(m_workspace, 1);
}

// Builds the document's head. Client, payment terms and place of issue join the validation form;
// the three dates do not, being buttons that open a picker on the page, and refreshBasicData()
// writes the errors of the issue and supply dates.
QWidget *InvoiceEditorForm::buildBasicData()
{
    m_documentType = new QLineEdit;
    m_documentType->setReadOnly(true);
    auto *typeField = makeField(nullptr, m_documentType, names::documentType, QStringLiteral("Tip dokumenta"), false);
    m_number = new QLineEdit;
    m_number->setReadOnly(true);
    m_numberField = makeField(nullptr, m_number, names::numberLabel, QStringLiteral("Broj fakture"), false);
    prepareHistoricalNumber();

    m_client = new QComboBox;
    design::takeWheelOnlyWhenFocused(m_client);
    m_client->setMaxVisibleItems(8);
    m_clientField = makeField(m_validation, m_client, names::clientField, QStringLiteral("Klijent"), true);
    // Asks the state for the chosen id and ignores the text passed in, as the text of the
    // drop-down does not prove a choice. The attempt is checked here too, because the form may run
    // this validator without going through validateOnInteraction().
    m_clientField->setValidator([this](const std::optional<QString> &) -> std::optional<QString> {
        if (m_state->fields().issueAttempted && !m_state->fields().clientId)
            return QStringLiteral("Izaberite klijenta");
        return std::nullopt;
    });
    // activated comes only from the user's own choice, not from a change of index in code, so
    // refilling the list in refreshClients() never selects a client.
    connect(m_client, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        const qint64 chosen = m_client->itemData(index).toLongLong();
        if (chosen < 0) {
            // The user has just picked "+ Novi klijent", which is no client. Raising the revision
            // changes the signature in refreshClients(), so the next refresh refills the list and
            // shows the state's client again, even if adding one is abandoned.
            m_state->set(&InvoiceEditorFields::clientFieldRevision, m_state->fields().clientFieldRevision + 1);
            app::startTask(m_page->addClient());
            return;
        }
        // The drop-down carries only ids, so the full record is looked up among the current
        // entries. An id that is no longer there selects nothing.
        for (const Client &client : m_state->clientEntries(m_page->customers())) {
            if (client.id == chosen)
                m_page->selectClient(client);
        }
        validateOnInteraction(m_clientField);
    });

    m_issueDate = dateButton();
    m_issueDateField = makeField(nullptr, m_issueDate, names::issueDateField, QStringLiteral("Datum izdavanja"), true);
    connect(m_issueDate, &QPushButton::clicked, this,
            [this] { app::startTask(m_page->pickDate(InvoiceEditorDateKind::issue)); });
    m_validUntil = dateButton();
    m_validUntilField = makeField(nullptr, m_validUntil, names::validUntilField, QStringLiteral("Važi do"), true);
    connect(m_validUntil, &QPushButton::clicked, this, [this] { app::startTask(m_page->pickProformaValidity()); });
    m_supplyDate = dateButton();
    m_supplyDateField = makeField(nullptr, m_supplyDate, names::supplyDateField, QStringLiteral("Datum prometa"), true);
    connect(m_supplyDate, &QPushButton::clicked, this,
            [this] { app::startTask(m_page->pickDate(InvoiceEditorDateKind::supply)); });

    m_termsField = new InvoicePaymentTermsField(false);
    m_validation->addField(m_termsField);
    // The term goes into the state first, and the field is validated after it, the same order as
    // in the other handlers here.
    connect(m_termsField, &InvoicePaymentTermsField::termChanged, this, [this](const InvoicePaymentTerm &term) {
        m_state->choosePaymentTerm(term);
        validateOnInteraction(m_termsField);
    });

    m_issuePlace = new QLineEdit;
    m_issuePlaceField =
        makeField(m_validation, m_issuePlace, names::issuePlaceField, QStringLiteral("Mesto izdavanja"), true);
    // The state holds no value for a blank place, because the handler below stores it through
    // optionalText(); testing for presence is therefore enough.
    m_issuePlaceField->setValidator([this](const std::optional<QString> &) -> std::optional<QString> {
        if (m_state->fields().issueAttempted && !m_state->fields().issuePlace)
            return QStringLiteral("Unesite mesto izdavanja");
        return std::nullopt;
    });
    // textEdited reports typing only, never setText, so a value pushed by refreshBasicData() does
    // not come back as an edit.
    connect(m_issuePlace, &QLineEdit::textEdited, this, [this](const QString &text) {
        m_state->set(&InvoiceEditorFields::issuePlace, optionalText(text));
        validateOnInteraction(m_issuePlaceField);
    });

    m_basicData = new InvoiceBasicDataRows;
    // The grouping decides the rows: identity first, then dates and terms, then the place alone.
    // Hidden fields stay in their group, since the validity and supply dates take turns by
    // document kind.
    m_basicData->setFields({typeField, m_numberField, m_clientField},
                           {m_issueDateField, m_validUntilField, m_supplyDateField, m_termsField}, m_issuePlaceField);

    // Five labels for the five pairs of caption and value in refreshBasicData(), which indexes
    // this list by position without a check. A sixth pair needs a sixth label here.
    for (int i = 0; i < 5; ++i)
        m_partyLines.append(line());
    QList<QWidget *> partyWidgets;
    for (QLabel *label : m_partyLines)
        partyWidgets.append(label);
    m_partyCard = new design::LumenoSurface(partyWidgets);
    m_partyCard->setObjectName(names::partyCard);

    auto *body = new QWidget;
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    layout->addWidget(m_basicData);
    layout->addWidget(buildHistoricalBasics());
    layout->addWidget(m_partyCard);

    m_newClient = new QPushButton(design::designIcon(design::DesignIcon::PersonAdd), QStringLiteral("Novi klijent"));
    m_newClient->setObjectName(names::newClientButton);
    m_newClient->setProperty("variant", QStringLiteral("add"));
    connect(m_newClient, &QPushButton::clicked, this, [this] { app::startTask(m_page->addClient()); });
    return new design::DesignSection(QStringLiteral("Osnovni podaci"), body, m_newClient);
}

QWidget *InvoiceEditorForm::buildItems()
{
    // The choice goes through the page rather than straight into the state, unlike the discount
    // mode. If the type stays as it was, the next refreshItems() finds control and state apart and
    // sets the control back.
    m_typeControl = design::makeTrevaloSegmentedControl<int>(
        {{InvoiceType::simple, QStringLiteral("Jednostavna")}, {InvoiceType::detailed, QStringLiteral("Detaljna")}},
        int(m_state->fields().invoiceType),
        [this](const int &value) { m_page->changeType(InvoiceType::Value(value)); });
    m_typeControl->setObjectName(names::typeControl);

    m_itemToolbar = new QWidget;
    auto *toolbar = new design::FlowLayout(8, 8, m_itemToolbar);
    m_itemKind = new QComboBox;
    design::takeWheelOnlyWhenFocused(m_itemKind);
    m_itemKind->setObjectName(names::itemKindField);
    m_itemKind->setFixedWidth(240);
    m_itemKind->setPlaceholderText(QStringLiteral("Tip stavke"));
    // The kind is written to whichever row is active at the moment of the choice; with no active
    // row the choice has no effect on the state.
    connect(m_itemKind, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        if (InvoiceItemFields *row = m_state->activeItem())
            row->setTurnoverKind(InvoiceTurnoverKind::Value(m_itemKind->itemData(index).toInt()));
    });
    m_addItem = new QPushButton(design::designIcon(design::DesignIcon::Add), QStringLiteral("Dodaj stavku"));
    m_addItem->setObjectName(names::addItemButton);
    connect(m_addItem, &QPushButton::clicked, this, [this] { m_state->addItem(); });
    m_catalog = new QPushButton(design::designIcon(design::DesignIcon::StorageBox), QStringLiteral("Katalog"));
    m_catalog->setObjectName(names::catalogButton);
    m_catalog->setProperty("variant", QStringLiteral("outlined"));
    connect(m_catalog, &QPushButton::clicked, this, [this] { app::startTask(m_page->chooseCatalogItem()); });
    // The description styles act on the active row, whichever it is: one toolbar for all rows.
    auto *styles = new QWidget;
    styles->setObjectName(names::descriptionToolbar);
    styles->setFixedWidth(192);
    auto *styleRow = new QHBoxLayout(styles);
    styleRow->setContentsMargins(0, 0, 0, 0);
    // Each entry pairs a button's text with what it does to a description controller. The row is
    // looked up only at the click, so the buttons need no rewiring when the active row changes.
    const QList<std::pair<QString, std::function<void(forms::DescriptionController *)>>> actions{
        {QStringLiteral("B"), [](forms::DescriptionController *c) { c->toggle(forms::DescriptionController::Bold); }},
        {QStringLiteral("I"), [](forms::DescriptionController *c) { c->toggle(forms::DescriptionController::Italic); }},
        {QStringLiteral("U"),
         [](forms::DescriptionController *c) { c->toggle(forms::DescriptionController::Underline); }},
        {QStringLiteral("•"), [](forms::DescriptionController *c) { c->bullet(); }},
    };
    for (const auto &[label, act] : actions) {
        auto *button = new QToolButton;
        button->setText(label);
        // Without focus of its own, a button leaves the cursor and selection in the description
        // being edited, which is where the style has to land.
        button->setFocusPolicy(Qt::NoFocus);
        // The init capture copies the function into the slot. The list it comes from is local to
        // this method and gone by the time of a click.
        connect(button, &QToolButton::clicked, this, [this, act = act] {
            if (InvoiceItemFields *row = m_state->activeItem())
                act(row->description());
        });
        styleRow->addWidget(button);
    }
    toolbar->addWidget(m_itemKind);
    toolbar->addWidget(m_addItem);
    toolbar->addWidget(m_catalog);
    toolbar->addWidget(styles);

    auto *body = new QWidget;
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(m_itemToolbar);
    auto *items = new QWidget;
    // Stays empty here; syncCards() fills it with one card per row and keeps the cards in the
    // rows' order.
    m_itemsLayout = new design::HeightCachedColumn(items);
    m_itemsLayout->setContentsMargins(0, 0, 0, 0);
    m_itemsLayout->setSpacing(12);
    layout->addWidget(items);
    return new design::DesignSection(QStringLiteral("Stavke fakture"), body, m_typeControl);
}

// Builds both discount inputs, the account and the notes at once. Which discount input shows is
// settled in refreshPayment(), and each validator must pass under the same conditions that hide
// its field, or a hidden field could hold up the form.
QWidget *InvoiceEditorForm::buildPayment()
{
    m_discountMode = design::makeTrevaloSegmentedControl<bool>(
        {{false, QStringLiteral("Rabat %")}, {true, QStringLiteral("Fiksni rabat RSD")}},
        m_state->fields().fixedDiscountMode,
        [this](const bool &fixed) { m_state->set(&InvoiceEditorFields::fixedDiscountMode, fixed); });
    m_discountMode->setObjectName(names::discountModeControl);

    m_fixedDiscount = new QLineEdit;
    m_fixedDiscount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    m_fixedDiscountField = makeField(m_validation, m_fixedDiscount, names::fixedDiscountField,
                                     QStringLiteral("Fiksni rabat (RSD)"), false);
    // An amount is needed only in fixed mode on a domestic document. It is read with two decimals,
    // so 1500 becomes 150000 minor units, and it may equal the amount before the discount but not
    // exceed it: 150000 against 150000 passes, 150001 does not. When the figures cannot be worked
    // out, only the amount itself is checked.
    m_fixedDiscountField->setValidator([this](const std::optional<QString> &) -> std::optional<QString> {
        const InvoiceEditorFields &f = m_state->fields();
        if (!f.fixedDiscountMode || m_state->isForeign())
            return std::nullopt;
        const auto fixed = formatters::parseDecimalToMinor(f.fixedDiscountText, 2);
        if (!fixed || *fixed < 0)
            return QStringLiteral("Unesite ispravan iznos rabata.");
        const auto figures = m_state->discountFigures();
        if (figures && *fixed > figures->beforeFixedMinor)
            return QStringLiteral("Rabat ne može biti veći od iznosa fakture.");
        return std::nullopt;
    });
    // The raw text is stored, not the parsed amount, so a half-typed number survives the next
    // refresh as it stands and pushText() finds nothing to change.
    connect(m_fixedDiscount, &QLineEdit::textEdited, this, [this](const QString &text) {
        m_state->set(&InvoiceEditorFields::fixedDiscountText, text);
        validateOnInteraction(m_fixedDiscountField);
    });

    m_discount = new QLineEdit;
    m_discount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    m_discountField = makeField(m_validation, m_discount, names::discountField, QStringLiteral("Rabat %"), false);
    // The percentage for the whole document counts only on a simple invoice without the fixed
    // discount; otherwise the field is hidden and whatever text it still holds is accepted.
    m_discountField->setValidator([this](const std::optional<QString> &) -> std::optional<QString> {
        const InvoiceEditorFields &f = m_state->fields();
        if (f.fixedDiscountMode || f.invoiceType != InvoiceType::simple)
            return std::nullopt;
        if (!InvoiceDiscount::parse(f.discountText))
            return QStringLiteral("Unesite rabat od 0 do 100%.");
        return std::nullopt;
    });
    connect(m_discount, &QLineEdit::textEdited, this, [this](const QString &text) {
        m_state->set(&InvoiceEditorFields::discountText, text);
        validateOnInteraction(m_discountField);
    });
    m_discountLine = line(names::discountLine);
    m_afterDiscountLine = line(names::afterDiscountLine);

    m_bankAccount = new QComboBox;
    design::takeWheelOnlyWhenFocused(m_bankAccount);
    m_bankAccountField =
        makeField(m_validation, m_bankAccount, names::bankAccountField, QStringLiteral("Bankovni račun"), true);
    // An account made only of spaces is as good as none, so the text is trimmed before it is
    // judged.
    m_bankAccountField->setValidator([this](const std::optional<QString> &) -> std::optional<QString> {
        const auto &account = m_state->fields().paymentAccount;
        if (m_state->fields().issueAttempted && (!account || account->trimmed().isEmpty()))
            return QStringLiteral("Dodajte ili izaberite bankovni račun");
        return std::nullopt;
    });
    // The entry's data is the account number, not a position in the page's list, because the list
    // shown may be narrower than the page's and may end with a stored account.
    connect(m_bankAccount, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        m_state->chooseAccount(m_bankAccount->itemData(index).toString(), m_page->bankAccounts());
        validateOnInteraction(m_bankAccountField);
    });
    m_missingAccount = new design::DesignLabel(QString());
    m_missingAccount->setObjectName(names::missingAccountLine);
    m_missingAccount->setInk([](const design::DesignColors &colors) { return colors.error; });

    m_notes = new InvoiceNotesEditor;
    // The notes editor is bound only when the page lives under a provider scope; without one it is
    // still created and works from the notes given by refreshPayment().
    if (auto *container = app::providers::ProviderScope::containerOf(m_page))
        m_notes->bindToWorkspace(*container);
    // Copies the editor's whole content into the state. The selected ids are rebuilt in the order
    // of the templates, since the editor's own selection is a set without an order. An id with no
    // template left is dropped on the way.
    connect(m_notes, &InvoiceNotesEditor::changed, this, [this] {
        m_state->set(&InvoiceEditorFields::noteTemplates, m_notes->templates());
        QStringList selected;
        for (const settings::InvoiceNoteTemplate &note : m_notes->templates()) {
            if (m_notes->selectedIds().contains(note.id))
                selected.append(note.id);
        }
        m_state->set(&InvoiceEditorFields::selectedNotes, selected);
        m_state->set(&InvoiceEditorFields::notesText, m_notes->customNote());
    });
    m_notesSlot = m_notes;
    m_responsible = line(names::responsiblePerson);
    m_foreignBank = new InvoiceForeignBankFields(m_page, m_state, this, m_validation);

    auto *body = new QWidget;
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    // The list sets the order on screen. Fields that exclude each other stand next to each other,
    // so switching the discount mode does not move the section around.
    for (QWidget *widget :
         QList<QWidget *>{m_discountMode, m_fixedDiscountField, m_discountField, m_discountLine, m_afterDiscountLine,
                          m_bankAccountField, m_missingAccount, m_foreignBank, m_notesSlot, m_responsible})
        layout->addWidget(widget);
    return new design::DesignSection(QStringLiteral("Plaćanje i napomene"), body);
}

// Builds the bar under form and preview. The buttons share one flow layout, so they wrap on a
// narrow window; refreshActions() decides which of them show and refresh() looks after the
// calculator.
QWidget *InvoiceEditorForm::buildActionBar()
{
    m_actionBar = new QFrame;
    m_actionBar->setObjectName(names::actionArea);
    auto *flow = new design::FlowLayout(8, 8, m_actionBar);
    flow->setContentsMargins(24, 12, 24, 12);
    m_saveDraft = new QPushButton(design::designIcon(design::DesignIcon::Save), QString());
    m_saveDraft->setObjectName(names::saveDraftButton);
    m_saveDraft->setProperty("variant", QStringLiteral("outlined"));
    connect(m_saveDraft, &QPushButton::clicked, this, [this] { app::startTask(m_page->submit(false)); });
    m_primary = new QPushButton;
    m_primary->setObjectName(names::primaryButton);
    connect(m_primary, &QPushButton::clicked, this, [this] {
        // A stored pro-forma's primary button makes its invoice.
        if (m_state->isProforma() && !m_state->isNew())
            app::startTask(m_page->convertToInvoice());
        else
            app::startTask(m_page->submit(true));
    });
    // Uses the same page call as the primary button of a stored pro-forma, but shows only once the
    // document has a linked invoice, when the label speaks of opening it.
    m_openCreatedInvoice =
        new QPushButton(design::designIcon(design::DesignIcon::OpenInNew), QStringLiteral("Otvori nastalu fakturu"));
    m_openCreatedInvoice->setObjectName(names::openCreatedInvoiceButton);
    m_openCreatedInvoice->setProperty("variant", QStringLiteral("outlined"));
    connect(m_openCreatedInvoice, &QPushButton::clicked, this, [this] { app::startTask(m_page->convertToInvoice()); });
    m_busy = line(names::busyMark);
    m_busy->setText(QStringLiteral("⌛"));
    m_busy->setToolTip(QStringLiteral("U toku..."));
    m_calculator =
        new QPushButton(design::designIcon(design::DesignIcon::Calculator), QStringLiteral("NBS kalkulator"));
    m_calculator->setObjectName(QStringLiteral("exchangeCalculatorButton"));
    m_calculator->setProperty("variant", QStringLiteral("outlined"));
    connect(m_calculator, &QPushButton::clicked, this, [this] { app::startTask(m_page->openExchangeCalculator()); });
    flow->addWidget(m_saveDraft);
    flow->addWidget(m_primary);
    flow->addWidget(m_calculator);
    flow->addWidget(m_openCreatedInvoice);
    flow->addWidget(m_busy);
    return m_actionBar;
}

// Carries the state into the widgets. With rowsOnly it skips the locked notice, the basic data,
// the payment inputs, the foreign bank fields and the calculator, so it suits only a change
// confined to the rows. The discount lines are refreshed either way, because a row's amount moves
// them.
void InvoiceEditorForm::refresh(bool rowsOnly)
{
    if (!rowsOnly) {
        refreshLocked();
        refreshBasicData();
    }
    refreshItems();
    if (rowsOnly)
        refreshDiscountLines();
    else
        refreshPayment();
    refreshTotals();
    refreshActions();
    refreshHistorical();
    refreshPreview();
    m_foreign->refresh();
    m_advances->refresh();
    if (!rowsOnly) {
        m_foreignBank->refresh();
        m_calculator->setVisible(m_state->isEditable());
        m_calculator->setEnabled(!m_state->isBusy());
    }
}

// Explains why a document cannot be changed and shows its payments. A document that is not
// editable but has no stored details shows the notice without new texts.
void InvoiceEditorForm::refreshLocked()
{
    const InvoiceEditorFields &f = m_state->fields();
    const bool locked = !m_state->isEditable();
    m_lockedNotice->setVisible(locked);
    if (locked && f.details) {
        const database::Invoice &invoice = f.details->invoice;
        const InvoiceStatus status = m_state->status();
        QString title;
        QString text;
        // The order of the cases matters: a pro-forma with a linked invoice is reported as
        // invoiced whatever its status, so that test comes before the one for cancellation. The
        // last branch takes every locked document the others leave over.
        if (m_state->isProforma() && f.linkedInvoiceId) {
            title = QStringLiteral("Status: FAKTURISAN");
            text = QStringLiteral("Predračun je povezan sa fakturom i ne može se menjati.");
        } else if (m_state->isProforma() && status == InvoiceStatus::cancelled) {
            title = QStringLiteral("Status: OTKAZAN PREDRAČUN");
            text = QStringLiteral("Otkazan predračun nije moguće menjati.");
        } else if (status == InvoiceStatus::paid) {
            title = QStringLiteral("Status: PLAĆENA");
            text = QStringLiteral("Plaćena faktura je zaključana.");
        } else {
            title = QStringLiteral("Status: STORNIRANA");
            text = QStringLiteral("Stornirana faktura nije moguće menjati.");
        }
        pushLabel(m_lockedTitle, title);
        pushLabel(m_lockedLine, text);
        qint64 paid = 0;
        for (const database::Payment &payment : f.details->payments)
            paid += payment.amountMinor;
        QString paidText;
        // The line depends on there being payments, not on the paid date, so a part payment on a
        // locked document shows its sum too; the date is added only when the invoice has one.
        if (!f.details->payments.isEmpty()) {
            paidText = QStringLiteral("Plaćeno");
            if (invoice.paidAt)
                paidText += QStringLiteral(": ") + formatters::formatDate(*invoice.paidAt);
            paidText += QStringLiteral(" · ") + formatters::formatCurrency(paid, invoice.currency);
        }
        pushLabel(m_lockedPaid, paidText);
        m_lockedPaid->setVisible(!paidText.isEmpty());
        const QString cancelled = invoice.cancelledAt
                                      ? QStringLiteral("Stornirano: ") + formatters::formatDate(*invoice.cancelledAt)
                                      : QString();
        pushLabel(m_lockedCancelled, cancelled);
        m_lockedCancelled->setVisible(!cancelled.isEmpty());
    }
    // Set outside the locked branch: the card follows the stored KPO entry alone, so it also shows
    // on a document that can still be changed. A voided entry stays visible, marked as such.
    const bool kpo = f.details && f.details->kpoEntry.has_value();
    m_kpoCard->setVisible(kpo);
    if (kpo)
        pushLabel(m_kpoState, f.details->kpoEntry->voidedAt ? QStringLiteral("Stornirana") : QStringLiteral("Aktivna"));
}

// Fills the document's head from the state. Buttons and labels are written outright or after a
// comparison; the inputs go through pushText() and pushOptional(), and the client list through its
// own signature.
void InvoiceEditorForm::refreshBasicData()
{
    const InvoiceEditorFields &f = m_state->fields();
    const bool editable = m_state->isEditable();
    m_newClient->setVisible(editable);
    const QString kind = m_state->isProforma()  ? QStringLiteral("Predračun")
                         : m_state->isAdvance() ? QStringLiteral("Avansni račun")
                                                : QStringLiteral("Faktura");
    pushText(m_documentType, kind + QStringLiteral(" (") +
                                 (m_state->isForeign() ? QStringLiteral("devizna") : QStringLiteral("domaća")) +
                                 QLatin1Char(')'));
    // The label is reworded by document kind only for documents that are not historical; a
    // historical one keeps its label and shows its own number below.
    if (!m_state->isHistorical())
        m_numberField->setLabelText(m_state->isProforma()  ? QStringLiteral("Broj predračuna")
                                    : m_state->isAdvance() ? QStringLiteral("Broj avansnog računa")
                                                           : QStringLiteral("Broj fakture"));
    pushText(m_number, m_state->isHistorical() ? f.historicalNumber : m_state->numberLabel());
    refreshClients();
    m_client->setEnabled(editable);

    m_issueDate->setText(dayText(f.issueDate));
    m_issueDate->setEnabled(editable);
    // This field is in no validation form, so its error is written at each full refresh. Pushing
    // an empty value matters as much as the text: it removes the message once a date is chosen.
    m_issueDateField->setErrorText(f.issueAttempted && !f.issueDate
                                       ? std::optional<QString>(QStringLiteral("Izaberite datum izdavanja"))
                                       : std::nullopt);
    // A pro-forma has a validity date and no supply date, other kinds the reverse, so just one of
    // the two fields shows.
    m_validUntilField->setVisible(m_state->isProforma());
    m_validUntil->setText(formatters::formatDate(f.validUntil));
    m_validUntil->setEnabled(editable);
    m_supplyDateField->setVisible(!m_state->isProforma());
    const QString supplyLabel =
        m_state->isAdvance() ? QStringLiteral("Datum prijema avansa") : QStringLiteral("Datum prometa");
    // Compared first because each pass through here creates a new label widget. Both the label
    // text and the custom label are replaced, since the custom one holds its own copy.
    if (m_supplyDateField->labelText() != supplyLabel) {
        m_supplyDateField->setLabelText(supplyLabel);
        m_supplyDateField->setCustomLabel(new forms::RequiredFieldLabel(supplyLabel));
    }
    m_supplyDate->setText(dayText(f.supplyDate));
    m_supplyDate->setEnabled(editable);
    m_supplyDateField->setErrorText(f.issueAttempted && !f.supplyDate
                                        ? std::optional<QString>(m_state->isAdvance()
                                                                     ? QStringLiteral("Izaberite datum prijema avansa")
                                                                     : QStringLiteral("Izaberite datum prometa"))
                                        : std::nullopt);
    const bool invoice = f.documentKind == InvoiceDocumentKind::invoice;
    m_termsField->setVisible(invoice);
    m_termsField->setChangeable(editable);
    // Before an issue date is chosen the fallback date stands in, so the terms field has a day to
    // reckon from.
    m_termsField->setIssueDate(f.issueDate.value_or(f.dateFallback));
    // Set only when the term differs, so a term the user has just chosen is not pushed back into
    // the field it came from.
    if (!(m_termsField->term() == f.paymentTerm))
        m_termsField->setTerm(f.paymentTerm);
    m_issuePlace->setEnabled(editable);
    pushOptional(m_issuePlace, f.issuePlace);

    const std::optional<Client> current = m_state->currentClient(m_page->customers());
    m_partyCard->setVisible(current.has_value());
    if (current) {
        // An issued document shows the party as it was issued to, where the snapshot has it.
        const bool snapshot = f.details && (f.details->invoice.invoiceNumber || f.details->invoice.isHistorical) &&
                              f.details->invoice.clientId == f.clientId;
        // Decided for each value on its own: a stored snapshot without a city, say, takes the city
        // from the client's present record and keeps the stored address.
        auto value = [&](const std::optional<QString> &stored, const std::optional<QString> &own) {
            return snapshot && stored ? stored : own;
        };
        const database::Invoice *inv = f.details ? &f.details->invoice : nullptr;
        const auto address = value(inv ? inv->clientAddress : std::nullopt, current->address);
        const auto city = value(inv ? inv->clientCity : std::nullopt, current->city);
        const auto postal = value(inv ? inv->clientPostalCode : std::nullopt, current->postalCode);
        const auto country = value(inv ? inv->clientCountry : std::nullopt, current->country);
        const auto taxId = value(inv ? inv->clientTaxId : std::nullopt, current->taxId);
        const auto registration =
            value(inv ? inv->clientRegistrationNumber : std::nullopt, current->registrationNumber);
        // Joined from the parts that have text, so 21000 and Novi Sad give "21000 Novi Sad", and a
        // missing postal code leaves no space in front.
        QStringList place;
        for (const auto &part : {postal, city}) {
            if (part && !part->trimmed().isEmpty())
                place.append(part->trimmed());
        }
        const QList<std::pair<QString, QString>> lines{
            {QStringLiteral("Adresa"), address.value_or(QString()).trimmed()},
            {QStringLiteral("Mesto"), place.join(QLatin1Char(' '))},
            {QStringLiteral("Država"), country.value_or(QString()).trimmed()},
            {QStringLiteral("PIB"), taxId.value_or(QString()).trimmed()},
            {QStringLiteral("MB"), registration.value_or(QString()).trimmed()},
        };
        // A line without a value is hidden rather than shown as a bare caption. The index relies
        // on m_partyLines having as many labels as there are pairs.
        for (qsizetype i = 0; i < lines.size(); ++i) {
            m_partyLines[i]->setVisible(!lines[i].second.isEmpty());
            pushLabel(m_partyLines[i], lines[i].first + QStringLiteral(": ") + lines[i].second);
        }
    }
}

void InvoiceEditorForm::refreshClients()
{
    const InvoiceEditorFields &f = m_state->fields();
    const QList<Client> entries = m_state->clientEntries(m_page->customers());
    // The signature sums up the field's revision, the chosen id and each entry's id, name and tax
    // id. With revision 2 and client 7 it begins "2|7|". While it stays the same the list is not
    // touched, so a refresh does not rebuild it under an open drop-down.
    QStringList parts{QString::number(f.clientFieldRevision), f.clientId ? QString::number(*f.clientId) : QString()};
    for (const Client &client : entries)
        parts << QString::number(client.id) + QLatin1Char(':') + client.name + QLatin1Char(':') +
                     client.taxId.value_or(QString());
    const QString signature = parts.join(QLatin1Char('|'));
    if (signature == m_clientSignature)
        return;
    m_clientSignature = signature;
    // Refilled in place: the drop-down keeps its focus and the page its scroll position.
    const QSignalBlocker blocker(m_client);
    m_client->clear();
    // The value -1 marks the entry for a new client; the handler in buildBasicData() takes any
    // negative id for it, so real clients must have ids of zero or more.
    m_client->addItem(QStringLiteral("+ Novi klijent"), qint64(-1));
    int current = -1;
    for (const Client &client : entries) {
        QString text = client.name;
        if (client.taxId && !client.taxId->trimmed().isEmpty())
            text += (client.market == QStringLiteral("foreign") ? QStringLiteral(" · Tax ID ")
                                                                : QStringLiteral(" · PIB ")) +
                    client.taxId->trimmed();
        m_client->addItem(text, client.id);
        // The position is taken from the count because the entry for a new client already holds
        // index 0. A client that is not among the entries leaves -1, which selects nothing.
        if (f.clientId && client.id == *f.clientId)
            current = m_client->count() - 1;
    }
    m_client->setCurrentIndex(current);
}

// Brings the cards in line with the state's rows in three steps: drop the cards whose rows are
// gone, make cards for new rows, then put them in order. Cards that stay are never rebuilt, so
// typing and focus in them survive an added or removed row.
void InvoiceEditorForm::syncCards()
{
    const QList<InvoiceItemFields *> rows = m_state->items();
    // Rows as they were at the last refresh, in their order: every card stands.
    if (rows == m_cardOrder && rows.size() == m_cards.size())
        return;
    for (auto it = m_cards.begin(); it != m_cards.end();) {
        // The key is only compared, never followed, as the row behind it may no longer exist.
        // Deleting the card also ends its connection to the row's destroyed signal, because the
        // card is that connection's context object.
        if (!rows.contains(it.key())) {
            delete it.value().data();
            it = m_cards.erase(it);
        } else {
            ++it;
        }
    }
    for (InvoiceItemFields *row : rows) {
        if (m_cards.contains(row))
            continue;
        // The callbacks may run after the row is gone, for example from a card that is only
        // waiting to be deleted. The QPointer then reads null, and selecting or removing becomes a
        // no-op.
        QPointer<InvoiceItemFields> target(row);
        InvoiceItemEditor::Callbacks callbacks;
        callbacks.onSelect = [this, target] {
            if (target)
                m_state->setActiveItem(target);
        };
        callbacks.onRemove = [this, target] {
            // The last row stays: an invoice keeps at least one item. refreshItems() marks rows as
            // removable under the same count, and this check holds even if a click arrives before
            // that refresh.
            if (target && m_state->items().size() > 1)
                m_state->removeItem(target);
        };
        callbacks.onCatalog = [this, target] { app::startTask(m_page->chooseCatalogItem(target)); };
        callbacks.onEdited = [this, target](FormField *field) {
            // Editing a row also makes it the active one, so the shared toolbar with the item kind
            // and the description styles acts on the row being typed in.
            if (target)
                m_state->setActiveItem(target);
            validateOnInteraction(field);
        };
        auto *card = new InvoiceItemEditor(row, std::move(callbacks));
        // The card goes with its row, before any refresh: a row made later at the freed address
        // must get a card of its own. Later, as the row may go from a click inside the card.
        connect(row, &QObject::destroyed, card, [this, row, card] {
            m_cards.remove(row);
            // The order must forget the row too. Otherwise a new row at the same address could
            // pass for the old one when the order is compared.
            m_cardOrder.removeAll(row);
            card->hide();
            card->deleteLater();
        });
        // A new card takes the history the page holds now; later changes reach the standing cards
        // through setServiceHistory().
        card->setServiceHistory(m_page->serviceHistory());
        for (FormField *field : card->formFields())
            m_validation->addField(field);
        m_cards.insert(row, card);
    }
    if (m_cardOrder != rows) {
        // Works from the front, so after step i the cards 0 to i are in place. Going from A, B, C
        // to C, A, B moves C to the front, and A and B then already match. A new card is not in
        // the layout yet, so its index of -1 never matches and it is inserted.
        for (qsizetype i = 0; i < rows.size(); ++i) {
            InvoiceItemEditor *card = m_cards.value(rows[i]);
            if (m_itemsLayout->indexOf(card) != i) {
                m_itemsLayout->removeWidget(card);
                m_itemsLayout->insertWidget(int(i), card);
            }
        }
        m_cardOrder = rows;
    }
}

// Refreshes the toolbar first and the cards after it, both from the same active row, so the kind
// shown and the card marked as selected agree.
void InvoiceEditorForm::refreshItems()
{
    const InvoiceEditorFields &f = m_state->fields();
    const bool editable = m_state->isEditable();
    if (m_typeControl->selected().toInt() != int(f.invoiceType))
        m_typeControl->setSelected(int(f.invoiceType));
    m_typeControl->setEnabled(editable);
    m_itemToolbar->setVisible(editable);
    m_addItem->setEnabled(!f.saving && !f.submitting);

    InvoiceItemFields *active = m_state->activeItem();
    // Made of the active item and the code of its kind, with nothing after the colon when no kind
    // is chosen. The two entries are refilled only when this changes, not at each keystroke in a
    // row.
    const QString kindSignature = QString::number(f.activeItem) + QLatin1Char(':') +
                                  (active && active->turnoverKind() ? active->turnoverKind()->code() : QString());
    if (kindSignature != m_itemKindSignature) {
        m_itemKindSignature = kindSignature;
        const QSignalBlocker blocker(m_itemKind);
        m_itemKind->clear();
        m_itemKind->addItem(QStringLiteral("Usluga"), int(InvoiceTurnoverKind::service));
        m_itemKind->addItem(QStringLiteral("Proizvod"), int(InvoiceTurnoverKind::goods));
        // The positions follow the order of the two addItem calls above: service is 0, goods is 1.
        // With no active row or no kind the index is -1, which shows the placeholder "Tip stavke".
        m_itemKind->setCurrentIndex(!active || !active->turnoverKind()                      ? -1
                                    : *active->turnoverKind() == InvoiceTurnoverKind::goods ? 1
                                                                                            : 0);
    }

    // Has to come before the loop, which takes each row's card from the map without a null check.
    syncCards();
    const QList<InvoiceItemFields *> rows = m_state->items();
    for (qsizetype i = 0; i < rows.size(); ++i) {
        InvoiceItemEditor::View view;
        view.invoiceType = f.invoiceType;
        view.currency = f.currency;
        view.enabled = editable;
        // Rows are numbered from 1 by their place in the list, so removing the first of three
        // turns the others from 2 and 3 into 1 and 2.
        view.number = int(i) + 1;
        view.selected = rows[i] == active;
        view.showLineDiscount = !f.fixedDiscountMode;
        // With a single row the remove control is off, in step with the check in the onRemove
        // callback.
        view.removable = editable && rows.size() >= 2;
        m_cards.value(rows[i])->refresh(view, m_state->rowRevision(rows[i]));
    }
}

// Works out the two summary lines of a simple invoice. For a detailed one it returns at once, as
// refreshPayment() hides both lines then. When the figures cannot be worked out, the reason takes
// the place of both amounts.
void InvoiceEditorForm::refreshDiscountLines()
{
    const InvoiceEditorFields &f = m_state->fields();
    if (f.invoiceType != InvoiceType::simple)
        return;
    QString refusal;
    const auto figures = m_state->discountFigures(&refusal);
    pushLabel(m_discountLine, QStringLiteral("Rabat (") + f.currency + QStringLiteral("): ") +
                                  (figures ? formatters::formatCurrency(figures->discountMinor, f.currency) : refusal));
    pushLabel(m_afterDiscountLine,
              QStringLiteral("Ukupno nakon rabata: ") +
                  (figures ? formatters::formatCurrency(figures->totalMinor, f.currency) : refusal));
}

void InvoiceEditorForm::refreshPayment()
{
    const InvoiceEditorFields &f = m_state->fields();
    const bool editable = m_state->isEditable();
    const bool domestic = !m_state->isForeign();
    m_discountMode->setVisible(domestic);
    m_discountMode->setEnabled(editable);
    if (m_discountMode->selected().toBool() != f.fixedDiscountMode)
        m_discountMode->setSelected(f.fixedDiscountMode);
    // The conditions here and for the percentage field below mirror the ones in the validators of
    // buildPayment(); change them together.
    m_fixedDiscountField->setVisible(domestic && f.fixedDiscountMode);
    m_fixedDiscount->setEnabled(editable);
    pushText(m_fixedDiscount, f.fixedDiscountText);
    const bool simple = f.invoiceType == InvoiceType::simple;
    m_discountField->setVisible(simple && !f.fixedDiscountMode);
    m_discount->setEnabled(editable);
    pushText(m_discount, f.discountText);
    m_discountLine->setVisible(simple);
    m_afterDiscountLine->setVisible(simple);
    refreshDiscountLines();
    refreshAccounts();
    // Compared as a set, so a different order of the ids alone does not count as a change. What
    // the editor itself has just reported comes back equal, so typing a note does not reload the
    // editor.
    QSet<QString> selected(f.selectedNotes.begin(), f.selectedNotes.end());
    if (m_notes->templates() != f.noteTemplates || m_notes->selectedIds() != selected ||
        m_notes->customNote() != f.notesText)
        m_notes->setNotes(f.noteTemplates, selected, f.notesText);
    m_notes->setEditable(editable);
    m_responsible->setVisible(f.responsiblePerson.has_value() && !f.responsiblePerson->trimmed().isEmpty());
    pushLabel(m_responsible, QStringLiteral("Odgovorna osoba: ") + f.responsiblePerson.value_or(QString()));
}

// Refills the account list only when what it shows has changed, by the same kind of signature as
// the client list, and then puts the selection back on the account the state holds.
void InvoiceEditorForm::refreshAccounts()
{
    const InvoiceEditorFields &f = m_state->fields();
    const bool editable = m_state->isEditable();
    const QList<BankAccount> listed = m_state->accountList(m_page->bankAccounts());
    const QString shown = f.paymentAccount.value_or(QString()).trimmed();
    // The stored account may be missing from the present list. It still has to show on a locked
    // document, and on an editable one for as long as the state keeps it.
    const bool storedShown = !editable || m_state->keepsStoredAccount(m_page->bankAccounts());
    QStringList parts{shown, storedShown ? QStringLiteral("stored") : QString()};
    for (const BankAccount &account : listed)
        parts << account.label + QLatin1Char(':') + account.accountNumber + QLatin1Char(':') +
                     account.currency.value_or(QString());
    const QString signature = parts.join(QLatin1Char('|'));
    if (signature != m_accountSignature) {
        m_accountSignature = signature;
        const QSignalBlocker blocker(m_bankAccount);
        m_bankAccount->clear();
        // Seen only while no entry is selected; it tells an agency without accounts apart from a
        // choice not yet made.
        m_bankAccount->setPlaceholderText(listed.isEmpty() ? QStringLiteral("Nema unetih bankovnih računa")
                                                           : QStringLiteral("Izaberite račun"));
        int current = -1;
        for (const BankAccount &account : listed) {
            QString text = account.label + QStringLiteral(" — ") + account.accountNumber;
            if (account.currency && !account.currency->isEmpty())
                text += QStringLiteral(" (") + *account.currency + QLatin1Char(')');
            m_bankAccount->addItem(text, account.accountNumber);
            // Both sides are trimmed, so stray spaces in a saved number do not break the match. An
            // empty number is ruled out, or an account with a blank number would be selected for a
            // document that has none.
            if (account.accountNumber.trimmed() == shown && !shown.isEmpty())
                current = m_bankAccount->count() - 1;
        }
        // An account that is no longer listed gets an entry of its own at the end, so the document
        // shows the number it holds rather than an empty choice.
        if (current < 0 && storedShown && !shown.isEmpty()) {
            m_bankAccount->addItem(QStringLiteral("Sačuvani račun — ") + shown, shown);
            current = m_bankAccount->count() - 1;
        }
        m_bankAccount->setCurrentIndex(current);
    }
    m_bankAccount->setEnabled(editable);
    // Only an editable document asks for an account to be added; on a locked one the hint would
    // call for something that can no longer be done there.
    const bool missing = editable && listed.isEmpty();
    m_missingAccount->setVisible(missing);
    const QString missingText = QStringLiteral("Nije unet ") +
                                (m_state->isForeign() ? f.currency : QStringLiteral("RSD")) +
                                QStringLiteral(" račun. Dodajte ga u podacima agencije.");
    if (m_missingAccount->text() != missingText)
        m_missingAccount->setText(missingText);
}

// Shows the total, or the reason it cannot be worked out, in the same label. The title changes
// with the document: once advances are attached the figure is called the value after discount, not
// the amount to pay.
void InvoiceEditorForm::refreshTotals()
{
    const InvoiceEditorFields &f = m_state->fields();
    const bool editable = m_state->isEditable();
    pushLabel(m_totalTitle, m_state->isAdvance()    ? QStringLiteral("Iznos primljenog avansa")
                            : !f.advances.isEmpty() ? QStringLiteral("Vrednost nakon rabata")
                                                    : QStringLiteral("Ukupno za plaćanje"));
    QString refusal;
    const auto total = m_state->total(&refusal);
    pushLabel(m_total, total ? formatters::formatCurrency(*total, f.currency) : refusal);
    m_globalDiscount->setVisible(editable && f.invoiceType == InvoiceType::detailed);
    // The preview needs a day to reckon with, so it waits for an issue date, and it is kept to
    // invoices that can still be changed. Its inputs are gathered only while it shows.
    const bool preview = editable && f.documentKind == InvoiceDocumentKind::invoice && f.issueDate.has_value();
    m_limitPreview->setVisible(preview);
    if (preview)
        m_limitPreview->setInputs(m_state->content(), m_state->inputs().invoiceId);
}

// Decides which buttons show, their texts and whether they can be pressed. While the page is busy,
// both saving buttons and the one that opens the created invoice are off and the busy mark is
// shown, so a second click cannot start a task on top of the first.
void InvoiceEditorForm::refreshActions()
{
    const bool editable = m_state->isEditable();
    const bool busy = m_state->isBusy();
    const bool draft = m_state->isDraft();
    m_saveDraft->setVisible(editable && draft);
    m_saveDraft->setText(m_state->isProforma() ? QStringLiteral("Sačuvaj skicu predračuna")
                                               : QStringLiteral("Sačuvaj kao nacrt"));
    m_saveDraft->setEnabled(!busy);
    m_primary->setVisible(editable);
    m_primary->setText(m_state->primaryLabel());
    // A new icon relayouts the bar and draws its artwork again: only when it changes.
    if (m_primaryIconDraft != std::optional<bool>(draft)) {
        m_primaryIconDraft = draft;
        m_primary->setIcon(design::designIcon(draft ? design::DesignIcon::Receipt : design::DesignIcon::Save));
    }
    // A draft can be issued as it stands, without further edits. A document past that stage has
    // something to save only when it holds unsaved changes.
    m_primary->setEnabled(!busy && (draft || m_state->hasUnsavedChanges()));
    m_busy->setVisible(busy);
    // Shown whether or not the pro-forma may still change.
    const bool openCreated = m_state->isProforma() && m_state->fields().linkedInvoiceId.has_value();
    m_openCreatedInvoice->setVisible(openCreated);
    m_openCreatedInvoice->setEnabled(!busy);
    // A locked pro-forma with a linked invoice still needs the bar for its open button; saving and
    // the primary button are hidden there because the document is not editable.
    m_actionBar->setVisible(editable || openCreated);
}

// Hands new history to the cards that already stand. The map holds guarded pointers, so an entry
// whose card has been deleted reads as null and is passed over.
void InvoiceEditorForm::setServiceHistory(const ServiceHistory &history)
{
    for (const auto &card : m_cards) {
        if (card)
            card->setServiceHistory(history);
    }
}

// Returns the cards in the order of the rows, not of the map. A row added since the last refresh
// has no card yet and yields a null entry, so call this after refresh() or check each pointer.
QList<InvoiceItemEditor *> InvoiceEditorForm::itemEditors() const
{
    QList<InvoiceItemEditor *> result;
    for (InvoiceItemFields *row : m_state->items())
        result.append(m_cards.value(row));
    return result;
}

} // namespace korvik::invoices

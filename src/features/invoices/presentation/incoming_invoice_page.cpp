/*
 * Runs the entry page for a document received from a supplier, from loading the partners to
 * saving. The first show subscribes to the partner list; its first value builds the form, later
 * ones only refill the supplier box. Supplier, dates and currency live in page members, while
 * number, amount, status and note are read from their widgets in save(). Choosing a supplier,
 * picking a date and saving are coroutines, so after each wait they check that the page still
 * exists, and m_saving turns away new actions during a save.
 */
#include "features/invoices/presentation/incoming_invoice_page.h"

#include "app/design/design_colors.h"
#include "app/design/design_icons.h"
#include "app/design/design_top_bar.h"
#include "app/design/field_wheel.h"
#include "app/design/flow_layout.h"
#include "app/design/lumeno_page_scaffold.h"
#include "app/design/lumeno_scrolling_body.h"
#include "app/hooks/task_runner.h"
#include "app/navigation/navigator.h"
#include "app/providers/async_value.h"
#include "app/providers/provider_scope.h"
#include "app/services/providers.h"
#include "core/formatters/currency_formatter.h"
#include "core/formatters/date_formatter.h"
#include "core/forms/ui/action_feedback.h"
#include "core/forms/ui/confirmation_dialog.h"
#include "core/forms/ui/form_field.h"
#include "core/forms/ui/form_validation.h"
#include "core/time/date_time.h"
#include "features/clients/data/client_repository.h"
#include "features/clients/domain/client_enums.h"
#include "features/invoices/data/incoming_invoice_repository.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvik::invoices {

using database::Client;
using formatters::formatDate;
using formatters::parseDecimalToMinor;
using forms::FormField;

namespace {

// Days from the issue date to the proposed due date: an issue date on the 1st proposes the 16th.
constexpr int dueDays = 15;

QColor primaryInk(const design::DesignColors &colors)
{
    return colors.primary;
}

QColor onPrimaryInk(const design::DesignColors &colors)
{
    return colors.onPrimary;
}

QString supplierLabel(const Client &client)
{
    // Only a partner whose stored role is customer alone is marked; the choice asks first.
    return client.partnerRole == QLatin1String("customer") ? client.name + QStringLiteral(" (klijent)") : client.name;
}

// Used when the form is built and again in setCurrency(), so the label names the current currency,
// as in "Ukupan iznos (EUR)".
QString amountLabel(const QString &currency)
{
    return QStringLiteral("Ukupan iznos (") + currency + QLatin1Char(')');
}

// Zero, negative and unreadable amounts share one message; none means the text is accepted.
std::optional<QString> amountError(const QString &text)
{
    // An unreadable amount counts as 0.
    if (parseDecimalToMinor(text).value_or(0) > 0)
        return std::nullopt;
    return QStringLiteral("Unesite iznos veći od 0");
}

QPushButton *dateButton(const QString &key, design::DesignIcon icon)
{
    auto *button = new QPushButton;
    button->setObjectName(key);
    button->setProperty("variant", QStringLiteral("outlined"));
    design::setTintedButtonIcon(button, design::designIcon(icon), primaryInk);
    return button;
}

// Each entry shows a label and carries its value as item data. The page reads the data, so a label
// can be reworded without changing what is saved.
QComboBox *choiceBox(const QString &key, const QList<std::pair<QString, QString>> &entries)
{
    auto *box = new QComboBox;
    design::takeWheelOnlyWhenFocused(box);
    box->setObjectName(key);
    for (const auto &[label, value] : entries)
        box->addItem(label, value);
    return box;
}

QWidget *centred(QWidget *child)
{
    auto *holder = new QWidget;
    auto *layout = new QVBoxLayout(holder);
    layout->addStretch();
    layout->addWidget(child, 0, Qt::AlignHCenter);
    layout->addStretch();
    return holder;
}

} // namespace

// The page opens with a progress bar, because the form needs the partner list. A given `today`
// replaces the system date as the issue date, and an empty newClientPage hides the button for a
// new client.
IncomingInvoicePage::IncomingInvoicePage(bool foreign, PageBuilder newClientPage, std::optional<QDate> today,
                                         QWidget *parent)
    : QWidget(parent), m_newClientPage(std::move(newClientPage)),
      m_datePicker([](QWidget *context, forms::DatePickerRequest request) {
          return forms::showKorvikDatePicker(context, std::move(request));
      }),
      m_issueDate(today.value_or(QDate::currentDate())),
      // Derived once: a later change of the issue date leaves the due date where it is.
      m_dueDate(m_issueDate.addDays(dueDays)), m_currency(foreign ? QStringLiteral("EUR") : QStringLiteral("RSD"))
{
    setObjectName(QStringLiteral("incomingInvoicePage"));
    auto *body = new QWidget;
    // Holds the page's one current content: progress bar, error text or form, swapped by
    // showMessage().
    m_holder = new QVBoxLayout(body);
    m_holder->setContentsMargins(0, 0, 0, 0);
    auto *progress = new QProgressBar;
    progress->setObjectName(QStringLiteral("incomingPartnersLoading"));
    // A range of 0 to 0 makes the bar a busy indicator without a percentage.
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setMaximumWidth(240);
    showMessage(centred(progress));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new design::LumenoPageScaffold(body, new design::DesignTopBar(QStringLiteral("Unesi dokument"))));
}

void IncomingInvoicePage::setDatePicker(DatePicker picker)
{
    m_datePicker = std::move(picker);
}

// Subscribing waits for the first show, so the provider scope is looked up from the shown page and
// not during construction.
void IncomingInvoicePage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    follow();
}

// Runs once. showEvent() comes again each time the page is shown, and without the flag every one
// would add another listener.
void IncomingInvoicePage::follow()
{
    if (m_following)
        return;
    m_following = true;
    // Without a provider scope there is nothing to listen to, so the page gives itself a failure
    // and take() shows the same text as for a failed load.
    if (!app::providers::ProviderScope::containerOf(this)) {
        take(app::providers::AsyncValue<QList<Client>>::failure(
            std::make_exception_ptr(StateError(QStringLiteral("Klijenti trenutno nisu dostupni.")))));
        return;
    }
    QPointer<IncomingInvoicePage> self(this);
    app::providers::listenWhileAlive(this, app::invoicePartnersProvider,
                                     [self](const app::providers::AsyncValue<QList<Client>> &state) {
                                         if (self)
                                             self->take(state);
                                     });
}

// Three outcomes: an error replaces the content, even a form already built; a state with neither
// error nor value changes nothing; a value builds the form or, if one stands, refreshes its
// supplier list.
void IncomingInvoicePage::take(const app::providers::AsyncValue<QList<Client>> &state)
{
    if (state.hasError()) {
        auto *text = new QLabel(QStringLiteral("Klijenti trenutno nisu dostupni."));
        text->setObjectName(QStringLiteral("incomingPartnersError"));
        text->setAlignment(Qt::AlignCenter);
        showMessage(centred(text));
        return;
    }
    if (!state.hasValue())
        return;
    m_partners = state.value();
    if (!m_formView) {
        buildForm();
        return;
    }
    // A partner created or changed elsewhere shows at once; the choice stays.
    fillSupplierItems(m_supplier);
}

// Takes over `message` and disposes of the widget shown before. When that was the form, m_formView
// becomes null, which tells take() to build a new one on the next value and tells the coroutines
// that there are no form widgets to update.
void IncomingInvoicePage::showMessage(QWidget *message)
{
    if (m_shown && m_shown == m_formView)
        m_formView = nullptr;
    // Deleted later rather than at once, as the widget may still be in the middle of handling an
    // event.
    if (m_shown)
        m_shown->deleteLater();
    m_shown = message;
    m_holder->addWidget(message);
}

// Builds the widgets from the page's members, so a supplier, date or currency chosen earlier shows
// again in a form built anew. rebuildForm() and refreshDates() come last because they need all the
// fields and date buttons.
void IncomingInvoicePage::buildForm()
{
    auto *scroll = new design::LumenoScrollingBody;
    m_formView = scroll;
    // Makes rebuildSupplierField() insert a first field instead of trying to replace one that
    // belonged to an earlier form.
    m_supplierField = nullptr;
    auto *content = new QWidget;
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(16);
    scroll->addBlock(content);

    // The column is still empty here, so the supplier field takes the top place and what follows
    // is appended below it.
    rebuildSupplierField();

    m_newClient = new QPushButton(QStringLiteral("Novi klijent"));
    m_newClient->setObjectName(QStringLiteral("incomingNewClient"));
    m_newClient->setFlat(true);
    m_newClient->setProperty("variant", QStringLiteral("text"));
    design::setTintedButtonIcon(m_newClient, design::designIcon(design::DesignIcon::PersonAdd), primaryInk);
    m_newClient->setVisible(bool(m_newClientPage));
    connect(m_newClient, &QPushButton::clicked, this, [this] { app::startTask(openNewClient()); });
    m_column->addWidget(m_newClient, 0, Qt::AlignLeft);

    m_number = new QLineEdit;
    m_numberField = new FormField(m_number);
    m_number->setObjectName(QStringLiteral("incomingNumber"));
    m_numberField->setObjectName(QStringLiteral("incomingNumberField"));
    m_numberField->setLabelText(QStringLiteral("Broj dokumenta"));
    m_numberField->setValidator([](const std::optional<QString> &text) -> std::optional<QString> {
        if (text.value_or(QString()).trimmed().isEmpty())
            return QStringLiteral("Unesite broj dokumenta");
        return std::nullopt;
    });
    // Rechecks the number while the user types, but revalidate() does so only once saving has been
    // tried.
    connect(m_number, &QLineEdit::textChanged, this, [this] { revalidate(m_numberField); });
    m_column->addWidget(m_numberField);

    auto *dates = new QWidget;
    dates->setObjectName(QStringLiteral("incomingDates"));
    auto *flow = new design::FlowLayout(8, 8, dates);
    m_issueButton = dateButton(QStringLiteral("incomingIssueDate"), design::DesignIcon::Calendar);
    m_supplyButton = dateButton(QStringLiteral("incomingSupplyDate"), design::DesignIcon::Event);
    m_clearSupply = new QToolButton;
    m_clearSupply->setObjectName(QStringLiteral("incomingClearSupplyDate"));
    m_clearSupply->setToolTip(QStringLiteral("Ukloni datum prometa"));
    m_clearSupply->setAutoRaise(true);
    m_clearSupply->setIcon(design::designIcon(design::DesignIcon::Close));
    m_dueButton = dateButton(QStringLiteral("incomingDueDate"), design::DesignIcon::EventAvailable);
    for (QWidget *button : {static_cast<QWidget *>(m_issueButton), static_cast<QWidget *>(m_supplyButton),
                            static_cast<QWidget *>(m_clearSupply), static_cast<QWidget *>(m_dueButton)})
        flow->addWidget(button);
    connect(m_issueButton, &QPushButton::clicked, this, [this] { app::startTask(pickDate(DateSlot::issue)); });
    connect(m_supplyButton, &QPushButton::clicked, this, [this] { app::startTask(pickDate(DateSlot::supply)); });
    connect(m_dueButton, &QPushButton::clicked, this, [this] { app::startTask(pickDate(DateSlot::due)); });
    // The supply date is the only one of the three that may be absent, so it alone has a button to
    // remove it.
    connect(m_clearSupply, &QToolButton::clicked, this, [this] {
        m_supplyDate.reset();
        refreshDates();
    });
    m_column->addWidget(dates);

    m_currencyBox = choiceBox(QStringLiteral("incomingCurrency"), {{QStringLiteral("RSD"), QStringLiteral("RSD")},
                                                                   {QStringLiteral("EUR"), QStringLiteral("EUR")},
                                                                   {QStringLiteral("USD"), QStringLiteral("USD")},
                                                                   {QStringLiteral("CHF"), QStringLiteral("CHF")},
                                                                   {QStringLiteral("GBP"), QStringLiteral("GBP")}});
    m_currencyBox->setCurrentIndex(m_currencyBox->findData(m_currency));
    m_currencyField = new FormField(m_currencyBox);
    m_currencyField->setObjectName(QStringLiteral("incomingCurrencyField"));
    m_currencyField->setLabelText(QStringLiteral("Valuta"));
    // Follows the user's picks only; the index set above needs no handling, as it comes from
    // m_currency itself.
    connect(m_currencyBox, &QComboBox::activated, this,
            [this](int index) { setCurrency(m_currencyBox->itemData(index).toString()); });
    m_column->addWidget(m_currencyField);

    m_amount = new QLineEdit;
    m_amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    m_amountField = new FormField(m_amount);
    m_amount->setObjectName(QStringLiteral("incomingAmount"));
    m_amountField->setObjectName(QStringLiteral("incomingAmountField"));
    m_amountField->setLabelText(amountLabel(m_currency));
    m_amountField->setValidator(
        [](const std::optional<QString> &text) { return amountError(text.value_or(QString())); });
    connect(m_amount, &QLineEdit::textChanged, this, [this] { revalidate(m_amountField); });
    m_column->addWidget(m_amountField);

    m_status = choiceBox(QStringLiteral("incomingPaymentStatus"),
                         {{QStringLiteral("Neplaćena"), QStringLiteral("unpaid")},
                          {QStringLiteral("Delimično plaćena"), QStringLiteral("partial")},
                          {QStringLiteral("Plaćena"), QStringLiteral("paid")}});
    m_statusField = new FormField(m_status);
    m_statusField->setObjectName(QStringLiteral("incomingPaymentStatusField"));
    m_statusField->setLabelText(QStringLiteral("Status plaćanja"));
    m_column->addWidget(m_statusField);

    m_note = new QPlainTextEdit;
    m_note->setObjectName(QStringLiteral("incomingNote"));
    m_note->setTabChangesFocus(true);
    // The note grows from two to five text lines. With a line spacing of 16, a frame of 1 and a
    // document margin of 4, the extra is 2 + 8 = 10, so the height stays between 42 and 90.
    const int line = QFontMetrics(m_note->font()).lineSpacing();
    const int frame = 2 * m_note->frameWidth() + int(2 * m_note->document()->documentMargin());
    m_note->setMinimumHeight(2 * line + frame);
    m_note->setMaximumHeight(5 * line + frame);
    m_noteField = new FormField(m_note);
    m_noteField->setObjectName(QStringLiteral("incomingNoteField"));
    m_noteField->setLabelText(QStringLiteral("Napomena"));
    m_column->addWidget(m_noteField);

    m_saveButton = new QPushButton(QStringLiteral("Sačuvaj dokument"));
    m_saveButton->setObjectName(QStringLiteral("incomingSave"));
    design::setTintedButtonIcon(m_saveButton, design::designIcon(design::DesignIcon::Save), onPrimaryInk);
    connect(m_saveButton, &QPushButton::clicked, this, [this] { app::startTask(save()); });
    m_column->addWidget(m_saveButton, 0, Qt::AlignRight);

    rebuildForm();
    refreshDates();
    showMessage(scroll);
}

// Makes a new box and field from m_partners, m_supplierId and m_lastChosen. The first call inserts
// the field at the top of the column; later calls swap it for the old one in the same place and
// register it with a new form.
void IncomingInvoicePage::rebuildSupplierField()
{
    auto *combo = new QComboBox;
    design::takeWheelOnlyWhenFocused(combo);
    combo->setObjectName(QStringLiteral("incomingSupplier"));
    // Long names are cut, in the field and in its list.
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setMinimumContentsLength(12);
    combo->view()->setTextElideMode(Qt::ElideRight);
    fillSupplierItems(combo);
    auto *field = new FormField(combo);
    field->setObjectName(QStringLiteral("incomingSupplierField"));
    field->setProperty("generation", m_supplierGeneration);
    field->setLabelText(QStringLiteral("Klijent"));
    // Checks m_supplierId and not the box's text: the box may already show an entry whose
    // confirmation is still open or was declined.
    field->setValidator([this](const std::optional<QString> &) -> std::optional<QString> {
        if (m_supplierId)
            return std::nullopt;
        return QStringLiteral("Izaberite klijenta");
    });
    connect(combo, &QComboBox::activated, this, &IncomingInvoicePage::onSupplierActivated);

    FormField *old = m_supplierField;
    m_supplierField = field;
    m_supplier = combo;
    // replaceWidget() hands the old field's layout item to the caller, so that item is deleted
    // here, while the field itself goes through deleteLater().
    if (old) {
        // In place: the old field may be the sender of the choice that led here.
        delete m_column->replaceWidget(old, field);
        // Outside the layout the old field would stay visible over the new one until its deletion,
        // hence the hide().
        old->hide();
        old->deleteLater();
        // The previous form still holds the field that is going away, so it has to be replaced as
        // well. On the first call buildForm() does this at its end, when the other fields exist.
        rebuildForm();
    } else {
        m_column->insertWidget(0, field);
    }
}

// Refills the box without signals. The current entry is found by the id in m_supplierId, not by
// position, so it survives a reordered or longer list.
void IncomingInvoicePage::fillSupplierItems(QComboBox *combo) const
{
    const QSignalBlocker blocker(combo);
    combo->clear();
    bool lastChosenListed = false;
    for (const Client &partner : m_partners) {
        combo->addItem(supplierLabel(partner), partner.id);
        // The flag prevents a duplicate: once the partner list contains the last chosen client,
        // the extra entry below is no longer added.
        lastChosenListed = lastChosenListed || (m_lastChosen && m_lastChosen->id == partner.id);
    }
    // A client just made or widened may not be in the stream's list yet.
    if (m_lastChosen && !lastChosenListed)
        combo->addItem(supplierLabel(*m_lastChosen), m_lastChosen->id);
    // chooseSupplier() sets m_supplierId and m_lastChosen together, so the chosen id has an entry
    // even before the partner list catches up. With no supplier the box shows nothing.
    combo->setCurrentIndex(m_supplierId ? combo->findData(*m_supplierId) : -1);
}

// Needs m_formView to be set, as the form is made its child and goes away with it. Call it again
// whenever one of the listed fields is replaced.
void IncomingInvoicePage::rebuildForm()
{
    // Form order is the order of the page, also after the supplier field was made anew.
    if (m_form)
        m_form->deleteLater();
    m_form = new forms::Form(m_formView);
    for (FormField *field :
         {m_supplierField, m_numberField, m_currencyField, m_amountField, m_statusField, m_noteField}) {
        if (field)
            m_form->addField(field);
    }
}

// Needs the date buttons, so callers outside buildForm() test m_formView first. A missing supply
// date reads "Nije unet" and hides the button that removes it.
void IncomingInvoicePage::refreshDates()
{
    m_issueButton->setText(QStringLiteral("Izdavanje: ") + formatDate(m_issueDate));
    m_supplyButton->setText(QStringLiteral("Promet: ") +
                            (m_supplyDate ? formatDate(*m_supplyDate) : QStringLiteral("Nije unet")));
    m_clearSupply->setVisible(m_supplyDate.has_value());
    m_dueButton->setText(QStringLiteral("Dospeće: ") + formatDate(m_dueDate));
}

// Changes the currency and the amount's label only; the number the user typed is kept and not
// converted.
void IncomingInvoicePage::setCurrency(const QString &currency)
{
    m_currency = currency;
    m_amountField->setLabelText(amountLabel(currency));
}

// The flag is set before the form is tested, so the guards in the coroutines hold even when an
// error text has taken the form's place. Disabling the whole form view locks its inputs and
// buttons together.
void IncomingInvoicePage::setSaving(bool saving)
{
    m_saving = saving;
    if (!m_formView)
        return;
    m_formView->setEnabled(!saving);
    m_saveButton->setText(saving ? QStringLiteral("Čuvanje...") : QStringLiteral("Sačuvaj dokument"));
}

void IncomingInvoicePage::revalidate(FormField *field) const
{
    // Before the first press of the save button fields are checked only on saving.
    if (m_submitted && field)
        field->validate();
}

// Turns the picked entry back into a client by its id. The entry for m_lastChosen may not be in
// m_partners, so it is looked up separately, in line with how fillSupplierItems() adds it.
void IncomingInvoicePage::onSupplierActivated(int index)
{
    if (m_saving || index < 0 || !m_supplier)
        return;
    const qint64 id = m_supplier->itemData(index).toLongLong();
    std::optional<Client> client;
    for (const Client &partner : m_partners) {
        if (partner.id == id)
            client = partner;
    }
    if (!client && m_lastChosen && m_lastChosen->id == id)
        client = m_lastChosen;
    if (client)
        app::startTask(chooseSupplier(*client));
}

// Takes the client by value, because the coroutine goes on after its caller has returned and a
// reference could be dangling by then. A client that is not customer-only is accepted at once; a
// customer-only one needs the user's consent and a stored second role first.
QCoro::Task<> IncomingInvoicePage::chooseSupplier(Client client)
{
    QPointer<IncomingInvoicePage> self(this);
    std::optional<Client> chosen = client;
    if (client.partnerRole == QLatin1String("customer")) {
        const bool confirmed = co_await forms::showConfirmationDialog(
            this, QStringLiteral("Koristiti klijenta i za dokumente?"),
            client.name + QStringLiteral("\n\nPostojeći profil će imati obe uloge. Novi profil neće biti napravljen."),
            QStringLiteral("Potvrdi"), QStringLiteral("Odustani"), QStringLiteral("incomingSupplierRoleDialog"));
        if (!self)
            co_return;
        // Nothing counts as chosen until addRole() returns the updated client. A refusal or a
        // failure therefore leaves the earlier m_supplierId in place.
        chosen.reset();
        if (confirmed) {
            try {
                const auto repository =
                    app::providers::ProviderScope::require(this).read(app::clientRepositoryProvider);
                chosen = co_await repository->addRole(client.id, clients::PartnerRole::supplier);
            } catch (const std::exception &) {
                // The failure can arrive after the page was closed, and the message needs a living
                // page.
                if (!self)
                    co_return;
                forms::showActionFeedback(this, QStringLiteral("Klijent nije izabran. Pokušajte ponovo."),
                                          forms::FeedbackKind::Error);
            }
            if (!self)
                co_return;
        }
    }
    if (chosen) {
        // Both members change together; fillSupplierItems() relies on that to find an entry for
        // the chosen id.
        m_supplierId = chosen->id;
        m_lastChosen = chosen;
    }
    // An error text may have replaced the form during the wait. The choice is kept in the members,
    // and the next buildForm() shows it.
    if (!m_formView)
        co_return;
    // Also after a declined question: the field shows again what the page holds.
    ++m_supplierGeneration;
    // The box moved to the clicked entry by itself. A new field built from m_supplierId shows the
    // accepted supplier, so after a refusal it returns to the earlier one or to no selection.
    rebuildSupplierField();
    revalidate(m_supplierField);
}

// The result counts only if it holds a Client; leaving the other page without one changes nothing.
// A new client goes through chooseSupplier() like a picked one, so one with the customer role
// alone raises the same question.
QCoro::Task<> IncomingInvoicePage::openNewClient()
{
    auto *navigator = app::navigation::Navigator::of(this);
    if (m_saving || !m_newClientPage || !navigator)
        co_return;
    QPointer<IncomingInvoicePage> self(this);
    const QVariant result = co_await navigator->push(m_newClientPage);
    if (!self || !result.canConvert<Client>())
        co_return;
    co_await chooseSupplier(result.value<Client>());
}

// Fills the request from the chosen slot, waits for the picker and writes the answer to the same
// slot. Nothing is stored if the user cancels or the page is gone.
QCoro::Task<> IncomingInvoicePage::pickDate(DateSlot slot)
{
    if (m_saving)
        co_return;
    QPointer<IncomingInvoicePage> self(this);
    forms::DatePickerRequest request;
    request.firstDate = QDate(2000, 1, 1);
    request.lastDate = QDate(2100, 1, 1);
    switch (slot) {
    case DateSlot::issue:
        request.initialDate = m_issueDate;
        request.selectedDate = m_issueDate;
        break;
    case DateSlot::supply:
        // Without a supply date the picker opens at the issue date but marks no day as selected,
        // so the user still has to pick one.
        request.initialDate = m_supplyDate.value_or(m_issueDate);
        request.selectedDate = m_supplyDate;
        break;
    case DateSlot::due:
        request.initialDate = m_dueDate;
        request.selectedDate = m_dueDate;
        break;
    }
    // Goes through the replaceable m_datePicker, which setDatePicker() can exchange for another
    // way of asking.
    const std::optional<QDate> picked = co_await m_datePicker(this, request);
    if (!self || !picked)
        co_return;
    // No date constrains another.
    switch (slot) {
    case DateSlot::issue:
        m_issueDate = *picked;
        break;
    case DateSlot::supply:
        m_supplyDate = *picked;
        break;
    case DateSlot::due:
        m_dueDate = *picked;
        break;
    }
    // The date is stored in any case; the buttons are updated only if the form still stands.
    if (m_formView)
        refreshDates();
}

// Order matters: validate, lock the form, copy the inputs, then wait for the repository. On
// success the page reports and leaves; on failure it stays open with the input as typed.
QCoro::Task<> IncomingInvoicePage::save()
{
    // A second press during a running save ends here, as does a call before the form exists.
    if (m_saving || !m_form)
        co_return;
    // Set before validating, so that after a failed first attempt the number, amount and supplier
    // fields recheck themselves when they change.
    m_submitted = true;
    if (!forms::CentralFormValidation::validateWithFeedback(*m_form))
        co_return;
    QPointer<IncomingInvoicePage> self(this);
    setSaving(true);
    IncomingInvoiceFields fields;
    // The fallback to 0 here and for the amount is not reached after a passed validation, which
    // demands a supplier and an amount above 0.
    fields.supplierId = m_supplierId.value_or(0);
    fields.number = m_number->text();
    // The page works with plain days, while the stored fields are points in time; each date is
    // saved as the start of its day.
    fields.issueDate = DateTime::startOfDay(m_issueDate);
    fields.supplyDate = m_supplyDate ? std::optional<DateTime>(DateTime::startOfDay(*m_supplyDate)) : std::nullopt;
    fields.dueDate = DateTime::startOfDay(m_dueDate);
    fields.currency = m_currency;
    fields.totalAmountMinor = parseDecimalToMinor(m_amount->text()).value_or(0);
    fields.paymentStatus = m_status->currentData().toString();
    fields.note = m_note->toPlainText();
    try {
        const auto repository =
            app::providers::ProviderScope::require(this).read(app::incomingInvoiceRepositoryProvider);
        co_await repository->save(fields, std::nullopt);
        // The document is stored by now even if the page was closed meanwhile; only the message
        // and the navigation are dropped.
        if (!self)
            co_return;
        forms::showActionFeedback(this, QStringLiteral("Dokument je sačuvana."), forms::FeedbackKind::Success);
        if (auto *navigator = app::navigation::Navigator::of(this))
            navigator->pop();
    } catch (const std::exception &) {
        if (!self)
            co_return;
        // One text for every refusal, the repository's own checks included.
        forms::showActionFeedback(this, QStringLiteral("Dokument nije sačuvana. Proverite podatke i pokušajte ponovo."),
                                  forms::FeedbackKind::Error);
    }
    // Leaving the page may have destroyed it, so it is tested once more. After a failure this
    // unlocks the form for another attempt.
    if (self)
        setSaving(false);
}

} // namespace korvik::invoices

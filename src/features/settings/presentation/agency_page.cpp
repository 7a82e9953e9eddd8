/*
 * Shows the agency's data, its bank accounts and its SEF section as three cards in a scrolling
 * page. The constructor builds the cards empty; the first show that finds a provider container
 * subscribes to the settings and the accounts, and showAgency and showAccounts then redraw from
 * the values that arrive. The buttons start coroutines that write through a repository or a dialog
 * and leave the rows alone: those change when the providers deliver again after an invalidation.
 * Writes to the accounts share m_busy, so one runs at a time, and after a wait the page is reached
 * only through a QPointer check.
 */
#include "features/settings/presentation/agency_page.h"

#include "app/design/design_top_bar.h"
#include "app/design/lumeno_page_scaffold.h"
#include "app/design/lumeno_surface.h"
#include "app/hooks/task_runner.h"
#include "app/navigation/navigator.h"
#include "app/providers/provider_scope.h"
#include "app/services/providers.h"
#include "core/errors/errors.h"
#include "core/errors/user_text.h"
#include "core/forms/ui/action_feedback.h"
#include "core/forms/ui/confirmation_dialog.h"
#include "core/forms/ui/section_heading.h"
#include "features/settings/data/bank_account_repository.h"
#include "features/settings/domain/invoice_settings.h"
#include "features/settings/presentation/agency_form_page.h"
#include "features/settings/presentation/bank_account_dialog.h"
#include "features/settings/presentation/sef_agency_section.h"
#include "features/settings/presentation/settings_page_support.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace korvik::settings {

namespace {

// The general wording, handed to userFacingText together with the exception that stopped a change.
const QString kAccountFailure = QStringLiteral("Promena bankovnog računa nije uspela.");

// Trims the parts, drops those left empty and joins the rest, so a missing value leaves no stray
// separator: "11000" and "" joined with a space give "11000". When nothing is left the result is
// an empty string, which showAgency relies on to drop the line.
QString joined(const QStringList &parts, const QString &separator)
{
    QStringList present;
    for (const QString &part : parts) {
        if (!part.trimmed().isEmpty())
            present.append(part.trimmed());
    }
    return present.join(separator);
}

// The button is made without a parent; the widget whose layout takes it becomes its owner.
QPushButton *textButton(const QString &text, const QString &name)
{
    auto *button = new QPushButton(text);
    button->setObjectName(name);
    button->setProperty("variant", QStringLiteral("text"));
    return button;
}

// A free coroutine with its arguments by value, so its frame keeps the repository alive until the
// write ends. A lambda that was itself the coroutine would reach its captures through the lambda
// object, which would then have to outlive the suspension.
QCoro::Task<> setDefaultAccount(std::shared_ptr<BankAccountRepository> repository, qint64 id)
{
    co_await repository->setDefault(id);
}

// Has the same shape as setDefaultAccount, for the same reason of lifetime.
QCoro::Task<> removeAccount(std::shared_ptr<BankAccountRepository> repository, qint64 id)
{
    co_await repository->remove(id);
}

} // namespace

AgencyPage::AgencyPage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("agencyPage"));
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(buildAgencyCard());
    column->addWidget(buildAccountsCard());
    m_sef = new SefAgencySection;
    column->addWidget(new design::LumenoSurface({m_sef}));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new design::LumenoPageScaffold(settingsScrollArea(content),
                                                     new design::DesignTopBar(QStringLiteral("Agencija"))));
}

// The two labels are kept as members and stay empty until showAgency fills them with the first
// settings that arrive.
QWidget *AgencyPage::buildAgencyCard()
{
    auto *card = new QWidget;
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *heading = new QHBoxLayout;
    heading->addWidget(new forms::SectionHeading(QStringLiteral("Podaci agencije"), true), 1);
    QPushButton *edit = textButton(QStringLiteral("Izmeni podatke"), QStringLiteral("agencyEdit"));
    // A slot cannot wait for a coroutine, so the click hands the task to startTask and returns.
    connect(edit, &QPushButton::clicked, this, [this] { app::startTask(editAgency()); });
    heading->addWidget(edit);
    column->addLayout(heading);
    m_agencyName = new QLabel;
    m_agencyName->setObjectName(QStringLiteral("agencyName"));
    m_agencyName->setProperty("textStyle", QStringLiteral("titleMedium"));
    m_agencyName->setWordWrap(true);
    column->addWidget(m_agencyName);
    m_agencyDetails = new QLabel;
    m_agencyDetails->setObjectName(QStringLiteral("agencyDetails"));
    m_agencyDetails->setWordWrap(true);
    // The details are typed data on lines parted by newlines. As rich text a stray tag would be
    // interpreted and the line breaks would collapse into spaces.
    m_agencyDetails->setTextFormat(Qt::PlainText);
    column->addWidget(m_agencyDetails);
    return new design::LumenoSurface({card});
}

QWidget *AgencyPage::buildAccountsCard()
{
    auto *card = new QWidget;
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *heading = new QHBoxLayout;
    heading->addWidget(new forms::SectionHeading(QStringLiteral("Bankovni računi"), true), 1);
    auto *add = new QPushButton(QStringLiteral("Dodaj račun"));
    add->setObjectName(QStringLiteral("bankAccountAdd"));
    add->setProperty("variant", QStringLiteral("add"));
    connect(add, &QPushButton::clicked, this, [this] { app::startTask(addBankAccount()); });
    heading->addWidget(add);
    column->addLayout(heading);
    auto *rows = new QWidget;
    rows->setObjectName(QStringLiteral("bankAccountRows"));
    // The layout is kept, not the rows: showAccounts empties and refills it while the card and its
    // heading stay in place.
    m_accountRows = new QVBoxLayout(rows);
    m_accountRows->setContentsMargins(0, 0, 0, 0);
    m_accountRows->setSpacing(0);
    column->addWidget(rows);
    return new design::LumenoSurface({card});
}

void AgencyPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Show events come again whenever the page reappears, and the flag keeps it from subscribing
    // twice. Without a container the flag stays false, so a later show tries again.
    if (m_listening || !app::providers::ProviderScope::containerOf(this))
        return;
    m_listening = true;
    QPointer<AgencyPage> self(this);
    app::providers::listenWhileAlive(this, app::invoiceSettingsProvider,
                                     [self](const app::providers::AsyncValue<InvoiceSettings> &settings) {
                                         // An AsyncValue that holds no value is skipped, so the
                                         // labels keep what they showed last instead of going
                                         // blank.
                                         if (self && settings.hasValue())
                                             self->showAgency(settings.value());
                                     });
    app::providers::listenWhileAlive(this, app::bankAccountsProvider,
                                     [self](const app::providers::AsyncValue<QList<database::BankAccount>> &accounts) {
                                         if (self && accounts.hasValue())
                                             self->showAccounts(accounts.value());
                                     });
}

// Writes the name and up to four groups of details, one to a line. With postal code "11000", city
// "Beograd" and address "Glavna 1" the address line reads "Glavna 1, 11000 Beograd".
void AgencyPage::showAgency(const InvoiceSettings &settings)
{
    m_agencyName->setText(settings.name);
    const QString place =
        joined({settings.postalCode.value_or(QString()), settings.city.value_or(QString())}, QStringLiteral(" "));
    QStringList lines;
    // The prefix is added only when the optional holds a value. An absent one becomes an empty
    // string that joined drops, so no bare "PIB: " is shown.
    lines << joined({settings.taxId ? QStringLiteral("PIB: ") + *settings.taxId : QString(),
                     settings.registrationNumber ? QStringLiteral("MB: ") + *settings.registrationNumber : QString()},
                    QStringLiteral(" · "));
    lines << joined({settings.address.value_or(QString()), place}, QStringLiteral(", "));
    lines << joined({settings.phone.value_or(QString()), settings.email.value_or(QString())}, QStringLiteral(" · "));
    if (settings.activityCode)
        lines << QStringLiteral("Šifra delatnosti: ") + *settings.activityCode;
    if (settings.responsiblePerson)
        lines << QStringLiteral("Odgovorno lice: ") + *settings.responsiblePerson;
    // A group with nothing in it came out of joined as an empty string, and QString() compares
    // equal to that. Without this step such groups would show as blank lines, and the test for an
    // empty list below would never find one, since two strings are always added above.
    lines.removeAll(QString());
    m_agencyDetails->setText(lines.isEmpty() ? QStringLiteral("Podaci agencije još nisu uneti.")
                                             : lines.join(QLatin1Char('\n')));
}

void AgencyPage::showAccounts(const QList<database::BankAccount> &accounts)
{
    // The copy is what bankAccounts() returns, so it is renewed together with the rows.
    m_accounts = accounts;
    // Taking an item out of a layout deletes neither the item nor its widget, so both are deleted
    // here. The loop ends when takeAt gives null for the emptied layout.
    while (QLayoutItem *item = m_accountRows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (accounts.isEmpty()) {
        auto *empty = new QLabel(QStringLiteral("Nema bankovnih računa. Dodajte račun na koji kupci plaćaju."));
        empty->setObjectName(QStringLiteral("bankAccountsEmpty"));
        empty->setWordWrap(true);
        m_accountRows->addWidget(empty);
        return;
    }
    for (const database::BankAccount &account : accounts)
        m_accountRows->addWidget(accountRow(account));
}

QWidget *AgencyPage::accountRow(const database::BankAccount &account)
{
    auto *row = new QFrame;
    // The account number tells the rows apart by name; the labels and buttons inside have the same
    // names in each row and must be looked up within their own row.
    row->setObjectName(QStringLiteral("bankAccount-") + account.accountNumber);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 8, 0, 8);
    auto *texts = new QVBoxLayout;
    auto *title = new QLabel(account.isDefault ? account.label + QStringLiteral(" · Podrazumevani") : account.label);
    title->setObjectName(QStringLiteral("bankAccountTitle"));
    title->setProperty("textStyle", QStringLiteral("titleSmall"));
    texts->addWidget(title);
    auto *number = new QLabel(account.accountNumber);
    number->setObjectName(QStringLiteral("bankAccountNumber"));
    number->setTextInteractionFlags(Qt::TextSelectableByMouse);
    texts->addWidget(number);
    // An account without a currency is shown as RSD, the same value the dialog fills in for it.
    // The other parts vanish when absent.
    const QString details =
        joined({account.currency.value_or(QStringLiteral("RSD")), account.bankName.value_or(QString()),
                account.iban ? QStringLiteral("IBAN ") + *account.iban : QString(),
                account.swiftBic ? QStringLiteral("SWIFT ") + *account.swiftBic : QString()},
               QStringLiteral(" · "));
    auto *more = new QLabel(details);
    more->setProperty("textStyle", QStringLiteral("bodySmall"));
    more->setWordWrap(true);
    texts->addWidget(more);
    layout->addLayout(texts, 1);

    QPushButton *edit = textButton(QStringLiteral("Izmeni"), QStringLiteral("bankAccountEdit"));
    // The lambdas copy the account, because the reference belongs to the caller's list while the
    // row lives on after this call.
    connect(edit, &QPushButton::clicked, this, [this, account] { app::startTask(editAccount(account)); });
    layout->addWidget(edit);
    // The present default has nothing to gain from this button, so its row goes without it.
    if (!account.isDefault) {
        QPushButton *primary =
            textButton(QStringLiteral("Postavi kao podrazumevani"), QStringLiteral("bankAccountDefault"));
        connect(primary, &QPushButton::clicked, this, [this, account] { app::startTask(makeDefault(account)); });
        layout->addWidget(primary);
    }
    QPushButton *remove = textButton(QStringLiteral("Obriši"), QStringLiteral("bankAccountDelete"));
    connect(remove, &QPushButton::clicked, this, [this, account] { app::startTask(deleteAccount(account)); });
    layout->addWidget(remove);
    return row;
}

// Does not use m_busy, which guards the accounts only. Without a navigator above the page the call
// ends with no effect.
QCoro::Task<> AgencyPage::editAgency()
{
    QPointer<app::navigation::Navigator> navigator = app::navigation::Navigator::of(this);
    if (!navigator)
        co_return;
    // The form's save refreshes the settings, and this page follows them.
    auto build = [] { return new AgencyFormPage(false); };
    co_await navigator->push(std::move(build));
}

QCoro::Task<> AgencyPage::addBankAccount()
{
    auto *container = app::providers::ProviderScope::containerOf(this);
    if (!container || m_busy)
        co_return;
    // The flag is set before the wait, so it covers both the open dialog and the write. The page
    // may be destroyed meanwhile, hence the check before the flag is cleared. The account that
    // editBankAccount returns is not needed, since the rows follow the provider.
    QPointer<AgencyPage> self(this);
    m_busy = true;
    co_await editBankAccount(this, *container);
    if (self)
        m_busy = false;
}

// Takes the account by value: the row whose button started the edit, and the copy in its lambda,
// are deleted when the list is redrawn, while this coroutine may still be waiting.
QCoro::Task<> AgencyPage::editAccount(database::BankAccount account)
{
    auto *container = app::providers::ProviderScope::containerOf(this);
    if (!container || m_busy)
        co_return;
    QPointer<AgencyPage> self(this);
    m_busy = true;
    co_await editBankAccount(this, *container, account);
    if (self)
        m_busy = false;
}

QCoro::Task<> AgencyPage::changeAccounts(std::function<QCoro::Task<>()> change)
{
    auto *container = app::providers::ProviderScope::containerOf(this);
    if (!container || m_busy)
        co_return;
    QPointer<AgencyPage> self(this);
    m_busy = true;
    std::exception_ptr failure;
    try {
        // The function is a parameter held in this coroutine's frame, so it outlives the task it
        // returns.
        co_await change();
    } catch (...) {
        // The handler only stores the exception, so that success and failure go through the same
        // check of the page and the same clearing of m_busy.
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    m_busy = false;
    if (failure) {
        forms::showActionFeedback(this, userFacingText(failure, kAccountFailure), forms::FeedbackKind::Error);
        co_return;
    }
    // Reached only after a successful change; a failed one leaves the providers as they are.
    app::invalidateAfterSettingsSave(*container);
}

// Needs no test of m_busy of its own, since changeAccounts makes it before it runs the change.
QCoro::Task<> AgencyPage::makeDefault(database::BankAccount account)
{
    auto *container = app::providers::ProviderScope::containerOf(this);
    if (!container)
        co_return;
    const auto repository = container->read(app::bankAccountRepositoryProvider);
    const qint64 id = account.id;
    // This lambda is no coroutine: it only calls one and passes on the repository and the id,
    // which the called coroutine then holds itself.
    auto change = [repository, id] { return setDefaultAccount(repository, id); };
    co_await changeAccounts(std::move(change));
}

QCoro::Task<> AgencyPage::deleteAccount(database::BankAccount account)
{
    auto *container = app::providers::ProviderScope::containerOf(this);
    if (!container || m_busy)
        co_return;
    QPointer<AgencyPage> self(this);
    // m_busy is not set while the question is open. changeAccounts tests it after the answer and
    // returns without deleting when another change has begun by then.
    const bool confirmed = co_await forms::showConfirmationDialog(
        this, QStringLiteral("Obrisati bankovni račun?"),
        QStringLiteral("Račun ") + account.label + QStringLiteral(" (") + account.accountNumber +
            QStringLiteral(") biće obrisan."),
        QStringLiteral("Obriši"), QStringLiteral("Otkaži"), QStringLiteral("bankAccountDeleteDialog"));
    // The page is tested as well as the answer, because changeAccounts below is a member and needs
    // it alive.
    if (!self || !confirmed)
        co_return;
    const auto repository = container->read(app::bankAccountRepositoryProvider);
    const qint64 id = account.id;
    auto change = [repository, id] { return removeAccount(repository, id); };
    co_await changeAccounts(std::move(change));
}

} // namespace korvik::settings

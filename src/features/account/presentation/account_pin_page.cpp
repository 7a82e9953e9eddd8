/*
 * Lets the signed-in user set, change or remove a PIN, offers one after a sign-in, and gives the
 * list row that opens the PIN page. The page, the prompt and the row share one AccountAccess, and
 * each checks the signed-in user again before it acts. PIN changes run through one coroutine:
 * prove the password with the backend, confirm the user is still the same, write through
 * AccountPinService, then reload the state. Since a widget can be destroyed while a coroutine is
 * suspended, each coroutine keeps copies of what it needs and tests a QPointer before it touches
 * the widget again.
 */
#include "features/account/presentation/account_pin_page.h"

#include "app/design/design_icons.h"
#include "app/hooks/task_runner.h"
#include "app/navigation/navigator.h"
#include "app/providers/provider_scope.h"
#include "core/forms/ui/action_feedback.h"
#include "core/forms/ui/confirmation_dialog.h"
#include "core/forms/ui/form_field.h"
#include "core/forms/ui/form_validation.h"
#include "features/account/application/account_access.h"
#include "features/account/application/account_pin_service.h"
#include "features/account/application/account_providers.h"
#include "features/account/data/platform_account_store.h"
#include "features/account/domain/account_failure.h"
#include "features/account/domain/account_keys.h"
#include "features/account/domain/pin_record.h"
#include "features/account/presentation/account_known_login.h"
#include "features/account/presentation/account_password_field.h"
#include "features/account/presentation/account_widgets.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

namespace korvik::account {

using detail::button;
using detail::styledLabel;

namespace {

// A missing value and an empty text are treated alike. The text isn't trimmed, so a password of
// spaces passes here and is left to the backend. nullopt means valid.
std::optional<QString> currentPasswordRule(const std::optional<QString> &text)
{
    if (text.value_or(QString()).isEmpty())
        return QStringLiteral("Unesite trenutnu lozinku.");
    return std::nullopt;
}

} // namespace

// The access must not be null: the initialisers read the user and the store through it. They use
// m_access, not the parameter, which is empty after the move, so m_access has to stay declared
// before m_user and m_pins. The user is fixed here for the life of the page.
AccountPinPage::AccountPinPage(std::shared_ptr<AccountAccess> access, QWidget *parent)
    : QWidget(parent), m_access(std::move(access)), m_user(m_access->userId().value_or(QString())),
      m_pins(std::make_shared<AccountPinService>(m_access->store())), m_current(new AccountPasswordField),
      m_pin(new AccountPasswordField), m_confirm(new AccountPasswordField),
      m_save(button(QStringLiteral("Postavi PIN"), QStringLiteral("pinPageSave"))),
      m_remove(button(QStringLiteral("Ukloni PIN"), QStringLiteral("pinPageRemove"), QStringLiteral("text"))),
      m_messageView(new forms::ActionFeedbackMessage)
{
    setObjectName(QStringLiteral("accountPinPage"));
    auto *content = new QWidget;
    m_form = new forms::Form(content);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 16, 0, 16);
    column->setSpacing(16);
    auto *current = forms::FormField::labelled(*m_form, m_current, QStringLiteral("pinPageCurrentPassword"),
                                               QStringLiteral("Trenutna lozinka"));
    current->setValidator(currentPasswordRule);
    column->addWidget(current);
    auto *pin = forms::FormField::labelled(*m_form, m_pin, QStringLiteral("pinPageNewPin"), QStringLiteral("Novi PIN"));
    pin->setValidator(validatePin);
    column->addWidget(pin);
    auto *confirm = forms::FormField::labelled(*m_form, m_confirm, QStringLiteral("pinPageConfirmPin"),
                                               QStringLiteral("Potvrdi PIN"));
    // The validator is stored and may be called later, so it holds the PIN field weakly; without
    // the field it reports a mismatch.
    QPointer<AccountPasswordField> first(m_pin);
    // Equality comes first, then the PIN rule itself. "1234" against "1243" gives the mismatch
    // text, while two equal entries that break the rule still get the answer of validatePin.
    confirm->setValidator([first](const std::optional<QString> &text) -> std::optional<QString> {
        if (!first || text.value_or(QString()) != first->text())
            return QStringLiteral("PIN i potvrda se ne poklapaju.");
        return validatePin(text);
    });
    column->addWidget(confirm);
    // Every field moves on with Enter, none saves: a PIN is set on purpose, with the button.
    m_confirm->setOnEnter([this] { m_save->setFocus(Qt::TabFocusReason); });
    m_messageView->setObjectName(QStringLiteral("pinPageMessage"));
    column->addWidget(m_messageView);
    column->addWidget(m_save);
    column->addWidget(m_remove, 0, Qt::AlignLeft);
    connect(m_save, &QPushButton::clicked, this, [this] { app::startTask(save()); });
    connect(m_remove, &QPushButton::clicked, this, [this] { app::startTask(remove()); });
    detail::accountPage(this, QStringLiteral("Nalog / Bezbednost"), content);
    detail::focusWhenShown(m_current);
    // The page first shows the state without a PIN, with the remove button hidden; load() corrects
    // that once the store has answered.
    refresh();
    app::startTask(load());
}

AccountPinPage::~AccountPinPage() = default;

void AccountPinPage::setMessage(const QString &message)
{
    m_message = message;
    m_messageView->setMessage(message);
}

// Derives the state of the fields and buttons from m_busy and m_hasPin, so it must run after
// either changes. Busy wins over the PIN state in the save label. During a change the remove
// button stays visible but disabled, as its visibility depends on m_hasPin alone.
void AccountPinPage::refresh()
{
    for (AccountPasswordField *field : {m_current, m_pin, m_confirm})
        field->setEnabled(!m_busy);
    m_save->setEnabled(!m_busy);
    m_save->setText(m_busy     ? QStringLiteral("Čuvanje u toku...")
                    : m_hasPin ? QStringLiteral("Promeni PIN")
                               : QStringLiteral("Postavi PIN"));
    m_remove->setVisible(m_hasPin);
    m_remove->setEnabled(!m_busy);
}

// Asks the service whether the user has a PIN. On failure m_hasPin keeps its last value and only
// the message changes. It leaves m_busy alone, so change() can await it while the controls stay
// disabled.
QCoro::Task<> AccountPinPage::load()
{
    QPointer<AccountPinPage> self(this);
    auto pins = m_pins;
    std::exception_ptr problem;
    bool has = false;
    try {
        has = co_await pins->hasPin(m_user);
    } catch (...) {
        problem = std::current_exception();
    }
    if (!self)
        co_return;
    if (problem) {
        setMessage(pinFailure(problem));
    } else {
        m_hasPin = has;
    }
    refresh();
}

QCoro::Task<> AccountPinPage::save()
{
    co_await change(false);
}

QCoro::Task<> AccountPinPage::remove()
{
    co_await change(true);
}

// Shared path of save() and remove(). Nothing is written unless the password is accepted and the
// same user is still signed in afterwards.
QCoro::Task<> AccountPinPage::change(bool removing)
{
    if (m_busy)
        co_return;
    // The page belongs to the user it was opened for; after a sign-out or a switch of user it does
    // nothing.
    if (m_access->userId().value_or(QString()) != m_user || m_user.isEmpty())
        co_return;
    // Removal checks only the password. Validating the whole form would demand a new PIN and its
    // confirmation, which a removal doesn't need.
    if (removing) {
        if (m_current->text().isEmpty()) {
            setMessage(QStringLiteral("Unesite trenutnu lozinku."));
            co_return;
        }
    } else if (!forms::CentralFormValidation::validateWithFeedback(*m_form)) {
        co_return;
    }
    // Everything used after the first suspension is copied into the coroutine frame. The shared
    // pointers keep the services alive if the page closes midway, and later edits to the fields
    // can't alter the password or PIN in use.
    QPointer<AccountPinPage> self(this);
    auto access = m_access;
    auto pins = m_pins;
    const QString user = m_user;
    const QString password = m_current->text();
    const QString pin = m_pin->text();
    // Set before the first suspension, so a second click returns at the top of this method.
    m_busy = true;
    setMessage(QString());
    refresh();
    std::exception_ptr problem;
    try {
        auto backend = access->sharedBackend();
        co_await backend->reauthenticate(password);
        // The session may have changed while the password was being checked. Throwing here sends
        // the case through the same failure text as other errors and leaves the stored PIN
        // untouched.
        if (access->userId().value_or(QString()) != user)
            throw AccountFailure(failure::authRequired);
        if (removing)
            co_await pins->removePin(user);
        else
            co_await pins->setPin(user, pin);
        // The fields are cleared only after success; after a failure the entries stay for another
        // try. A page closed by now skips this, though its change is already stored.
        if (self) {
            m_current->clear();
            m_pin->clear();
            m_confirm->clear();
            co_await load();
        }
    } catch (...) {
        problem = std::current_exception();
    }
    // load() suspends too, so the page has to be tested again here, even if it was alive above.
    if (!self)
        co_return;
    setMessage(problem    ? pinFailure(problem)
               : removing ? QStringLiteral("PIN je uklonjen.")
                          : QStringLiteral("PIN je sačuvan."));
    m_busy = false;
    refresh();
}

// A null access is accepted and gives an empty user, with which the prompt never starts.
AccountPinPrompt::AccountPinPrompt(std::shared_ptr<AccountAccess> access, QWidget *parent)
    : QWidget(parent), m_access(std::move(access)),
      m_user(m_access ? m_access->userId().value_or(QString()) : QString())
{
    setObjectName(QStringLiteral("accountPinPrompt"));
    setFixedHeight(0);
}

void AccountPinPrompt::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_started || !m_access || m_user.isEmpty())
        return;
    // Set before the timer is queued, so hiding and showing the prompt again can't start a second
    // run. The timer is bound to this widget and is dropped if the widget goes first.
    m_started = true;
    // After the first frame: the gate around the prompt is in place and has its overlay.
    QTimer::singleShot(0, this, [this] { app::startTask(run()); });
}

// Asks only when the store holds neither a marker nor a PIN for the user. The marker is written
// for "Ne sada" alone; after "Podesi PIN" it is the stored PIN that stops later prompts, so
// leaving the page without one lets the question return.
QCoro::Task<> AccountPinPrompt::run()
{
    QPointer<AccountPinPrompt> self(this);
    auto access = m_access;
    const QString user = m_user;
    auto signedIn = [access, user] { return access->userId().value_or(QString()) == user; };
    try {
        auto store = access->store();
        const std::optional<QString> marker = co_await store->read(keys::pinPrompt(user));
        auto pins = std::make_shared<AccountPinService>(store);
        const bool hasPin = co_await pins->hasPin(user);
        // Any stored marker counts, whatever its text. The test of self must stay first, because
        // m_shown is read through the widget.
        if (!self || !signedIn() || marker || hasPin || m_shown)
            co_return;
        m_shown = true;
        std::function<QWidget *(QWidget *, std::function<void(std::optional<bool>)>)> builder =
            [](QWidget *parent, std::function<void(std::optional<bool>)> close) -> QWidget * {
            auto *card = forms::makeDialogCard(QStringLiteral("Podesite PIN"), QStringLiteral("centralPinSetup"));
            card->setParent(parent);
            auto *layout = static_cast<QVBoxLayout *>(card->layout());
            auto *icon = new QLabel;
            icon->setPixmap(design::designIcon(design::DesignIcon::Pin).pixmap(32, 32));
            layout->insertWidget(0, icon);
            layout->addWidget(
                styledLabel(QStringLiteral("Želite li da podesite PIN za brzo prijavljivanje na ovom računaru?"),
                            QStringLiteral("centralPinSetupText"), QStringLiteral("bodyMedium")));
            auto *buttons = new QHBoxLayout;
            buttons->addStretch();
            auto *later = button(QStringLiteral("Ne sada"), QStringLiteral("pinSetupLater"), QStringLiteral("text"));
            // close is captured by value, since the builder's own parameter is gone by the time a
            // button is clicked.
            QObject::connect(later, &QPushButton::clicked, card, [close] { close(false); });
            auto *setUp = button(QStringLiteral("Podesi PIN"), QStringLiteral("pinSetupAccept"));
            QObject::connect(setUp, &QPushButton::clicked, card, [close] { close(true); });
            // Escape only closes: nothing is recorded, so the question comes back next time.
            auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), card);
            escape->setContext(Qt::WidgetWithChildrenShortcut);
            QObject::connect(escape, &QShortcut::activated, card, [close] { close(std::nullopt); });
            buttons->addWidget(later);
            buttons->addWidget(setUp);
            layout->addLayout(buttons);
            // Puts the focus inside the card, where the Escape shortcut needs it: its context
            // covers only the card and its children.
            setUp->setFocus(Qt::OtherFocusReason);
            return card;
        };
        const std::optional<bool> answer = co_await forms::showCentralDialog<bool>(this, builder);
        // An outer nullopt is the dialog closed without a choice, while false is a real answer
        // that must be recorded.
        if (!self || !signedIn() || !answer)
            co_return;
        if (*answer) {
            QPointer<app::navigation::Navigator> navigator = app::navigation::Navigator::of(this);
            if (!navigator)
                co_return;
            auto page = [access] { return new AccountPinPage(access); };
            co_await navigator->push(app::navigation::RouteSpec::page(page, QStringLiteral("accountPinPage")));
            co_return;
        }
        // A failed write gets its own message: the choice is lost, but no PIN was touched. The
        // outer handler would wrongly report the PIN setup as unavailable.
        try {
            co_await store->write(keys::pinPrompt(user), QStringLiteral("done"));
        } catch (...) {
            if (self)
                forms::showActionFeedback(
                    this, QStringLiteral("Izbor nije zapamćen na ovom računaru. PIN podaci nisu menjani."),
                    forms::FeedbackKind::Error);
        }
    } catch (...) {
        if (self)
            forms::showActionFeedback(
                this, QStringLiteral("Podešavanje PIN-a nije dostupno. Prijava lozinkom ostaje dostupna."),
                forms::FeedbackKind::Error);
    }
}

// The row starts hidden and appears only once showEvent() has found a signed-in user.
AccountPinEntry::AccountPinEntry(QWidget *parent)
    : QWidget(parent), m_row(button(title(), QStringLiteral("accountPinEntry"), QStringLiteral("text")))
{
    setObjectName(QStringLiteral("accountPinEntryBox"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *row = static_cast<QPushButton *>(m_row);
    design::setTintedButtonIcon(
        row, design::designIcon(design::DesignIcon::Pin), [](const design::DesignColors &c) { return c.primary; }, 20);
    row->setStyleSheet(QStringLiteral("text-align: left;"));
    connect(row, &QPushButton::clicked, this, &AccountPinEntry::activate);
    layout->addWidget(m_row);
    m_row->hide();
}

void AccountPinEntry::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_read)
        return;
    // Set before the lookups, so the state is read once even if no container or user is found;
    // later shows don't repeat it.
    m_read = true;
    auto *container = app::providers::ProviderScope::containerOf(this);
    if (!container)
        return;
    const auto state = container->read(accountAccessProvider);
    if (state.hasValue() && state.value() && state.value()->userId()) {
        m_access = state.value();
        m_row->show();
    }
}

void AccountPinEntry::activate()
{
    // The user may have signed out since the row appeared.
    if (!m_access || !m_access->userId())
        return;
    auto *navigator = app::navigation::Navigator::of(this);
    if (!navigator)
        return;
    // The route builder holds its own copy, so making the page doesn't depend on this entry.
    auto access = m_access;
    navigator->pushRoute(app::navigation::RouteSpec::page([access] { return new AccountPinPage(access); }, title()));
}

} // namespace korvik::account

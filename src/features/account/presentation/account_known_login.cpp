/*
 * Runs the sign-in choice between remembered accounts, and the PIN dialog that unlocks one of
 * them. load() reads the accounts at construction; choose() and forget() then change the selection
 * and call rebuild(), which makes the widgets from m_accounts, m_selected and m_selectedHasPin,
 * while refresh() only updates widgets that already exist. m_busy covers the chooser's own
 * operations and m_formBusy those of the password form, and either one turns choose() and forget()
 * away. The coroutines keep a QPointer to their widget and test it after an await before they
 * touch its members again.
 */
#include "features/account/presentation/account_known_login.h"

#include "app/design/design_icons.h"
#include "app/hooks/task_runner.h"
#include "core/forms/ui/action_feedback.h"
#include "core/forms/ui/confirm_dialog.h"
#include "core/forms/ui/form_field.h"
#include "core/forms/ui/form_validation.h"
#include "features/account/application/account_access.h"
#include "features/account/application/account_pin_service.h"
#include "features/account/domain/account_failure.h"
#include "features/account/domain/pin_record.h"
#include "features/account/presentation/account_auth_form.h"
#include "features/account/presentation/account_password_field.h"
#include "features/account/presentation/account_widgets.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace korvik::account {

using detail::button;
using detail::styledLabel;

// The stored exception is rethrown only so that the catch clauses can sort it by type. It must not
// be null, since std::rethrow_exception has undefined behaviour then. An exception of another
// type, or a code not tested here, ends in the fallback text.
QString pinFailure(std::exception_ptr failure)
{
    const QString fallback = QStringLiteral("Operacija nije uspela. Pokušajte ponovo.");
    try {
        std::rethrow_exception(failure);
    } catch (const AccountFailure &error) {
        const QString &code = error.code();
        if (code == failure::pinInvalid)
            return QStringLiteral("PIN nije ispravan.");
        // The 15 minutes are fixed text; nothing here reads a remaining time from the failure.
        if (code == failure::pinLocked)
            return QStringLiteral("Previše pokušaja. Sačekajte 15 minuta ili koristite lozinku.");
        // Three codes end in the same advice, because a password sign-in is the way on from each
        // of them.
        if (code == failure::pinPasswordRequired || code == failure::authRequired ||
            code == failure::authCheckUnavailable)
            return QStringLiteral("Prijavite se lozinkom da biste obnovili sesiju.");
        if (code == failure::currentPasswordInvalid)
            return QStringLiteral("Trenutna lozinka nije ispravna.");
        if (code == failure::network)
            return QStringLiteral("Internet veza nije dostupna. Pokušajte ponovo.");
        return fallback;
    } catch (...) {
        return fallback;
    }
}

AccountKnownLogin::AccountKnownLogin(std::shared_ptr<AccountAccess> access, bool, QString preselectedUserId,
                                     std::function<void()> afterSignIn, QWidget *parent)
    : QWidget(parent), m_access(std::move(access)), m_afterSignIn(std::move(afterSignIn)), m_listSlot(new QVBoxLayout),
      m_bottomSlot(new QVBoxLayout), m_messageView(new forms::ActionFeedbackMessage)
{
    setObjectName(QStringLiteral("accountKnownLogin"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    m_listSlot->setContentsMargins(0, 0, 0, 0);
    m_bottomSlot->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(m_listSlot);
    m_messageView->setObjectName(QStringLiteral("knownLoginMessage"));
    layout->addWidget(m_messageView);
    layout->addLayout(m_bottomSlot);
    // Started last: a QCoro task runs at once up to its first suspension, so the slots and the
    // message view that load() uses must already be in place.
    app::startTask(load(std::move(preselectedUserId)));
}

AccountKnownLogin::~AccountKnownLogin() = default;

// Null until rebuild() has made a form, and null again once a form dropped for the PIN buttons has
// been deleted.
AccountAuthForm *AccountKnownLogin::form() const
{
    return m_authForm;
}

// Made on first use and then shared by load(), choose() and forget(). Callers keep the returned
// pointer in a local, so the service outlives their await even if the chooser is destroyed
// meanwhile.
std::shared_ptr<AccountPinService> AccountKnownLogin::pinService()
{
    if (!m_pins)
        m_pins = std::make_shared<AccountPinService>(m_access->store());
    return m_pins;
}

// The copy in m_message is what message() returns; the view gets the same text, so the two must be
// set together.
void AccountKnownLogin::setMessage(const QString &message)
{
    m_message = message;
    m_messageView->setMessage(message);
}

// Reads the remembered accounts, shows them, and then acts as if `preselected` had been clicked,
// provided it is among them. An empty or unknown id leaves nothing selected.
QCoro::Task<> AccountKnownLogin::load(QString preselected)
{
    QPointer<AccountKnownLogin> self(this);
    // Pairs of user id and e-mail. They are collected in a local because m_accounts may be gone
    // when the await returns.
    QList<QPair<QString, QString>> accounts;
    bool failed = false;
    try {
        auto pins = pinService();
        accounts = co_await pins->knownAccounts();
    } catch (...) {
        failed = true;
    }
    if (!self)
        co_return;
    m_loaded = true;
    if (failed) {
        // m_accounts is still empty here, so rebuild() shows a blank list and the form with no
        // e-mail filled in; password sign-in stays on offer.
        setMessage(QStringLiteral("Bezbedno skladište nije dostupno."));
        rebuild();
        co_return;
    }
    m_accounts = accounts;
    rebuild();
    // The first remembered account takes the keyboard, ahead of the form below the list.
    if (!m_accounts.isEmpty()) {
        if (auto *first = m_list->findChild<QPushButton *>(QStringLiteral("knownAccount-") + m_accounts.first().first))
            detail::focusWhenShown(first);
    }
    for (const auto &account : std::as_const(m_accounts)) {
        if (!preselected.isEmpty() && account.first == preselected) {
            // choose() may replace the widgets or outlive the chooser, so the loop is left right
            // after the await without another look at m_accounts.
            co_await choose(preselected);
            break;
        }
    }
}

// Replaces the list and the PIN buttons on each call, but keeps the password form as long as it
// belongs to the current selection, so that typed text survives. Below the message stands either
// the pair of PIN buttons or the form. Call it after changing m_accounts, m_selected or
// m_selectedHasPin.
void AccountKnownLogin::rebuild()
{
    if (m_list) {
        // Deletion waits for the event loop, because a rebuild can start from a click on a button
        // inside the old widget. Hiding it first keeps the old and new lists from showing together
        // until then.
        m_list->hide();
        m_list->deleteLater();
    }
    m_list = new QWidget;
    auto *list = new QVBoxLayout(m_list);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(4);
    if (!m_accounts.isEmpty()) {
        list->addWidget(styledLabel(QStringLiteral("Izaberite nalog"), QStringLiteral("knownAccountsTitle"),
                                    QStringLiteral("titleMedium")));
        QPointer<AccountKnownLogin> self(this);
        for (const auto &account : std::as_const(m_accounts)) {
            const QString userId = account.first;
            auto *row = new QWidget;
            auto *line = new QHBoxLayout(row);
            line->setContentsMargins(0, 0, 0, 0);
            auto *pick = button(account.second, QStringLiteral("knownAccount-") + userId, QStringLiteral("text"));
            pick->setIcon(design::designIcon(design::DesignIcon::Person));
            pick->setCheckable(true);
            // An empty optional never equals a QString, so no row is checked before an account is
            // selected.
            pick->setChecked(m_selected == userId);
            pick->setStyleSheet(QStringLiteral("text-align: left;"));
            pick->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
            pick->setToolTip(account.second);
            connect(pick, &QPushButton::clicked, this, [self, userId] {
                if (self) {
                    self->refresh(); // the check mark follows the selection, not the click
                    app::startTask(self->choose(userId));
                }
            });
            line->addWidget(pick, 1);
            auto *forgetButton =
                button(QStringLiteral("Obriši"), QStringLiteral("forget-account-") + userId, QStringLiteral("text"));
            design::setTintedButtonIcon(
                forgetButton, design::designIcon(design::DesignIcon::Delete),
                [](const design::DesignColors &c) { return c.primary; }, 18);
            connect(forgetButton, &QPushButton::clicked, this, [self, userId] {
                if (self)
                    app::startTask(self->forget(userId));
            });
            line->addWidget(forgetButton);
            list->addWidget(row);
        }
        auto *other = button(QStringLiteral("Prijavi se drugim nalogom"), QStringLiteral("knownAccountOther"),
                             QStringLiteral("text"));
        // std::nullopt stands for "no remembered account": choose() then skips the PIN lookup and
        // the form opens without an e-mail.
        connect(other, &QPushButton::clicked, this, [self] {
            if (self)
                app::startTask(self->choose(std::nullopt));
        });
        list->addWidget(other, 0, Qt::AlignLeft);
        auto *divider = new QFrame;
        divider->setFrameShape(QFrame::HLine);
        list->addWidget(divider);
    }
    m_listSlot->addWidget(m_list);

    if (m_pinButtons) {
        // "Prijavi se lozinkom" calls rebuild() from its own click, so its parent must not be
        // deleted on the spot.
        m_pinButtons->hide();
        m_pinButtons->deleteLater();
    }
    // An account with a PIN gets the two buttons in place of the form. Clearing m_selectedHasPin,
    // as the password button does, is what switches the same account to the form.
    if (m_selected && m_selectedHasPin) {
        if (m_authForm) {
            m_authForm->hide();
            m_authForm->deleteLater();
        }
        // m_authForm stays non-null until the deferred deletion happens, so this flag is what
        // tells the next rebuild() that a new form is needed.
        m_hasForm = false;
        m_pinButtons = new QWidget;
        auto *column = new QVBoxLayout(m_pinButtons);
        column->setContentsMargins(0, 0, 0, 0);
        auto *pinButton = button(QStringLiteral("Prijavi se PIN-om"), QStringLiteral("pinSignIn"));
        // Copied so that the button keeps the account it was made for, whatever m_selected becomes
        // later.
        const QString userId = *m_selected;
        QPointer<AccountKnownLogin> self(this);
        connect(pinButton, &QPushButton::clicked, this, [self, userId] {
            if (self)
                app::startTask(self->choose(userId));
        });
        column->addWidget(pinButton);
        auto *passwordButton =
            button(QStringLiteral("Prijavi se lozinkom"), QStringLiteral("passwordSignIn"), QStringLiteral("text"));
        connect(passwordButton, &QPushButton::clicked, this, [self] {
            // The lambda changes the selection state directly rather than through choose(), so it
            // needs its own check for a running operation.
            if (!self || self->m_busy)
                return;
            self->m_selectedHasPin = false;
            self->rebuild();
        });
        column->addWidget(passwordButton, 0, Qt::AlignLeft);
        m_bottomSlot->addWidget(m_pinButtons);
    } else if (!m_hasForm || m_formFor != m_selected) {
        // Reached when there is no form, or the one on screen was made for another selection. For
        // example, going from account A to "another account" changes m_selected from A to nullopt,
        // which differs from m_formFor, so A's form is replaced.
        if (m_authForm) {
            m_authForm->hide();
            m_authForm->deleteLater();
        }
        // Stays empty when nothing is selected, which leaves the e-mail for the user to type.
        QString email;
        for (const auto &account : std::as_const(m_accounts)) {
            if (m_selected == account.first)
                email = account.second;
        }
        QPointer<AccountKnownLogin> self(this);
        // The form reports its own sign-in here. The callback holds a QPointer, since it may be
        // called when the chooser no longer exists.
        m_authForm = new AccountAuthForm(m_access->sharedBackend(), email, m_afterSignIn, [self](bool busy) {
            if (!self)
                return;
            self->m_formBusy = busy;
            self->refresh();
        });
        // Both values are needed: m_formFor is nullopt for the "another account" form as well as
        // before the first form, and m_hasForm tells the two apart.
        m_formFor = m_selected;
        m_hasForm = true;
        m_bottomSlot->addWidget(m_authForm);
    }
    // New widgets start enabled, so the busy state has to be applied again; choose() and forget()
    // call rebuild() while m_busy is still set.
    refresh();
}

// Brings the existing widgets in line with the busy flags and the selection without creating any.
// Each part is tested first, because the list, the PIN buttons and the form need not all exist.
void AccountKnownLogin::refresh()
{
    const bool enabled = !m_busy && !m_formBusy;
    if (m_list) {
        for (QPushButton *each : m_list->findChildren<QPushButton *>()) {
            each->setEnabled(enabled);
            // Only the account rows are checkable, so the delete and "another account" buttons are
            // passed over. The row is found by its object name, which must keep the form
            // "knownAccount-" plus the user id.
            if (each->isCheckable())
                each->setChecked(m_selected && each->objectName() == QStringLiteral("knownAccount-") + *m_selected);
        }
    }
    if (m_pinButtons) {
        if (auto *pin = m_pinButtons->findChild<QPushButton *>(QStringLiteral("pinSignIn"))) {
            pin->setEnabled(!m_busy);
            pin->setText(m_busy ? QStringLiteral("Prijava u toku...") : QStringLiteral("Prijavi se PIN-om"));
        }
        if (auto *password = m_pinButtons->findChild<QPushButton *>(QStringLiteral("passwordSignIn")))
            password->setEnabled(!m_busy);
    }
    // Only m_busy is passed on, as m_formBusy is a state the form itself has reported.
    if (m_authForm)
        m_authForm->setBlocked(m_busy);
}

// Selects an account, or none for nullopt, and takes its sign-in as far as it can. With a PIN it
// opens the dialog and runs m_afterSignIn on success; without one, or when the dialog is
// dismissed, the password form is left ready. A call during another operation returns without
// doing anything.
QCoro::Task<> AccountKnownLogin::choose(std::optional<QString> userId)
{
    if (m_busy || m_formBusy)
        co_return;
    QPointer<AccountKnownLogin> self(this);
    // Set before the first await, so a second click that arrives while the PIN lookup is pending
    // is turned away above.
    m_busy = true;
    refresh();
    std::exception_ptr problem;
    try {
        bool hasPin = false;
        auto pins = pinService();
        if (userId)
            hasPin = co_await pins->hasPin(*userId);
        if (!self)
            co_return;
        // The selection changes only after the lookup has succeeded. If hasPin() throws, the
        // earlier selection and its form stay as they were.
        m_selected = userId;
        m_selectedHasPin = hasPin;
        setMessage(QString());
        rebuild();
        if (hasPin) {
            auto access = m_access;
            const QString user = *userId;
            // The dialog answers with a plain bool while the host takes an optional one, hence the
            // small adapter around `close`. Access and user id are captured by value, independent
            // of the chooser's members.
            std::function<QWidget *(QWidget *, std::function<void(std::optional<bool>)>)> builder =
                [access, user](QWidget *parent, std::function<void(std::optional<bool>)> close) -> QWidget * {
                return new AccountPinLoginDialog(
                    access, user, [close](bool result) { close(result); }, parent);
            };
            const std::optional<bool> unlocked = co_await forms::showCentralDialog<bool>(this, builder);
            if (!self)
                co_return;
            // A dialog that ends without an answer counts as a refusal.
            if (unlocked.value_or(false)) {
                // If this throws, m_selectedHasPin is still true, so the PIN buttons remain for
                // another try and the failure text appears in the message view.
                if (m_afterSignIn)
                    m_afterSignIn();
            } else {
                // The selection is kept and only the PIN route is dropped: rebuild() now makes the
                // form with this account's e-mail filled in.
                m_selectedHasPin = false;
                rebuild();
            }
        }
    } catch (...) {
        // Only stored here, because the chooser may already be gone; the message is set after the
        // check on `self`.
        problem = std::current_exception();
    }
    if (!self)
        co_return;
    if (problem)
        setMessage(pinFailure(problem));
    // Reached after success, refusal and failure alike; without it the list and the form would
    // stay disabled.
    m_busy = false;
    refresh();
    // An account signed in with its password: the e-mail is filled in and the password is next.
    if (m_authForm && !m_selectedHasPin && !problem)
        if (QWidget *first = m_authForm->firstField())
            detail::focusWhenShown(first);
}

// Asks for confirmation, then removes the account's sign-in data from this computer and reads the
// list again. An id that is not in m_accounts returns before the question is shown.
QCoro::Task<> AccountKnownLogin::forget(QString userId)
{
    if (m_busy || m_formBusy)
        co_return;
    QString email;
    bool known = false;
    for (const auto &account : std::as_const(m_accounts)) {
        if (account.first == userId) {
            email = account.second;
            known = true;
        }
    }
    if (!known)
        co_return;
    QPointer<AccountKnownLogin> self(this);
    // Held while the question is open too, so no other account can be chosen or removed behind it.
    m_busy = true;
    refresh();
    const QString text = email + QStringLiteral("\n\nUkloniće se zapamćeno prijavljivanje i PIN samo sa ovog računara. "
                                                "Nalog, poslovni podaci i SEF podešavanja neće biti obrisani. Za "
                                                "ponovnu prijavu biće potrebni email i lozinka.");
    std::function<QWidget *(QWidget *, std::function<void(std::optional<bool>)>)> builder =
        [text](QWidget *parent, std::function<void(std::optional<bool>)> close) -> QWidget * {
        QHBoxLayout *buttons = nullptr;
        QFrame *card = forms::makeQuestionCard(QStringLiteral("forgetAccountDialog"),
                                               QStringLiteral("Obriši zapamćeni nalog?"), text, buttons);
        // Hands the card to the dialog host's parent widget, which then owns it together with its
        // buttons and shortcut.
        card->setParent(parent);
        auto *cancel = button(QStringLiteral("Otkaži"), QStringLiteral("forgetAccountCancel"), QStringLiteral("text"));
        QObject::connect(cancel, &QPushButton::clicked, card, [close] { close(false); });
        auto *confirm = button(QStringLiteral("Obriši sa ovog računara"), QStringLiteral("forgetAccountConfirm"));
        QObject::connect(confirm, &QPushButton::clicked, card, [close] { close(true); });
        auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), card);
        // Escape works only while the focus is inside the card, so it does not act on the rest of
        // the window.
        escape->setContext(Qt::WidgetWithChildrenShortcut);
        QObject::connect(escape, &QShortcut::activated, card, [close] { close(false); });
        buttons->addWidget(cancel);
        buttons->addWidget(confirm);
        // The focus starts on the refusing button, so a key pressed too early does not confirm the
        // removal.
        cancel->setFocus(Qt::OtherFocusReason);
        return card;
    };
    const std::optional<bool> answer = co_await forms::showCentralDialog<bool>(this, builder);
    if (!self)
        co_return;
    if (!answer.value_or(false)) {
        m_busy = false;
        refresh();
        co_return;
    }
    // Local copies, because the removal goes on to its end even if the chooser is closed after the
    // confirmation.
    auto access = m_access;
    auto pins = pinService();
    bool failed = false;
    try {
        // The session is ended first, and only if it belongs to this account. If signing out
        // throws, the steps below are skipped and the account stays remembered, so the user can
        // try again.
        if (access->backend().currentUserId() == userId)
            co_await access->backend().signOut();
        co_await pins->forgetAccount(userId);
        // This callback is optional and is tested before the call.
        if (const AccountAccess::ForgetUser &forgetUser = access->forgetUser(); forgetUser)
            forgetUser(userId);
        const QList<QPair<QString, QString>> accounts = co_await pins->knownAccounts();
        // Checked inside the try block because the steps above must run with or without the
        // chooser; only the display depends on it.
        if (self) {
            m_accounts = accounts;
            // Removing the selected account clears the selection, so rebuild() swaps its form for
            // an empty one. Removing another account leaves the selection and a half-filled form
            // alone.
            if (m_selected == userId) {
                m_selected.reset();
                m_selectedHasPin = false;
            }
            setMessage(QStringLiteral("Zapamćeni nalog je uklonjen sa ovog računara."));
            rebuild();
        }
    } catch (...) {
        failed = true;
    }
    if (!self)
        co_return;
    // Also reached when only reading the list again failed; the rows on screen are then still the
    // old ones.
    if (failed)
        setMessage(QStringLiteral("Uklanjanje nije završeno. Pokušajte ponovo."));
    m_busy = false;
    refresh();
}

// Builds the card and connects Enter and the unlock button to unlock(), while the password button
// and Escape report false through m_close. The dialog does not close itself: m_close must be
// callable, and its receiver ends the dialog.
AccountPinLoginDialog::AccountPinLoginDialog(std::shared_ptr<AccountAccess> access, QString userId,
                                             std::function<void(bool)> close, QWidget *parent)
    : QWidget(parent), m_access(std::move(access)), m_userId(std::move(userId)), m_close(std::move(close)),
      m_form(new forms::Form(this)), m_pin(new AccountPasswordField),
      m_password(
          button(QStringLiteral("Prijavi se lozinkom"), QStringLiteral("pinDialogPassword"), QStringLiteral("text"))),
      m_unlock(button(QStringLiteral("Prijavi se PIN-om"), QStringLiteral("pinDialogUnlock")))
{
    setObjectName(QStringLiteral("centralPinLogin"));
    // The look of the program's dialog cards (makeDialogCard).
    setProperty("card", true);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    auto *icon = new QLabel;
    icon->setPixmap(design::designIcon(design::DesignIcon::Lock).pixmap(36, 36));
    column->addWidget(icon, 0, Qt::AlignHCenter);
    column->addWidget(
        styledLabel(QStringLiteral("Unesite PIN"), QStringLiteral("pinDialogTitle"), QStringLiteral("headlineSmall")));
    m_pin->setToggleTexts(QStringLiteral("Prikaži PIN"), QStringLiteral("Sakrij PIN"));
    m_pin->setProperty("textStyle", QStringLiteral("headlineSmall"));
    auto *field = forms::FormField::labelled(*m_form, m_pin, QStringLiteral("pinDialogPin"), QStringLiteral("PIN"));
    // Runs when unlock() validates the form, so a PIN that breaks the rule is not sent to the
    // service.
    field->setValidator(validatePin);
    field->setFixedWidth(400);
    m_pin->setOnEnter([this] { app::startTask(unlock()); });
    column->addWidget(field);
    auto *actions = new QHBoxLayout;
    actions->addStretch();
    actions->addWidget(m_password);
    actions->addWidget(m_unlock);
    column->addLayout(actions);
    connect(m_password, &QPushButton::clicked, this, [this] {
        // Ignored while an unlock is running; otherwise the caller could be told false and the
        // session be unlocked a moment later. Escape below follows the same rule.
        if (!m_busy)
            m_close(false);
    });
    connect(m_unlock, &QPushButton::clicked, this, [this] { app::startTask(unlock()); });
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, [this] {
        if (!m_busy)
            m_close(false);
    });
    detail::focusWhenShown(m_pin);
}

void AccountPinLoginDialog::refresh()
{
    m_pin->setEnabled(!m_busy);
    m_password->setEnabled(!m_busy);
    m_unlock->setEnabled(!m_busy);
    m_unlock->setText(m_busy ? QStringLiteral("Prijava u toku...") : QStringLiteral("Prijavi se PIN-om"));
}

// Tries the typed PIN and reports true through m_close on success. On failure the dialog stays
// open and usable. Enter and the button both lead here, and m_busy lets only one attempt run at a
// time.
QCoro::Task<> AccountPinLoginDialog::unlock()
{
    if (m_busy)
        co_return;
    if (!forms::CentralFormValidation::validateWithFeedback(*m_form))
        co_return;
    QPointer<AccountPinLoginDialog> self(this);
    m_busy = true;
    refresh();
    auto access = m_access;
    // The access and the service live in the coroutine, so the attempt can finish even if the
    // dialog is destroyed while waiting.
    auto service = std::make_shared<AccountPinService>(access->store());
    std::exception_ptr problem;
    try {
        co_await service->unlock(m_userId, m_pin->text(), access->sharedBackend());
    } catch (...) {
        problem = std::current_exception();
    }
    if (!self)
        co_return;
    m_busy = false;
    if (!problem) {
        // Nothing of the dialog is touched after this call, since the receiver may remove it.
        m_close(true);
        co_return;
    }
    // The field must be enabled again before it is given the focus, as Qt ignores setFocus() on a
    // disabled widget.
    refresh();
    m_pin->setFocus(Qt::OtherFocusReason);
    forms::showActionFeedback(this, pinFailure(problem), forms::FeedbackKind::Error);
}

} // namespace korvik::account

/*
 * Shows sign-in, registration and the e-mail confirmation notice in one widget that rebuilds its
 * content for each mode. A click or Enter starts submit or resetPassword as a task; these
 * validate, copy the input and pass the backend call to run, which disables the form, waits and
 * shows the outcome. m_busy admits one request at a time, while m_message and m_resetSent carry
 * the outcome to refresh. The form may be destroyed during a wait, so the code after it checks a
 * QPointer before touching a member.
 */
#include "features/account/presentation/account_auth_form.h"

#include "app/hooks/task_runner.h"
#include "core/forms/ui/action_feedback.h"
#include "core/forms/ui/form_field.h"
#include "core/forms/ui/form_validation.h"
#include "features/account/application/account_backend.h"
#include "features/account/domain/account_failure.h"
#include "features/account/domain/account_input_rules.h"
#include "features/account/presentation/account_password_field.h"
#include "features/account/presentation/account_widgets.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvik::account {

using detail::button;
using detail::styledLabel;

// Covers several causes at once because run shows it for every sign-in failure except a network
// one.
QString AccountAuthForm::loginFailureText()
{
    return QStringLiteral("Prijava nije uspela. Proverite email, lozinku i da li je email adresa potvrđena.");
}

QString AccountAuthForm::registrationFailureText()
{
    return QStringLiteral("Registracija nije uspela. Proverite podatke i pokušajte ponovo.");
}

QString AccountAuthForm::resetFailureText()
{
    return QStringLiteral("Zahtev za reset lozinke nije poslat. Pokušajte ponovo.");
}

QString AccountAuthForm::networkFailureText()
{
    return QStringLiteral("Veza sa serverom nije dostupna. Proverite internet i pokušajte ponovo.");
}

// m_layout stays for the form's whole life, while rebuild swaps the content inside it. The two
// callbacks may be empty, as they are tested before each call, but the backend must be set because
// it is called without a test.
AccountAuthForm::AccountAuthForm(std::shared_ptr<AccountBackend> backend, QString initialEmail,
                                 std::function<void()> afterSignIn, std::function<void(bool)> busyChanged,
                                 QWidget *parent)
    : QWidget(parent), m_backend(std::move(backend)), m_afterSignIn(std::move(afterSignIn)),
      m_busyChanged(std::move(busyChanged)), m_email(std::move(initialEmail)), m_layout(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("accountAuthForm"));
    m_layout->setContentsMargins(0, 0, 0, 0);
    rebuild();
}

AccountAuthForm::~AccountAuthForm() = default;

void AccountAuthForm::setBlocked(bool blocked)
{
    // Kept apart from m_busy so that the end of a request does not enable a form its owner still
    // blocks.
    m_blocked = blocked;
    refresh();
}

// Replaces the whole content with the view of m_mode. The order matters: typed values are saved
// from the old inputs, then the pointers are reset, then the new widgets are built, and refresh
// comes last because it looks them up in the new content.
void AccountAuthForm::rebuild()
{
    if (m_content) {
        // The e-mail and the names outlive the view of a mode; the passwords do not.
        if (m_emailInput)
            m_email = m_emailInput->text();
        if (m_firstInput)
            m_firstName = m_firstInput->text();
        if (m_lastInput)
            m_lastName = m_lastInput->text();
        // The old content may hold the very button whose click led here, so it is deleted only
        // once control is back in the event loop. Hiding it keeps it from showing beside the new
        // content until then.
        m_content->hide();
        m_content->deleteLater();
    }
    // A mode without one of these widgets leaves its pointer null, and the null tests in
    // clearPasswords, resetPassword, refresh and the saving step above rely on that.
    m_emailField = nullptr;
    m_emailInput = m_firstInput = m_lastInput = nullptr;
    m_password = m_repeat = nullptr;
    m_resetHints = nullptr;

    m_content = new QWidget;
    m_form = new forms::Form(m_content);
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    m_messageView = new forms::ActionFeedbackMessage;
    m_messageView->setObjectName(QStringLiteral("authMessage"));

    // This view has no inputs and returns early, so it has to do the closing steps itself: add the
    // content to the layout, set the focus and refresh.
    if (m_mode == Mode::pendingEmailConfirmation) {
        column->addWidget(styledLabel(QStringLiteral("Potvrda email adrese"), QStringLiteral("authTitle"),
                                      QStringLiteral("titleLarge")));
        auto *created = styledLabel(QStringLiteral("Nalog je kreiran. Poslali smo vam poruku za potvrdu email adrese."),
                                    QStringLiteral("authCreated"), QString());
        created->setAccessibleDescription(created->text());
        column->addWidget(created);
        column->addWidget(
            styledLabel(QStringLiteral("Otvorite link iz emaila, zatim se vratite u Trevalo - Korvik i prijavite se."),
                        QStringLiteral("authConfirmHint"), QString()));
        auto *back = button(QStringLiteral("Nazad na prijavu"), QStringLiteral("authBackToLogin"));
        connect(back, &QPushButton::clicked, this, [this] { switchMode(Mode::login); });
        column->addWidget(back);
        column->addWidget(m_messageView);
        m_layout->addWidget(m_content);
        detail::focusWhenShown(back);
        refresh();
        return;
    }

    const bool registration = m_mode == Mode::registration;
    column->addWidget(styledLabel(registration ? QStringLiteral("Registracija") : QStringLiteral("Prijava"),
                                  QStringLiteral("authTitle"), QStringLiteral("titleLarge")));
    if (registration) {
        m_firstInput = new QLineEdit(m_firstName);
        auto *first =
            forms::FormField::labelled(*m_form, m_firstInput, QStringLiteral("authFirstName"), QStringLiteral("Ime"));
        first->setValidator(
            [](const std::optional<QString> &text) { return validateProfileName(text, QStringLiteral("ime")); });
        setEnterAction(m_firstInput, {});
        column->addWidget(first);
        m_lastInput = new QLineEdit(m_lastName);
        auto *last =
            forms::FormField::labelled(*m_form, m_lastInput, QStringLiteral("authLastName"), QStringLiteral("Prezime"));
        last->setValidator(
            [](const std::optional<QString> &text) { return validateProfileName(text, QStringLiteral("prezime")); });
        setEnterAction(m_lastInput, {});
        column->addWidget(last);
    }
    m_emailInput = new QLineEdit(m_email);
    m_emailInput->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    m_emailField =
        forms::FormField::labelled(*m_form, m_emailInput, QStringLiteral("authEmail"), QStringLiteral("Email"));
    m_emailField->setValidator(validateAccountEmail);
    setEnterAction(m_emailInput, {});
    column->addWidget(m_emailField);

    m_password = new AccountPasswordField;
    const QString passwordKey = registration ? QStringLiteral("password-register") : QStringLiteral("password-login");
    auto *password = forms::FormField::labelled(*m_form, m_password, passwordKey, QStringLiteral("Lozinka"));
    // Sign-in asks only for some password, so one that does not meet the rules for new passwords
    // still reaches the backend: "abc" passes here at sign-in but is refused at registration.
    password->setValidator([registration](const std::optional<QString> &text) -> std::optional<QString> {
        if (text.value_or(QString()).isEmpty())
            return QStringLiteral("Unesite lozinku.");
        return registration ? validateNewAccountPassword(text) : std::nullopt;
    });
    column->addWidget(password);
    if (registration) {
        m_repeat = new AccountPasswordField;
        auto *repeat = forms::FormField::labelled(*m_form, m_repeat, QStringLiteral("authRepeatPassword"),
                                                  QStringLiteral("Ponovi lozinku"));
        // The validator reads the first password when it runs, not when it is built, so later
        // edits count. The QPointer becomes null if that field is destroyed, and the comparison
        // then reports a mismatch.
        QPointer<AccountPasswordField> first(m_password);
        repeat->setValidator([first](const std::optional<QString> &text) -> std::optional<QString> {
            const QString repeated = text.value_or(QString());
            if (repeated.isEmpty())
                return QStringLiteral("Ponovite lozinku.");
            if (!first || repeated != first->text())
                return QStringLiteral("Lozinke se ne podudaraju.");
            return std::nullopt;
        });
        // Enter submits from the last field of the view: the repeated password here, the single
        // password at sign-in.
        m_repeat->setOnEnter([this] { app::startTask(submit()); });
        column->addWidget(repeat);
    } else {
        m_password->setOnEnter([this] { app::startTask(submit()); });
    }

    auto *submitButton = button(registration ? QStringLiteral("Registruj se") : QStringLiteral("Prijavi se"),
                                QStringLiteral("authSubmit"));
    // The click handler cannot wait for the backend, so submit runs as a task; a second start
    // during a request ends at its m_busy test.
    connect(submitButton, &QPushButton::clicked, this, [this] { app::startTask(submit()); });
    column->addWidget(submitButton);
    auto *switchButton = button(registration ? QStringLiteral("Već imate nalog? Prijavite se")
                                             : QStringLiteral("Nemate nalog? Registrujte se"),
                                QStringLiteral("authSwitchMode"), QStringLiteral("text"));
    connect(switchButton, &QPushButton::clicked, this,
            [this, registration] { switchMode(registration ? Mode::login : Mode::registration); });
    column->addWidget(switchButton, 0, Qt::AlignLeft);
    if (!registration) {
        auto *reset =
            button(QStringLiteral("Zaboravljena lozinka"), QStringLiteral("authResetPassword"), QStringLiteral("text"));
        connect(reset, &QPushButton::clicked, this, [this] { app::startTask(resetPassword()); });
        column->addWidget(reset, 0, Qt::AlignLeft);
    }
    column->addWidget(m_messageView);
    // Built along with the form and only shown or hidden by refresh, so a sent reset request needs
    // no rebuild and the typed e-mail stays in its field.
    m_resetHints = new QWidget;
    m_resetHints->setObjectName(QStringLiteral("authResetHints"));
    auto *hints = new QVBoxLayout(m_resetHints);
    hints->setContentsMargins(0, 0, 0, 0);
    hints->addWidget(styledLabel(QStringLiteral("Proverite prijemno sanduče i neželjenu poštu. Ovim zahtevom lozinka "
                                                "još nije promenjena."),
                                 QString(), QStringLiteral("bodyMedium")));
    hints->addWidget(styledLabel(QStringLiteral("Otvorite link iz emaila i postavite novu lozinku na Trevalo stranici. "
                                                "Zatim se vratite u aplikaciju i prijavite se novom lozinkom."),
                                 QString(), QStringLiteral("bodyMedium")));
    column->addWidget(m_resetHints);
    m_layout->addWidget(m_content);

    if (QWidget *first = firstField())
        detail::focusWhenShown(first);
    refresh();
}

QWidget *AccountAuthForm::firstField() const
{
    // The first field takes the keyboard; with the e-mail filled in, the password does.
    if (m_mode == Mode::registration)
        return m_firstInput;
    if (m_mode == Mode::pendingEmailConfirmation)
        return nullptr;
    // Looks at the saved m_email, which m_emailInput has just been filled with. That fits the call
    // at the end of rebuild; it would not follow later typing. The cast gives both branches a
    // common type.
    return m_email.trimmed().isEmpty() ? static_cast<QWidget *>(m_emailInput) : m_password;
}

// Brings the flags and the message into the widgets. Any change to m_busy, m_blocked, m_message or
// m_resetSent becomes visible only through a call to this.
void AccountAuthForm::refresh()
{
    if (!m_content)
        return;
    const bool enabled = !m_busy && !m_blocked;
    // The search covers the whole tree below m_content, nested widgets included, so a newly added
    // input or button is switched without being listed here.
    for (QLineEdit *input : m_content->findChildren<QLineEdit *>())
        input->setEnabled(enabled);
    for (QPushButton *each : m_content->findChildren<QPushButton *>())
        each->setEnabled(enabled);
    if (m_resetHints)
        m_resetHints->setVisible(m_resetSent);
    m_messageView->setMessage(m_message);
}

// Called once a request has succeeded; after a failure the passwords stay, so the user can try
// again without retyping them.
void AccountAuthForm::clearPasswords()
{
    if (m_password)
        m_password->clear();
    if (m_repeat)
        m_repeat->clear();
}

void AccountAuthForm::switchMode(Mode mode)
{
    // A switch during a request would replace the widgets that its outcome is about to be shown
    // in.
    if (m_busy)
        return;
    m_mode = mode;
    m_message.clear();
    m_resetSent = false;
    rebuild();
}

QCoro::Task<> AccountAuthForm::submit()
{
    // The confirmation view has no inputs, so without the mode test the reads of m_emailInput and
    // m_password below would go through null pointers.
    if (m_busy || m_blocked || m_mode == Mode::pendingEmailConfirmation)
        co_return;
    if (!forms::CentralFormValidation::validateWithFeedback(*m_form))
        co_return;
    QPointer<AccountAuthForm> self(this);
    auto backend = m_backend;
    // Trimmed just as its validator trims it, while the password is taken exactly as typed. Both
    // are copied into the action, which then needs no widget during the wait.
    const QString email = m_emailInput->text().trimmed();
    const QString password = m_password->text();
    if (m_mode == Mode::login) {
        Action action = [backend, email, password] { return backend->signIn(email, password); };
        // Uses `self` without a test because run tests it right before the call. The passwords are
        // cleared first, since the callback may lead to the form being destroyed.
        auto success = [self] {
            self->clearPasswords();
            if (self->m_afterSignIn)
                self->m_afterSignIn();
        };
        co_await run(std::move(action), loginFailureText(), success);
        co_return;
    }
    const QString first = m_firstInput->text().trimmed();
    const QString last = m_lastInput->text().trimmed();
    Action action = [backend, email, password, first, last] {
        return backend->signUpWithProfile(email, password, first, last);
    };
    auto success = [self, backend] {
        self->clearPasswords();
        // No user id after a sign-up means that nobody is signed in yet, so the confirmation
        // notice is shown instead of calling m_afterSignIn.
        if (backend->currentUserId().isEmpty()) {
            // Sets the mode directly because m_busy is still true at this point and switchMode
            // would return without doing anything.
            self->m_mode = Mode::pendingEmailConfirmation;
            self->rebuild();
            return;
        }
        // The backend confirmed the address at sign-up and signed the user in.
        if (self->m_afterSignIn)
            self->m_afterSignIn();
    };
    co_await run(std::move(action), registrationFailureText(), success);
}

QCoro::Task<> AccountAuthForm::resetPassword()
{
    if (m_busy || m_blocked || m_mode != Mode::login || !m_emailField)
        co_return;
    // Validates the e-mail field alone: validating the whole form would demand a password from a
    // user who has forgotten it.
    if (!forms::CentralFieldValidation::validateWithFeedback(*m_emailField))
        co_return;
    QPointer<AccountAuthForm> self(this);
    auto backend = m_backend;
    const QString email = m_emailInput->text().trimmed();
    Action action = [backend, email] { return backend->resetPassword(email); };
    auto success = [self] {
        self->clearPasswords();
        // run cleared both values before the request and refreshes after this function, so what is
        // set here is what appears.
        self->m_message = QStringLiteral("Ako nalog postoji, stići će poruka za reset lozinke.");
        self->m_resetSent = true;
    };
    co_await run(std::move(action), resetFailureText(), success);
}

// The parameters are taken by value so that the coroutine owns them across the wait. The action in
// turn holds the backend's shared pointer, which keeps the backend alive even if the form is
// destroyed meanwhile.
QCoro::Task<> AccountAuthForm::run(Action action, QString failureText, std::function<void()> success)
{
    if (m_busy)
        co_return;
    QPointer<AccountAuthForm> self(this);
    // Set before the first co_await, so a second click or Enter already finds the form busy.
    m_busy = true;
    m_message.clear();
    m_resetSent = false;
    refresh();
    if (m_busyChanged)
        m_busyChanged(true);
    std::optional<QString> failure;
    try {
        co_await action();
        // Runs inside the try block, so an exception thrown by the success step is also shown as a
        // failure of the request.
        if (self)
            success();
    } catch (const AccountFailure &error) {
        // Only the network code gets its own text; any other account code gets the text of the
        // attempted action.
        failure = error.code() == failure::network ? networkFailureText() : failureText;
    } catch (...) {
        failure = failureText;
    }
    // With the form gone, its members, m_busyChanged among them, no longer exist, so nothing below
    // may run.
    if (!self)
        co_return;
    if (failure)
        m_message = *failure;
    // Cleared before refresh, which would otherwise leave the inputs disabled. The callback comes
    // last because no member is needed after it.
    m_busy = false;
    refresh();
    if (m_busyChanged)
        m_busyChanged(false);
}

} // namespace korvik::account

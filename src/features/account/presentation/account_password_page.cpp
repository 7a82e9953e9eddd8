/*
 * Shows the password change form, the page around it, and the entry that opens that page for a
 * signed-in user. The form validates its three fields, awaits the backend and puts the outcome
 * into m_message, which refresh() displays. The entry starts listening to the account provider
 * when it is first shown inside a provider scope; follow() then tracks the current account access,
 * and refresh() shows the row only while that access has a user.
 */
#include "features/account/presentation/account_password_page.h"

#include "app/design/design_icons.h"
#include "app/hooks/task_runner.h"
#include "app/navigation/navigator.h"
#include "app/providers/provider_scope.h"
#include "core/forms/ui/action_feedback.h"
#include "core/forms/ui/form_field.h"
#include "core/forms/ui/form_validation.h"
#include "features/account/application/account_access.h"
#include "features/account/application/account_providers.h"
#include "features/account/domain/account_failure.h"
#include "features/account/domain/account_input_rules.h"
#include "features/account/presentation/account_password_field.h"
#include "features/account/presentation/account_widgets.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace korvik::account {

using detail::button;

// Sorts the failure by rethrowing it, so `failure` must not be null. Exceptions of other types and
// codes not listed get the fallback, which says that the password was not changed.
QString AccountPasswordForm::failureText(std::exception_ptr failure)
{
    const QString fallback = QStringLiteral("Lozinka nije promenjena. Pokušajte ponovo.");
    try {
        std::rethrow_exception(failure);
    } catch (const AccountFailure &error) {
        const QString &code = error.code();
        if (code == failure::currentPasswordInvalid)
            return QStringLiteral("Trenutna lozinka nije ispravna.");
        if (code == failure::network)
            return QStringLiteral("Veza sa serverom nije dostupna. Pokušajte ponovo.");
        if (code == failure::tooManyAttempts)
            return QStringLiteral("Previše pokušaja prijave. Pokušajte ponovo za nekoliko minuta.");
        if (code == failure::weakPassword)
            return QStringLiteral("Nova lozinka ne ispunjava pravila zaštite naloga.");
        if (code == failure::samePassword)
            return QStringLiteral("Nova lozinka mora biti različita od trenutne.");
        if (code == failure::passwordReauthRequired || code == failure::authRequired)
            return QStringLiteral("Potrebna je nova prijava. Odjavite se i ponovo prijavite, pa pokušajte promenu "
                                  "lozinke.");
        return fallback;
    } catch (...) {
        return fallback;
    }
}

// Sets up the fields in the order in which Enter walks through them. The first two keep the
// default of moving on, and only the last one submits.
AccountPasswordForm::AccountPasswordForm(std::shared_ptr<AccountBackend> backend, QWidget *parent)
    : QWidget(parent), m_backend(std::move(backend)), m_form(new forms::Form(this)),
      m_current(new AccountPasswordField), m_new(new AccountPasswordField), m_confirm(new AccountPasswordField),
      m_submit(button(QStringLiteral("Promeni lozinku"), QStringLiteral("passwordFormSubmit"))),
      m_messageView(new forms::ActionFeedbackMessage)
{
    setObjectName(QStringLiteral("accountPasswordForm"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    auto *current = forms::FormField::labelled(*m_form, m_current, QStringLiteral("passwordFormCurrent"),
                                               QStringLiteral("Trenutna lozinka"));
    // Checks only that something was typed; whether the password is right is known after the
    // backend has answered.
    current->setValidator([](const std::optional<QString> &text) -> std::optional<QString> {
        if (text.value_or(QString()).isEmpty())
            return QStringLiteral("Unesite trenutnu lozinku.");
        return std::nullopt;
    });
    column->addWidget(current);
    auto *next =
        forms::FormField::labelled(*m_form, m_new, QStringLiteral("passwordFormNew"), QStringLiteral("Nova lozinka"));
    next->setValidator(validateNewAccountPassword);
    column->addWidget(next);
    auto *confirm = forms::FormField::labelled(*m_form, m_confirm, QStringLiteral("passwordFormConfirm"),
                                               QStringLiteral("Potvrdi novu lozinku"));
    QPointer<AccountPasswordField> first(m_new);
    // Compares with what the new password field holds at validation time, not with a copy. If
    // "abc" was repeated correctly and the first field is then changed to "abcd", the next
    // validation reports a mismatch.
    confirm->setValidator([first](const std::optional<QString> &text) -> std::optional<QString> {
        const QString repeated = text.value_or(QString());
        if (repeated.isEmpty())
            return QStringLiteral("Ponovite novu lozinku.");
        if (!first || repeated != first->text())
            return QStringLiteral("Lozinke se ne podudaraju.");
        return std::nullopt;
    });
    m_confirm->setOnEnter([this] { app::startTask(submit()); });
    column->addWidget(confirm);
    column->addSpacing(8); // 24 above the button
    column->addWidget(m_submit);
    connect(m_submit, &QPushButton::clicked, this, [this] { app::startTask(submit()); });
    m_messageView->setObjectName(QStringLiteral("passwordFormMessage"));
    column->addWidget(m_messageView);
    detail::focusWhenShown(m_current);
}

AccountPasswordForm::~AccountPasswordForm() = default;

// Draws the whole form from m_busy and m_message, so callers set both before calling it.
void AccountPasswordForm::refresh()
{
    for (AccountPasswordField *field : {m_current, m_new, m_confirm})
        field->setEnabled(!m_busy);
    m_submit->setEnabled(!m_busy);
    m_submit->setText(m_busy ? QStringLiteral("Promena lozinke u toku…") : QStringLiteral("Promeni lozinku"));
    m_messageView->setMessage(m_message);
}

// Changes the password once per call; a second Enter or click during the change is ignored.
// Invalid input ends the call before the backend is reached.
QCoro::Task<> AccountPasswordForm::submit()
{
    if (m_busy)
        co_return;
    if (!forms::CentralFormValidation::validateWithFeedback(*m_form))
        co_return;
    QPointer<AccountPasswordForm> self(this);
    // Backend and both texts are copied into the coroutine, so the request does not depend on the
    // form, which may be closed while it runs.
    auto backend = m_backend;
    const QString current = m_current->text();
    const QString next = m_new->text();
    m_busy = true;
    // Removes the previous outcome, so an old error is not on screen during a new attempt.
    m_message.clear();
    refresh();
    std::exception_ptr problem;
    try {
        co_await backend->changePassword(current, next);
    } catch (...) {
        problem = std::current_exception();
    }
    if (!self)
        co_return;
    // After a failure the typed passwords stay in the fields for correction; only a success
    // empties them.
    if (problem) {
        m_message = failureText(problem);
    } else {
        m_current->clear();
        m_new->clear();
        m_confirm->clear();
        m_message = successText();
    }
    // Must come before refresh(), which would otherwise leave the fields disabled.
    m_busy = false;
    refresh();
}

// The page hands the backend straight to the form and keeps only the form pointer.
AccountPasswordPage::AccountPasswordPage(std::shared_ptr<AccountBackend> backend, QWidget *parent)
    : QWidget(parent), m_form(new AccountPasswordForm(std::move(backend)))
{
    setObjectName(QStringLiteral("accountPasswordPage"));
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 24, 0, 24);
    column->addWidget(m_form);
    detail::accountPage(this, QStringLiteral("Promeni lozinku"), content);
}

AccountPasswordEntry::AccountPasswordEntry(QWidget *parent)
    : QWidget(parent), m_row(button(title(), QStringLiteral("accountPasswordEntry"), QStringLiteral("text")))
{
    setObjectName(QStringLiteral("accountPasswordEntryBox"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *row = static_cast<QPushButton *>(m_row);
    design::setTintedButtonIcon(
        row, design::designIcon(design::DesignIcon::Lock), [](const design::DesignColors &c) { return c.primary; }, 20);
    row->setStyleSheet(QStringLiteral("text-align: left;"));
    connect(row, &QPushButton::clicked, this, &AccountPasswordEntry::activate);
    layout->addWidget(m_row);
    // Only the row is hidden, not the entry itself: a hidden entry would get no show event, and
    // showEvent() is where the listening begins.
    m_row->hide();
}

// The provider container is looked up through the widget's place in the tree, which the
// constructor does not have yet. If there is no container at this show, a later one tries again;
// once listening, further shows change nothing.
void AccountPasswordEntry::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_listening || !app::providers::ProviderScope::containerOf(this))
        return;
    m_listening = true;
    QPointer<AccountPasswordEntry> self(this);
    app::providers::listenWhileAlive(this, accountAccessProvider,
                                     [self](const app::providers::AsyncValue<std::shared_ptr<AccountAccess>> &state) {
                                         // A state without a value is treated like a missing
                                         // account, which hides the row.
                                         if (self)
                                             self->follow(state.hasValue() ? state.value() : nullptr);
                                     });
}

// Moves the `changed` connection from the old access to the new one. The same pointer returns
// early, so repeated provider updates do not add a second connection; null leaves nothing
// connected and hides the row.
void AccountPasswordEntry::follow(std::shared_ptr<AccountAccess> access)
{
    if (access == m_access)
        return;
    // The old access may live on elsewhere, and its changes must no longer reach this entry.
    if (m_access)
        disconnect(m_access.get(), nullptr, this, nullptr);
    m_access = std::move(access);
    if (m_access)
        connect(m_access.get(), &AccountAccess::changed, this, &AccountPasswordEntry::refresh);
    refresh();
}

void AccountPasswordEntry::refresh()
{
    m_row->setVisible(m_access && m_access->userId());
}

// Opens the password page through the nearest navigator and does nothing if there is none.
void AccountPasswordEntry::activate()
{
    // Only while a user is still signed in: an entry pressed after a sign-out opens nothing.
    if (!m_access || !m_access->userId() || !isVisible())
        return;
    auto *navigator = app::navigation::Navigator::of(this);
    if (!navigator)
        return;
    // Captured in place of the entry or the access, so the page can be built without referring
    // back to this widget.
    auto backend = m_access->sharedBackend();
    navigator->pushRoute(
        app::navigation::RouteSpec::page([backend] { return new AccountPasswordPage(backend); }, title()));
}

} // namespace korvik::account

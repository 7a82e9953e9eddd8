// The save buttons of the editor page: the checks, the questions, the limit decision and
// the one save transaction, with every message on the way.

#include "app/navigation/navigator.h"
#include "core/errors/user_text.h"
#include "core/formatters/currency_formatter.h"
#include "core/forms/ui/action_feedback.h"
#include "core/forms/ui/form_field.h"
#include "core/forms/ui/form_validation.h"
#include "features/invoices/presentation/editor/invoice_editor_form.h"
#include "features/invoices/presentation/editor/invoice_editor_page.h"
#include "features/invoices/presentation/editor/invoice_editor_recovery.h"

namespace korvik::invoices {

namespace {

// Given to userFacingText() along with a caught error, and shown as it stands for anything thrown
// that is not a std::exception.
const QString saveFailed = QStringLiteral("Fakturu nije moguće sačuvati. Pokušajte ponovo.");

} // namespace

// Wraps save() in the submitting flag, which stays up through every question and the transaction.
// The result of save() is dropped because its refusals either show their own message or follow the
// user's own "no"; an exception that escapes it ends here in the general failure text.
QCoro::Task<> InvoiceEditorPage::submit(bool issue)
{
    // The page can be destroyed while this coroutine is suspended. The guarded pointer then turns
    // null, so it has to be tested after an await before any member is touched.
    QPointer<InvoiceEditorPage> self(this);
    if (m_state->isBusy() || !m_form)
        co_return;
    m_state->set(&InvoiceEditorFields::submitting, true);
    // Stops a bad discount before save() can open a question. A plain save with issue false passes
    // this point without the test.
    if (issue && !m_state->discountsValid()) {
        forms::CentralFormValidation::validateWithFeedback(*m_form->validationForm());
        forms::showActionFeedback(this, QStringLiteral("Unesite rabat od 0 do 100%, najviše dve decimale."),
                                  forms::FeedbackKind::Error);
        // Lowered by hand on this early exit too; otherwise the flag would stay up after the
        // coroutine has ended.
        m_state->set(&InvoiceEditorFields::submitting, false);
        co_return;
    }
    bool failed = false;
    try {
        co_await save(issue, true);
    } catch (...) {
        // Only noted here, so that the message below waits until the page is known to exist still.
        failed = true;
    }
    if (!self)
        co_return;
    if (failed)
        forms::showActionFeedback(this, saveFailed, forms::FeedbackKind::Error);
    m_state->set(&InvoiceEditorFields::submitting, false);
}

// The verb phrase the limit dialog gets, both before the save and after a save refused for its
// limits.
QString InvoiceEditorPage::limitVerb(bool issue) const
{
    return issue ? QStringLiteral("izdate fakturu") : QStringLiteral("sačuvate fakturu");
}

// Runs the steps from cheap to final: field checks, questions, limit check, transaction. An answer
// of "no" or a closed page ends it with false before the transaction starts; true means that the
// save was committed.
QCoro::Task<bool> InvoiceEditorPage::save(bool issue, bool popOnSuccess)
{
    QPointer<InvoiceEditorPage> self(this);
    if (!m_form || m_state->fields().saving)
        co_return false;
    // A historical entry that is not being issued leaves here, so none of the questions or limit
    // checks below apply to it.
    if (m_state->isHistorical() && !issue)
        co_return co_await saveHistoricalDraft(popOnSuccess);
    // Built once: every step below, the transaction included, uses this content.
    const InvoiceContent content = m_state->content();
    // Both keep these values unless the limit dialog is answered with "proceed", so an ordinary
    // save asks for no override and adds no warning line.
    bool allowOverride = false;
    QString warning;
    if (issue) {
        m_state->set(&InvoiceEditorFields::issueAttempted, true);
        // The form and the state's own problems are both evaluated before the decision, so one
        // failure does not hide the other. showIssueValidation() gets just the second list and
        // collects the field errors itself.
        const bool formValid = forms::CentralFormValidation::validateWithFeedback(*m_form->validationForm(), false);
        const QStringList problems = m_state->issueProblems();
        if (!formValid || !problems.isEmpty()) {
            showIssueValidation(problems);
            co_return false;
        }
    }
    if (m_state->asksPaidHistoricalConfirmation(issue)) {
        const bool yes = co_await m_dialogs.confirm(
            this, QStringLiteral("Dopuniti podatke?"),
            QStringLiteral("Sačuvati izmene postojeće plaćene fakture? Status uplate i originalni broj ostaju isti."),
            QStringLiteral("Sačuvaj"), QStringLiteral("Odustani"));
        if (!self || !yes)
            co_return false;
    }
    if (m_state->asksIssueConfirmation(issue)) {
        const bool yes = co_await confirmIssue();
        if (!self || !yes)
            co_return false;
    }
    if (m_state->runsLimitCheck(issue)) {
        // An early look at the figures so the user can decide first. The save itself can still
        // throw InvoiceLimitExceededException, which runSaveTransaction() handles.
        const InvoiceIssueLimitCheck check = co_await m_backend.evaluateLimits(content, m_state->inputs().invoiceId);
        if (!self)
            co_return false;
        // An exceeded limit takes precedence over the annual warning, so one save does not ask
        // both. The warning is for issuing alone.
        if (check.projection.exceedsAnyLimit()) {
            const InvoiceEditorLimitDecision decision = co_await m_dialogs.limitDecision(this, check, limitVerb(issue));
            if (!self || !decision.proceed)
                co_return false;
            // proceed lets the save go on, while confirmed is what becomes the job's permission to
            // exceed the limit. The warning text travels along to be appended to the success
            // message.
            allowOverride = decision.confirmed;
            warning = decision.warning;
        } else if (issue && check.projection.showsAnnualSafetyWarning()) {
            const bool yes = co_await confirmAnnualSafetyWarning(check);
            if (!self || !yes)
                co_return false;
        }
    }
    co_return co_await runSaveTransaction(issue, popOnSuccess, content, allowOverride, warning);
}

// Does the write and reports its outcome. Content and warning come by value, so the coroutine owns
// them while it is suspended and they do not depend on the caller's variables.
QCoro::Task<bool> InvoiceEditorPage::runSaveTransaction(bool issue, bool popOnSuccess, InvoiceContent content,
                                                        bool allowOverride, QString warning)
{
    QPointer<InvoiceEditorPage> self(this);
    m_state->set(&InvoiceEditorFields::saving, true);
    // Read before afterCommit() is called, so the text describes the save as it was requested.
    const QString success = m_state->successMessage(issue);
    InvoiceEditorSaveJob job = m_state->saveJob(issue, allowOverride, m_backend.now());
    // Puts the checked content in place of whatever the job was built with. Values changed while a
    // question was open therefore do not slip into this save unchecked.
    job.content = std::move(content);
    qint64 id = 0;
    // The exception is parked here because C++ forbids co_await inside a catch handler, and one of
    // the failures below has to await a dialog.
    std::exception_ptr failure;
    // Kept across the await: a commit clears the slot even when the page has closed meanwhile.
    const std::shared_ptr<InvoiceRecoverySlotHold> recoveryHold = m_recovery->activeHold();
    try {
        id = co_await m_backend.save(std::move(job));
    } catch (...) {
        failure = std::current_exception();
    }
    // The short circuit leaves the recovery slot alone when the save failed, so the unsaved input
    // can still be recovered. The resulting true has no meaning in that case, as the failure
    // branch returns before reading it.
    const bool slotCleared = failure || InvoiceRecoverySlotHold::closeAfterCommit(recoveryHold);
    // A save that committed after the page closed changes nothing else here.
    if (!self)
        co_return false;
    if (failure) {
        // Lowered ahead of the handlers, so the flag is down on every failure path and also while
        // the limit dialog is open.
        m_state->set(&InvoiceEditorFields::saving, false);
        std::optional<InvoiceIssueLimitCheck> limits;
        try {
            // Thrown again to sort it by type. Handlers are tried from top to bottom, so
            // std::exception has to stay below the more specific types.
            std::rethrow_exception(failure);
        } catch (const InvoiceCatalogSaveFailure &error) {
            forms::showActionFeedback(this, error.message(), forms::FeedbackKind::Error);
        } catch (const InvoiceIssueValidationException &error) {
            showIssueValidation(error.problems());
        } catch (const InvoiceLimitExceededException &error) {
            // Copied out so that the dialog can be awaited after the handler has ended.
            limits = error.check();
        } catch (const StateError &error) {
            forms::showActionFeedback(this, userFacingText(error, saveFailed), forms::FeedbackKind::Error);
        } catch (const std::exception &error) {
            forms::showActionFeedback(this, userFacingText(error, saveFailed), forms::FeedbackKind::Error);
        } catch (...) {
            forms::showActionFeedback(this, saveFailed, forms::FeedbackKind::Error);
        }
        // The answer does not restart the save; it only shows the figures.
        if (limits)
            co_await m_dialogs.limitDecision(this, *limits, limitVerb(issue));
        co_return false;
    }
    // Hands the state the id of the stored invoice before the page reports success or closes.
    m_state->afterCommit(id);
    QString text = success;
    if (!warning.isEmpty())
        text += QLatin1Char('\n') + warning;
    // The invoice is stored either way, so this stays a success message with a hint. With a limit
    // warning as well, the order is success text, warning, hint.
    if (!slotCleared)
        text += QStringLiteral("\nDokument je sačuvan, ali stari zapis za oporavak nije uklonjen. Ako bude ponuđen "
                               "pri ponovnom otvaranju, odbacite ga.");
    forms::showActionFeedback(this, text, forms::FeedbackKind::Success);
    m_state->set(&InvoiceEditorFields::saving, false);
    // Comes last because the page may go away with the pop; feedback and flags are finished by
    // then.
    if (popOnSuccess) {
        // A historical entry tells its opener which invoice it recorded.
        if (auto *navigator = app::navigation::Navigator::of(this))
            navigator->pop(m_state->isHistorical() ? QVariant(id) : QVariant());
    }
    co_return true;
}

// Asks the backend for the defaults of the issue day so the question can name the coming number.
// If that lookup throws, the exception passes through save() to submit(), and nothing has been
// written.
QCoro::Task<bool> InvoiceEditorPage::confirmIssue()
{
    QPointer<InvoiceEditorPage> self(this);
    const DateTime issueDay = m_state->content().issueDate;
    const InvoiceDefaults defaults = co_await m_backend.defaults(issueDay);
    if (!self)
        co_return false;
    // Set before the question, so the label keeps this number even when the answer is "no".
    m_state->set(&InvoiceEditorFields::nextNumberLabel, std::optional<QString>(defaults.displayNumber()));
    QString title = QStringLiteral("Izdati fakturu?");
    QString text = QStringLiteral("Izdati fakturu ") + defaults.displayNumber() + QLatin1Char('?');
    if (m_state->isAdvance()) {
        title = QStringLiteral("Izdati avansni račun?");
        text = QStringLiteral("Evidentirati primljeni avans? Konačan AR broj biće dodeljen pri izdavanju.");
    }
    const bool yes = co_await m_dialogs.confirm(this, title, text, QStringLiteral("Izdaj"), QStringLiteral("Odustani"));
    // A page closed during the question counts as "no".
    co_return self &&yes;
}

// Reached when no limit is exceeded but the annual one is near. The caller continues to the
// transaction only on true.
QCoro::Task<bool> InvoiceEditorPage::confirmAnnualSafetyWarning(InvoiceIssueLimitCheck check)
{
    QPointer<InvoiceEditorPage> self(this);
    const dashboard::TurnoverProjection &projection = check.projection;
    // Turnover so far plus this invoice, in minor units: 500000000 and 20000000 give 520000000,
    // which is 5,200,000.00 dinars.
    const qint64 after = projection.annualTurnoverMinor + projection.annualAmountMinor;
    const QString title =
        QStringLiteral("⚠ Približavate se korvik limitu od ") + formatters::formatRsd(projection.annualLimitMinor);
    const QString text = QStringLiteral("Promet nakon izdavanja: ") + formatters::formatRsd(after) + QLatin1Char('\n') +
                         QStringLiteral("Do limita preostaje: ") +
                         formatters::formatRsd(projection.annualRemainingMinor());
    const bool yes =
        co_await m_dialogs.confirm(this, title, text, QStringLiteral("Izdaj fakturu"), QStringLiteral("Odustani"));
    co_return self &&yes;
}

// Merges the given problems with the reasons of the failing fields into one message. It serves the
// check before the save as well as a refusal by the backend, where the list comes from the
// exception.
void InvoiceEditorPage::showIssueValidation(const QStringList &list)
{
    if (!m_form)
        return;
    forms::Form &form = *m_form->validationForm();
    QStringList messages;
    // Keeps the first occurrence and its place: problems A and B followed by a field reason B give
    // two lines, not three.
    auto add = [&messages](const QString &text) {
        if (!messages.contains(text))
            messages.append(text);
    };
    for (const QString &text : list)
        add(text);
    for (forms::FormField *field : form.fields()) {
        if (!field->validate())
            add(forms::fieldValidationReason(*field));
    }
    forms::CentralFormValidation::validateWithFeedback(form, false);
    QStringList lines;
    for (const QString &text : messages)
        lines.append(QStringLiteral("• ") + text);
    QPointer<InvoiceEditorPage> self(this);
    forms::showActionFeedback(this,
                              QStringLiteral("Nije moguće izdati fakturu. Popunite:\n") + lines.join(QLatin1Char('\n')),
                              forms::FeedbackKind::Validation, [self] {
                                  // Runs later, when the user follows the message, so page and
                                  // form may be gone. The fields are validated again because they
                                  // may have been corrected since, and the first one still in
                                  // error is revealed.
                                  if (!self || !self->m_form)
                                      return;
                                  forms::Form &again = *self->m_form->validationForm();
                                  forms::CentralFormValidation::validateWithFeedback(again, false);
                                  for (forms::FormField *field : again.fields()) {
                                      if (field->errorText() || field->hasError()) {
                                          forms::revealField(field, false, true);
                                          break;
                                      }
                                  }
                              });
}

} // namespace korvik::invoices

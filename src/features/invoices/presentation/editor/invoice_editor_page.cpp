/*
 * Runs the invoice editor page from first show to teardown: it loads the document, picks the view
 * for the current phase and keeps the form in step with the state. The first showEvent sets up the
 * backend, subscribes to the lists and starts load(), then startRecovery(). From then on control
 * goes one way: a change in m_state or a list calls scheduleRefresh, whose queued call runs
 * showPhase and then refresh. Methods that use m_backend must not run before that first show.
 * Coroutines hold a QPointer and test it after an await, because the page can be closed meanwhile.
 */
#include "features/invoices/presentation/editor/invoice_editor_page.h"

#include "app/design/lumeno_detail_header.h"
#include "app/design/lumeno_page_scaffold.h"
#include "app/hooks/task_runner.h"
#include "app/navigation/navigator.h"
#include "app/providers/provider_container.h"
#include "app/providers/provider_scope.h"
#include "app/services/providers.h"
#include "core/diagnostics/navigation_diagnostics.h"
#include "core/errors/user_text.h"
#include "core/forms/ui/draft_back_guard.h"
#include "features/invoices/application/invoice_editor_providers.h"
#include "features/invoices/domain/invoice_exchange_rate_policy.h"
#include "features/invoices/presentation/editor/invoice_editor_form.h"
#include "features/invoices/presentation/editor/invoice_editor_object_names.h"
#include "features/invoices/presentation/editor/invoice_editor_recovery.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace korvik::invoices {

namespace names = editor_names;

namespace {

// Wraps a child between two equal stretches to centre it vertically. The holder has no parent yet;
// it gets one when it is put into a layout.
QWidget *centred(QWidget *child)
{
    auto *holder = new QWidget;
    auto *layout = new QVBoxLayout(holder);
    layout->addStretch(1);
    layout->addWidget(child, 0, Qt::AlignCenter);
    layout->addStretch(1);
    return holder;
}

QLabel *message(const QString &text, const QString &name)
{
    auto *label = new QLabel(text);
    label->setObjectName(name);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QWidget *progress()
{
    auto *bar = new QProgressBar;
    bar->setObjectName(names::loadingIndicator);
    // Equal minimum and maximum make Qt draw a busy bar without a percentage, as the length of the
    // wait is not known.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedWidth(160);
    return bar;
}

} // namespace

// The ordinary constructor: no backend is given, so the page takes one from the provider container
// when first shown.
InvoiceEditorPage::InvoiceEditorPage(InvoiceEditorInputs inputs, QWidget *parent)
    : InvoiceEditorPage(std::move(inputs), std::nullopt, InvoiceEditorDialogs::standard(), parent)
{
}

// Builds the frame that lives as long as the page: the state, the back guard and the empty layout
// into which showPhase puts its views. No data is loaded here; that waits for the first show.
InvoiceEditorPage::InvoiceEditorPage(InvoiceEditorInputs inputs, std::optional<InvoiceEditorBackend> backend,
                                     InvoiceEditorDialogs dialogs, QWidget *parent)
    : QWidget(parent), m_state(new InvoiceEditorPageState(std::move(inputs), QDate::currentDate(), this)),
      m_givenBackend(std::move(backend)), m_dialogs(std::move(dialogs))
{
    setObjectName(QStringLiteral("invoiceEditorPage"));
    auto *content = new QWidget;
    m_layout = new QVBoxLayout(content);
    m_layout->setContentsMargins(0, 0, 0, 0);

    QPointer<InvoiceEditorPage> self(this);
    forms::DraftBackGuardOptions options;
    // Decides whether leaving needs a question. A page that is loading, failed, saving, running an
    // action or not editable has nothing to ask about.
    options.hasChanges = [self] {
        if (!self)
            return false;
        const InvoiceEditorFields &f = self->m_state->fields();
        return !f.loading && !f.loadError && !f.saving && !f.actionRunning && self->m_state->isEditable() &&
               self->m_state->hasUnsavedChanges();
    };
    options.onSaveDraft = [self]() -> QCoro::Task<bool> {
        if (!self)
            co_return false;
        co_return co_await self->save(false, false);
    };
    // Takes its own copy of hasChanges, because options is moved into the guard below.
    options.onDiscard = [self, hasChanges = options.hasChanges]() -> QCoro::Task<> {
        // Only the user's answer discards: the guard also lets go without asking (nothing
        // changed, or a save still running whose input must stay recoverable), and a
        // historical entry left without changes keeps its slot, which is its saved draft.
        if (self && hasChanges())
            self->m_recovery->discard();
        co_return;
    };
    options.title = QStringLiteral("Imate nesačuvane izmene.");
    options.stayLabel = QStringLiteral("Nastavi uređivanje");
    options.discardLabel = QStringLiteral("Odbaci izmene");
    // The guard wraps the content widget and not a single view, so it stays in force while
    // showPhase swaps the views inside.
    m_guard = new forms::DraftBackGuard(content, std::move(options));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_guard);

    // Passes false because a state change need not redraw the whole form; the queued call compares
    // fieldsChangeCount to find out.
    connect(m_state, &InvoiceEditorPageState::changed, this, [this] { scheduleRefresh(false); });
    if (m_state->isHistorical()) {
        // The historical entry's own part of the recovery state: its draft lives only in the slot.
        InvoiceEditorPageState::HistoricalRecovery historical;
        historical.read = [state = m_state] {
            const InvoiceEditorFields &f = state->fields();
            return InvoiceHistoricalRecoveryValues{f.historicalNumber, f.historicalPaid, f.historicalPaidOn};
        };
        historical.apply = [state = m_state](const InvoiceHistoricalRecoveryValues &values) {
            state->set(&InvoiceEditorFields::historicalNumber, values.number);
            state->set(&InvoiceEditorFields::historicalPaid, values.paid);
            state->set(&InvoiceEditorFields::historicalPaidOn, values.paidOn);
        };
        // The hooks are set before InvoiceEditorRecovery is built on this state, so it never meets
        // a historical entry without them.
        m_state->setHistoricalRecovery(std::move(historical));
    }
    m_recovery = new InvoiceEditorRecovery(m_state, this);
    // Gives the page a view before it is first shown.
    showPhase();
}

InvoiceEditorPage::~InvoiceEditorPage()
{
    // The last checkpoint, while the state and the widgets are still whole.
    m_recovery->dispose();
}

InvoiceEditorForm *InvoiceEditorPage::form() const
{
    return m_form;
}

// Hands the form the backend's limit check. m_backend is filled at the first show, so ask for it
// after that.
std::function<QCoro::Task<InvoiceIssueLimitCheck>(InvoiceContent, std::optional<qint64>)>
InvoiceEditorPage::limitEvaluation() const
{
    return m_backend.evaluateLimits;
}

// Starts the page's work once. Showing it again, for example on return from a page above it,
// neither reloads the document nor subscribes twice.
void InvoiceEditorPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_started)
        return;
    m_started = true;
    // A backend given to the constructor wins over the one from the container.
    m_backend = m_givenBackend ? *m_givenBackend
                               : InvoiceEditorBackend::fromContainer(app::providers::ProviderScope::containerOf(this));
    if (app::providers::ProviderScope::containerOf(this))
        follow();
    app::startTask(start());
}

// Subscribes to the service history, the clients and the bank accounts. The two lists decide
// whether the form may appear, so their changes schedule a refresh; the history goes straight to
// the form.
void InvoiceEditorPage::follow()
{
    QPointer<InvoiceEditorPage> self(this);
    // A history that is loading or failed is the empty one: the rows then suggest nothing.
    app::providers::listenWhileAlive(this, serviceHistoryProvider,
                                     [self](const app::providers::AsyncValue<ServiceHistory> &state) {
                                         if (!self || !state.hasValue())
                                             return;
                                         // Kept here as well, because the form may not exist yet;
                                         // showPhase hands it to the form it creates.
                                         self->m_history = state.value();
                                         if (self->m_form)
                                             self->m_form->setServiceHistory(self->m_history);
                                     });
    app::providers::listenWhileAlive(
        this, app::clientsProvider, [self](const app::providers::AsyncValue<QList<database::Client>> &state) {
            if (!self)
                return;
            // Once a list has arrived, a later error is ignored and the last good list stays. Only
            // a failure before the first value becomes a problem that replaces the form.
            if (state.hasValue()) {
                self->m_customers = state.value();
                self->m_customersLoaded = true;
                self->m_customersProblem.reset();
            } else if (state.hasError() && !self->m_customersLoaded) {
                self->m_customersProblem = QStringLiteral("Klijenti nisu dostupni: ") +
                                           userFacingText(state.error(), QStringLiteral("Pokušajte ponovo."));
            }
            self->scheduleRefresh();
        });
    app::providers::listenWhileAlive(
        this, app::bankAccountsProvider, [self](const app::providers::AsyncValue<QList<database::BankAccount>> &state) {
            if (!self)
                return;
            if (state.hasValue()) {
                self->m_accounts = state.value();
                self->m_accountsLoaded = true;
                self->m_accountsProblem.reset();
            } else if (state.hasError() && !self->m_accountsLoaded) {
                self->m_accountsProblem = QStringLiteral("Bankovni računi nisu dostupni: ") +
                                          userFacingText(state.error(), QStringLiteral("Pokušajte ponovo."));
            }
            self->scheduleRefresh();
        });
}

// Loads, then starts recovery, in that order, since recovery works on a loaded state. An exception
// from either step is recorded and turns the page to its error view.
QCoro::Task<> InvoiceEditorPage::start()
{
    QPointer<InvoiceEditorPage> self(this);
    std::exception_ptr failure;
    try {
        co_await load();
        if (self)
            co_await startRecovery();
    } catch (...) {
        failure = std::current_exception();
    }
    // If the page was closed meanwhile, there is no state left to mark as failed.
    if (!self || !failure)
        co_return;
    diagnostics::NavigationDiagnostics::instance().event(QLatin1StringView("editor.load_error"),
                                                         diagnostics::DiagnosticEventFields::failure(failure));
    m_state->failLoading();
}

// Fills the state for a new or a stored document. The stored branch fetches everything first and
// applies it in one step, so closing the page midway leaves no half-filled state.
QCoro::Task<> InvoiceEditorPage::load()
{
    QPointer<InvoiceEditorPage> self(this);
    // A copy, because it is used again after an await.
    const InvoiceEditorInputs inputs = m_state->inputs();
    if (!inputs.invoiceId) {
        const InvoiceDefaults defaults = co_await m_backend.defaults(m_backend.now());
        if (!self)
            co_return;
        m_state->applyDefaults(defaults);
        const std::optional<QString> account = m_state->fields().paymentAccount;
        // A blank account is not looked up. If the backend does not know the account, the value
        // from the defaults stays.
        if (account && !account->trimmed().isEmpty()) {
            const std::optional<database::BankAccount> found = co_await m_backend.findAccount(*account);
            if (!self)
                co_return;
            if (found)
                m_state->applyPaymentAccount(*found);
        }
        m_state->finishLoading();
        co_return;
    }
    const std::optional<InvoiceDetails> details = co_await m_backend.details(*inputs.invoiceId);
    if (!self)
        co_return;
    // The document no longer exists: the page leaves without an error view.
    if (!details) {
        if (auto *navigator = app::navigation::Navigator::of(this))
            navigator->pop();
        co_return;
    }
    std::optional<InvoiceDefaults> defaults;
    // A stored document without a number, unless historical, also needs the defaults; otherwise
    // applyStored receives none.
    if (!details->invoice.invoiceNumber && !details->invoice.isHistorical) {
        defaults = co_await m_backend.defaults(m_backend.now());
        if (!self)
            co_return;
    }
    const settings::InvoiceSettings settings = co_await m_backend.settings();
    if (!self)
        co_return;
    std::optional<qint64> linked;
    // Only a pro-forma can have a linked invoice here; convertToInvoice uses the id to skip its
    // question.
    if (details->invoice.documentKind == QStringLiteral("proforma")) {
        const std::optional<database::Invoice> invoice = co_await m_backend.linkedInvoice(details->invoice.id);
        if (!self)
            co_return;
        if (invoice)
            linked = invoice->id;
    }
    m_state->applyStored(*details, settings, linked, defaults);
    m_state->finishLoading();
    // A stored foreign document whose rate is not of its issue day fetches it, silently.
    const InvoiceEditorFields &loaded = m_state->fields();
    // Both days are taken at their start, so the time of day plays no part. A missing rate date is
    // passed on as empty. The fetch runs as its own task after finishLoading, so the form does not
    // wait for it.
    if (m_state->isForeign() && loaded.issueDate &&
        !InvoiceExchangeRatePolicy::matches(
            loaded.rateDate ? std::optional<DateTime>(DateTime::startOfDay(*loaded.rateDate)) : std::nullopt,
            DateTime::startOfDay(*loaded.issueDate)))
        app::startTask(loadExchangeRate(false));
}

// Folds many requests into one queued refresh. Calls with false, true and false before the event
// loop runs give a single refresh, a full one, because the flag only gathers up.
void InvoiceEditorPage::scheduleRefresh(bool full)
{
    m_fullRefreshPending = m_fullRefreshPending || full;
    if (m_refreshPending)
        return;
    m_refreshPending = true;
    QPointer<InvoiceEditorPage> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (!self)
                return;
            // Cleared before the work starts, so that a change made during it queues another
            // refresh instead of being lost.
            self->m_refreshPending = false;
            // Comes before refresh, which needs the form that this may create.
            self->showPhase();
            // Rows alone suffice only if nobody asked for a full refresh and the field count is
            // the one seen at the last refresh.
            const bool rowsOnly =
                !self->m_fullRefreshPending && self->m_refreshedFields == self->m_state->fieldsChangeCount();
            self->refresh(rowsOnly);
        },
        Qt::QueuedConnection);
}

// Picks the view by the first condition that holds and swaps it in if it differs from the one
// shown. The order matters: a load error hides the rest, and a locked document shows its notice
// even if a list failed, since that notice needs no lists.
void InvoiceEditorPage::showPhase()
{
    const InvoiceEditorFields &f = m_state->fields();
    QString key;
    QString title;
    QWidget *body = nullptr;
    if (f.loadError) {
        key = QStringLiteral("error");
    } else if (f.loading || f.recoveryStarting) {
        key = QStringLiteral("loading");
    } else if (m_state->isSefContentLocked()) {
        key = QStringLiteral("locked");
    } else if (m_customersProblem || m_accountsProblem) {
        // The messages are part of the key, so a changed message builds a new view while the same
        // one leaves the view alone.
        key =
            QStringLiteral("problem:") + m_customersProblem.value_or(QString()) + m_accountsProblem.value_or(QString());
    } else if (!m_customersLoaded || !m_accountsLoaded) {
        key = QStringLiteral("lists");
    } else {
        key = QStringLiteral("form");
    }
    // Keeps the present view, and with it the form's widgets and what is being typed, when the
    // phase has not changed.
    if (m_phaseView && m_phaseView->property("phase").toString() == key)
        return;
    if (key == QStringLiteral("error")) {
        body = centred(message(*f.loadError, names::loadError));
    } else if (key == QStringLiteral("loading") || key == QStringLiteral("lists")) {
        body = centred(progress());
        if (key == QStringLiteral("lists"))
            title = m_state->title();
    } else if (key == QStringLiteral("locked")) {
        title = QStringLiteral("Faktura ") + m_state->numberLabel();
        body = centred(message(QStringLiteral("Sadržaj fakture povezane sa SEF-om nije moguće menjati. Za korekciju "
                                              "koristite storno i novu fakturu."),
                               names::lockedText));
    } else if (key.startsWith(QStringLiteral("problem:"))) {
        title = m_state->title();
        // If both lists failed, the text about the clients is shown.
        body = centred(message(m_customersProblem.value_or(m_accountsProblem.value_or(QString())), names::listProblem));
    } else {
        title = m_state->title();
        m_form = new InvoiceEditorForm(this, m_state);
        // The history may have arrived before this form existed.
        m_form->setServiceHistory(m_history);
        body = m_form;
    }
    QList<QWidget *> headerActions;
    // The loading, error and locked views get no menu.
    if (key == QStringLiteral("form") || key == QStringLiteral("lists") || key.startsWith(QStringLiteral("problem:")))
        headerActions.append(makeOverflowButton());
    auto *header = new design::LumenoDetailHeader(title, {}, headerActions);
    auto *scaffold = new design::LumenoPageScaffold(body, header);
    // The key travels with the view, so the comparison above needs no separate field.
    scaffold->setProperty("phase", key);
    if (m_phaseView) {
        m_layout->removeWidget(m_phaseView);
        // Deleted later, as the old view's widgets may still have calls or events in progress.
        m_phaseView->deleteLater();
    }
    m_phaseView = scaffold;
    m_layout->addWidget(scaffold);
}

// For callers that want the whole form redrawn.
void InvoiceEditorPage::refresh()
{
    refresh(false);
}

// Pushes the state into the form, then updates the menu button and the initial action. In phases
// before the form exists it does nothing.
void InvoiceEditorPage::refresh(bool rowsOnly)
{
    if (!m_form)
        return;
    ++m_refreshCount;
    // The rules the form applies at every redraw run on the state first.
    if (m_accountsLoaded) {
        // The account the rule fills into an untouched new document is no change of the
        // user's: the baseline follows it, or a fresh editor would count as changed and
        // leave a recovery draft behind.
        m_state->applyBankAccountRuleToBaseline(m_accounts);
    }
    // What changes while the form is pushed gets a refresh of its own, in full.
    const quint64 fields = m_state->fieldsChangeCount();
    // Compared again because the account rule above may have changed fields. If the last refresh
    // saw 7 and the count is now 8, the rows alone no longer suffice.
    const bool onlyRows = rowsOnly && m_refreshedFields == fields;
    // Cleared before the form is pushed, so that a full refresh asked for during the push stays
    // pending.
    m_fullRefreshPending = false;
    m_refreshedFields = fields;
    m_form->refresh(onlyRows);
    refreshOverflow();
    // Last, so that a conversion question follows a form that is already filled.
    handleInitialAction();
}

} // namespace korvik::invoices

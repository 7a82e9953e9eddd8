/*
 * Shows what has been paid on one invoice and lets the user add, edit or delete payments. The
 * first show event loads the details; from then on refresh() rebuilds the whole body from
 * m_loaded, m_busy and m_stale. Adding, editing and deleting ask in a dialog first and then go
 * through runChange(), which writes, loads again and reports. After a wait the page tests that it
 * still exists and that its route is active before it touches its state. Amounts are whole minor
 * units throughout, and are turned into text only for display and for the input field.
 */
#include "features/invoices/presentation/actions/invoice_payments_page.h"

#include "app/design/design_icons.h"
#include "app/design/design_menu_panel.h"
#include "app/design/lumeno_detail_header.h"
#include "app/design/lumeno_page_scaffold.h"
#include "app/design/lumeno_scrolling_body.h"
#include "app/design/lumeno_summary_grid.h"
#include "app/design/lumeno_surface.h"
#include "app/hooks/task_runner.h"
#include "app/navigation/route.h"
#include "app/providers/provider_scope.h"
#include "app/services/providers.h"
#include "core/errors/user_text.h"
#include "core/formatters/currency_formatter.h"
#include "core/formatters/date_formatter.h"
#include "core/forms/date_picker/korvik_date_picker.h"
#include "core/forms/ui/action_feedback.h"
#include "core/forms/ui/confirmation_dialog.h"
#include "core/forms/ui/section_heading.h"
#include "features/invoices/application/payment_service.h"
#include "features/invoices/data/invoice_repository.h"
#include "features/invoices/domain/invoice_numbering.h"
#include "features/invoices/domain/invoice_settlement.h"
#include "features/invoices/presentation/actions/action_dialog.h"

#include <QCoro/QCoroFuture>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvik::invoices {

using forms::FeedbackKind;

namespace {

// Used when a failure has no better text for the user, and passed to userFacingText as its
// fallback.
const QString notSavedText = QStringLiteral("Uplata nije sačuvana.");

qint64 paymentsSum(const InvoiceDetails &details)
{
    qint64 sum = 0;
    for (const database::Payment &payment : details.payments)
        sum += payment.amountMinor;
    return sum;
}

// The one place where the settlement is formed, so the figures, the button state and the dialog's
// upper limit rest on the same sums. Advances and the payments listed on the page are handed over
// separately.
InvoiceSettlement settlementOf(const InvoiceDetails &details)
{
    return InvoiceSettlement(details.invoice, details.advancePaidMinor(), paymentsSum(details));
}

// The amount as the dialog's prefill: two decimals and a point (12345 gives "123.45").
QString prefillText(qint64 minor)
{
    // The sign is split off because integer division would lose it: -50 / 100 is 0, yet the text
    // has to be "-0.50". The remainder is padded to two digits, so 12305 gives "123.05" and not
    // "123.5".
    const QString sign = minor < 0 ? QStringLiteral("-") : QString();
    const qint64 magnitude = minor < 0 ? -minor : minor;
    return sign + QString::number(magnitude / 100) + QLatin1Char('.') +
           QStringLiteral("%1").arg(magnitude % 100, 2, 10, QLatin1Char('0'));
}

QWidget *figure(const QString &label, const QString &amount, const QString &objectName)
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto *caption = new QLabel(label);
    caption->setProperty("textStyle", QStringLiteral("labelMedium"));
    auto *value = new QLabel(amount);
    value->setObjectName(objectName);
    value->setProperty("textStyle", QStringLiteral("titleMedium"));
    column->addWidget(caption);
    column->addWidget(value);
    return box;
}

// Carries values into the payment dialog and the answer back out. The dialog's handlers and the
// waiting page share it, so it outlives whichever of them goes first. amountMinor stays empty
// until a valid amount has been accepted by the save button.
struct PaymentDialogState
{
    QString amountText;
    QString note;
    std::optional<QDate> date;
    std::optional<qint64> amountMinor;
};

// Builds the card for both adding and editing; `editing` changes only the title. boundMinor is the
// largest amount the save button accepts. The date goes into the state as soon as it is picked,
// amount and note only on saving, and the page ignores all of it unless the dialog returns an
// answer.
QWidget *buildPaymentDialog(std::shared_ptr<PaymentDialogState> state, bool editing, const QString &currency,
                            qint64 boundMinor)
{
    QFrame *card = forms::makeDialogCard(editing ? QStringLiteral("Izmeni uplatu") : QStringLiteral("Dodaj uplatu"),
                                         QStringLiteral("paymentDialog"));
    // Relies on makeDialogCard giving the card a QVBoxLayout; the cast does not check it.
    auto *column = static_cast<QVBoxLayout *>(card->layout());
    column->addWidget(new QLabel(QStringLiteral("Iznos (") + currency + QLatin1Char(')')));
    auto *amount = new QLineEdit(state->amountText);
    amount->setObjectName(QStringLiteral("paymentAmount"));
    amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    column->addWidget(amount);
    auto *error = new QLabel;
    error->setObjectName(QStringLiteral("paymentDialogError"));
    error->setProperty("role", QStringLiteral("error"));
    error->setVisible(false);
    column->addWidget(error);

    auto *dateLine = new QHBoxLayout;
    QPushButton *dateRow = makeDateRow(QStringLiteral("paymentDateRow"));
    auto *clear = new QToolButton;
    clear->setObjectName(QStringLiteral("paymentClearDate"));
    clear->setToolTip(QStringLiteral("Ukloni datum"));
    clear->setAccessibleName(QStringLiteral("Ukloni datum"));
    clear->setIcon(design::designIcon(design::DesignIcon::Close));
    dateLine->addWidget(dateRow, 1);
    dateLine->addWidget(clear);
    column->addLayout(dateLine);
    // Captured by value in the handlers below: it holds the shared state and two widgets of the
    // card. The handlers are tied to the card and end with it.
    auto refresh = [state, dateRow, clear] {
        setDateRowText(dateRow, QStringLiteral("Datum uplate (opciono)"),
                       state->date ? formatters::formatDate(*state->date) : QStringLiteral("Nije unet"));
        // A calendar glyph without a date, the clear button with one.
        dateRow->setIcon(state->date ? QIcon() : design::designIcon(design::DesignIcon::Calendar));
        clear->setVisible(state->date.has_value());
    };
    refresh();
    QObject::connect(clear, &QToolButton::clicked, card, [state, refresh] {
        state->date.reset();
        refresh();
    });
    QPointer<QFrame> guard(card);
    QObject::connect(dateRow, &QPushButton::clicked, card, [guard, state, refresh] {
        // The lambda is a coroutine, so it captures nothing and takes all it needs as parameters.
        // Parameters are copied into the coroutine frame, whereas captures would belong to the
        // lambda object, which is gone once this click handler returns.
        auto pick = [](QPointer<QFrame> dialog, std::shared_ptr<PaymentDialogState> dialogState,
                       std::function<void()> redraw) -> QCoro::Task<> {
            forms::DatePickerRequest request;
            request.firstDate = QDate(1900, 1, 1);
            // Without a date the calendar opens at today but marks no day as selected, because
            // selectedDate stays empty.
            request.initialDate = dialogState->date.value_or(QDate::currentDate());
            request.lastDate = QDate(2100, 1, 1);
            request.selectedDate = dialogState->date;
            const std::optional<QDate> picked = co_await forms::showKorvikDatePicker(dialog, request);
            // The card may have been closed while the picker was open, and then its widgets must
            // not be redrawn. A picker left without a choice keeps the earlier date.
            if (!dialog || !picked)
                co_return;
            dialogState->date = picked;
            redraw();
        };
        app::startTask(pick(guard, state, refresh));
    });

    column->addWidget(new QLabel(QStringLiteral("Napomena")));
    auto *note = new QPlainTextEdit(state->note);
    note->setObjectName(QStringLiteral("paymentNoteField"));
    // Room for two lines plus 12 pixels: a line spacing of 17 gives 2 * 17 + 12 = 46. Longer notes
    // scroll inside the field.
    note->setMaximumHeight(2 * note->fontMetrics().lineSpacing() + 12);
    column->addWidget(note);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    QPushButton *cancel = makeTextButton(QStringLiteral("Odustani"), QStringLiteral("paymentDialog-cancel"));
    QPushButton *save = makeFilledButton(QStringLiteral("Sačuvaj"), QStringLiteral("paymentDialog-save"));
    QObject::connect(cancel, &QPushButton::clicked, card, [card] { closeActionDialog(card); });
    QObject::connect(save, &QPushButton::clicked, card, [card, state, amount, note, error, boundMinor] {
        const std::optional<qint64> parsed = formatters::parseDecimalToMinor(amount->text(), 2);
        // The limit itself is allowed: with a bound of 7500 a parsed amount of 7500 passes, while
        // 7501, 0 and unreadable text leave the dialog open with the error line shown.
        if (!parsed || *parsed <= 0 || *parsed > boundMinor) {
            error->setText(QStringLiteral("Unesite iznos u okviru preostalog duga."));
            error->setVisible(true);
            return;
        }
        // The state is filled before closing, because the page reads amountMinor as soon as it
        // receives the valid answer.
        state->amountText = amount->text();
        state->amountMinor = parsed;
        state->note = note->toPlainText();
        closeActionDialog(card, true);
    });
    buttons->addWidget(cancel);
    buttons->addWidget(save);
    column->addLayout(buttons);
    return card;
}

} // namespace

InvoicePaymentsPage::InvoicePaymentsPage(qint64 invoiceId, bool openAddDialog, QWidget *parent)
    : QWidget(parent), m_invoiceId(invoiceId), m_openAddDialog(openAddDialog)
{
    setObjectName(QStringLiteral("invoicePaymentsPage"));
    auto *scrolling = new design::LumenoScrollingBody;
    // m_body and its layout stay for the life of the page; refresh() replaces only what is inside
    // them.
    m_body = new QWidget;
    m_bodyLayout = new QVBoxLayout(m_body);
    m_bodyLayout->setContentsMargins(0, 0, 0, 0);
    m_bodyLayout->setSpacing(16);
    scrolling->addBlock(m_body);
    auto *scaffold =
        new design::LumenoPageScaffold(scrolling, new design::LumenoDetailHeader(QStringLiteral("Naplata")));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scaffold);
    // Nothing is loaded yet, so this first call draws the loading bar.
    refresh();
}

InvoicePaymentsPage::~InvoicePaymentsPage() = default;

// Tells whether the page may still react to the user. It can outlive its place on the page stack,
// so the coroutines test this in addition to their QPointer. A page shown outside a route counts
// as open.
bool InvoicePaymentsPage::isOpen() const
{
    if (auto *route = app::navigation::Route::of(this))
        return route->isActive();
    return true;
}

void InvoicePaymentsPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A widget can be shown many times; the flag lets only the first show event load. It is set
    // before the task starts.
    if (!m_started) {
        m_started = true;
        app::startTask(firstLoad());
    }
}

// Reads the details, lets the payment service run ensureLegacyPayment on the invoice, then reads
// again so that a payment recorded by that step is part of the result. An unknown invoice gives an
// empty result without the second step. Failures other than StateError go to the caller, and both
// callers catch them.
QCoro::Task<std::optional<InvoiceDetails>> InvoicePaymentsPage::load()
{
    QPointer<InvoicePaymentsPage> self(this);
    const std::shared_ptr<InvoiceRepository> repository =
        app::providers::ProviderScope::require(this).read(app::invoiceRepositoryProvider);
    std::optional<InvoiceDetails> details = co_await repository->getDetails(m_invoiceId);
    if (!details)
        co_return details;
    const PaymentService payments(repository->database());
    try {
        co_await payments.ensureLegacyPayment(details->invoice);
    } catch (const StateError &) {
        // A document that takes no payments (cancelled, storno on SEF) is still shown, with
        // "Evidentiraj uplatu" disabled.
    }
    co_return co_await repository->getDetails(m_invoiceId);
}

QCoro::Task<> InvoicePaymentsPage::firstLoad()
{
    QPointer<InvoicePaymentsPage> self(this);
    std::optional<InvoiceDetails> details;
    try {
        details = co_await load();
    } catch (...) {
        // A failed first load leaves the page loading until the user leaves it.
        co_return;
    }
    // The user may have left during the load; then neither the body nor the dialog below may be
    // touched.
    if (!self || !isOpen())
        co_return;
    m_loaded = details;
    refresh();
    // The add dialog opens by itself only after a successful load, since its prefill and its limit
    // come from the loaded figures.
    if (m_loaded && m_openAddDialog)
        co_await openPaymentDialog(std::nullopt);
}

// Adds a payment when paymentId is empty and edits that payment otherwise. The dialog only
// collects the values; the write happens in runChange() after it has closed.
QCoro::Task<> InvoicePaymentsPage::openPaymentDialog(std::optional<qint64> paymentId)
{
    // Tested here as well as in the widgets' enabled state, because a menu opened earlier can
    // deliver its choice after that state has changed. On stale figures the limit for the amount
    // would be wrong.
    if (!m_loaded || m_busy || m_stale)
        co_return;
    QPointer<InvoicePaymentsPage> self(this);
    const InvoiceSettlement settlement = settlementOf(*m_loaded);
    // Held as a copy, since m_loaded can be replaced while the dialog is open. An id that is no
    // longer in the list ends the call without a dialog.
    std::optional<database::Payment> edited;
    if (paymentId) {
        for (const database::Payment &payment : m_loaded->payments) {
            if (payment.id == *paymentId)
                edited = payment;
        }
        if (!edited)
            co_return;
    }
    auto state = std::make_shared<PaymentDialogState>();
    // A new payment is prefilled with the whole remaining debt, an edited one with its present
    // amount.
    state->amountText = prefillText(edited ? edited->amountMinor : settlement.remainingMinor());
    state->note = edited ? edited->note.value_or(QString()) : QString();
    if (edited && edited->paidOn)
        state->date = edited->paidOn->toLocal().date();
    // The edited payment is already counted as paid, so its amount is added back to the limit.
    // With 6000 remaining and a payment of 1500 being edited, up to 7500 may be entered; a new
    // payment may not exceed 6000.
    const qint64 bound = settlement.remainingMinor() + (edited ? edited->amountMinor : 0);
    const QString currency = m_loaded->invoice.currency;
    const bool editing = edited.has_value();
    auto build = [state, editing, currency, bound]() { return buildPaymentDialog(state, editing, currency, bound); };
    const QVariant answer = co_await pushActionDialog(this, QStringLiteral("paymentDialog"), std::move(build));
    // An invalid answer means that nothing was confirmed, so nothing is written.
    if (!answer.isValid() || !self || !isOpen())
        co_return;
    const std::shared_ptr<InvoiceRepository> repository =
        app::providers::ProviderScope::require(this).read(app::invoiceRepositoryProvider);
    // Safe to dereference only because the dialog gives a valid answer solely after setting
    // amountMinor.
    const qint64 amount = *state->amountMinor;
    // The optional is filled even for an empty note, so clearing the field while editing passes on
    // an empty text. The history leaves empty notes out.
    const std::optional<QString> note = state->note;
    // Stays empty when the user chose no date; such a payment is listed with "Datum nije unet".
    std::optional<DateTime> paidOn;
    if (state->date)
        paidOn = DateTime::startOfDay(*state->date);
    const qint64 invoiceId = m_invoiceId;
    const std::optional<qint64> paymentToEdit = editing ? std::optional<qint64>(edited->id) : std::nullopt;
    // The closure captures values and the repository, not the page, so the write itself needs
    // nothing from a page that might be destroyed meanwhile. The same holds for the closure in
    // deletePayment().
    std::function<QCoro::Task<>()> change = [repository, amount, note, paidOn, invoiceId, paymentToEdit]() {
        return writePayment(repository, amount, note, paidOn, invoiceId, paymentToEdit);
    };
    co_await runChange(std::move(change));
}

// Takes its arguments by value: they live in the coroutine frame until the service has finished,
// independent of the closure that started it. The id decides between editing and adding.
QCoro::Task<> InvoicePaymentsPage::writePayment(std::shared_ptr<InvoiceRepository> repository, qint64 amountMinor,
                                                std::optional<QString> note, std::optional<DateTime> paidOn,
                                                qint64 invoiceId, std::optional<qint64> paymentId)
{
    const PaymentService payments(repository->database());
    if (paymentId)
        co_await payments.edit(amountMinor, std::move(note), paidOn, *paymentId);
    else
        co_await payments.add(amountMinor, invoiceId, std::move(note), paidOn);
}

// Also a coroutine that owns its arguments, so the repository stays alive until the deletion is
// done.
QCoro::Task<> InvoicePaymentsPage::removePayment(std::shared_ptr<InvoiceRepository> repository, qint64 paymentId)
{
    const PaymentService payments(repository->database());
    co_await payments.deletePayment(paymentId);
}

QCoro::Task<> InvoicePaymentsPage::deletePayment(qint64 paymentId)
{
    // The same conditions as for editing: no deletion before the first load, during another change
    // or on figures known to be behind.
    if (!m_loaded || m_busy || m_stale)
        co_return;
    QPointer<InvoicePaymentsPage> self(this);
    const bool confirmed = co_await forms::showConfirmationDialog(
        this, QStringLiteral("Obrisati uplatu?"),
        QStringLiteral("Uplata će biti trajno uklonjena. Preostali dug i status fakture biće ponovo izračunati. Iznos "
                       "fakture i KPO ostaju isti."),
        QStringLiteral("Obriši"), QStringLiteral("Odustani"), QStringLiteral("deletePaymentDialog"));
    // The confirmation can stay open for any length of time, so the page is tested again before
    // its provider scope is used.
    if (!confirmed || !self || !isOpen())
        co_return;
    const std::shared_ptr<InvoiceRepository> repository =
        app::providers::ProviderScope::require(this).read(app::invoiceRepositoryProvider);
    std::function<QCoro::Task<>()> change = [repository, paymentId]() { return removePayment(repository, paymentId); };
    co_await runChange(std::move(change));
}

// Runs one write and brings the page up to date. `committed` separates a failed write from a
// failed re-read, as only the first may be reported as unsaved. m_busy is raised before the write
// and lowered after the result is in, and both times refresh() carries it over to the buttons.
QCoro::Task<> InvoicePaymentsPage::runChange(std::function<QCoro::Task<>()> change)
{
    QPointer<InvoicePaymentsPage> self(this);
    m_busy = true;
    refresh();
    std::optional<QString> failure;
    bool committed = false;
    try {
        co_await change();
        committed = true;
    } catch (const std::exception &error) {
        // Standard exceptions may have a text fit for the user; anything else gets the general
        // one.
        failure = userFacingText(error, notSavedText);
    } catch (...) {
        failure = notSavedText;
    }
    bool reloaded = false;
    std::optional<InvoiceDetails> details;
    // After a failed write nothing is read again, and m_loaded keeps the figures it had.
    if (committed) {
        try {
            details = co_await load();
            reloaded = true;
        } catch (...) {
            // The change is stored; only the figures are behind (handled below).
        }
    }
    if (!self || !isOpen())
        co_return;
    if (committed) {
        // A committed change is never reported as unsaved, even when the re-read failed.
        forms::showActionFeedback(this, QStringLiteral("Uplate su sačuvane."));
        if (reloaded) {
            m_loaded = details;
            m_stale = false;
        } else {
            // The old figures stay on screen but block further changes. The flag is cleared only
            // by a later successful change, and both ways to start one refuse while it is set, so
            // the page has to be opened again, as the message says.
            m_stale = true;
            forms::showActionFeedback(
                this, QStringLiteral("Uplata je sačuvana, ali prikaz uplata nije osvežen. Otvorite stranu ponovo."),
                FeedbackKind::Error);
        }
    } else {
        forms::showActionFeedback(this, *failure, FeedbackKind::Error);
    }
    // Lowered last, so that this single redraw shows both the new figures and the enabled buttons.
    m_busy = false;
    refresh();
}

// Rebuilds the body from scratch rather than updating single widgets. Pointers to widgets made
// here are valid only until the next call and must not be kept in members.
void InvoicePaymentsPage::refresh()
{
    // takeAt() hands the layout item to the caller, who has to delete it, but leaves its widget
    // alive. The widget goes through deleteLater() because a call may come from a signal of one of
    // these very widgets, which must survive until its handler returns.
    while (QLayoutItem *item = m_bodyLayout->takeAt(0)) {
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    // With nothing loaded only the running indicator is shown, and the code below may rely on
    // m_loaded.
    if (!m_loaded) {
        auto *spinner = new QProgressBar;
        spinner->setObjectName(QStringLiteral("paymentsLoading"));
        spinner->setRange(0, 0);
        spinner->setTextVisible(false);
        spinner->setMaximumWidth(160);
        m_bodyLayout->addWidget(spinner, 0, Qt::AlignCenter);
        return;
    }
    const InvoiceDetails &details = *m_loaded;
    const database::Invoice &invoice = details.invoice;
    const InvoiceSettlement settlement = settlementOf(details);
    const QString currency = invoice.currency;
    const qint64 advances = details.advancePaidMinor();

    auto *title = new QLabel(numberLabel(invoice));
    title->setObjectName(QStringLiteral("paymentsTitle"));
    title->setProperty("textStyle", QStringLiteral("headlineSmall"));
    // The title is enlarged by the factor 1.6. A pixel size is rounded to a whole number: 14
    // pixels give 22.4 and thus 22.
    QFont titleFont = title->font();
    // The app theme sizes its font in pixels, where pointSizeF() is -1.
    if (titleFont.pointSizeF() > 0)
        titleFont.setPointSizeF(titleFont.pointSizeF() * 1.6);
    else
        titleFont.setPixelSize(qRound(titleFont.pixelSize() * 1.6));
    titleFont.setBold(true);
    title->setFont(titleFont);
    m_bodyLayout->addWidget(title);

    QList<QWidget *> figures = {figure(QStringLiteral("Ukupno"),
                                       formatters::formatCurrency(invoice.totalAmountMinor, currency),
                                       QStringLiteral("paymentsTotal"))};
    // The split is shown only when advances exist. The paid sum includes them, so later payments
    // are the difference: 9000 paid with 3000 in advances leaves 6000.
    if (advances > 0) {
        figures.append(figure(QStringLiteral("Prethodno plaćeno avansom"),
                              formatters::formatCurrency(advances, currency), QStringLiteral("paymentsAdvances")));
        figures.append(figure(QStringLiteral("Naknadne uplate"),
                              formatters::formatCurrency(settlement.paidMinor() - advances, currency),
                              QStringLiteral("paymentsLater")));
    }
    figures.append(figure(QStringLiteral("Plaćeno"), formatters::formatCurrency(settlement.paidMinor(), currency),
                          QStringLiteral("paymentsPaid")));
    figures.append(figure(QStringLiteral("Preostalo"),
                          formatters::formatCurrency(settlement.remainingMinor(), currency),
                          QStringLiteral("paymentsRemaining")));
    // The first match wins. A cancelled invoice is shown as such whatever was paid on it; a fully
    // settled one is tested before the zero case, so an invoice with nothing left to pay is not
    // called unpaid. Some money paid with a debt remaining falls through to partly paid.
    const QString status = invoice.status == QLatin1String("cancelled") ? QStringLiteral("Stornirana")
                           : settlement.fullyPaid()                     ? QStringLiteral("Plaćena")
                           : settlement.paidMinor() < 1                 ? QStringLiteral("Neplaćena")
                                                                        : QStringLiteral("Delimično plaćena");
    auto *statusLine = new QLabel(status);
    statusLine->setObjectName(QStringLiteral("paymentsStatusLine"));
    m_bodyLayout->addWidget(new design::LumenoSurface({new design::LumenoSummaryGrid(figures), statusLine}));

    auto *add = new QPushButton(design::designIcon(design::DesignIcon::Add), QStringLiteral("Evidentiraj uplatu"));
    add->setObjectName(QStringLiteral("addPaymentButton"));
    // Besides a free and current page this needs a settlement that takes payments and at least one
    // minor unit of debt, as the dialog accepts no amount above the remaining sum.
    add->setEnabled(!m_busy && !m_stale && settlement.active() && settlement.remainingMinor() >= 1);
    connect(add, &QPushButton::clicked, this, [this] { app::startTask(openPaymentDialog(std::nullopt)); });
    m_bodyLayout->addWidget(add, 0, Qt::AlignLeft);

    m_bodyLayout->addWidget(new forms::SectionHeading(QStringLiteral("Istorija uplata")));
    // The empty case adds a hint in place of rows; the loop below then has nothing to draw.
    if (details.payments.isEmpty()) {
        auto *empty = new QLabel(QStringLiteral("Nema uplata."));
        empty->setObjectName(QStringLiteral("paymentsEmpty"));
        auto *icon = new QLabel;
        icon->setPixmap(design::designIcon(design::DesignIcon::Receipt).pixmap(24, 24));
        auto *line = new QWidget;
        auto *lineLayout = new QHBoxLayout(line);
        lineLayout->setContentsMargins(0, 0, 0, 0);
        lineLayout->addWidget(icon);
        lineLayout->addWidget(empty, 1);
        m_bodyLayout->addWidget(new design::LumenoSurface({line}));
    }
    for (const database::Payment &payment : details.payments) {
        auto *row = new QWidget;
        // The payment's id is part of the object names, so each row and its parts can be found
        // even though the widgets are recreated on every redraw.
        row->setObjectName(QStringLiteral("paymentRow-%1").arg(payment.id));
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 4, 0, 4);
        auto *texts = new QVBoxLayout;
        auto *amount = new QLabel(formatters::formatCurrency(payment.amountMinor, currency));
        amount->setObjectName(QStringLiteral("paymentAmount-%1").arg(payment.id));
        QString subtitle = payment.paidOn ? formatters::formatDate(*payment.paidOn) : QStringLiteral("Datum nije unet");
        if (payment.note && !payment.note->isEmpty())
            subtitle += QLatin1Char('\n') + *payment.note;
        auto *subtitleLabel = new QLabel(subtitle);
        subtitleLabel->setObjectName(QStringLiteral("paymentSubtitle-%1").arg(payment.id));
        texts->addWidget(amount);
        texts->addWidget(subtitleLabel);
        rowLayout->addLayout(texts, 1);
        auto *menu = new QToolButton;
        menu->setObjectName(QStringLiteral("paymentMenu-%1").arg(payment.id));
        menu->setToolTip(QStringLiteral("Dodatne opcije"));
        menu->setAccessibleName(QStringLiteral("Dodatne opcije"));
        menu->setIcon(design::designIcon(design::DesignIcon::MoreHorizontal));
        menu->setEnabled(!m_busy && !m_stale);
        // Copied because `payment` refers into m_loaded, which may have been replaced by the time
        // the menu is used.
        const qint64 paymentId = payment.id;
        connect(menu, &QToolButton::clicked, this, [this, menu, paymentId] {
            QList<design::DesignMenuEntry> entries = {
                design::lumenoMenuItem(design::designIcon(design::DesignIcon::Pencil), QStringLiteral("Izmeni uplatu"),
                                       QStringLiteral("edit")),
                design::DesignMenuEntry::divider(),
                design::lumenoMenuItem(design::designIcon(design::DesignIcon::Delete), QStringLiteral("Obriši"),
                                       QStringLiteral("delete"), true)};
            // The choice arrives later through a callback, when the page may be gone, so the
            // callback holds a guarded pointer instead of `this`.
            QPointer<InvoicePaymentsPage> self(this);
            design::openDesignMenu(menu, entries, [self, paymentId](const QVariant &value) {
                if (!self)
                    return;
                // The values are the ones given to the two entries above and must stay equal to
                // them; a value that matches neither does nothing. Both calls check the page's
                // state again before they act.
                if (value.toString() == u"edit")
                    app::startTask(self->openPaymentDialog(paymentId));
                else if (value.toString() == u"delete")
                    app::startTask(self->deletePayment(paymentId));
            });
        });
        rowLayout->addWidget(menu);
        m_bodyLayout->addWidget(row);
    }
}

} // namespace korvik::invoices

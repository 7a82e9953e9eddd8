/*
 * Shows one invoice as a page and runs the actions offered on it. Once shown, the page subscribes
 * to its providers; their values land in members, and rebuild() makes the header and body anew
 * from them, with queued requests merged into one. Taps start coroutine tasks that run an action
 * or push another page, and m_busy keeps a second action from starting while one runs. The page
 * can be destroyed during an await, so tasks that use it afterwards hold a QPointer and test it
 * first.
 */
#include "features/invoices/presentation/detail/invoice_detail_page.h"

#include "app/design/design_card.h"
#include "app/design/design_colors.h"
#include "app/design/design_icon_view.h"
#include "app/design/design_icons.h"
#include "app/design/design_label.h"
#include "app/design/design_menu_panel.h"
#include "app/design/design_top_bar.h"
#include "app/design/design_typography.h"
#include "app/design/flow_layout.h"
#include "app/design/layout_support.h"
#include "app/design/lumeno_action_row.h"
#include "app/design/lumeno_detail_header.h"
#include "app/design/lumeno_detail_panel.h"
#include "app/design/lumeno_page_scaffold.h"
#include "app/design/lumeno_scrolling_body.h"
#include "app/design/lumeno_summary_action.h"
#include "app/design/lumeno_summary_grid.h"
#include "app/hooks/task_runner.h"
#include "app/navigation/navigator.h"
#include "app/navigation/route.h"
#include "app/providers/provider_scope.h"
#include "app/services/providers.h"
#include "core/documents/formatted_description.h"
#include "core/formatters/currency_formatter.h"
#include "core/formatters/date_formatter.h"
#include "core/forms/ui/collapsible_section.h"
#include "core/platform/clock.h"
#include "features/invoices/application/invoice_detail_providers.h"
#include "features/invoices/application/invoices_providers.h"
#include "features/invoices/domain/sef_demo_validation_rejection.h"
#include "features/invoices/presentation/actions/invoice_action_controller.h"
#include "features/invoices/presentation/actions/invoice_action_menu.h"
#include "features/invoices/presentation/detail/invoice_detail_texts.h"
#include "features/invoices/presentation/invoice_status_badges.h"
#include "features/settings/domain/invoice_settings.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvik::invoices {

using app::navigation::Navigator;
using app::navigation::Route;
using app::providers::AsyncValue;
using app::providers::ProviderScope;

namespace {

// The panel's "Podešavanja agencije": not an action, so the panel closes with this text.
const QString kAgencyChoice = QStringLiteral("agency");

// True when the stored SEF status is one of the three that leave the last send without a confirmed
// result. An invoice with no stored status gives false. The SEF card adds a warning line for
// these.
bool isUncertainSend(const database::Invoice &invoice)
{
    return invoice.sefStatus &&
           (*invoice.sefStatus == QLatin1StringView("pending") || *invoice.sefStatus == QLatin1StringView("unknown") ||
            *invoice.sefStatus == QLatin1StringView("sefRejected"));
}

design::DesignLabel *textLine(const QString &text, design::TextStyle style, bool muted = false, bool bold = false)
{
    auto *label = new design::DesignLabel(text);
    QFont font = design::designFont(style, label->font());
    if (bold)
        font.setBold(true);
    label->setFont(font);
    if (muted)
        label->setInk([](const design::DesignColors &colors) { return colors.onSurfaceVariant; });
    // With the Ignored policy the text's own width does not count, so a long title cannot force
    // the column wider than the page.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return label;
}

// A row that opens something: icon, title (and subtitle), chevron.
QWidget *linkRow(const QString &key, design::DesignIcon icon, const QString &title, const QString &subtitle,
                 std::function<void()> onTap)
{
    auto *card = new design::DesignCard;
    card->setObjectName(key);
    card->setAccessibleName(title);
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(12);
    row->addWidget(new design::DesignIconView(design::designIcon(icon), 22,
                                              [](const design::DesignColors &c) { return c.primary; }),
                   0, Qt::AlignVCenter);
    auto *column = new QVBoxLayout;
    column->setSpacing(2);
    column->addWidget(textLine(title, design::TextStyle::TitleSmall));
    if (!subtitle.isEmpty())
        column->addWidget(textLine(subtitle, design::TextStyle::BodyMedium, true));
    // The stretch gives the text all the spare width, which keeps the chevron at the right edge
    // however short the title is.
    row->addLayout(column, 1);
    row->addWidget(new design::DesignIconView(design::designIcon(design::DesignIcon::ChevronRight), 18,
                                              [](const design::DesignColors &c) { return c.onSurfaceVariant; }),
                   0, Qt::AlignVCenter);
    card->setOnTap(std::move(onTap));
    return card;
}

QString descriptionHtml(const documents::FormattedDescription &description)
{
    QString html;
    for (const documents::DescriptionRun &run : description.runs()) {
        // Escaping must come first: it makes ampersands and angle brackets in the text show as
        // typed. If the line breaks were replaced before it, the inserted break tags would be
        // escaped too and appear as text.
        QString text = run.text.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"));
        // Each style wraps the result of the one before, so a run with all three has underline
        // innermost and bold outermost, and the tags always close in the right order.
        if (run.underline)
            text = QStringLiteral("<u>") + text + QStringLiteral("</u>");
        if (run.italic)
            text = QStringLiteral("<i>") + text + QStringLiteral("</i>");
        if (run.bold)
            text = QStringLiteral("<b>") + text + QStringLiteral("</b>");
        html += text;
    }
    return html;
}

// Absent and blank parts are dropped and the others trimmed, so no stray commas appear: "Glavna 1
// ", nothing and "Niš" give "Glavna 1, Niš". If no part is left the result is an empty string.
QString joinedParts(const QList<std::optional<QString>> &parts)
{
    QStringList present;
    for (const std::optional<QString> &part : parts) {
        if (part && !part->trimmed().isEmpty())
            present.append(part->trimmed());
    }
    return present.join(QStringLiteral(", "));
}

QPushButton *outlinedButton(const QIcon &icon, const QString &label, const QString &key)
{
    auto *button = new QPushButton(icon, label);
    button->setObjectName(key);
    button->setProperty("variant", QStringLiteral("outlined"));
    button->setFixedHeight(design::LumenoActionRow::actionHeight);
    return button;
}

} // namespace

// Builds the page once before any provider value has arrived. The subscriptions wait for
// showEvent().
InvoiceDetailPage::InvoiceDetailPage(qint64 invoiceId, InvoicePages pages, QWidget *parent)
    : QWidget(parent), m_invoiceId(invoiceId), m_pages(std::move(pages)), m_layout(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("invoiceDetailPage"));
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    rebuild();
}

InvoiceDetailPage::~InvoiceDetailPage() = default;

// Gives the loaded invoice, or nothing while loading, after an error, or when loading found no
// document. An error wins even if the state also holds a value. Callers need only one check this
// way; rebuild() reads m_state itself because it shows a different page for each case.
std::optional<InvoiceDetails> InvoiceDetailPage::details() const
{
    if (m_state.hasError() || !m_state.hasValue())
        return std::nullopt;
    return m_state.value();
}

// Subscribing is tried on show because the provider scope is looked up from the page's place in
// the widget tree, which a freshly constructed page may not have yet.
void InvoiceDetailPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    follow();
}

// Called on every show but subscribes only once. If no provider scope is found, m_following stays
// false and the next show tries again. The invoice listener rebuilds on every state, the three
// others only when the value they store has changed.
void InvoiceDetailPage::follow()
{
    if (m_following || !ProviderScope::containerOf(this))
        return;
    m_following = true;
    QPointer<InvoiceDetailPage> self(this);
    app::providers::listenWhileAlive(this, invoiceDetailProvider(m_invoiceId),
                                     [self](const AsyncValue<std::optional<InvoiceDetails>> &state) {
                                         if (!self)
                                             return;
                                         // The state must be stored before details() is called,
                                         // because details() reads it. Only a loaded invoice tells
                                         // which company to follow, so followCompany() is called
                                         // from here and not from follow() directly.
                                         self->m_state = state;
                                         if (const std::optional<InvoiceDetails> details = self->details())
                                             self->followCompany(*details);
                                         self->scheduleRebuild();
                                     });
    app::providers::listenWhileAlive(this, app::invoiceSettingsProvider,
                                     [self](const AsyncValue<settings::InvoiceSettings> &state) {
                                         // A state without a value leaves the last document name
                                         // in place, so the title does not change while the
                                         // settings load again.
                                         if (!self || !state.hasValue())
                                             return;
                                         const std::optional<QString> name = state.value().documentName();
                                         if (name == self->m_documentName)
                                             return;
                                         self->m_documentName = name;
                                         self->scheduleRebuild();
                                     });
    app::providers::listenWhileAlive(this, app::sefDocumentServicesPresentProvider,
                                     [self](const AsyncValue<bool> &state) {
                                         if (!self)
                                             return;
                                         // Here, unlike with the document name, a missing value
                                         // counts as false: actions that need the SEF services are
                                         // judged as if the services were absent until their
                                         // presence is known.
                                         const bool present = state.hasValue() && state.value();
                                         if (present == self->m_sefServicesPresent)
                                             return;
                                         self->m_sefServicesPresent = present;
                                         self->scheduleRebuild();
                                     });
    app::providers::listenWhileAlive(this, sefStornoRefreshProofProvider(m_invoiceId),
                                     [self](const std::optional<SefRefreshProof> &proof) {
                                         if (!self || proof == self->m_proof)
                                             return;
                                         // The proof reaches the screen through actions(), which
                                         // hands it to the rule for the offered actions, so a new
                                         // proof needs a rebuild although no text shows it.
                                         self->m_proof = proof;
                                         self->scheduleRebuild();
                                     });
}

// Runs for every loaded invoice state and adds the subscriptions that depend on the invoice's
// content. The SEF flag is subscribed to at most once, guarded by m_followsSef. The storno flag is
// tied to the company and is subscribed to again when the invoice's company id changes.
void InvoiceDetailPage::followCompany(const InvoiceDetails &details)
{
    QPointer<InvoiceDetailPage> self(this);
    // The SEF flag belongs to domestic documents only: a foreign one never reads it.
    if (!m_followsSef && details.invoice.market != QLatin1StringView("foreign")) {
        m_followsSef = true;
        app::providers::listenWhileAlive(this, invoiceSefEnabledProvider(m_invoiceId),
                                         [self](const AsyncValue<bool> &state) {
                                             if (!self)
                                                 return;
                                             self->m_sefEnabled = state;
                                             self->scheduleRebuild();
                                         });
    }
    if (m_followedCompany == details.invoice.companyId)
        return;
    // The old company's subscription goes first, so a late value from it cannot overwrite the flag
    // of the new one. The flag then stays false until the new company's value arrives, which keeps
    // the previous company's setting from deciding what is offered meanwhile.
    delete m_companySubscription;
    m_followedCompany = details.invoice.companyId;
    m_stornoEnabled = false;
    m_companySubscription = app::providers::listenWhileAlive(
        this, app::sefStornoEnabledProvider(details.invoice.companyId), [self](const AsyncValue<bool> &state) {
            if (!self)
                return;
            const bool enabled = state.hasValue() && state.value();
            if (enabled == self->m_stornoEnabled)
                return;
            self->m_stornoEnabled = enabled;
            self->scheduleRebuild();
        });
}

// Has three results: on, off, and nothing for a flag that is still loading or failed. Callers
// compare with false explicitly, so an unknown flag is not presented as SEF being switched off.
std::optional<bool> InvoiceDetailPage::loadedSefEnabled() const
{
    if (!m_sefEnabled.hasValue() || m_sefEnabled.hasError())
        return std::nullopt;
    return m_sefEnabled.value();
}

// Worked out from the current members on each call, so the menu, the payment card, the buttons and
// the SEF panel follow the same rule. Empty as long as no invoice is loaded.
QList<InvoiceAction> InvoiceDetailPage::actions() const
{
    const std::optional<InvoiceDetails> current = details();
    if (!current)
        return {};
    // The one place that decides what the page offers: the rule the other screens use too.
    const bool refreshed = wasSefStatusExplicitlyRefreshed(current->invoice, m_proof);
    return offeredInvoiceActions(current->invoice, m_stornoEnabled, refreshed, m_sefServicesPresent);
}

QList<design::DesignMenuEntry> InvoiceDetailPage::overflowEntries() const
{
    const std::optional<InvoiceDetails> current = details();
    if (!current)
        return {};
    // This list sets the menu's order and also its content: allowed actions {cancel, print,
    // preview} appear as preview, print, cancel. An action not listed here, such as edit, payments
    // or sendToSef, does not reach the menu even when it is allowed; those have their own places
    // on the page. A new action has to be added here to show up.
    static const QList<InvoiceAction> order{
        InvoiceAction::preview, InvoiceAction::download,       InvoiceAction::print,
        InvoiceAction::email,   InvoiceAction::share,          InvoiceAction::repeat,
        InvoiceAction::number,  InvoiceAction::restore,        InvoiceAction::reconcileSefStorno,
        InvoiceAction::cancel,  InvoiceAction::deleteDocument,
    };
    const QList<InvoiceAction> allowed = actions();
    QList<InvoiceAction> shown;
    for (InvoiceAction action : order) {
        if (allowed.contains(action))
            shown.append(action);
    }
    return invoiceMenuEntries(shown, current->invoice);
}

// Returns null without opening anything while an action runs, while there is no overflow button,
// or while no invoice is loaded. The entries are worked out at the moment of opening, and the
// chosen one is started as its own task.
design::DesignMenuPanel *InvoiceDetailPage::openOverflow()
{
    if (m_busy || !m_overflow || !details())
        return nullptr;
    QPointer<InvoiceDetailPage> self(this);
    design::DesignMenuPanel *menu =
        design::openDesignMenu(m_overflow, overflowEntries(), [self](const QVariant &value) {
            if (self && value.canConvert<InvoiceAction>())
                app::startTask(self->run(value.value<InvoiceAction>()));
        });
    menu->setObjectName(QStringLiteral("invoiceDetailOverflow"));
    return menu;
}

bool InvoiceDetailPage::isShown() const
{
    if (Route *route = Route::of(this))
        return route->isActive();
    // A page that sits in no route counts as shown, so the checks made after an await do not hold
    // back its updates.
    return true;
}

// The two flags are set together because a send is also a busy state: run() passes true for
// sending only with sendToSef, and clears both at the end.
void InvoiceDetailPage::setFlags(bool busy, bool sending)
{
    m_busy = busy;
    m_sending = sending;
    // At once: the cards must stop reacting before the action's first dialog shows.
    rebuild();
}

// Makes the provider load the invoice again. Nothing is returned here; the new state comes back
// through the listener set up in follow(), which rebuilds the page.
void InvoiceDetailPage::invalidateDetails()
{
    if (auto *container = ProviderScope::containerOf(this))
        container->invalidate(invoiceDetailProvider(m_invoiceId));
}

// Merges requests: if the invoice, the settings and the proof all change before the event loop
// gets to the timer, the first call starts it, the other two return at once, and the page is
// rebuilt once with all three values.
void InvoiceDetailPage::scheduleRebuild()
{
    if (m_rebuildPending)
        return;
    m_rebuildPending = true;
    QPointer<InvoiceDetailPage> self(this);
    QTimer::singleShot(0, this, [self] {
        // A direct rebuild() in the meantime, as from setFlags(), has cleared the flag and already
        // used the latest values, so the timer then has nothing left to do.
        if (!self || !self->m_rebuildPending)
            return;
        self->rebuild();
    });
}

QWidget *InvoiceDetailPage::unavailable(const QString &text)
{
    auto *label = new QLabel(text);
    label->setObjectName(QStringLiteral("invoiceDetailUnavailable"));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return new design::LumenoPageScaffold(label, new design::LumenoDetailHeader(QStringLiteral("Faktura")));
}

// Replaces the whole page with one of four: an error text, a loading bar, a text for a document
// that no longer exists, or the invoice itself. Clearing the pending flag first lets a change that
// arrives from here on queue a new rebuild.
void InvoiceDetailPage::rebuild()
{
    m_rebuildPending = false;
    int scrolled = 0;
    // The scroll position has to be read before the layout is cleared, since the scrolling body is
    // replaced along with the rest of the page.
    if (m_page) {
        if (auto *scroll = m_page->findChild<design::LumenoScrollingBody *>())
            scrolled = scroll->verticalScrollBar()->value();
    }
    // A click on a button inside the old page can lead here through run() and setFlags() while
    // that button is still emitting its signal, which is why the old widgets are cleared later and
    // not on the spot.
    design::clearLayoutLater(m_layout);
    // The button belongs to the page being removed. openOverflow() refuses to open while this is
    // null; header() sets it again when an invoice is shown.
    m_overflow = nullptr;
    QWidget *page = nullptr;
    if (m_state.hasError()) {
        page = unavailable(QStringLiteral("Faktura nije dostupna."));
    } else if (!m_state.hasValue()) {
        auto *spinner = new QProgressBar;
        spinner->setObjectName(QStringLiteral("invoiceDetailLoading"));
        // A range of 0 to 0 turns the bar into an endless busy indicator, as there is no progress
        // to report.
        spinner->setRange(0, 0);
        spinner->setTextVisible(false);
        spinner->setFixedWidth(160);
        auto *centre = new QWidget;
        auto *box = new QVBoxLayout(centre);
        box->addWidget(spinner, 0, Qt::AlignCenter);
        page = centre;
    } else if (!m_state.value()) {
        // The load succeeded but found no document, for instance because it has been deleted. This
        // is kept apart from the failed load above.
        page = unavailable(QStringLiteral("Dokument više nije dostupan."));
    } else {
        // Used only while the widgets are being built. The handlers they keep copy the ids they
        // need or go back through self, so a later state may replace this one at any time.
        const InvoiceDetails &current = *m_state.value();
        page = new design::LumenoPageScaffold(body(current), header(current));
    }
    m_page = page;
    m_layout->addWidget(page);
    if (scrolled > 0) {
        if (auto *scroll = page->findChild<design::LumenoScrollingBody *>()) {
            // Another rebuild can delete this bar before the timer fires, hence the guarded
            // pointer. If the new content is shorter than the old, the scroll bar limits the value
            // to its own maximum.
            QPointer<QScrollBar> bar = scroll->verticalScrollBar();
            // After the layout has given the new column its height.
            QTimer::singleShot(0, bar, [bar, scrolled] {
                if (bar)
                    bar->setValue(scrolled);
            });
        }
    }
}

QWidget *InvoiceDetailPage::header(const InvoiceDetails &details)
{
    auto *overflow = design::makeDesignIconButton(design::designIcon(design::DesignIcon::MoreVertical),
                                                  QStringLiteral("Dodatne opcije"));
    overflow->setObjectName(QStringLiteral("invoiceDetailOverflowButton"));
    // The button is disabled here for the time an action runs; it comes back because the end of
    // the action rebuilds the page with m_busy false.
    overflow->setEnabled(!m_busy);
    QPointer<InvoiceDetailPage> self(this);
    connect(overflow, &QToolButton::clicked, this, [self] {
        if (self)
            self->openOverflow();
    });
    // Kept as the anchor widget for the menu that openOverflow() opens.
    m_overflow = overflow;
    return new design::LumenoDetailHeader(invoiceDetailTitle(details.invoice, m_documentName), {}, {overflow});
}

// Stacks the numbered blocks below in one column and wraps it in a scrolling body. rebuild() later
// finds that body by its type to carry the scroll position over, so the wrapper's class matters
// there too.
QWidget *InvoiceDetailPage::body(const InvoiceDetails &details)
{
    const database::Invoice &invoice = details.invoice;
    const InvoiceListItem item = invoiceDetailListItem(details);
    QPointer<InvoiceDetailPage> self(this);

    auto *column = new QWidget;
    column->setObjectName(QStringLiteral("invoiceDetailBody"));
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // 1. State and dates.
    auto *stateRow = new QWidget;
    auto *flow = new design::FlowLayout(24, 12, stateRow);
    // A loaded invoice can only have come through follow(), which had found a provider scope, so
    // one can be required here. The badges get the time of this build.
    const auto clock = ProviderScope::require(this).read(app::clockProvider);
    flow->addWidget(new InvoiceStatusBadges(item, clock->now()));
    auto *dates = new QWidget;
    dates->setObjectName(QStringLiteral("invoiceDetailDates"));
    auto *dateColumn = new QVBoxLayout(dates);
    dateColumn->setContentsMargins(0, 0, 0, 0);
    dateColumn->setSpacing(2);
    auto dateLine = [&](const QString &text) {
        auto *label = new QLabel(text);
        label->setFont(design::designFont(design::TextStyle::BodyMedium, label->font()));
        dateColumn->addWidget(label);
    };
    dateLine(QStringLiteral("Izdavanje: ") + formatters::formatDate(invoice.issueDate));
    dateLine(QStringLiteral("Promet: ") + formatters::formatDate(invoice.supplyDate));
    if (invoice.advanceReceivedAt)
        dateLine(QStringLiteral("Prijem avansa: ") + formatters::formatDate(*invoice.advanceReceivedAt));
    flow->addWidget(dates);
    layout->addWidget(stateRow);

    // 2. The client.
    layout->addSpacing(24);
    QStringList clientLines;
    if (invoice.clientTaxId && !invoice.clientTaxId->isEmpty())
        clientLines.append(QStringLiteral("PIB: ") + *invoice.clientTaxId);
    if (invoice.clientRegistrationNumber && !invoice.clientRegistrationNumber->isEmpty())
        clientLines.append(QStringLiteral("MB: ") + *invoice.clientRegistrationNumber);
    clientLines.append(
        joinedParts({invoice.clientAddress, invoice.clientPostalCode, invoice.clientCity, invoice.clientCountry}));
    // Stays empty when the invoice has no client record, and the card then has nothing to open.
    // The lines above come from the invoice's own fields, so they are shown either way.
    std::function<void()> openClient;
    if (details.client)
        openClient = [self] {
            if (self)
                app::startTask(self->openClient());
        };
    auto *client = new design::LumenoSummaryAction(item.clientName, design::designIcon(design::DesignIcon::Business),
                                                   clientLines, std::move(openClient));
    client->setObjectName(QStringLiteral("invoiceClientCard"));
    layout->addWidget(client);

    // 3. The pro-forma it was made from.
    layout->addSpacing(24);
    if (invoice.sourceProformaId) {
        // The id is copied for the handler, which lives on after the details passed to this method
        // are gone.
        const qint64 proformaId = *invoice.sourceProformaId;
        layout->addWidget(linkRow(QStringLiteral("invoiceSourceProforma"), design::DesignIcon::Receipt,
                                  QStringLiteral("Izvorni predračun"), QString(), [self, proformaId] {
                                      if (self)
                                          app::startTask(self->pushEditor(proformaId, false));
                                  }));
        layout->addSpacing(12);
    }

    // 4. The total.
    auto *total = new QLabel(formatters::formatCurrency(invoice.totalAmountMinor, invoice.currency));
    total->setObjectName(QStringLiteral("invoiceDetailTotal"));
    QFont totalFont = design::designFont(design::TextStyle::HeadlineSmall, total->font());
    totalFont.setBold(true);
    total->setFont(totalFont);
    layout->addWidget(total);

    // 5. An advance's use; 6. the advances this document applies.
    auto amount = [&invoice](qint64 minor) { return formatters::formatCurrency(minor, invoice.currency); };
    // Makes a tap handler for one document id. Each row gets its own copy of the id, so the
    // handlers stay valid after the loops and this method have ended.
    auto open = [self](qint64 id) {
        return [self, id] {
            if (self)
                app::startTask(self->openDocument(id));
        };
    };
    if (invoice.documentKind == QLatin1StringView("advance")) {
        const qint64 used = details.advanceUsedMinor();
        // Only a paid advance has anything available. With a total of 100000 minor units and 30000
        // used, a paid one shows 70000 and one in another status shows 0, while the used amount is
        // shown in both cases.
        const qint64 available = invoice.status == QLatin1StringView("paid") ? invoice.totalAmountMinor - used : 0;
        layout->addSpacing(8);
        auto *usedLine = textLine(QStringLiteral("Iskorišćeno: ") + amount(used), design::TextStyle::BodyLarge);
        usedLine->setObjectName(QStringLiteral("invoiceAdvanceUsed"));
        layout->addWidget(usedLine);
        auto *availableLine =
            textLine(QStringLiteral("Raspoloživo: ") + amount(available), design::TextStyle::BodyLarge);
        availableLine->setObjectName(QStringLiteral("invoiceAdvanceAvailable"));
        layout->addWidget(availableLine);
        for (const database::InvoiceAdvanceAllocation &use : details.advanceUses) {
            layout->addSpacing(8);
            layout->addWidget(linkRow(QStringLiteral("invoiceAdvanceUse-") + QString::number(use.finalInvoiceId),
                                      design::DesignIcon::Document,
                                      QStringLiteral("Konačna faktura · ") + amount(use.appliedAmountMinor), QString(),
                                      open(use.finalInvoiceId)));
        }
    }
    // Not tied to a document kind: a document that applies no advances has an empty list and gets
    // no rows.
    for (const InvoiceAdvanceReference &reference : details.advanceReferences) {
        layout->addSpacing(8);
        layout->addWidget(linkRow(QStringLiteral("invoiceAdvanceReference-") + QString::number(reference.advance.id),
                                  design::DesignIcon::Pencil, QStringLiteral("Avansni račun ") + reference.number(),
                                  amount(reference.allocation.appliedAmountMinor), open(reference.advance.id)));
    }

    // 7. The descriptions.
    layout->addSpacing(24);
    auto *heading = new QLabel(QStringLiteral("Opis"));
    heading->setFont(design::designFont(design::TextStyle::TitleMedium, heading->font()));
    layout->addWidget(heading);
    layout->addSpacing(8);
    for (qsizetype i = 0; i < details.items.size(); ++i) {
        const database::InvoiceItem &row = details.items.at(i);
        auto *text =
            new QLabel(descriptionHtml(documents::FormattedDescription::read(row.descriptionJson, row.description)));
        text->setObjectName(QStringLiteral("invoiceDescription-") + QString::number(i));
        // The text is already escaped HTML. Left to detect the format by itself, the label would
        // treat a description without tags as plain text and show the escaped entities literally.
        text->setTextFormat(Qt::RichText);
        text->setWordWrap(true);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        text->setFont(design::designFont(design::TextStyle::BodyLarge, text->font()));
        layout->addWidget(text);
        layout->addSpacing(12);
    }

    // 8. The summary cards; 9. the primary actions.
    layout->addSpacing(12);
    layout->addWidget(summaryGrid(details));
    layout->addSpacing(16);
    layout->addWidget(primaryActions(details));

    // 10. The note.
    if (invoice.note && !invoice.note->trimmed().isEmpty()) {
        auto *note = new QLabel(*invoice.note);
        note->setObjectName(QStringLiteral("invoiceDetailNote"));
        note->setWordWrap(true);
        note->setTextInteractionFlags(Qt::TextSelectableByMouse);
        auto *section = new forms::CollapsibleSection(QStringLiteral("Napomene"), note);
        section->setObjectName(QStringLiteral("invoiceDetailNotes"));
        section->setExpanded(false);
        layout->addSpacing(8);
        layout->addWidget(section);
    }

    auto *scroll = new design::LumenoScrollingBody;
    scroll->addBlock(column);
    return scroll;
}

// Gives a foreign invoice one card, for payments, and other invoices three: SEF, attachments and
// payments. The lines are fixed at build time, so a changed flag or state needs a rebuild to show.
QWidget *InvoiceDetailPage::summaryGrid(const InvoiceDetails &details)
{
    const database::Invoice &invoice = details.invoice;
    const InvoiceListItem item = invoiceDetailListItem(details);
    const InvoiceSettlement settlement = item.settlement();
    QPointer<InvoiceDetailPage> self(this);
    QList<QWidget *> cards;

    if (invoice.market != QLatin1StringView("foreign")) {
        const QString summary = invoiceSefSummary(details);
        QStringList lines;
        // The order of these cases matters. A running send hides the stored state. The "not
        // enabled" text replaces the summary only if the flag is known to be off and the invoice
        // was not sent; an invoice already sent keeps its real state after SEF is switched off,
        // and an unknown flag changes nothing. The comparison is with the exact text from
        // invoiceSefSummary(), so the two wordings must change together.
        if (m_sending)
            lines.append(QStringLiteral("Slanje u toku"));
        else if (loadedSefEnabled() == false && summary == QLatin1StringView("Nije poslato"))
            lines.append(QStringLiteral("SEF nije uključen"));
        else
            lines.append(summary);
        // Left out during a send, when the stored status still describes the attempt before it.
        if (!m_sending && isUncertainSend(invoice))
            lines.append(QStringLiteral("Prethodno slanje nema potvrđen ishod"));
        // Shows at most one time, the first one present in this order. The order is a priority and
        // not a search for the latest: with a status check at 10:00 and an attempt at 12:00, the
        // line shows 10:00.
        for (const std::optional<DateTime> &time :
             {invoice.sefStatusCheckedAt, invoice.sefLastSyncedAt, invoice.sefLastAttemptAt}) {
            if (time) {
                lines.append(invoiceDetailDateTime(*time));
                break;
            }
        }
        auto *sef = new design::LumenoSummaryAction(QStringLiteral("SEF / eFakture"),
                                                    design::designIcon(design::DesignIcon::Cloud), lines, [self] {
                                                        if (self && !self->m_busy)
                                                            app::startTask(self->openSefPanel());
                                                    });
        sef->setObjectName(QStringLiteral("invoiceSefCard"));
        cards.append(sef);

        // The attachments panel comes with the attachment section; until then the card only lists.
        const InvoiceDetailAttachments shown = invoiceDetailAttachments(invoice);
        // A failure text takes the place of the attachment count. The names follow on a second
        // line only when there are attachments to name.
        QStringList attachmentLines{shown.failure.value_or(invoiceAttachmentCountText(shown.attachments.size()))};
        if (!shown.attachments.isEmpty()) {
            QStringList names;
            for (const SefAttachment &attachment : shown.attachments)
                names.append(attachment.name);
            attachmentLines.append(names.join(QStringLiteral(", ")));
        }
        auto *attachments = new design::LumenoSummaryAction(
            QStringLiteral("Prilozi"), design::designIcon(design::DesignIcon::PaperClip), attachmentLines);
        attachments->setObjectName(QStringLiteral("invoiceAttachmentsCard"));
        cards.append(attachments);
    }

    QStringList paymentLines{invoicePaymentStateText(invoice, settlement),
                             formatters::formatCurrency(settlement.paidMinor(), invoice.currency) +
                                 QStringLiteral(" / ") +
                                 formatters::formatCurrency(invoice.totalAmountMinor, invoice.currency)};
    if (details.advancePaidMinor() > 0)
        paymentLines.append(QStringLiteral("Avansom: ") +
                            formatters::formatCurrency(details.advancePaidMinor(), invoice.currency));
    // The card always shows the amounts but opens the payments only when that action is offered;
    // otherwise it gets an empty function. The handler tests m_busy at the time of the tap.
    std::function<void()> openPayments;
    if (actions().contains(InvoiceAction::payments))
        openPayments = [self] {
            if (self && !self->m_busy)
                app::startTask(self->run(InvoiceAction::payments));
        };
    auto *payment =
        new design::LumenoSummaryAction(QStringLiteral("Naplata"), design::designIcon(design::DesignIcon::Wallet),
                                        paymentLines, std::move(openPayments));
    payment->setObjectName(QStringLiteral("invoicePaymentCard"));
    cards.append(payment);
    return new design::LumenoSummaryGrid(cards);
}

// Builds at most two buttons, one for adding a payment and one for editing. The row is returned
// even when neither applies, so body() can add it without a check.
QWidget *InvoiceDetailPage::primaryActions(const InvoiceDetails &details)
{
    const QList<InvoiceAction> allowed = actions();
    const InvoiceSettlement settlement = invoiceDetailListItem(details).settlement();
    QPointer<InvoiceDetailPage> self(this);
    QList<QWidget *> buttons;
    // The action being offered is not enough: the settlement must be active and something must be
    // left to pay. With 1000 due and 400 paid, 600 remains and the button appears; at 1000 paid it
    // is gone.
    if (allowed.contains(InvoiceAction::addPayment) && settlement.active() && settlement.remainingMinor() > 0) {
        auto *pay = new QPushButton(invoiceActionIcon(InvoiceAction::addPayment), QStringLiteral("Evidentiraj uplatu"));
        pay->setObjectName(QStringLiteral("invoiceDetailAddPayment"));
        pay->setEnabled(!m_busy);
        pay->setFixedHeight(design::LumenoActionRow::actionHeight);
        connect(pay, &QPushButton::clicked, this, [self] {
            if (self)
                app::startTask(self->run(InvoiceAction::addPayment));
        });
        buttons.append(pay);
    }
    // Completing and editing share one button and one handler, and both open the same editor. When
    // both are offered, the label for completing wins.
    const bool complete = allowed.contains(InvoiceAction::complete);
    if (complete || allowed.contains(InvoiceAction::edit)) {
        auto *edit = outlinedButton(design::designIcon(design::DesignIcon::Pencil),
                                    complete ? QStringLiteral("Dopuni podatke") : QStringLiteral("Izmeni"),
                                    QStringLiteral("invoiceDetailEdit"));
        edit->setEnabled(!m_busy);
        connect(edit, &QPushButton::clicked, this, [self] {
            if (self)
                app::startTask(self->edit());
        });
        buttons.append(edit);
    }
    auto *row = new design::LumenoActionRow(buttons);
    row->setObjectName(QStringLiteral("invoicePrimaryActions"));
    return row;
}

// Builds the panel's content from a snapshot of the invoice; page rebuilds do not touch it while
// it is open. Its buttons do no work themselves: they close the panel with a choice, and
// openSefPanel() acts on it afterwards.
QWidget *InvoiceDetailPage::sefPanelContent(const InvoiceDetails &details, const std::optional<bool> &sefEnabled)
{
    const database::Invoice &invoice = details.invoice;
    const QString summary = invoiceSefSummary(details);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("invoiceSefPanel"));
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);

    auto *title = textLine(summary, design::TextStyle::TitleMedium);
    title->setObjectName(QStringLiteral("invoiceSefPanelSummary"));
    layout->addWidget(title);
    if (sefEnabled == false)
        layout->addWidget(textLine(QStringLiteral("SEF nije uključen za agenciju."), design::TextStyle::BodyMedium));
    if (invoice.sefLastAttemptAt)
        layout->addWidget(
            textLine(QStringLiteral("Poslednji pokušaj: ") + invoiceDetailDateTime(*invoice.sefLastAttemptAt),
                     design::TextStyle::BodyMedium));
    if (invoice.sefStatusCheckedAt)
        layout->addWidget(
            textLine(QStringLiteral("Poslednja provera: ") + invoiceDetailDateTime(*invoice.sefStatusCheckedAt),
                     design::TextStyle::BodyMedium));
    // The summary text doubles as the state here, so this string has to match the one
    // invoiceSefSummary() returns or the explanation disappears.
    if (summary == QLatin1StringView("Potrebna provera"))
        layout->addWidget(textLine(QStringLiteral("Dok se prethodni pokušaj ne razreši, faktura se ne može ponovo "
                                                  "poslati. Neizvestan storno takođe se ne ponavlja."),
                                   design::TextStyle::BodyMedium, true));
    // Only a stored error recognised as this kind of rejection adds a message; for others the
    // panel says nothing at this point.
    if (const auto rejection = SefDemoValidationRejection::fromStoredError(invoice.sefLastError))
        layout->addWidget(textLine(sefRejectionUserMessage(rejection), design::TextStyle::BodyMedium));

    // The document actions, each closing the panel with itself.
    const QList<InvoiceAction> allowed = actions();
    // Adds one row with those candidates that are also offered, in the order given.
    auto buttonRow = [&](const QList<InvoiceAction> &candidates) {
        auto *row = new QWidget;
        auto *flow = new design::FlowLayout(8, 8, row);
        int count = 0;
        for (InvoiceAction action : candidates) {
            if (!allowed.contains(action))
                continue;
            // A send is dropped only if SEF is known to be off. With an unknown flag the button
            // stays.
            if (action == InvoiceAction::sendToSef && sefEnabled == false)
                continue;
            auto *button = outlinedButton(invoiceActionIcon(action), invoiceActionLabel(action, invoice),
                                          QStringLiteral("invoiceSefAction-") + invoiceActionName(action));
            // The content is not inside a panel yet while this runs, so the handler keeps the
            // content and looks for the panel around it at the time of the click.
            QPointer<QWidget> holder(content);
            connect(button, &QPushButton::clicked, button, [holder, action] {
                if (auto *panel = design::LumenoDetailPanel::of(holder))
                    panel->closeWith(QVariant::fromValue(action));
            });
            flow->addWidget(button);
            ++count;
        }
        // A row without buttons would leave an empty gap with its spacing. It has not been given
        // to a layout yet, so it can be deleted directly.
        if (count == 0) {
            delete row;
            return;
        }
        layout->addWidget(row);
        layout->addSpacing(2);
    };
    layout->addSpacing(6);
    // Recovery takes the place of the plain refresh: when both are offered, only recovery is shown
    // beside sending. buttonRow() still filters the list, so adding the refresh here does not
    // force it to appear.
    QList<InvoiceAction> first{InvoiceAction::sendToSef, InvoiceAction::recoverSef};
    if (!allowed.contains(InvoiceAction::recoverSef))
        first.append(InvoiceAction::refreshSefStatus);
    buttonRow(first);
    buttonRow({InvoiceAction::downloadSefPdf, InvoiceAction::downloadSefXml});

    auto *ids = new QWidget;
    auto *idRows = new QVBoxLayout(ids);
    idRows->setContentsMargins(0, 0, 0, 0);
    idRows->setSpacing(4);
    // The label also forms the object name, as in "invoiceSefId-Request ID", so rewording a label
    // changes the name by which the value is found.
    auto idRow = [&](const QString &name, const QString &value) {
        auto *row = new QWidget;
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(16);
        auto *label = new QLabel(name);
        label->setFixedWidth(140);
        auto *text = new QLabel(value);
        text->setObjectName(QStringLiteral("invoiceSefId-") + name);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        line->addWidget(label);
        line->addWidget(text, 1);
        idRows->addWidget(row);
    };
    if (invoice.sefInvoiceId)
        idRow(QStringLiteral("Invoice ID"), QString::number(*invoice.sefInvoiceId));
    if (invoice.sefSalesInvoiceId)
        idRow(QStringLiteral("Sales Invoice ID"), QString::number(*invoice.sefSalesInvoiceId));
    if (invoice.sefRequestId)
        idRow(QStringLiteral("Request ID"), *invoice.sefRequestId);
    auto *idSection = new forms::CollapsibleSection(QStringLiteral("SEF identifikatori"), ids);
    idSection->setObjectName(QStringLiteral("invoiceSefIds"));
    idSection->setExpanded(false);
    layout->addWidget(idSection);

    auto *agency =
        new QPushButton(design::designIcon(design::DesignIcon::Settings), QStringLiteral("Podešavanja agencije"));
    agency->setObjectName(QStringLiteral("invoiceSefAgency"));
    agency->setProperty("variant", QStringLiteral("text"));
    QPointer<QWidget> holder(content);
    connect(agency, &QPushButton::clicked, agency, [holder] {
        if (auto *panel = design::LumenoDetailPanel::of(holder))
            panel->closeWith(kAgencyChoice);
    });
    layout->addWidget(agency, 0, Qt::AlignLeft);
    return content;
}

// Shows the SEF panel, waits until it closes and then carries out the choice made in it. Does
// nothing while an action runs or before the invoice is loaded.
QCoro::Task<> InvoiceDetailPage::openSefPanel()
{
    const std::optional<InvoiceDetails> current = details();
    if (m_busy || !current)
        co_return;
    QPointer<InvoiceDetailPage> self(this);
    std::optional<bool> sefEnabled;
    // The flag is read from the container at this moment, not from the value a listener last
    // delivered. A flag that is loading or failed leaves the optional empty, which the panel
    // treats as unknown.
    if (auto *container = ProviderScope::containerOf(this)) {
        const AsyncValue<bool> flag = container->read(invoiceSefEnabledProvider(m_invoiceId));
        if (flag.hasValue() && !flag.hasError())
            sefEnabled = flag.value();
    }
    QWidget *content = sefPanelContent(*current, sefEnabled);
    const QVariant choice = co_await design::openLumenoDetailPanel(this, QStringLiteral("SEF / eFakture"), content);
    // The page may have been destroyed or lost its active route while the panel was open. The
    // pointer is tested first because isShown() is a member call.
    if (!self || !isShown())
        co_return;
    // The exact types are compared, since a variant can often be converted between enum and
    // string, which could mix up the two kinds of choice. A panel closed with anything else, or
    // with no choice, leads to no action.
    if (choice.metaType() == QMetaType::fromType<InvoiceAction>()) {
        co_await run(choice.value<InvoiceAction>());
    } else if (choice.metaType() == QMetaType::fromType<QString>() && choice.toString() == kAgencyChoice) {
        co_await openAgency();
    }
}

// Runs one action with the page marked busy around it. The flag is set before the first await, so
// a second call made meanwhile returns at once. The action works on its own copy of the details,
// which a reload in the meantime cannot change.
QCoro::Task<> InvoiceDetailPage::run(InvoiceAction action)
{
    const std::optional<InvoiceDetails> current = details();
    if (m_busy || !current)
        co_return;
    QPointer<InvoiceDetailPage> self(this);
    setFlags(true, action == InvoiceAction::sendToSef);
    InvoiceActionCallbacks callbacks;
    callbacks.onChanged = [self]() -> QCoro::Task<> {
        if (self && self->isShown())
            self->invalidateDetails();
        co_return;
    };
    callbacks.onDeleted = [self] {
        if (!self)
            return;
        // Once its document is deleted, the page takes its own route off the stack, provided that
        // route is the active one. A page without a route or navigator has nothing to remove and
        // stays. The removal can destroy the page, which is why self is tested again after the
        // action.
        if (Route *route = Route::of(self); route && route->navigator() && route->isActive())
            route->navigator()->remove(route);
    };
    callbacks.onOpenInvoice = [self](qint64 invoiceId) -> QCoro::Task<> {
        if (self)
            co_await self->pushEditor(invoiceId, false);
    };
    callbacks.agencySettingsPage = m_pages.agencySettings;
    // The exception is held back so that the code resetting the flags is reached after a failure
    // too; it is then thrown on to the caller.
    std::exception_ptr failure;
    try {
        co_await InvoiceActionController::runAction(this, *current, action, std::move(callbacks));
    } catch (...) {
        failure = std::current_exception();
    }
    if (self && isShown())
        setFlags(false, false);
    if (failure)
        std::rethrow_exception(failure);
}

// Serves both the edit and the complete button. The editor may change this very invoice, so it is
// loaded again afterwards.
QCoro::Task<> InvoiceDetailPage::edit()
{
    if (m_busy || !details())
        co_return;
    co_await pushEditor(m_invoiceId, true);
}

// Opens the editor for this or another invoice. Only a caller that edits the invoice shown here
// passes true for reloadAfter; the source pro-forma and invoices opened by an action are pushed
// without a reload.
QCoro::Task<> InvoiceDetailPage::pushEditor(qint64 invoiceId, bool reloadAfter)
{
    InvoiceEditorRequest request;
    request.invoiceId = invoiceId;
    request.market = InvoiceMarket::domestic;
    request.documentKind = InvoiceDocumentKind::invoice;
    // The navigator gets a function that may be called without this page, so it captures copies of
    // the page factories and the request instead of the page itself.
    const InvoicePages pages = m_pages;
    auto build = [pages, request] { return pages.makeEditor(request); };
    if (reloadAfter) {
        co_await pushAndReload(std::move(build));
        co_return;
    }
    // No guarded pointer to the page is needed on this path, because nothing touches the page
    // after the await.
    QPointer<Navigator> stack = Navigator::of(this);
    if (stack)
        co_await stack->push(std::move(build));
}

// Pushes a page and loads the invoice again once the push has finished, provided this page still
// exists and is shown. Without a navigator nothing is opened and nothing is reloaded.
QCoro::Task<> InvoiceDetailPage::pushAndReload(std::function<QWidget *()> build)
{
    QPointer<InvoiceDetailPage> self(this);
    QPointer<Navigator> stack = Navigator::of(this);
    if (!stack)
        co_return;
    co_await stack->push(std::move(build));
    if (self && isShown())
        invalidateDetails();
}

// Goes through the reloading push, so the invoice is loaded again after the agency settings have
// been open.
QCoro::Task<> InvoiceDetailPage::openAgency()
{
    const InvoicePages pages = m_pages;
    auto build = [pages] { return pages.makeAgency(); };
    co_await pushAndReload(std::move(build));
}

QCoro::Task<> InvoiceDetailPage::openClient()
{
    const std::optional<InvoiceDetails> current = details();
    if (m_busy || !current || !current->client)
        co_return;
    const InvoicePages pages = m_pages;
    // Copied because a reload can replace the details before the client page is built. The profile
    // is pushed without reloading the invoice on return.
    const database::Client client = *current->client;
    auto build = [pages, client] { return pages.makeClientProfile(client); };
    QPointer<Navigator> stack = Navigator::of(this);
    if (stack)
        co_await stack->push(std::move(build));
}

// Opens a linked document in a further page of this same class, on top of this one. The new page
// has its own state and subscriptions, and receives the page factories so that it can open
// documents in turn.
QCoro::Task<> InvoiceDetailPage::openDocument(qint64 invoiceId)
{
    if (m_busy)
        co_return;
    const InvoicePages pages = m_pages;
    auto build = [pages, invoiceId]() -> QWidget * { return new InvoiceDetailPage(invoiceId, pages); };
    QPointer<Navigator> stack = Navigator::of(this);
    if (stack)
        co_await stack->push(std::move(build));
}

} // namespace korvik::invoices

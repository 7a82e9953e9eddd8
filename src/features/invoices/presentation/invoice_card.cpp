/*
 * Shows one invoice as a card, a table row or a compact row and runs the actions of its menu. A
 * change of item, layout or document name discards the drawn surface and builds a new one, so
 * pointers into the old surface must not outlive rebuild(). Once shown inside a provider scope,
 * the card listens for the document name and for two flags that are read when the menu opens. A
 * tap goes to open(), which pushes a page; a menu choice goes to act(), which pushes a page too or
 * loads the details for the action controller. m_busy blocks taps, menu and actions during such a
 * run.
 */
#include "features/invoices/presentation/invoice_card.h"

#include "app/design/design_card.h"
#include "app/design/design_icons.h"
#include "app/design/design_label.h"
#include "app/design/design_menu_panel.h"
#include "app/design/design_table_row.h"
#include "app/design/design_top_bar.h"
#include "app/design/design_typography.h"
#include "app/hooks/task_runner.h"
#include "app/navigation/navigator.h"
#include "app/providers/provider_scope.h"
#include "app/services/providers.h"
#include "core/forms/ui/action_feedback.h"
#include "features/clients/presentation/client_identity.h"
#include "features/invoices/application/invoices_providers.h"
#include "features/invoices/data/invoice_repository.h"
#include "features/invoices/presentation/actions/invoice_action_controller.h"
#include "features/invoices/presentation/actions/invoice_action_menu.h"
#include "features/invoices/presentation/invoice_card_layout.h"
#include "features/invoices/presentation/invoice_sef_badge.h"
#include "features/invoices/presentation/invoice_status_badges.h"
#include "features/settings/domain/invoice_settings.h"

#include <QCoro/QCoroFuture>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvik::invoices {

using app::navigation::Navigator;
using app::providers::AsyncValue;
using app::providers::ProviderScope;

namespace {

// Shown by act() both when the invoice can no longer be found and when the repository or the
// controller throws.
const QString kActionFailed = QStringLiteral("Akcija nije dostupna. Pokušajte ponovo.");

design::DesignLabel *textLine(const QString &text, int maxLines, design::TextStyle style, bool bold = false,
                              bool muted = false)
{
    auto *label = new design::DesignLabel(text, maxLines);
    QFont font = design::designFont(style, label->font());
    if (bold)
        font.setBold(true);
    label->setFont(font);
    if (muted)
        label->setInk([](const design::DesignColors &colors) { return colors.onSurfaceVariant; });
    // With the width ignored, a long client name cannot widen its column; the share given by the
    // row's layout decides instead.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return label;
}

// Stacks the children from the top and becomes their parent. Each number is the gap above its
// child and is dropped for the first one, so a column never starts with empty space. An empty list
// gives a blank box, which the table row uses for a pro-forma.
QWidget *column(const QList<std::pair<QWidget *, int>> &children)
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (const auto &[child, gapBefore] : children) {
        if (gapBefore > 0 && layout->count() > 0)
            layout->addSpacing(gapBefore);
        layout->addWidget(child);
    }
    // Takes up the spare height when a neighbouring column is taller; without it the children
    // would be spread apart.
    layout->addStretch(1);
    box->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return box;
}

// Parameters by value: the card may be gone, or showing another document, when the page closes.
QCoro::Task<> pushEditor(QPointer<QWidget> from, InvoicePages pages, InvoiceEditorRequest request)
{
    // The navigator is looked up before the first suspension, so `from` may disappear while the
    // page is open. A widget that is already gone, or has no navigator, ends the call quietly.
    QPointer<Navigator> stack = from ? Navigator::of(from) : nullptr;
    if (!stack)
        co_return;
    // Captures copies, because the builder must not depend on the card that asked for the page.
    auto build = [pages, request] { return pages.makeEditor(request); };
    co_await stack->push(std::move(build));
}

QCoro::Task<> pushDetail(QPointer<QWidget> from, InvoicePages pages, qint64 invoiceId)
{
    QPointer<Navigator> stack = from ? Navigator::of(from) : nullptr;
    if (!stack)
        co_return;
    auto build = [pages, invoiceId] { return pages.makeDetail(invoiceId); };
    co_await stack->push(std::move(build));
}

// These actions only lead to a page, so act() passes them to open() without loading details or
// marking the card busy. Any other action runs through the controller.
bool opensWithoutRun(InvoiceAction action)
{
    return action == InvoiceAction::view || action == InvoiceAction::edit || action == InvoiceAction::complete ||
           action == InvoiceAction::convert;
}

} // namespace

// Draws at once from the item alone; the document name from the settings and the menu flags arrive
// later through follow().
InvoiceCard::InvoiceCard(InvoiceListItem item, bool compact, bool tableRow, InvoicePages pages, QWidget *parent)
    : QWidget(parent), m_item(std::move(item)), m_compact(compact), m_tableRow(tableRow), m_pages(std::move(pages)),
      m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    rebuild();
}

InvoiceCard::~InvoiceCard() = default;

void InvoiceCard::setItem(InvoiceListItem item)
{
    // Handing over an equal item costs nothing and keeps the present widgets, including the button
    // an open menu belongs to.
    if (item == m_item)
        return;
    m_item = std::move(item);
    // The new item may belong to another company, whose storno switch is a separate one. The call
    // does nothing before follow() has started or when the company is unchanged.
    followCompany();
    rebuild();
}

void InvoiceCard::setTableRow(bool tableRow)
{
    if (tableRow == m_tableRow)
        return;
    m_tableRow = tableRow;
    rebuild();
}

void InvoiceCard::setDocumentName(const std::optional<QString> &name)
{
    if (name == m_documentName)
        return;
    m_documentName = name;
    rebuild();
}

InvoiceCardTexts InvoiceCard::texts() const
{
    return invoiceCardTexts(m_item, m_documentName);
}

bool InvoiceCard::usesSingleRow() const
{
    // Only buildCard() sets the layout, so both row forms answer false.
    return m_cardLayout && m_cardLayout->isSingleRow();
}

bool InvoiceCard::hasHeightForWidth() const
{
    return true;
}

int InvoiceCard::heightForWidth(int width) const
{
    // The layout must be asked for each width, since wrapped lines and the card's own arrangement
    // make the height depend on it.
    return m_layout->heightForWidth(width);
}

QSize InvoiceCard::sizeHint() const
{
    // The compact row shares the 760 of the card. The height is worked out for the same width, so
    // the two values of the hint belong together.
    const int width = m_tableRow ? 1000 : 760;
    return QSize(width, heightForWidth(width));
}

void InvoiceCard::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    follow();
}

// Runs at every show because a card can be built before it stands inside a provider scope. It
// tries again until a container is found, and m_following then keeps later shows from subscribing
// twice.
void InvoiceCard::follow()
{
    if (m_following || !ProviderScope::containerOf(this))
        return;
    m_following = true;
    QPointer<InvoiceCard> self(this);
    app::providers::listenWhileAlive(this, app::invoiceSettingsProvider,
                                     [self](const AsyncValue<settings::InvoiceSettings> &state) {
                                         // While the settings are loading or have failed, the last
                                         // known name stays, so the card does not flicker back to
                                         // a default title.
                                         if (!self || !state.hasValue())
                                             return;
                                         const std::optional<QString> name = state.value().documentName();
                                         if (name == self->m_documentName)
                                             return;
                                         self->m_documentName = name;
                                         self->rebuild();
                                     });
    app::providers::listenWhileAlive(this, app::sefDocumentServicesPresentProvider,
                                     [self](const AsyncValue<bool> &state) {
                                         // No rebuild is needed, as menuEntries() reads the flag
                                         // when the menu opens. Without a value it falls to false.
                                         if (self)
                                             self->m_sefServicesPresent = state.hasValue() && state.value();
                                     });
    followCompany();
}

void InvoiceCard::followCompany()
{
    if (!m_following || m_followedCompany == m_item.invoice.companyId)
        return;
    // The old subscription goes first, so a late answer for the former company cannot set the flag
    // for the new one.
    delete m_companySubscription;
    m_followedCompany = m_item.invoice.companyId;
    // Off until the new company's provider answers. The reset stands before the subscription so
    // that it cannot overwrite a value delivered while subscribing.
    m_stornoEnabled = false;
    QPointer<InvoiceCard> self(this);
    m_companySubscription = app::providers::listenWhileAlive(
        this, app::sefStornoEnabledProvider(m_item.invoice.companyId), [self](const AsyncValue<bool> &state) {
            if (self)
                self->m_stornoEnabled = state.hasValue() && state.value();
        });
}

void InvoiceCard::rebuild()
{
    // The old surface leaves the layout and is hidden at once, but is normally deleted later,
    // because one of its children may still be handling the event that led here. With
    // m_drawingOnly set it is deleted on the spot.
    if (m_surface) {
        m_layout->removeWidget(m_surface);
        m_surface->hide();
        if (m_drawingOnly)
            delete m_surface;
        else
            m_surface->deleteLater();
    }
    // The layout belonged to the old surface; a row form would otherwise leave usesSingleRow()
    // reading a deleted object.
    m_cardLayout = nullptr;
    // The table row takes precedence over the compact flag.
    QWidget *surface = m_tableRow ? buildTableRow() : (!m_compact ? buildCard() : buildCompactRow());
    surface->setObjectName(QStringLiteral("invoiceCard-") + QString::number(m_item.invoice.id));
    m_surface = surface;
    m_layout->addWidget(surface);
    // The new surface may need another height, so the parent layout has to ask again.
    updateGeometry();
}

void InvoiceCard::makeMenuButton()
{
    auto *button = design::makeDesignIconButton(design::designIcon(design::DesignIcon::MoreVertical),
                                                QStringLiteral("Akcije fakture"));
    button->setObjectName(QStringLiteral("invoiceMenu-") + QString::number(m_item.invoice.id));
    button->setFixedSize(InvoiceCardLayout::menuSize, InvoiceCardLayout::menuSize);
    QPointer<InvoiceCard> self(this);
    connect(button, &QToolButton::clicked, this, [self] {
        if (self)
            self->openMenu();
    });
    m_menuButton = button;
    // A rebuild in the middle of a run makes a fresh button; this carries the disabled state and
    // the hourglass over to it.
    setBusy(m_busy);
}

void InvoiceCard::setBusy(bool busy)
{
    // Stored before the button is checked, so the state holds even when there is no button to show
    // it.
    m_busy = busy;
    if (!m_menuButton)
        return;
    m_menuButton->setEnabled(!busy);
    m_menuButton->setIcon(design::designIcon(busy ? design::DesignIcon::Hourglass : design::DesignIcon::MoreVertical));
}

QWidget *InvoiceCard::amountBlock(bool small) const
{
    const InvoiceCardTexts t = texts();
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    auto line = [&](const QString &text, const QString &key, bool strong) {
        auto *label = new QLabel(text);
        label->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        QFont font =
            design::designFont(strong ? (small ? design::TextStyle::TitleSmall : design::TextStyle::TitleMedium)
                                      : design::TextStyle::BodySmall,
                               label->font());
        font.setBold(strong);
        label->setFont(font);
        if (!key.isEmpty())
            label->setObjectName(key);
        layout->addWidget(label);
    };
    line(t.amount, QStringLiteral("invoiceAmount-") + QString::number(m_item.invoice.id), true);
    // Relies on invoiceCardTexts filling the paid and the remaining line together, since the
    // second is dereferenced without a check of its own.
    if (t.paidLine) {
        line(*t.paidLine, QString(), false);
        line(*t.remainingLine, QString(), false);
    }
    layout->addStretch(1);
    box->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return box;
}

QWidget *InvoiceCard::buildCard()
{
    const InvoiceCardTexts t = texts();
    QList<std::pair<QWidget *, int>> info;
    info.append({textLine(t.numberLine, 1, design::TextStyle::TitleMedium, true), 0});
    auto *identity = new clients::ClientIdentity(m_item.clientName, m_item.clientTaxId, t.foreignClient);
    identity->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    info.append({identity, 6});
    if (!m_item.firstItemDescription.isEmpty())
        info.append({textLine(m_item.firstItemDescription, 1, design::TextStyle::BodyMedium, false, true), 4});
    info.append({textLine(t.issueDate, 1, design::TextStyle::BodyMedium), 8});
    if (t.cardShowsSefLine) {
        auto *sef = textLine(t.sefLine, 2, design::TextStyle::BodySmall, false, true);
        sef->setObjectName(QStringLiteral("sefStatus-") + QString::number(m_item.invoice.id));
        info.append({sef, 2});
    }
    if (t.checkTimeLine)
        info.append({textLine(*t.checkTimeLine, 1, design::TextStyle::BodySmall, false, true), 2});

    QList<std::pair<QWidget *, int>> badges{{new InvoiceStatusBadges(m_item), 0}};
    // A pro-forma gets no SEF badge.
    if (!t.proforma)
        badges.append({new InvoiceSefBadge(m_item.invoice), 8});

    // Must come before the layout is made, which takes the new m_menuButton; the previous one
    // belongs to the discarded surface.
    makeMenuButton();
    auto *card = new design::DesignCard;
    auto *layout = new InvoiceCardLayout(column(info), amountBlock(false), column(badges), m_menuButton, card);
    layout->setContentsMargins(16, 14, 8, 14);
    m_cardLayout = layout;
    QPointer<InvoiceCard> self(this);
    card->setOnTap([self] {
        if (self && !self->m_busy)
            app::startTask(self->open());
    });
    return card;
}

QWidget *InvoiceCard::buildTableRow()
{
    const InvoiceCardTexts t = texts();
    auto *cells = new QWidget;
    auto *row = new QHBoxLayout(cells);
    row->setContentsMargins(0, 0, 0, 0);
    // The heading's spacing, so the cells stand under their titles.
    row->setSpacing(8);

    QList<std::pair<QWidget *, int>> first{{textLine(t.numberLine, 1, design::TextStyle::TitleSmall, true), 0},
                                           {textLine(m_item.clientName, 1, design::TextStyle::BodyMedium), 2}};
    if (m_item.clientTaxId)
        first.append(
            {textLine(QStringLiteral("PIB: ") + *m_item.clientTaxId, 1, design::TextStyle::BodySmall, false, true), 2});
    // The first three cells share what the fixed cells, the button and the gaps leave, in the
    // ratio 3:2:2. With 700 pixels left they get 300, 200 and 200.
    row->addWidget(column(first), 3);

    QList<std::pair<QWidget *, int>> second{{textLine(t.issueDate, 1, design::TextStyle::BodyMedium), 0}};
    if (!m_item.firstItemDescription.isEmpty())
        second.append({textLine(m_item.firstItemDescription, 2, design::TextStyle::BodySmall, false, true), 2});
    row->addWidget(column(second), 2);
    row->addWidget(amountBlock(true), 2);

    auto *status = column({{new InvoiceStatusBadges(m_item), 0}});
    status->setFixedWidth(150);
    status->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    row->addWidget(status);

    QList<std::pair<QWidget *, int>> sefCell;
    if (!t.proforma) {
        sefCell.append({new InvoiceSefBadge(m_item.invoice), 0});
        auto *sef = textLine(t.sefLine, 2, design::TextStyle::BodySmall, false, true);
        sef->setObjectName(QStringLiteral("sefStatus-") + QString::number(m_item.invoice.id));
        sefCell.append({sef, 4});
        if (t.checkDateLine)
            sefCell.append({textLine(*t.checkDateLine, 2, design::TextStyle::BodySmall, false, true), 2});
    }
    // Added even when empty, so a pro-forma's menu button stays in line with those of the other
    // rows.
    auto *sefBox = column(sefCell);
    sefBox->setFixedWidth(155);
    sefBox->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    row->addWidget(sefBox);

    makeMenuButton();
    row->addWidget(m_menuButton, 0, Qt::AlignVCenter);

    QPointer<InvoiceCard> self(this);
    return new design::DesignTableRow(cells, [self] {
        if (self && !self->m_busy)
            app::startTask(self->open());
    });
}

// Number, client and amount get equal shares. Status and SEF badges are left out, and the menu
// stays the way to the actions.
QWidget *InvoiceCard::buildCompactRow()
{
    const InvoiceCardTexts t = texts();
    auto *cells = new QWidget;
    auto *row = new QHBoxLayout(cells);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(textLine(t.numberLine, 1, design::TextStyle::TitleSmall, true), 2);
    row->addWidget(textLine(m_item.clientName, 2, design::TextStyle::BodyMedium), 2);
    row->addWidget(amountBlock(true), 2);
    makeMenuButton();
    row->addWidget(m_menuButton, 0, Qt::AlignVCenter);
    QPointer<InvoiceCard> self(this);
    return new design::DesignTableRow(cells, [self] {
        if (self && !self->m_busy)
            app::startTask(self->open());
    });
}

QList<design::DesignMenuEntry> InvoiceCard::menuEntries() const
{
    bool refreshed = false;
    if (auto *container = ProviderScope::containerOf(this)) {
        // Read once per opening, not followed. A proof alone is not enough: it must also hold for
        // the invoice as this card has it. Outside a provider scope `refreshed` stays false.
        const std::optional<SefRefreshProof> proof = container->read(sefStornoRefreshProofProvider(m_item.invoice.id));
        refreshed = proof && wasSefStatusExplicitlyRefreshed(m_item.invoice, *proof);
    }
    return invoiceMenuEntries(m_item.invoice, refreshed, m_stornoEnabled, m_sefServicesPresent);
}

design::DesignMenuPanel *InvoiceCard::openMenu()
{
    if (m_busy || !m_menuButton)
        return nullptr;
    QPointer<InvoiceCard> self(this);
    return design::openDesignMenu(m_menuButton, menuEntries(), [self](const QVariant &value) {
        // The choice can arrive after the card is gone, and a value that is not an InvoiceAction
        // is ignored.
        if (self && value.canConvert<InvoiceAction>())
            app::startTask(self->act(value.value<InvoiceAction>()));
    });
}

QCoro::Task<> InvoiceCard::act(InvoiceAction action)
{
    // Checked again here, since a run may have begun between the opening of the menu and the
    // choice.
    if (m_busy)
        co_return;
    if (opensWithoutRun(action)) {
        co_await open(action);
        co_return;
    }
    QPointer<InvoiceCard> self(this);
    // Set before the first suspension, so a second choice or tap during the loading is turned
    // away.
    setBusy(true);
    const qint64 id = m_item.invoice.id;
    try {
        const auto repository = ProviderScope::require(this).read(app::invoiceRepositoryProvider);
        const std::optional<InvoiceDetails> details = co_await repository->getDetails(id);
        // The card may have been destroyed during the wait; from here on no member may be touched
        // without this check.
        if (!self)
            co_return;
        // Thrown so that a missing invoice takes the same path as a failed call: feedback, then
        // the release of the busy state.
        if (!details)
            throw StateError(kActionFailed);
        InvoiceActionCallbacks callbacks;
        const InvoicePages pages = m_pages;
        // Holds its own copy of the pages and a guarded pointer, so a call after the card's end
        // reaches pushEditor with null and opens nothing.
        callbacks.onOpenInvoice = [self, pages](qint64 invoiceId) {
            InvoiceEditorRequest request;
            request.invoiceId = invoiceId;
            return pushEditor(self.data(), pages, request);
        };
        callbacks.agencySettingsPage = pages.agencySettings;
        co_await InvoiceActionController::runAction(this, *details, action, std::move(callbacks));
    } catch (const std::exception &) {
        if (self)
            forms::showActionFeedback(this, kActionFailed, forms::FeedbackKind::Error);
    }
    // Reached after success and after a caught failure alike; otherwise the card would stay
    // locked.
    if (self)
        setBusy(false);
}

QCoro::Task<> InvoiceCard::open(std::optional<InvoiceAction> action)
{
    const bool proforma = m_item.invoice.documentKind == QLatin1StringView("proforma");
    // A plain tap carries no action and counts as view. A pro-forma skips this branch and opens in
    // the editor even for view.
    if (!proforma && (!action || *action == InvoiceAction::view))
        return pushDetail(this, m_pages, m_item.invoice.id);
    InvoiceEditorRequest request;
    request.invoiceId = m_item.invoice.id;
    // An empty action compares unequal, so only an explicit convert sets it; edit and complete
    // open the same editor without converting.
    request.convertOnOpen = action == InvoiceAction::convert;
    return pushEditor(this, m_pages, request);
}

} // namespace korvik::invoices

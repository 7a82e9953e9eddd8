/*
 * Lays out a section header: an icon tile, a title with an optional subtitle, and a flow of
 * actions. The public constructors settle on a style and hand over to the private one, which
 * builds the title block and the actions box and gives both to a private layout. That layout
 * chooses between one row and two stacked blocks by width. Measuring and placing run through the
 * same routine, so the height reported for a width is the height the blocks are given.
 */
#include "app/design/lumeno_page_header.h"

#include "app/design/design_colors.h"
#include "app/design/design_icon_view.h"
#include "app/design/design_label.h"
#include "app/design/design_typography.h"
#include "app/design/flow_layout.h"
#include "app/design/layout_support.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace korvik::design {

namespace {

constexpr int besideGap = 24;
constexpr int underGap = 16;
// Empty space under the whole header. It is set as the layout's bottom margin and also added by
// hand in the size queries, because a custom layout has to count its margins itself.
constexpr int spaceBelow = 16;

class IconTile final : public QWidget
{
public:
    IconTile(DesignIcon icon, QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("page-header-icon"));
        setFixedSize(52, 56);
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new DesignIconView(
                              designIcon(icon), 30, [](const DesignColors &c) { return c.primary; }, this),
                          0, Qt::AlignCenter);
    }

protected:
    // The background is the theme's primary colour at 7% opacity with corners rounded by 8, looked
    // up at each paint.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(DesignColors::of(this).primary, 0.07));
        painter.drawRoundedRect(QRectF(rect()), 8, 8);
    }
};

// Title block and actions: one row from 1080 on, the title block taking half the width less
// 24 and the actions at most the other half, right-aligned and centred on the title block;
// below that the actions, if any, go under the title block, aligned left.
class PageHeaderLayout final : public QLayout
{
public:
    PageHeaderLayout(QWidget *parent, QWidget *titleBlock, QWidget *actions, FlowLayout *flow)
        : QLayout(parent), m_flow(flow)
    {
        setContentsMargins(0, 0, 0, spaceBelow);
        addChildWidget(titleBlock);
        addChildWidget(actions);
        // The items are created directly instead of through addItem, which fixes their places:
        // index 0 is the title block and index 1 the actions.
        m_title = new QWidgetItem(titleBlock);
        m_actions = new QWidgetItem(actions);
    }
    ~PageHeaderLayout() override
    {
        delete m_title;
        delete m_actions;
    }

    // There is no place for further items. A layout owns what it is handed here, so the item is
    // deleted instead of leaked.
    void addItem(QLayoutItem *item) override { delete item; }
    int count() const override { return (m_title ? 1 : 0) + (m_actions ? 1 : 0); }
    QLayoutItem *itemAt(int index) const override { return index == 0 ? m_title : (index == 1 ? m_actions : nullptr); }
    QLayoutItem *takeAt(int index) override
    {
        // The swap leaves null behind, so the item taken belongs to the caller and the
        // destructor's delete does nothing for it.
        QLayoutItem *item = nullptr;
        if (index == 0)
            std::swap(item, m_title);
        else if (index == 1)
            std::swap(item, m_actions);
        return item;
    }
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false) + spaceBelow; }
    QSize sizeHint() const override
    {
        // The preferred width comes from the title block alone; the actions add to the height at
        // that width, not to the width.
        const int width = m_title ? m_title->sizeHint().width() : 0;
        return QSize(width, heightForWidth(width));
    }
    // The real height depends on the width and is reported by heightForWidth, so the fixed minimum
    // covers just the space below.
    QSize minimumSize() const override { return QSize(m_title ? m_title->minimumSize().width() : 0, spaceBelow); }
    void setGeometry(const QRect &rect) override
    {
        QLayout::setGeometry(rect);
        arrange(QRect(rect.x(), rect.y(), rect.width(), rect.height() - spaceBelow), true);
    }

private:
    // Returns the height needed at the width of `rect`, without the space below, and moves the
    // widgets only when `apply` is set. The height of `rect` is not read, so spare height stays
    // under the content. Once either item has been taken out, the result is 0 and nothing is
    // placed.
    int arrange(const QRect &rect, bool apply) const
    {
        if (!m_title || !m_actions)
            return 0;
        const int width = rect.width();
        // Hidden actions count as none: they take no height and, when stacked, no gap either.
        const bool hasActions = m_flow->hasVisibleItems();
        if (width >= LumenoPageHeader::sideBySideWidth) {
            // At 1200 wide the title gets 600 - 24 = 576 and the actions may use 1200 - 576 - 24 =
            // 600. At 1101 the title gets 526 and the actions 551, so the odd pixel goes to the
            // actions.
            const int titleWidth = width / 2 - besideGap;
            const int actionsSpace = width - titleWidth - besideGap;
            // The box shrinks to the width its runs use, kept between 0 and the space available.
            // If they use 350 of 600, the box is 350 wide and ends at the right edge.
            const int actionsWidth = std::min(actionsSpace, std::max(0, m_flow->usedWidth(actionsSpace)));
            const int titleHeight = itemHeightFor(m_title, titleWidth);
            const int actionsHeight = hasActions ? m_flow->heightForWidth(actionsWidth) : 0;
            // The taller block sets the row height and the other is centred in it: a title of 56
            // beside actions of 40 gives 56, with the actions 8 down.
            const int height = std::max(titleHeight, actionsHeight);
            if (apply) {
                m_flow->setRunAlignment(Qt::AlignRight);
                m_title->setGeometry(QRect(rect.x(), rect.y() + (height - titleHeight) / 2, titleWidth, titleHeight));
                // QRect::right() is the last pixel inside the rectangle, so 1 is added to reach
                // the true edge.
                m_actions->setGeometry(QRect(rect.right() + 1 - actionsWidth, rect.y() + (height - actionsHeight) / 2,
                                             actionsWidth, actionsHeight));
            }
            return height;
        }
        const int titleHeight = itemHeightFor(m_title, width);
        int height = titleHeight;
        int actionsHeight = 0;
        // A title of 56 over actions of 40 gives 56 + 16 + 40 = 112, and heightForWidth adds
        // another 16 to make 128.
        if (hasActions) {
            actionsHeight = m_flow->heightForWidth(width);
            height += underGap + actionsHeight;
        }
        if (apply) {
            // The same flow serves both arrangements, so each branch has to set its own alignment;
            // otherwise a header that became narrow would keep its actions on the right.
            m_flow->setRunAlignment(Qt::AlignLeft);
            m_title->setGeometry(QRect(rect.x(), rect.y(), width, titleHeight));
            m_actions->setGeometry(QRect(rect.x(), rect.y() + titleHeight + underGap, width, actionsHeight));
        }
        return height;
    }

    QLayoutItem *m_title = nullptr;
    QLayoutItem *m_actions = nullptr;
    FlowLayout *m_flow;
};

} // namespace

LumenoPageHeader::Style LumenoPageHeader::styleFor(const QString &title)
{
    struct Row
    {
        const char16_t *title;
        DesignIcon icon;
        const char16_t *subtitle;
    };
    static const Row rows[] = {
        {u"Fakture", DesignIcon::Document, u"Pregled, pretraga i upravljanje dokumentima."},
        {u"Klijenti", DesignIcon::People, u""},
        {u"Porezi", DesignIcon::BankBuilding, u"Pregled obaveza, uplata i dokumenata."},
        {u"Izveštaji", DesignIcon::BarChart, u"Pregled poslovanja i evidencija."},
        {u"Katalog", DesignIcon::StorageBox, u"Usluge i proizvodi."},
        {u"SEF / eFakture", DesignIcon::Cloud, u"Pregled i upravljanje elektronskim fakturama."},
        {u"Više", DesignIcon::MoreHorizontal, u"Organizacija, podešavanja i podrška."},
    };
    // The comparison is case-sensitive, so "fakture" does not match "Fakture" and falls through to
    // the house with no subtitle.
    for (const Row &row : rows)
        if (title == QStringView(row.title))
            return {row.icon, QString::fromUtf16(row.subtitle)};
    return {DesignIcon::House, QString()};
}

LumenoPageHeader::LumenoPageHeader(const QString &title, const QList<QWidget *> &actions, QWidget *parent)
    : LumenoPageHeader(title, actions, styleFor(title), parent)
{
}

// Just the icon is the caller's choice. The subtitle is still looked up by title, so a listed
// title keeps its own.
LumenoPageHeader::LumenoPageHeader(const QString &title, const QList<QWidget *> &actions, DesignIcon icon,
                                   QWidget *parent)
    : LumenoPageHeader(title, actions, Style{icon, styleFor(title).subtitle}, parent)
{
}

LumenoPageHeader::LumenoPageHeader(const QString &title, const QList<QWidget *> &actions, const Style &style,
                                   QWidget *parent)
    : QWidget(parent), m_title(title), m_icon(style.icon)
{
    setObjectName(QStringLiteral("lumeno-page-header"));

    auto *titleBlock = new QWidget(this);
    titleBlock->setObjectName(QStringLiteral("page-header-title-block"));
    auto *row = new QHBoxLayout(titleBlock);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    row->addWidget(new IconTile(style.icon, titleBlock), 0, Qt::AlignVCenter);
    auto *column = new QVBoxLayout;
    column->setSpacing(0);
    auto *titleLabel = new DesignLabel(title, 0, titleBlock);
    titleLabel->setObjectName(QStringLiteral("page-title-") + title);
    titleLabel->setFont(designFont(designFont(TextStyle::HeadlineSmall, font()), 28, QFont::Bold));
    column->addWidget(titleLabel);
    // Without a subtitle both the label and the 4 of space above it are left out, so the title
    // alone is centred against the icon.
    if (!style.subtitle.isEmpty()) {
        column->addSpacing(4);
        auto *subtitle = new DesignLabel(style.subtitle, 0, titleBlock);
        subtitle->setObjectName(QStringLiteral("page-subtitle"));
        subtitle->setFont(designFont(TextStyle::BodyMedium, font()));
        subtitle->setInk([](const DesignColors &c) { return c.onSurfaceVariant; });
        column->addWidget(subtitle);
    }
    row->addLayout(column, 1);

    auto *actionsBox = new QWidget(this);
    actionsBox->setObjectName(QStringLiteral("page-header-actions"));
    // The flow is the actions box's own layout, so adding an action makes it a child of that box.
    auto *flow = new FlowLayout(8, 8, actionsBox);
    for (QWidget *action : actions)
        flow->addWidget(action);

    // Passing the widget as parent installs the layout on it and gives it ownership, so no pointer
    // is kept.
    new PageHeaderLayout(this, titleBlock, actionsBox, flow);
}

bool LumenoPageHeader::actionsBesideTitle() const
{
    // This tests the current width against the same limit as the layout, so the answer can change
    // with each resize.
    return width() >= sideBySideWidth;
}

} // namespace korvik::design

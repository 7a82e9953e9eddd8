/*
 * Lays a logo, a title and a caller's widget into one card on a scrolling page. The constructor
 * builds the whole tree once; after that only the margins change, when a resize carries the window
 * over the width limit. Painting is split: the card draws its own surface and border, and the
 * frame tints the area behind it for the large header alone. The scroll area between the two stays
 * unfilled so that this tint can be seen.
 */
#include "features/account/presentation/account_frame.h"

#include "app/design/design_assets.h"
#include "app/design/design_colors.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QScrollArea>
#include <QVBoxLayout>

namespace korvik::account {

namespace {

// The card: the theme's surface, radius 12, a one-pixel border in the divider colour.
class AccountCard : public QWidget
{
public:
    AccountCard() { setObjectName(QStringLiteral("accountCard")); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const design::DesignColors colors = design::DesignColors::of(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // The half-pixel inset keeps the one-pixel pen inside the widget: at a width of 520 the
        // path runs from 0.5 to 519.5 and the stroke covers 0 to 520. Without it half of the
        // border would be clipped.
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        p.fillPath(path, colors.surface);
        p.setPen(QPen(colors.outlineVariant, 1));
        p.drawPath(path);
    }
};

QLabel *logo(int height, const QString &label)
{
    auto *view = new QLabel;
    view->setObjectName(QStringLiteral("accountFrameLogo"));
    view->setAccessibleName(label);
    const QPixmap pixmap(design::designAssetPath(QStringLiteral("assets/tr_korvik.png")));
    // The picture is fitted into a box four times as wide as high, 256 by 64 for a height of 64,
    // and keeps its proportions. Without a picture the label stays blank but keeps its accessible
    // name.
    if (!pixmap.isNull())
        view->setPixmap(pixmap.scaled(height * 4, height, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    return view;
}

} // namespace

AccountFrame::AccountFrame(const QString &title, QWidget *child, QWidget *parent)
    : AccountFrame(title, child, Options(), parent)
{
}

AccountFrame::AccountFrame(const QString &title, QWidget *child, Options options, QWidget *parent)
    : QWidget(parent), m_child(child), m_largeHeader(options.largeHeader), m_card(new AccountCard)
{
    setObjectName(QStringLiteral("accountFrame"));
    // The large header wins over `wide`: with both set the card may grow to 800, not 960.
    m_card->setMaximumWidth(options.largeHeader ? largeCardWidth : options.wide ? wideCardWidth : maxCardWidth);
    m_card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    auto *shadow = new QGraphicsDropShadowEffect(m_card);
    shadow->setColor(design::withOpacity(design::DesignColors::of(this).primary, 0.12));
    shadow->setBlurRadius(options.largeHeader ? 12 : 0);
    shadow->setOffset(0, options.largeHeader ? 3 : 0);
    m_card->setGraphicsEffect(shadow);

    auto *heading = new QLabel(title);
    heading->setObjectName(QStringLiteral("page-title-") + title);
    heading->setWordWrap(true);
    heading->setProperty("textStyle", QStringLiteral("headlineSmall"));
    QFont font = heading->font();
    font.setBold(true);
    heading->setFont(font);

    m_cardLayout = new QVBoxLayout(m_card);
    m_cardLayout->setSpacing(0);
    if (options.action) {
        m_cardLayout->addWidget(options.action, 0, Qt::AlignRight);
    }
    if (options.largeHeader) {
        m_cardLayout->addWidget(logo(100, QStringLiteral("Trevalo – Korvik")), 0, Qt::AlignHCenter);
        m_cardLayout->addSpacing(20);
        heading->setAlignment(Qt::AlignHCenter);
        m_cardLayout->addWidget(heading);
    } else {
        auto *header = new QHBoxLayout;
        header->setSpacing(20);
        header->addWidget(logo(64, QStringLiteral("Trevalo - Korvik")));
        header->addWidget(heading, 1);
        m_cardLayout->addLayout(header);
    }
    m_cardLayout->addSpacing(24);
    m_cardLayout->addWidget(child);

    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("accountFramePage"));
    m_outer = new QVBoxLayout(page);
    auto *row = new QHBoxLayout;
    // Only the card has a stretch factor, so it takes the row's width up to its maximum; what is
    // left goes to both sides equally and centres it.
    row->addStretch();
    row->addWidget(m_card, 1);
    row->addStretch();
    m_outer->addStretch();
    m_outer->addLayout(row);
    m_outer->addStretch(2);
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("accountFrameScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(page);
    // The page's own background shows through (the tinted one of the large header).
    scroll->viewport()->setAutoFillBackground(false);
    // setWidget() switches the page's background filling on, so this has to come after it.
    page->setAutoFillBackground(false);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);
    applySpacing();
}

QWidget *AccountFrame::card() const
{
    return m_card;
}

void AccountFrame::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    applySpacing();
}

void AccountFrame::paintEvent(QPaintEvent *)
{
    if (!m_largeHeader)
        return;
    const design::DesignColors colors = design::DesignColors::of(this);
    QPainter p(this);
    p.fillRect(rect(), design::compositeOver(design::withOpacity(colors.primary, 0.04), colors.background));
}

// Compares the width of the whole window, not the frame's own, with the limit: 599 gives 0, 600
// gives 1. m_roomy starts at -1, so the first call sets the margins at any width; later calls
// return early until the limit is crossed.
void AccountFrame::applySpacing()
{
    const QWidget *top = window();
    const int roomy = (top ? top->width() : width()) >= roomyFrom ? 1 : 0;
    if (roomy == m_roomy)
        return;
    m_roomy = roomy;
    const int outer = roomy ? 32 : 16;
    const int inner = roomy ? 40 : 20;
    m_outer->setContentsMargins(outer, outer, outer, outer);
    m_cardLayout->setContentsMargins(inner, inner, inner, inner);
}

} // namespace korvik::account

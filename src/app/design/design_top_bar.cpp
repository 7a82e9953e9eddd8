/*
 * Lays out a fixed-height bar as a row of back button, spacer, title and trailing widgets, in that
 * order. The order matters because the title spacing is later changed by finding the spacer at its
 * position. The visibility of the back button is the only record of whether the page can go back,
 * and its clicks are passed on as backRequested.
 */
#include "app/design/design_top_bar.h"

#include "app/design/design_colors.h"
#include "app/design/design_icons.h"
#include "app/design/design_label.h"
#include "app/design/design_typography.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QToolButton>

namespace korvik::design {

namespace {

// Retints its icon whenever the palette changes, so the icon follows the theme.
class IconButton final : public QToolButton
{
public:
    IconButton(const QIcon &icon, QWidget *parent) : QToolButton(parent), m_source(icon)
    {
        setAutoRaise(true);
        setIconSize(QSize(24, 24));
        setFixedSize(40, 40);
        setCursor(Qt::PointingHandCursor);
        // No palette change has arrived yet at construction, so the first tint is made here.
        retint();
    }

protected:
    void changeEvent(QEvent *event) override
    {
        if (event->type() == QEvent::PaletteChange)
            retint();
        QToolButton::changeEvent(event);
    }

private:
    void retint() { setIcon(tintedIcon(m_source, 24, DesignColors::of(this).onSurface)); }

    // The untinted original; each retint starts from it, so tints do not build up over theme
    // changes.
    QIcon m_source;
};

} // namespace

QToolButton *makeDesignIconButton(const QIcon &icon, const QString &toolTip, QWidget *parent)
{
    auto *button = new IconButton(icon, parent);
    button->setToolTip(toolTip);
    // The button shows no text, so the tool tip also serves as its name for assistive technology.
    button->setAccessibleName(toolTip);
    return button;
}

DesignTopBar::DesignTopBar(const QString &title, const QList<QWidget *> &trailing, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("design-top-bar"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(barHeight);
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(0);
    m_back = makeDesignIconButton(designIcon(DesignIcon::ArrowBack), QStringLiteral("Nazad"), this);
    m_back->setObjectName(QStringLiteral("top-bar-back"));
    // Hidden until setCanGoBack(true). A hidden button takes no room but keeps its place in the
    // layout, so the spacer stays at index 1.
    m_back->hide();
    connect(m_back, &QToolButton::clicked, this, &DesignTopBar::backRequested);
    m_row->addWidget(m_back);
    m_row->addSpacing(m_titleSpacing);
    m_title = new DesignLabel(title, 1, this);
    m_title->setObjectName(QStringLiteral("top-bar-title"));
    m_title->setFont(designFont(TextStyle::TitleLarge, font()));
    // With its width ignored, a long title does not force the bar wider; it gets whatever the
    // other items leave.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_row->addWidget(m_title, 1, Qt::AlignVCenter);
    for (QWidget *widget : trailing)
        m_row->addWidget(widget, 0, Qt::AlignVCenter);
}

QString DesignTopBar::title() const
{
    return m_title->text();
}

void DesignTopBar::setTitleSpacing(int spacing)
{
    m_titleSpacing = spacing;
    // The spacer sits right after the back button.
    if (QLayoutItem *item = m_row->itemAt(1); item && item->spacerItem())
        item->spacerItem()->changeSize(spacing, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    // Changing a spacer's size does not notify the layout, so without this the old spacing could
    // stay cached.
    m_row->invalidate();
}

void DesignTopBar::setCanGoBack(bool canGoBack)
{
    m_back->setVisible(canGoBack);
}

bool DesignTopBar::canGoBack() const
{
    // isHidden() reports the button's own setting, whereas isVisible() would also be false while
    // the bar's window is not shown yet.
    return !m_back->isHidden();
}

QSize DesignTopBar::sizeHint() const
{
    return QSize(QWidget::sizeHint().width(), barHeight);
}

void DesignTopBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), DesignColors::of(this).background);
}

} // namespace korvik::design

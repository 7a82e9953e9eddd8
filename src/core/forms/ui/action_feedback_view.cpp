/*
 * Builds one notice as a widget and reports the user's wish to dismiss it through a callback. The
 * constructor fixes from the kind whether the notice blocks, and sizing, painting and focus
 * handling then branch on that flag. A blocking view dims its whole area, centres the card and
 * holds keyboard focus on its button. A passive view is just the card with room for its shadow,
 * and its height follows its width. The view does not hide or delete itself: its close or OK
 * button only calls m_onClose, so the owner must take it down.
 */
#include "core/forms/ui/action_feedback_view.h"

#include "app/theme/color.h"
#include "app/theme/ui/app_theme_applier.h"

#include <QAccessible>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvik::forms {

namespace {

constexpr int kMaxCardWidth = 560;
constexpr int kMargin = 24;
// The glyph coordinates in paintEvent are written for a 32 by 32 widget, so changing this size
// means redrawing them too.
constexpr int kIconSize = 32;
// Room around a passive card for its shadow (the view is only as large as the card).
constexpr int kShadowRoom = 12;

// The kind's icon, drawn rather than loaded so it takes the theme's colour at any scale.
class FeedbackIcon : public QWidget
{
public:
    FeedbackIcon(FeedbackKind kind, QColor color, QWidget *parent)
        : QWidget(parent), m_kind(kind), m_color(std::move(color))
    {
        setFixedSize(kIconSize, kIconSize);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPen pen(m_color, 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.setPen(pen);
        // The inset keeps the stroke inside the widget: the box runs from 3 to 29, and half of the
        // 2.6 pen reaches 1.3 further, to 1.7 and 30.3.
        const QRectF box = QRectF(rect()).adjusted(3, 3, -3, -3);
        switch (m_kind) {
        case FeedbackKind::Success:
            p.drawEllipse(box);
            p.drawPolyline(QPolygonF({QPointF(10, 16.5), QPointF(14, 20.5), QPointF(22, 12)}));
            break;
        case FeedbackKind::Warning: {
            QPainterPath triangle;
            triangle.moveTo(16, 4);
            triangle.lineTo(29, 27);
            triangle.lineTo(3, 27);
            triangle.closeSubpath();
            p.drawPath(triangle);
            p.drawLine(QPointF(16, 12), QPointF(16, 19));
            // With a round cap a single point comes out as a dot as wide as the pen, here the dot
            // of the exclamation mark.
            p.drawPoint(QPointF(16, 23.5));
            break;
        }
        case FeedbackKind::Error:
            p.drawEllipse(box);
            p.drawLine(QPointF(16, 9.5), QPointF(16, 17.5));
            p.drawPoint(QPointF(16, 22.5));
            break;
        case FeedbackKind::Information:
            p.drawEllipse(box);
            p.drawLine(QPointF(16, 14.5), QPointF(16, 22.5));
            p.drawPoint(QPointF(16, 9.5));
            break;
        case FeedbackKind::Validation:
            // A sheet with two lines of text and a slanted pen stroke across its lower right
            // corner.
            p.drawRoundedRect(QRectF(5, 4, 18, 24), 2, 2);
            p.drawLine(QPointF(9, 11), QPointF(18, 11));
            p.drawLine(QPointF(9, 16), QPointF(15, 16));
            p.drawLine(QPointF(18, 26), QPointF(28, 15));
            break;
        }
    }

private:
    FeedbackKind m_kind;
    QColor m_color;
};

} // namespace

// Errors and validation share one colour. Those kinds and information prefer the application
// theme's scheme and fall back to the visual colours when no theme is current; success and warning
// use the visual colours directly.
QColor feedbackColor(FeedbackKind kind, const QWidget *context)
{
    const theme::AppTheme *appTheme = theme::currentAppTheme();
    const theme::AppVisualColors visual = theme::visualColorsOf(context);
    switch (kind) {
    case FeedbackKind::Success:
        return visual.success.toQColor();
    case FeedbackKind::Warning:
        return visual.warning.toQColor();
    case FeedbackKind::Error:
    case FeedbackKind::Validation:
        return appTheme ? QColor::fromRgba(appTheme->scheme.error) : visual.danger.toQColor();
    case FeedbackKind::Information:
        return appTheme ? QColor::fromRgba(appTheme->scheme.primary) : visual.primary.toQColor();
    }
    // Reached only by a value outside the listed kinds; the result is an invalid QColor.
    return {};
}

// The buttons call onClose without testing it, so it must hold a callable.
ActionFeedbackView::ActionFeedbackView(const Notice &notice, std::function<void()> onClose, QWidget *parent)
    : QWidget(parent), m_blocking(isBlocking(notice.kind)), m_onClose(std::move(onClose))
{
    // Mouse events that the card and its children leave unhandled end at this view instead of
    // travelling on to its parent.
    setAttribute(Qt::WA_NoMousePropagation);
    m_card = new QFrame(this);
    m_card->setObjectName(QStringLiteral("centralActionFeedback"));
    m_card->setProperty("card", true);
    m_card->setMaximumWidth(kMaxCardWidth);
    // A plain QFrame paints no background of its own, so without this fill the dimming or the page
    // would show through the card.
    m_card->setAutoFillBackground(true);
    m_card->setBackgroundRole(QPalette::Base);
    m_card->setAccessibleName(feedbackTitle(notice.kind));
    m_card->setAccessibleDescription(notice.text.value_or(QString()));
    auto *shadow = new QGraphicsDropShadowEffect(m_card);
    shadow->setBlurRadius(24);
    shadow->setOffset(0, 6);
    shadow->setColor(QColor(0, 0, 0, 60));
    m_card->setGraphicsEffect(shadow);

    auto *cardLayout = new QVBoxLayout(m_card);
    cardLayout->setContentsMargins(24, 20, 24, 20);
    cardLayout->setSpacing(14);

    auto *header = new QHBoxLayout;
    header->setSpacing(12);
    // The colour is read once, here; a notice already on screen keeps it if the theme changes.
    header->addWidget(new FeedbackIcon(notice.kind, feedbackColor(notice.kind, parent), m_card));
    auto *title = new QLabel(feedbackTitle(notice.kind), m_card);
    title->setObjectName(QStringLiteral("centralActionFeedbackTitle"));
    title->setProperty("textStyle", QStringLiteral("titleLarge"));
    header->addWidget(title, 1);
    if (!m_blocking) {
        auto *closeButton = new QToolButton(m_card);
        closeButton->setObjectName(QStringLiteral("centralActionFeedbackClose"));
        closeButton->setText(QStringLiteral("✕"));
        closeButton->setToolTip(QStringLiteral("Zatvori obaveštenje"));
        closeButton->setAccessibleName(QStringLiteral("Zatvori obaveštenje"));
        connect(closeButton, &QToolButton::clicked, this, [this] { m_onClose(); });
        header->addWidget(closeButton);
    }
    cardLayout->addLayout(header);

    // The message scrolls when it is taller than the window.
    auto *scroll = new QScrollArea(m_card);
    scroll->setFrameShape(QFrame::NoFrame);
    // The body takes the viewport's width, so long text wraps to fit; with the horizontal bar off,
    // anything wider would be cut.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    QWidget *body = nullptr;
    // The pointer form of any_cast gives null for empty content or another type instead of
    // throwing, and such notices fall back to the plain text.
    if (const auto *factory = std::any_cast<NoticeContentFactory>(&notice.content)) {
        // The factory must return a widget, because the result is used below without a null check.
        body = (*factory)(scroll);
    } else {
        auto *message = new QLabel(notice.text.value_or(QString()), scroll);
        message->setObjectName(QStringLiteral("centralActionFeedbackMessage"));
        message->setProperty("textStyle", QStringLiteral("bodyLarge"));
        message->setWordWrap(true);
        message->setTextInteractionFlags(Qt::TextSelectableByMouse);
        body = message;
    }
    body->setAutoFillBackground(false);
    scroll->setWidget(body);
    // The scroll area's size hint follows its body, so a short message gives a low card; the
    // stretch below lets it take up spare height.
    scroll->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    cardLayout->addWidget(scroll, 1);

    // m_ok is created only for blocking notices and stays null otherwise, which takeFocus relies
    // on.
    if (m_blocking) {
        auto *buttons = new QHBoxLayout;
        buttons->addStretch(1);
        m_ok = new QPushButton(QStringLiteral("U redu"), m_card);
        m_ok->setObjectName(QStringLiteral("centralActionFeedbackOk"));
        m_ok->setDefault(true);
        connect(m_ok, &QPushButton::clicked, this, [this] { m_onClose(); });
        buttons->addWidget(m_ok);
        cardLayout->addLayout(buttons);
    }

    auto *outer = new QVBoxLayout(this);
    if (m_blocking) {
        outer->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
        outer->addStretch(1);
        auto *row = new QHBoxLayout;
        row->addStretch(1);
        // The large stretch gives the card nearly all the width up to its maximum, and the side
        // stretches share the rest. In a view 648 wide the margins leave 600, the card stops at
        // 560 and about 20 remain on each side. With equal stretches a narrow window would squeeze
        // the card.
        row->addWidget(m_card, 100);
        row->addStretch(1);
        outer->addLayout(row);
        outer->addStretch(1);
    } else {
        outer->setContentsMargins(kShadowRoom, kShadowRoom, kShadowRoom, kShadowRoom);
        outer->addWidget(m_card);
        setMaximumWidth(kMaxCardWidth + 2 * kShadowRoom);
    }
}

QSize ActionFeedbackView::sizeHint() const
{
    if (m_blocking)
        return QWidget::sizeHint();
    // As wide as a card may be; the overlay narrows it to the window less its margin.
    const int width = kMaxCardWidth + 2 * kShadowRoom;
    // With these constants the width is 560 + 2 * 12 = 584, and the height is what the wrapped
    // text needs at exactly that width.
    return {width, heightForWidth(width)};
}

bool ActionFeedbackView::hasHeightForWidth() const
{
    // A passive card grows taller as it gets narrower, so whoever sizes it must ask for the height
    // again after changing the width.
    return !m_blocking;
}

int ActionFeedbackView::heightForWidth(int width) const
{
    // The width includes the shadow room, since the layout counts its own margins. When nothing in
    // the layout wraps, the height does not depend on the width and the plain hint is used.
    return layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width) : layout()->sizeHint().height();
}

// Does nothing for a passive notice, so the user's focus stays where it was.
void ActionFeedbackView::takeFocus()
{
    if (m_ok)
        m_ok->setFocus(Qt::OtherFocusReason);
}

void ActionFeedbackView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Qt 6.4 has no live regions; an alert event makes screen readers announce the card.
    QAccessibleEvent alert(m_card, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
}

void ActionFeedbackView::paintEvent(QPaintEvent *)
{
    // A passive view paints nothing itself, which leaves the page visible in the shadow room
    // around the card.
    if (!m_blocking)
        return;
    QPainter p(this);
    p.fillRect(rect(), QColor::fromRgba(theme::colors::scrim));
}

// This holds for passive notices too: a press on the card or in its shadow room stops here.
void ActionFeedbackView::mousePressEvent(QMouseEvent *event)
{
    // The barrier does not close on a tap; it only keeps the page underneath from getting it.
    event->accept();
}

// Tab and Shift+Tab from a child arrive here through the parent chain, and both end on the OK
// button.
bool ActionFeedbackView::focusNextPrevChild(bool next)
{
    if (!m_blocking)
        return QWidget::focusNextPrevChild(next);
    // Keyboard focus stays inside a blocking notice.
    if (m_ok)
        m_ok->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    // Reports the key as handled; passing it to the base class would let focus move on to the page
    // underneath.
    return true;
}

} // namespace korvik::forms

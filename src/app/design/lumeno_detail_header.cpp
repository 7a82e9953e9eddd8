/*
 * Builds the bar of a detail page from nested widgets: the bar sits in an inset widget whose side
 * margins follow the window, and that widget sits in a width-capped frame. The inner bar's back
 * request is passed on as the header's own signal, so an owner connects to the header alone.
 */
#include "app/design/lumeno_detail_header.h"

#include "app/design/design_icons.h"
#include "app/design/design_top_bar.h"
#include "app/design/lumeno_content.h"
#include "app/design/lumeno_design.h"

#include <QHBoxLayout>
#include <QToolButton>

namespace korvik::design {

LumenoDetailHeader::LumenoDetailHeader(const QString &title, std::function<void()> onEdit,
                                       const QList<QWidget *> &actions, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("lumeno-detail-header"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(DesignTopBar::barHeight);

    QList<QWidget *> trailing;
    // An empty function means no edit button; otherwise the button comes before the caller's
    // actions.
    if (onEdit) {
        QToolButton *edit = makeDesignIconButton(designIcon(DesignIcon::Pencil), QStringLiteral("Izmeni"));
        edit->setObjectName(QStringLiteral("detail-header-edit"));
        connect(edit, &QToolButton::clicked, this, [onEdit = std::move(onEdit)] { onEdit(); });
        trailing.append(edit);
    }
    trailing.append(actions);
    m_bar = new DesignTopBar(title, trailing);
    m_bar->setTitleSpacing(0);
    connect(m_bar, &DesignTopBar::backRequested, this, &LumenoDetailHeader::backRequested);

    auto *inset = new QWidget;
    inset->setObjectName(QStringLiteral("detail-header-inset"));
    auto *insetLayout = new QHBoxLayout(inset);
    insetLayout->setSpacing(0);
    insetLayout->addWidget(m_bar);
    // The inset lies inside the cap: offered 2000 in a wide window, the frame gives this widget
    // 1800, and 24 on each side leaves the bar 1752.
    LumenoDesign::bindPageSideInset(inset, insetLayout);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new LumenoContent(inset, LumenoContent::contentMaxWidth, Qt::AlignTop | Qt::AlignHCenter, this));
}

void LumenoDetailHeader::setCanGoBack(bool canGoBack)
{
    m_bar->setCanGoBack(canGoBack);
}

QSize LumenoDetailHeader::sizeHint() const
{
    // "Unbounded" in width is the Expanding policy: a huge hint would swell every parent.
    return QSize(QWidget::sizeHint().width(), DesignTopBar::barHeight);
}

} // namespace korvik::design

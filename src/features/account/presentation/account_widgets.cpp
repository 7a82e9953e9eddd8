#include "features/account/presentation/account_widgets.h"

#include "app/design/lumeno_detail_header.h"
#include "app/design/lumeno_page_scaffold.h"
#include "app/design/lumeno_scrolling_body.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace korvik::account::detail {

QPushButton *button(const QString &text, const QString &objectName, const QString &variant)
{
    auto *result = new QPushButton(text);
    result->setObjectName(objectName);
    if (!variant.isEmpty())
        result->setProperty("variant", variant);
    return result;
}

QLabel *styledLabel(const QString &text, const QString &objectName, const QString &textStyle)
{
    auto *label = new QLabel(text);
    label->setObjectName(objectName);
    label->setWordWrap(true);
    if (!textStyle.isEmpty())
        label->setProperty("textStyle", textStyle);
    return label;
}

namespace {

// Views made in one turn each ask for the focus (a form and the list above it): the last
// request wins, however their shows are ordered.
QPointer<QWidget> &latestRequest()
{
    static QPointer<QWidget> widget;
    return widget;
}

void focusOnNextTurn(QWidget *widget)
{
    QPointer<QWidget> guard(widget);
    QTimer::singleShot(0, widget, [guard] {
        if (guard && guard == latestRequest() && guard->isVisible())
            guard->setFocus(Qt::OtherFocusReason);
    });
}

// Waits for the first show of a widget made before its view is on screen (a form built in
// its constructor, a page made before the window shows) and focuses it then.
class FocusOnShow final : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            focusOnNextTurn(static_cast<QWidget *>(watched));
            deleteLater();
            watched->removeEventFilter(this);
        }
        return false;
    }
};

} // namespace

void focusWhenShown(QWidget *widget)
{
    latestRequest() = widget;
    widget->setFocus(Qt::OtherFocusReason);
    if (widget->isVisible())
        focusOnNextTurn(widget);
    else
        widget->installEventFilter(new FocusOnShow(widget));
}

QWidget *progressPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("loadingView"));
    auto *layout = new QVBoxLayout(page);
    auto *bar = new QProgressBar;
    bar->setRange(0, 0);
    bar->setMaximumWidth(240);
    bar->setTextVisible(false);
    layout->addStretch();
    layout->addWidget(bar, 0, Qt::AlignCenter);
    layout->addStretch();
    return page;
}

QWidget *accountPage(QWidget *page, const QString &title, QWidget *content, int maxWidth)
{
    auto *body = new design::LumenoScrollingBody;
    content->setMaximumWidth(maxWidth);
    auto *centred = new QWidget;
    auto *row = new QHBoxLayout(centred);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch();
    row->addWidget(content, 1);
    row->addStretch();
    body->addBlock(centred);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new design::LumenoPageScaffold(body, new design::LumenoDetailHeader(title)));
    return page;
}

} // namespace korvik::account::detail

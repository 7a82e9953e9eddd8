#pragma once

#include <QList>
#include <QWidget>

#include <functional>

namespace korvik::design {

class DesignTopBar;

// The top bar of a detail page: back control, the title on one line, an edit button
// ("Izmeni") when there is an edit action, then the actions; inset like the page and capped
// at 1800 so it lines up with the content. Preferred height 56, width unbounded.
class LumenoDetailHeader : public QWidget
{
    Q_OBJECT

public:
    LumenoDetailHeader(const QString &title, std::function<void()> onEdit = {}, const QList<QWidget *> &actions = {},
                       QWidget *parent = nullptr);

    DesignTopBar *bar() const { return m_bar; }
    void setCanGoBack(bool canGoBack);

    QSize sizeHint() const override;

signals:
    void backRequested();

private:
    DesignTopBar *m_bar;
};

} // namespace korvik::design

#pragma once

#include <QWidget>

namespace korvik::app::shell {

// STAND-IN for the pages of subsystems that are not built yet: a page frame with the page's
// title ("page-title-" + title), so navigation can be used and tested end to end.
class PlaceholderPage : public QWidget
{
    Q_OBJECT

public:
    explicit PlaceholderPage(const QString &title, QWidget *parent = nullptr);
    const QString &title() const { return m_title; }

private:
    QString m_title;
};

} // namespace korvik::app::shell

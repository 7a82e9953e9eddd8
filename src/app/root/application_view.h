#pragma once

#include <QWidget>

namespace korvik::app::navigation {
class Navigator;
}

namespace korvik::app::root {

// One application view: the central notice host around a column with the banner for
// notifications of another workspace on top and the root page stack below, whose first page
// is `home`. The workspace application also puts the account gate around its content.
class ApplicationView : public QWidget
{
    Q_OBJECT

public:
    ApplicationView(QWidget *home, bool workspace, QWidget *parent = nullptr);
    ~ApplicationView() override;

    navigation::Navigator *navigator() const { return m_navigator; }
    QWidget *banner() const { return m_banner; }

private:
    navigation::Navigator *m_navigator;
    QWidget *m_banner;
};

// The banner row "Obaveštenje za drugi radni prostor": shown while the pending notification
// target maps to a workspace the desktop agent knows, except, in the workspace application,
// when that is the workspace registered as open. Its close button clears the pending target.
QWidget *makeNotificationBanner(QWidget *parent, bool workspaceApplication);
bool notificationBannerShown(bool workspaceApplication);

// A page with a centred progress indicator.
QWidget *makeLoadingPage();

} // namespace korvik::app::root

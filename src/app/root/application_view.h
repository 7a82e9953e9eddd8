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

// The banner row: "Obaveštenje za drugi radni prostor". Hidden until a notification of
// another workspace is pending; no notification delivery exists yet, so it stays hidden.
QWidget *makeNotificationBanner(QWidget *parent);

// A page with a centred progress indicator.
QWidget *makeLoadingPage();

} // namespace korvik::app::root

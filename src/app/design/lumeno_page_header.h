#pragma once

#include "app/design/design_icons.h"

#include <QList>
#include <QWidget>

namespace korvik::design {

class FlowLayout;

// A section header: an icon tile, the title (keyed "page-title-" plus the title) with the
// section's subtitle, and the actions; beside the title when offered at least 1080, else
// under it.
class LumenoPageHeader : public QWidget
{
    Q_OBJECT

public:
    static constexpr int sideBySideWidth = 1080;

    struct Style
    {
        DesignIcon icon;
        QString subtitle;
    };

    LumenoPageHeader(const QString &title, const QList<QWidget *> &actions, QWidget *parent = nullptr);
    // A page that is no section (a form that creates something) names its own icon, so it
    // does not show the house of the titles not listed.
    LumenoPageHeader(const QString &title, const QList<QWidget *> &actions, DesignIcon icon, QWidget *parent = nullptr);

    // Icon and subtitle of a title, compared exactly; any title not listed gets the house.
    static Style styleFor(const QString &title);

    QString title() const { return m_title; }
    DesignIcon icon() const { return m_icon; }
    bool actionsBesideTitle() const;

private:
    LumenoPageHeader(const QString &title, const QList<QWidget *> &actions, const Style &style, QWidget *parent);

    QString m_title;
    DesignIcon m_icon;
};

} // namespace korvik::design

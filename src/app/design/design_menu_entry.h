#pragma once

#include <QIcon>
#include <QList>
#include <QString>
#include <QVariant>

#include <functional>

namespace korvik::design {

// One entry of a drop-down menu: an action that yields a value, a submenu, a caption that
// only shows its text, or a divider.
struct DesignMenuEntry
{
    enum class Kind { Action, Submenu, Caption, Divider };

    Kind kind = Kind::Action;
    QIcon icon;
    QString label;
    // What the menu yields when the entry is chosen.
    QVariant value;
    // Icon and label in the theme's error colour.
    bool destructive = false;
    // Run when the entry is chosen, before the menu reports the value.
    std::function<void()> onChosen;
    QList<DesignMenuEntry> entries;

    static DesignMenuEntry action(const QIcon &icon, const QString &label, std::function<void()> onChosen);
    static DesignMenuEntry submenu(const QIcon &icon, const QString &label, QList<DesignMenuEntry> entries);
    static DesignMenuEntry caption(const QString &text);
    static DesignMenuEntry divider();
};

// A menu entry of height 48 (icon at 20, 12 of space, the label) that yields `value` when
// chosen; a destructive one is drawn in the error colour.
template <typename T>
DesignMenuEntry lumenoMenuItem(const QIcon &icon, const QString &label, T value, bool destructive = false)
{
    DesignMenuEntry entry;
    entry.kind = DesignMenuEntry::Kind::Action;
    entry.icon = icon;
    entry.label = label;
    entry.value = QVariant::fromValue(std::move(value));
    entry.destructive = destructive;
    return entry;
}

} // namespace korvik::design

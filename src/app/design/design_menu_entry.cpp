/*
 * Named constructors for menu entries: each starts from a default entry, whose kind is already
 * Action, and sets just the fields it is given. A submenu nests its entries by value, so copying
 * one entry copies the whole tree below it.
 */
#include "app/design/design_menu_entry.h"

namespace korvik::design {

DesignMenuEntry DesignMenuEntry::action(const QIcon &icon, const QString &label, std::function<void()> onChosen)
{
    DesignMenuEntry entry;
    entry.icon = icon;
    entry.label = label;
    entry.onChosen = std::move(onChosen);
    return entry;
}

DesignMenuEntry DesignMenuEntry::submenu(const QIcon &icon, const QString &label, QList<DesignMenuEntry> entries)
{
    DesignMenuEntry entry;
    entry.kind = Kind::Submenu;
    entry.icon = icon;
    entry.label = label;
    entry.entries = std::move(entries);
    return entry;
}

DesignMenuEntry DesignMenuEntry::caption(const QString &text)
{
    DesignMenuEntry entry;
    entry.kind = Kind::Caption;
    entry.label = text;
    return entry;
}

DesignMenuEntry DesignMenuEntry::divider()
{
    DesignMenuEntry entry;
    entry.kind = Kind::Divider;
    return entry;
}

} // namespace korvik::design

/*
 * Holds the fixed facts about the shell's sections: name, label, icon and root title, all read
 * from one table indexed by the section's value. The list of all sections repeats the enum's
 * order, so a position in the list and the section's numeric value agree.
 */
#include "app/shell/shell_section.h"

#include "app/design/design_icons.h"

namespace korvik::app::shell {

using design::DesignIcon;

namespace {

struct SectionInfo
{
    const char *name;
    const char *label;
    DesignIcon icon;
    const char *rootTitle;
};

// The rows must follow the declaration order of ShellSection: taxes has the value 3 and finds the
// fourth row. The array is sized by shellSectionCount, so a surplus row does not compile, but a
// missing one would leave null texts.
const SectionInfo &info(ShellSection section)
{
    static const SectionInfo table[shellSectionCount] = {
        {"dashboard", "Početna", DesignIcon::House, "Početna"},
        {"invoices", "Fakture", DesignIcon::Document, "Fakture"},
        {"clients", "Klijenti", DesignIcon::People, "Klijenti"},
        {"taxes", "Porezi", DesignIcon::BankBuilding, "Porezi"},
        {"reports", "Izveštaji", DesignIcon::BarChart, "Izveštaji"},
        {"sef", "SEF", DesignIcon::Cloud, "SEF"},
        {"catalog", "Katalog", DesignIcon::StorageBox, "Katalog"},
        {"more", "Podešavanja", DesignIcon::Settings, "Podešavanja"},
    };
    return table[int(section)];
}

} // namespace

const QList<ShellSection> &allShellSections()
{
    static const QList<ShellSection> sections{ShellSection::dashboard, ShellSection::invoices, ShellSection::clients,
                                              ShellSection::taxes,     ShellSection::reports,  ShellSection::sef,
                                              ShellSection::catalog,   ShellSection::more};
    return sections;
}

QString shellSectionName(ShellSection section)
{
    // The names are plain ASCII, so Latin-1 is enough; labels and titles hold letters such as č
    // and need UTF-8.
    return QString::fromLatin1(info(section).name);
}

QString shellSectionLabel(ShellSection section)
{
    return QString::fromUtf8(info(section).label);
}

QIcon shellSectionIcon(ShellSection section)
{
    return design::designIcon(info(section).icon);
}

QString shellSectionRootTitle(ShellSection section)
{
    return QString::fromUtf8(info(section).rootTitle);
}

} // namespace korvik::app::shell

// The bars of the app shell: the top navigation in its wide and narrow forms, the bottom bar,
// the section menus and the two sheets of the narrow layout.

#include "app/design/design_brand.h"
#include "app/design/design_icons.h"
#include "app/design/design_menu_panel.h"
#include "app/design/design_nav_item.h"
#include "app/hooks/task_runner.h"
#include "app/providers/provider_container.h"
#include "app/providers/provider_scope.h"
#include "app/services/providers.h"
#include "app/shell/app_shell.h"
#include "app/shell/shell_sheet.h"
#include "app/shell/shell_top_bar.h"
#include "app/theme/app_style_sheet.h"
#include "app/theme/color.h"
#include "core/database/rows/company.h"
#include "core/formatters/date_formatter.h"
#include "features/account/presentation/account_menu_entries.h"

#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>

namespace korvik::app::shell {

namespace {

// Measures the top-level window rather than the widget itself, so a shell embedded in a larger
// window still picks its layout by the width of the whole window.
int windowWidth(const QWidget *widget)
{
    const QWidget *window = widget->window();
    return window ? window->width() : widget->width();
}

} // namespace

bool AppShell::isNarrow() const
{
    // The limit itself is not narrow: 699 pixels gives the narrow layout, 700 does not.
    return windowWidth(this) < narrowBelow;
}

bool AppShell::isCompact() const
{
    // Every narrow window is compact too, since 700 lies below 1280. Code that wants the middle
    // form alone has to test isNarrow() first, as rebuildBars() does.
    return windowWidth(this) < compactBelow;
}

bool AppShell::showsAccountButton() const
{
    return !isNarrow() && windowWidth(this) >= accountButtonFrom;
}

QWidget *AppShell::topBar() const
{
    return m_topBar;
}

int AppShell::bottomBarIndex() const
{
    // rebuildBars() compares this value with positions in m_bottomButtons, so the numbers have to
    // follow the order of the buttons there.
    switch (m_current) {
    case ShellSection::dashboard:
        return 0;
    case ShellSection::invoices:
        return 1;
    case ShellSection::taxes:
        return 3;
    default:
        return 4;
    }
}

void AppShell::relayout()
{
    // Packs the three width tests into one number, so that a resize rebuilds the bars only when it
    // crosses a limit. A 650 pixel window gives 1 + 2 = 3, 1000 gives 2, 1400 gives 0 and 1600
    // gives 4. m_layoutClass starts at -1, which no width produces, so the first call always
    // builds.
    const int layoutClass = (isNarrow() ? 1 : 0) | (isCompact() ? 2 : 0) | (showsAccountButton() ? 4 : 0);
    if (layoutClass == m_layoutClass)
        return;
    // Stored before the rebuild, so a relayout() reached again from inside it returns at once
    // while the class is unchanged.
    m_layoutClass = layoutClass;
    rebuildBars();
}

// Takes the name of the active agency at the moment of the call. With no provider container, no
// value, a value that comes with an error, or an exception from the read, the button shows the
// fallback text instead, so building the bar does not depend on the agency being there.
QString AppShell::accountButtonText() const
{
    const QString fallback = QStringLiteral("Moja agencija");
    auto *container = providers::ProviderScope::containerOf(this);
    if (!container)
        return fallback;
    try {
        const auto agency = container->read(activeAgencyProvider);
        if (agency.hasValue() && !agency.hasError())
            return agency.value().name;
    } catch (...) {
        // No workspace database here: the fallback name.
    }
    return fallback;
}

// Empties the top row and builds it again from the current section, the window width and the bar's
// foreground colour. Nothing in the row is updated in place, so a change of section or colour
// shows there only after another call. The bottom bar is kept and only shown, hidden or re-marked.
void AppShell::rebuildBars()
{
    m_topBar->clearRow();
    const QColor fg = m_topBar->foreground();
    const theme::Color ink = theme::Color::fromArgb(fg.rgba());
    auto *row = m_topBar->row();
    // The callbacks below capture this guarded pointer instead of a bare one, and each checks it
    // first, so a callback that runs after the shell is gone does nothing.
    QPointer<AppShell> self(this);
    auto brand = new design::DesignBrand(
        [self] {
            if (self)
                startTask(self->select(ShellSection::dashboard));
        },
        isNarrow() || isCompact(), fg);
    brand->setObjectName(QStringLiteral("shellBrand"));
    row->addWidget(brand);

    // Made before the layouts part because both of them use it: the narrow row places it after the
    // section title, the wide row after the date. It opens its page in the "more" section,
    // whichever section is current.
    auto *bell = new QToolButton;
    bell->setObjectName(QStringLiteral("remindersButton"));
    bell->setToolTip(QStringLiteral("Podsetnici"));
    bell->setIcon(design::tintedIcon(design::designIcon(design::DesignIcon::Bell), 20, fg));
    bell->setAutoRaise(true);
    connect(bell, &QToolButton::clicked, this, [self] {
        if (self)
            startTask(self->open(ShellSection::more, DesignAction::reminders));
    });

    if (isNarrow()) {
        auto *title = new QLabel(shellSectionLabel(m_current));
        title->setObjectName(QStringLiteral("shellSectionTitle"));
        QFont font = title->font();
        // A font sized in pixels reports a point size of -1, so its pixel size is scaled instead.
        // The cast drops the fraction: 14 px becomes 16.8 and then 16 px.
        if (font.pointSizeF() > 0)
            font.setPointSizeF(font.pointSizeF() * 1.2);
        else
            font.setPixelSize(int(font.pixelSize() * 1.2));
        font.setWeight(QFont::Medium);
        title->setFont(font);
        // A style sheet: the application's style sheet would override a palette colour.
        title->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(theme::qssColor(ink)));
        row->addWidget(title, 1);
        row->addWidget(bell);
    } else {
        auto *items = new QWidget;
        auto *itemRow = new QHBoxLayout(items);
        itemRow->setContentsMargins(0, 0, 0, 0);
        itemRow->setSpacing(2);
        // One item for each section, in the shared section order. Its menu is built right here, so
        // entries that depend on the sign-in state are those of the last rebuild. The dashboard is
        // the one section with an empty menu.
        for (ShellSection section : allShellSections()) {
            auto *item = new design::DesignNavItem(
                shellSectionLabel(section), shellSectionIcon(section), section == m_current, isCompact(),
                section != ShellSection::dashboard, fg,
                [self, section] {
                    if (self)
                        startTask(self->select(section));
                },
                menu(section));
            itemRow->addWidget(item);
        }
        itemRow->addStretch();
        // The items sit in a scroll area so that a window too small for all of them scrolls
        // sideways instead of being forced wider. The resizable setting lets the row fill any
        // spare width, which the stretch at its end takes up.
        auto *scroll = new QScrollArea;
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        scroll->setStyleSheet(QStringLiteral("background: transparent;"));
        scroll->setWidget(items);
        // Has to follow the loop that adds the items, because the size hint is taken from them.
        // Without a fixed height the scroll area would use a height of its own rather than that of
        // the row.
        scroll->setFixedHeight(items->sizeHint().height() + 4);
        row->addWidget(scroll, 1);

        auto *date = new QLabel(formatters::formatDate(QDate::currentDate()));
        date->setObjectName(QStringLiteral("headerCurrentDate"));
        date->setStyleSheet(
            QStringLiteral("color: %1; background: transparent;").arg(theme::qssColor(ink.withOpacity(0.8))));
        row->addWidget(date);
        row->addWidget(bell);
        if (showsAccountButton()) {
            auto *account = new QPushButton(accountButtonText());
            account->setObjectName(QStringLiteral("accountButton"));
            account->setFlat(true);
            // Keeps a long agency name from taking room away from the navigation items.
            account->setMaximumWidth(180);
            account->setIcon(design::tintedIcon(design::designIcon(design::DesignIcon::Person), 20, fg));
            account->setStyleSheet(QStringLiteral("color: %1; text-align: left;").arg(theme::qssColor(ink)));
            connect(account, &QPushButton::clicked, this, [self] {
                if (self)
                    startTask(self->open(ShellSection::more, DesignAction::agency));
            });
            row->addWidget(account);
        }
    }

    m_bottomBar->setVisible(isNarrow());
    // The marks are set even while the bar is hidden, so they are right when it appears. On the
    // clients page the index is 4, so button 4 is checked and the others are cleared.
    const int selected = bottomBarIndex();
    for (qsizetype i = 0; i < m_bottomButtons.size(); ++i)
        m_bottomButtons[i]->setChecked(i == selected);
}

QList<design::DesignMenuEntry> AppShell::menu(ShellSection section)
{
    using design::DesignMenuEntry;
    // Each section except "more" returns from inside the switch; "more" leaves it because its list
    // is put together in steps below. There is no default, so a section added without a case would
    // also end up with the settings list.
    switch (section) {
    case ShellSection::dashboard:
        return {};
    case ShellSection::invoices:
        // The six new-document actions are grouped by market into two submenus of three. Entering
        // a document that already exists, own or incoming, stays on the top level.
        return {
            DesignMenuEntry::submenu(design::designIcon(design::DesignIcon::Document), QStringLiteral("Domaća"),
                                     {action(section, DesignAction::invoice), action(section, DesignAction::proforma),
                                      action(section, DesignAction::advance)}),
            DesignMenuEntry::submenu(design::designIcon(design::DesignIcon::Globe), QStringLiteral("Devizna"),
                                     {action(section, DesignAction::foreignInvoice),
                                      action(section, DesignAction::foreignProforma),
                                      action(section, DesignAction::foreignAdvance)}),
            action(section, DesignAction::historical),
            DesignMenuEntry::divider(),
            action(section, DesignAction::incomingDocument),
            action(section, DesignAction::incomingForeignDocument)};
    case ShellSection::clients:
        return {action(section, DesignAction::client)};
    case ShellSection::taxes:
        return {action(section, DesignAction::taxImport), action(section, DesignAction::taxManual)};
    case ShellSection::reports:
        return {action(section, DesignAction::kpo)};
    case ShellSection::sef:
        return {action(section, DesignAction::sefImport)};
    case ShellSection::catalog:
        return {action(section, DesignAction::catalog)};
    case ShellSection::more:
        break;
    }
    QPointer<AppShell> self(this);
    QList<DesignMenuEntry> entries{DesignMenuEntry::caption(QStringLiteral("Organizacija")),
                                   action(section, DesignAction::agency),
                                   DesignMenuEntry::divider(),
                                   DesignMenuEntry::caption(QStringLiteral("Podešavanja")),
                                   action(section, DesignAction::invoiceSettings),
                                   action(section, DesignAction::backup),
                                   action(section, DesignAction::background),
                                   action(section, DesignAction::appearance),
                                   DesignMenuEntry::divider(),
                                   DesignMenuEntry::caption(QStringLiteral("Pomoć i podrška")),
                                   action(section, DesignAction::feedback),
                                   action(section, DesignAction::support),
                                   action(section, DesignAction::about)};
    // The account entries show only while a user is signed in; each opens in this section.
    if (auto *container = providers::ProviderScope::containerOf(this)) {
        // Goes through openPage(), which selects the section before it pushes the page, so these
        // entries work from whichever section is current when the menu is used.
        auto open = [self](navigation::PageBuilder page) {
            if (self)
                startTask(self->openPage(ShellSection::more, std::move(page)));
        };
        if (auto entry = account::accountPasswordMenuEntry(*container, open))
            entries.append(*entry);
        if (auto entry = account::accountPinMenuEntry(*container, open))
            entries.append(*entry);
    }
    // Added after the optional account entries and outside their condition, so sign-out is there
    // without a provider container too and stays last in the list.
    entries.append(
        DesignMenuEntry::action(design::designIcon(design::DesignIcon::Logout), QStringLiteral("Odjava"), [self] {
            if (self)
                startTask(self->signOut());
        }));
    return entries;
}

QCoro::Task<> AppShell::quickCreate()
{
    // The shell can be destroyed while the sheet is open, so after the wait this pointer is tested
    // before any member is touched.
    QPointer<AppShell> self(this);
    QList<ShellSheetRow> rows;
    // The rows follow quickCreateActions() one to one, which is what lets the returned row number
    // be used as an index into the same list: row 6 is the client action.
    for (DesignAction designAction : quickCreateActions())
        rows.append({designActionIcon(designAction), designActionLabel(designAction), false});
    const auto chosen = co_await showShellSheet(this, QStringLiteral("quickCreateSheet"), rows);
    // No value means the sheet closed without a choice. The range check keeps a number outside the
    // list from reaching at().
    if (!self || !chosen || *chosen < 0 || *chosen >= quickCreateActions().size())
        co_return;
    // The section is read after the sheet has closed, so the page opens in the one that is current
    // then.
    co_await open(m_current, quickCreateActions().at(*chosen));
}

QCoro::Task<> AppShell::modules()
{
    QPointer<AppShell> self(this);
    QList<ShellSheetRow> rows;
    // Row numbers match positions in allShellSections(), so choosing row 3 selects taxes. The
    // current section is marked but can still be chosen, and then goes through select() like the
    // others.
    for (ShellSection section : allShellSections())
        rows.append({shellSectionIcon(section), shellSectionLabel(section), section == m_current});
    const auto chosen = co_await showShellSheet(this, QStringLiteral("sectionSheet"), rows);
    if (!self || !chosen || *chosen < 0 || *chosen >= shellSectionCount)
        co_return;
    co_await select(allShellSections().at(*chosen));
}

} // namespace korvik::app::shell

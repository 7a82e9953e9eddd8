#pragma once

#include "app/design/design_menu_entry.h"
#include "app/navigation/route.h"
#include "app/shell/design_destinations.h"
#include "app/shell/shell_section.h"

#include <QPointer>
#include <QSet>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <array>
#include <memory>

class QStackedWidget;
class QToolButton;

namespace korvik::app::diagnostics {
class DiagnosticRoutes;
}
namespace korvik::app::navigation {
class Navigator;
}
namespace korvik::forms {
class ModuleExitController;
}
namespace korvik::theme {
class AppearanceController;
}

namespace korvik::app::shell {

class ModuleRoutes;
class ShellTopBar;

// The main frame of an open workspace: eight sections, each with a page stack of its own
// made at its first visit, the top navigation (a compact bar and a bottom bar on narrow
// windows), the quick-create actions and sign-out. Leaving a section always walks its stack
// back to the root page first, asking each editor's leave guard on the way.
class AppShell : public QWidget
{
    Q_OBJECT

public:
    static constexpr int narrowBelow = 700;
    static constexpr int compactBelow = 1280;
    static constexpr int accountButtonFrom = 1600;

    explicit AppShell(QWidget *parent = nullptr);
    ~AppShell() override;

    ShellSection currentSection() const { return m_current; }
    bool isVisited(ShellSection section) const { return m_visited.contains(section); }
    navigation::Navigator *sectionNavigator(ShellSection section) const;
    forms::ModuleExitController *exitController(ShellSection section) const;
    const ModuleRoutes &routesOf(ShellSection section) const;
    int rootRevision(ShellSection section) const;
    bool isSelecting() const { return m_selecting; }

    bool isNarrow() const;
    bool isCompact() const;
    bool showsAccountButton() const;
    QWidget *topBar() const;
    QWidget *bottomBar() const { return m_bottomBar; }
    // 0 dashboard, 1 invoices, 3 taxes, 4 every other section ("Nova", 2, is never selected).
    int bottomBarIndex() const;

    // True when `section` is now current and the shell still lives.
    QCoro::Task<bool> select(ShellSection section);
    // True when the section's stack holds only its root page (or it has no stack yet).
    QCoro::Task<bool> returnToRoot(ShellSection section);
    // Selects the section, then pushes the page and completes when it is closed.
    QCoro::Task<> openPage(ShellSection section, navigation::PageBuilder page);
    QCoro::Task<> open(ShellSection section, DesignAction action);
    QList<design::DesignMenuEntry> menu(ShellSection section);
    design::DesignMenuEntry action(ShellSection section, DesignAction designAction);
    QCoro::Task<> quickCreate();
    QCoro::Task<> modules();
    QCoro::Task<> signOut();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    struct Section;

    Section &state(ShellSection section) const;
    void createStack(ShellSection section);
    void renewRootPage(ShellSection section);
    void showCurrent();
    void relayout();
    void rebuildBars();
    void onMemoryPressure();
    void installBackHandler();
    void followActiveAgency();
    void applyNavigationColor();
    QString accountButtonText() const;

    std::array<std::unique_ptr<Section>, shellSectionCount> m_sections;
    ShellSection m_current = ShellSection::dashboard;
    QSet<ShellSection> m_visited;
    bool m_selecting = false;
    int m_layoutClass = -1;
    bool m_followsAgency = false;
    std::weak_ptr<theme::AppearanceController> m_appearance;

    ShellTopBar *m_topBar = nullptr;
    QWidget *m_content = nullptr;
    QStackedWidget *m_bodies = nullptr;
    QWidget *m_bottomBar = nullptr;
    QList<QToolButton *> m_bottomButtons;
    QPointer<navigation::Navigator> m_rootNavigator;
};

} // namespace korvik::app::shell

#pragma once

#include "core/forms/draft_exit_requests.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>

namespace korvik::app::navigation {
class PopScope;
}

namespace korvik::forms {

class ModuleExitController;
class ModuleExitScope;

// The three answers of the leave dialog.
enum class LeaveChoice { Save, Stay, Exit };

struct DraftBackGuardOptions
{
    // Asked at leave time.
    std::function<bool()> hasChanges;
    // Saves the document as a draft; true means saved and the page may be left.
    std::function<QCoro::Task<bool>()> onSaveDraft;
    // False switches the guard off: the page leaves freely and nothing is asked.
    bool enabled = true;
    // Run whenever the user leaves without saving, also when there were no changes.
    std::function<QCoro::Task<>()> onDiscard;
    QString title;
    QString stayLabel;
    QString discardLabel;
    // The dialog's text and its saving button; the editor's wording when left empty.
    QString text;
    QString saveLabel;
};

// Wraps an editor page and asks, when the user tries to leave it with unsaved changes,
// whether to save a draft, stay or discard. The same question answers the page's back
// action, the section's return to its root (ModuleExitController) and sign-out
// (DraftExitRequests). Once leaving has been agreed the guard lets the page go for good.
class DraftBackGuard : public QWidget
{
    Q_OBJECT

public:
    DraftBackGuard(QWidget *child, DraftBackGuardOptions options, QWidget *parent = nullptr);
    ~DraftBackGuard() override;

    QWidget *child() const { return m_child; }
    bool allowPop() const { return m_allowPop; }
    bool busy() const { return m_busy; }

    // The leave question: true when the page may be left.
    QCoro::Task<bool> confirmLeave();

protected:
    bool event(QEvent *event) override;

private:
    QCoro::Task<> back(QVariant result);
    QCoro::Task<std::optional<LeaveChoice>> ask();
    QCoro::Task<bool> decide();
    void updateRegistration();
    void unregisterFromController();

    QWidget *m_child;
    DraftBackGuardOptions m_options;
    app::navigation::PopScope *m_popScope;
    bool m_allowPop = false;
    bool m_busy = false;
    DraftExitRequests::Handle m_exitHandle = 0;
    QPointer<ModuleExitController> m_exitController;
    QPointer<ModuleExitScope> m_watchedScope;
    const QWidget *m_route = nullptr;
};

} // namespace korvik::forms

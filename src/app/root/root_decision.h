#pragma once

#include <QString>

namespace korvik::app::root {

enum class RootView { loading, notificationSignIn, accountSelection, workspace };

// What the root shows. `selectedUser` is the user chosen in the chooser in this run for this
// very account state (empty when none, or when the selection was made for another state);
// `backendUser` the backend's current user; `user` the account state's user; `authRequired`
// whether the state asks for a sign-in; `notificationUser` the user of the pending
// notification target when the desktop agent knows its workspace (empty otherwise).
struct RootInputs
{
    bool hasAccess = false;
    QString selectedUser = {};
    QString backendUser = {};
    QString user = {};
    bool authRequired = true;
    QString notificationUser = {};
};

// The selection is forgotten when the backend's user is no longer the one selected.
bool keepsSelection(const RootInputs &inputs);
RootView decideRootView(const RootInputs &inputs);

} // namespace korvik::app::root

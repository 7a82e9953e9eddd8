#pragma once

#include <QString>

namespace korvik::app::root {

enum class RootView { loading, accountSelection, workspace };

// What the root shows. `selectedUser` is the user chosen in the chooser in this run for this
// very account state (empty when none, or when the selection was made for another state);
// `backendUser` the backend's current user; `user` the account state's user; `authRequired`
// whether the state asks for a sign-in.
struct RootInputs
{
    bool hasAccess = false;
    QString selectedUser;
    QString backendUser;
    QString user;
    bool authRequired = true;
};

// The selection is forgotten when the backend's user is no longer the one selected.
bool keepsSelection(const RootInputs &inputs);
RootView decideRootView(const RootInputs &inputs);

} // namespace korvik::app::root

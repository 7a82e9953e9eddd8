#include "app/root/root_decision.h"

namespace korvik::app::root {

bool keepsSelection(const RootInputs &inputs)
{
    return !inputs.selectedUser.isEmpty() && inputs.selectedUser == inputs.backendUser;
}

RootView decideRootView(const RootInputs &inputs)
{
    if (!inputs.hasAccess)
        return RootView::loading;
    // A notification of another user's workspace asks for that user's sign-in first.
    if (!inputs.notificationUser.isEmpty() && inputs.notificationUser != inputs.user)
        return RootView::notificationSignIn;
    if (keepsSelection(inputs) && inputs.selectedUser == inputs.user && !inputs.authRequired)
        return RootView::workspace;
    return RootView::accountSelection;
}

} // namespace korvik::app::root

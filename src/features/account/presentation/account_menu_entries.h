#pragma once

#include "app/design/design_menu_entry.h"
#include "app/navigation/route.h"

#include <functional>
#include <optional>

namespace korvik::app::providers {
class ProviderContainer;
}

namespace korvik::account {

// The menu forms of the account entries, "Promeni lozinku" (lock icon) and "Nalog /
// Bezbednost" (PIN icon), as the account state of `container` stands: absent while it is
// missing or nobody is signed in. Choosing one hands its page to `open` (the menu's page
// stack), and only while a user is still signed in.
using OpenPage = std::function<void(app::navigation::PageBuilder page)>;
std::optional<design::DesignMenuEntry> accountPasswordMenuEntry(app::providers::ProviderContainer &container,
                                                                OpenPage open);
std::optional<design::DesignMenuEntry> accountPinMenuEntry(app::providers::ProviderContainer &container, OpenPage open);

} // namespace korvik::account

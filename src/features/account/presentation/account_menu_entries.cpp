/*
 * Builds the two account entries of a menu from the account state at the moment of the call. Both
 * go through signedInAccess(), which decides whether an entry exists at all. The chosen action
 * then checks again through a weak pointer, because the menu may outlive the sign-in it was built
 * for.
 */
#include "features/account/presentation/account_menu_entries.h"

#include "app/design/design_icons.h"
#include "app/providers/provider_container.h"
#include "features/account/application/account_access.h"
#include "features/account/application/account_providers.h"
#include "features/account/presentation/account_password_page.h"
#include "features/account/presentation/account_pin_page.h"

namespace korvik::account {

namespace {

// Returns null unless the provider has a value, that value is a non-null pointer, and it has a
// user id. The tests must stay in this order, as each one makes the next dereference valid.
std::shared_ptr<AccountAccess> signedInAccess(app::providers::ProviderContainer &container)
{
    const auto state = container.read(accountAccessProvider);
    if (!state.hasValue() || !state.value() || !state.value()->userId())
        return nullptr;
    return state.value();
}

} // namespace

std::optional<design::DesignMenuEntry> accountPasswordMenuEntry(app::providers::ProviderContainer &container,
                                                                OpenPage open)
{
    auto access = signedInAccess(container);
    if (!access)
        return std::nullopt;
    // Weak, so that an entry left in a menu does not keep a replaced account access alive.
    std::weak_ptr<AccountAccess> weak = access;
    return design::DesignMenuEntry::action(design::designIcon(design::DesignIcon::Lock), AccountPasswordEntry::title(),
                                           [weak, open] {
                                               auto current = weak.lock();
                                               if (!current || !current->userId())
                                                   return;
                                               // The page needs only the backend, so the builder
                                               // holds that and not the whole access.
                                               auto backend = current->sharedBackend();
                                               open([backend] { return new AccountPasswordPage(backend); });
                                           });
}

std::optional<design::DesignMenuEntry> accountPinMenuEntry(app::providers::ProviderContainer &container, OpenPage open)
{
    auto access = signedInAccess(container);
    if (!access)
        return std::nullopt;
    std::weak_ptr<AccountAccess> weak = access;
    return design::DesignMenuEntry::action(design::designIcon(design::DesignIcon::Pin), AccountPinEntry::title(),
                                           [weak, open] {
                                               auto current = weak.lock();
                                               if (!current || !current->userId())
                                                   return;
                                               // The builder owns the access, which therefore lasts
                                               // until the page has been made.
                                               open([current] { return new AccountPinPage(current); });
                                           });
}

} // namespace korvik::account

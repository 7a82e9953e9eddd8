#pragma once

#include "app/design/design_unavailable_page.h"

namespace korvik::app::shell {

// STAND-IN for the pages of subsystems that are not built yet: a page frame with the page's
// title ("page-title-" + title), so navigation can be used and tested end to end.
class PlaceholderPage : public design::DesignUnavailablePage
{
    Q_OBJECT

public:
    using DesignUnavailablePage::DesignUnavailablePage;
};

} // namespace korvik::app::shell

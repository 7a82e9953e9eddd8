/*
 * Builds a scrollable page with a heading and one tappable card, and opens the agency form when
 * the card is chosen. The constructor only assembles widgets; the card's callback leads to
 * openAgencySetup, which looks for the navigator at that moment and pushes the form as a named
 * route.
 */
#include "features/onboarding/presentation/getting_started_page.h"

#include "app/design/design_icons.h"
#include "app/design/design_top_bar.h"
#include "app/design/lumeno_design.h"
#include "app/design/lumeno_page_scaffold.h"
#include "app/navigation/navigator.h"
#include "core/forms/ui/section_heading.h"
#include "features/onboarding/presentation/start_option.h"
#include "features/settings/presentation/agency_form_page.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace korvik::onboarding {

GettingStartedPage::GettingStartedPage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("gettingStartedPage"));
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setSpacing(16);
    design::LumenoDesign::bindPagePadding(body, column);
    auto *heading = new forms::SectionHeading(QStringLiteral("Početak rada"), false, true);
    heading->setObjectName(QStringLiteral("gettingStartedHeading"));
    column->addWidget(heading);
    column->addWidget(new QLabel(QStringLiteral("Izaberite kako želite da nastavite.")));
    m_newAgency = new StartOption(design::designIcon(design::DesignIcon::AddBusiness), QStringLiteral("Nova agencija"),
                                  QStringLiteral("Unesite podatke firme i počnite sa praznom bazom."),
                                  [this] { openAgencySetup(); });
    column->addWidget(m_newAgency);
    // Takes up the spare height, so the heading and the card stay at the top of a tall window.
    column->addStretch(1);

    auto *scroll = new QScrollArea;
    // Lets the body follow the width of the viewport; otherwise it would keep its own size inside
    // the scroll area.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(body);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new design::LumenoPageScaffold(scroll, new design::DesignTopBar(QStringLiteral("Početak rada"))));
}

void GettingStartedPage::openAgencySetup()
{
    // Looked up per call, because in the constructor the page may not be in a widget tree yet.
    // Without a navigator the call does nothing.
    if (auto *navigator = app::navigation::Navigator::of(this)) {
        auto build = [] { return new settings::AgencyFormPage(true); };
        navigator->pushRoute(app::navigation::RouteSpec::page(std::move(build), QStringLiteral("agencySetup")));
    }
}

} // namespace korvik::onboarding

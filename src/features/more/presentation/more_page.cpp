/*
 * Builds the settings hub as one scrolling column: a header, an intro, a grid of cards, the e-mail
 * note, the account entries and the sign-out button. The cards come from a static list of entries,
 * and each card remembers only its position in that list. A tap passes that position to open(),
 * which looks the entry up again and hands its page factory to the navigator found from the hub,
 * so building the hub builds none of the target pages. Sign-out runs as a coroutine that asks
 * about open drafts before it reaches the account access through the provider scope.
 */
#include "features/more/presentation/more_page.h"

#include "app/design/design_card.h"
#include "app/design/design_grid.h"
#include "app/design/design_icon_view.h"
#include "app/design/design_label.h"
#include "app/design/design_unavailable_page.h"
#include "app/design/lumeno_design.h"
#include "app/design/lumeno_page_header.h"
#include "app/design/lumeno_page_scaffold.h"
#include "app/design/lumeno_surface.h"
#include "app/diagnostics/about_page.h"
#include "app/hooks/task_runner.h"
#include "app/navigation/navigator.h"
#include "app/providers/provider_scope.h"
#include "core/forms/draft_exit_requests.h"
#include "features/account/application/account_providers.h"
#include "features/account/presentation/account_password_page.h"
#include "features/account/presentation/account_pin_page.h"
#include "features/settings/presentation/agency_page.h"
#include "features/settings/presentation/appearance_page.h"
#include "features/settings/presentation/invoice_settings_page.h"
#include "features/settings/presentation/support_page.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace korvik::more {

using design::DesignIcon;

namespace {

// STAND-IN for the pages whose parts of the program come later (the SEF centre, the taxes
// page in its stand-alone form, the backup settings, the background settings): a page with
// the entry's title that says it is not available yet.
std::function<QWidget *()> later(const QString &title)
{
    // The title is captured by value because the factory stays in the static entry list long after
    // the caller's temporary string is gone; a reference would dangle.
    return [title] { return new design::DesignUnavailablePage(title); };
}

// Builds the card of one entry: icon, title and subtitle from top to bottom. It is returned
// without a parent, and the constructor passes it on to the grid. The entry is read only during
// this call, while onTap is moved into the card.
design::DesignCard *entryCard(const MorePage::Entry &entry, std::function<void()> onTap)
{
    auto *card = new design::DesignCard;
    // The object name is built from the visible title, for example "moreEntry-SEF", so changing a
    // title also changes the name under which the card is found.
    card->setObjectName(QStringLiteral("moreEntry-") + entry.title);
    card->setOnTap(std::move(onTap));
    // The title text sits in a child label, so the card itself needs this name for a screen reader
    // to announce it.
    card->setAccessibleName(entry.title);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(8);
    // The colour is given as a function of the palette, not as a fixed value, so the choice of ink
    // stays separate from the actual colours.
    column->addWidget(new design::DesignIconView(design::designIcon(entry.icon), 28,
                                                 [](const design::DesignColors &c) { return c.primary; }));
    auto *title = new QLabel(entry.title);
    title->setObjectName(QStringLiteral("moreEntryTitle"));
    title->setProperty("textStyle", QStringLiteral("titleMedium"));
    column->addWidget(title);
    auto *subtitle = new design::DesignLabel(entry.subtitle);
    subtitle->setInk([](const design::DesignColors &c) { return c.onSurfaceVariant; });
    column->addWidget(subtitle);
    // Takes the spare height when the card is taller than its content, which keeps the icon and
    // both texts at the top.
    column->addStretch(1);
    return card;
}

} // namespace

// The list is built on the first call and the same object is returned afterwards, so references
// into it stay valid. Its order is a contract: the constructor makes the cards in this order and
// open() uses the same index, so moving an entry moves its card and its page together.
const QList<MorePage::Entry> &MorePage::entries()
{
    // The fields are given in the order title, subtitle, icon, page. The last one is a factory
    // that makes a new widget at each call, so no page instance is shared between two visits.
    static const QList<Entry> list{
        {QStringLiteral("Firma"), QStringLiteral("Podaci firme i bankovni računi"), DesignIcon::Business,
         [] { return new settings::AgencyPage; }},
        {QStringLiteral("Fakture i numeracija"), QStringLiteral("Logo, fontovi, raspored i podrazumevane vrednosti"),
         DesignIcon::Document, [] { return new settings::InvoiceSettingsPage; }},
        {QStringLiteral("SEF"), QStringLiteral("Povezivanje, status i pregled dokumenata"), DesignIcon::Cloud,
         later(QStringLiteral("SEF"))},
        {QStringLiteral("Porezi"), QStringLiteral("Rešenja, obaveze i rokovi"), DesignIcon::BankBuilding,
         later(QStringLiteral("Porezi"))},
        {QStringLiteral("Backup i sinhronizacija"), QStringLiteral("Rezervna kopija i sinhronizacija"),
         DesignIcon::Backup, later(QStringLiteral("Backup i sinhronizacija"))},
        // The platform's name is left out of the texts: the program runs on more than one.
        {QStringLiteral("Pozadinski rad i obaveštenja"), QStringLiteral("Sistem, email i podsetnici"), DesignIcon::Bell,
         later(QStringLiteral("Pozadinski rad i obaveštenja"))},
        {QStringLiteral("Izgled aplikacije"), QStringLiteral("Tema i boje Trevalo - Korvik radnog prostora"),
         DesignIcon::Palette, [] { return new settings::AppearancePage; }},
        {QStringLiteral("Podrška"), QStringLiteral("Povratne informacije i dijagnostika"), DesignIcon::Help,
         [] { return new settings::SupportPage; }},
        {QStringLiteral("O aplikaciji"), QStringLiteral("Trevalo - Korvik"), DesignIcon::Info,
         [] { return new app::diagnostics::AboutPage; }},
    };
    return list;
}

// Static, so the text can be read without building a hub; the constructor puts the same text in
// the e-mail card.
QString MorePage::emailNote()
{
    return QStringLiteral("Pošalji emailom priprema PDF i otvara podrazumevani email program. Ako program ne "
                          "podržava prilog, Trevalo - Korvik prikazuje lokaciju pripremljenog PDF-a za ručno "
                          "prilaganje.");
}

// Works from the inside out: the column fills the body, the body goes into the scroll area, and
// the scaffold around that fills the hub. Widgets made here without a parent get one when they are
// added to a layout that is already installed, or when the scroll area takes the body.
MorePage::MorePage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("morePage"));
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setSpacing(16);
    design::LumenoDesign::bindPagePadding(body, column);
    column->addWidget(new design::LumenoPageHeader(QStringLiteral("Podešavanja"), {}));
    auto *intro = new QLabel(QStringLiteral("Firma, dokumenti i podešavanja aplikacije na jednom mestu."));
    // Without wrapping, the label's minimum width would be the whole sentence, and the body could
    // not become narrower than that.
    intro->setWordWrap(true);
    column->addWidget(intro);

    // A second list beside m_cards, because a QList of DesignCard pointers does not convert to a
    // QList of QWidget pointers.
    QList<QWidget *> tiles;
    for (int i = 0; i < entries().size(); ++i) {
        // The index is captured by value, since the loop variable no longer exists when the card
        // is tapped.
        design::DesignCard *card = entryCard(entries().at(i), [this, i] { open(i); });
        // Kept in entry order, so cards().at(3) is the card of entries().at(3), "Porezi". The list
        // only points at the cards; it does not own them.
        m_cards.append(card);
        tiles.append(card);
    }
    m_grid = new design::DesignGrid(tiles, 280, 3, 16);
    m_grid->setObjectName(QStringLiteral("moreGrid"));
    column->addWidget(m_grid);

    auto *email = new QWidget;
    auto *emailColumn = new QVBoxLayout(email);
    emailColumn->setContentsMargins(0, 0, 0, 0);
    emailColumn->setSpacing(6);
    auto *emailTitle = new QLabel(QStringLiteral("Email"));
    // Works on a copy of the label's font, so only the weight changes and the family and size stay
    // as they were.
    QFont emailFont = emailTitle->font();
    emailFont.setWeight(QFont::DemiBold);
    emailTitle->setFont(emailFont);
    emailColumn->addWidget(emailTitle);
    auto *emailText = new QLabel(emailNote());
    emailText->setObjectName(QStringLiteral("moreEmailNote"));
    emailText->setWordWrap(true);
    emailColumn->addWidget(emailText);
    auto *emailCard = new design::LumenoSurface({email});
    emailCard->setObjectName(QStringLiteral("moreEmailCard"));
    column->addWidget(emailCard);

    // The account card: each entry shows only while a user is signed in.
    auto *accountEntries = new QWidget;
    auto *accountColumn = new QVBoxLayout(accountEntries);
    accountColumn->setContentsMargins(0, 0, 0, 0);
    accountColumn->setSpacing(0);
    accountColumn->addWidget(new account::AccountPasswordEntry);
    accountColumn->addWidget(new account::AccountPinEntry);
    auto *accountCard = new design::LumenoSurface({accountEntries});
    accountCard->setObjectName(QStringLiteral("moreAccountCard"));
    column->addWidget(accountCard);

    auto *signOutButton = new QPushButton(QStringLiteral("Odjavi se"));
    design::setTintedButtonIcon(signOutButton, design::designIcon(DesignIcon::Logout),
                                [](const design::DesignColors &c) { return c.primary; });
    signOutButton->setObjectName(QStringLiteral("moreSignOut"));
    signOutButton->setProperty("variant", QStringLiteral("text"));
    // The click handler only starts the task and does not wait for its end. The context object
    // removes the connection together with the page, but it does not stop a task that is already
    // running; signOut() guards itself against that.
    connect(signOutButton, &QPushButton::clicked, this, [this] { app::startTask(signOut()); });
    // The alignment keeps the button at its own width; without it the column would stretch it
    // across the page.
    column->addWidget(signOutButton, 0, Qt::AlignLeft);
    column->addStretch(1);

    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("moreScroll"));
    // Lets the body follow the width of the viewport; otherwise it would keep its own size and the
    // grid would not adapt to the window.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Comes after the body has its layout, as QScrollArea requires, and passes ownership of the
    // body to the scroll area.
    scroll->setWidget(body);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new design::LumenoPageScaffold(scroll));
}

// Callable from outside as well as from the cards, so the index is checked here: with nine
// entries, -1 and 9 do nothing, and 2 pushes the "SEF" page. When no navigator is found for the
// hub, the call also does nothing.
void MorePage::open(int index)
{
    if (index < 0 || index >= entries().size())
        return;
    if (auto *navigator = app::navigation::Navigator::of(this))
        navigator->pushRoute(app::navigation::RouteSpec::page(entries().at(index).page, entries().at(index).title));
}

QCoro::Task<> MorePage::signOut()
{
    // The page can be deleted while the question is open. The guarded pointer then becomes null,
    // whereas `this` would dangle without notice.
    QPointer<MorePage> self(this);
    const bool leave = co_await forms::DraftExitRequests::confirm();
    // Must stay between the wait and the next use of `this`: the answer may arrive after the page
    // is gone.
    if (!leave || !self)
        co_return;
    try {
        auto *container = app::providers::ProviderScope::containerOf(this);
        if (!container)
            co_return;
        // From here on the coroutine uses only its local `access`, not the page. Code added below
        // this wait that touches a member has to test `self` again.
        auto access = co_await container->future(account::accountAccessProvider);
        co_await access->signOut();
    } catch (...) {
        // Not shown: the user simply stays in the workspace.
    }
}

} // namespace korvik::more

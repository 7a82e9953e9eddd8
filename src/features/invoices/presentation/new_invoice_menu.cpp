/*
 * Builds the "new document" button for one market and the menu it drops down. Hover and click both
 * lead to openMenu, and the chosen entry comes back as kindChosen. One single-shot timer, shared
 * by the button's leave event and the panel's pointer signals, decides when the menu closes. A
 * panel is made for one opening and deletes itself after closing, so callers ask menu() rather
 * than keep a pointer.
 */
#include "features/invoices/presentation/new_invoice_menu.h"

#include "app/design/design_icons.h"
#include "app/design/design_menu_panel.h"

namespace korvik::invoices {

namespace {

design::DesignIcon kindIcon(InvoiceDocumentKind kind)
{
    switch (kind) {
    case InvoiceDocumentKind::invoice:
        return design::DesignIcon::NoteAdd;
    case InvoiceDocumentKind::proforma:
        return design::DesignIcon::Document;
    case InvoiceDocumentKind::advance:
        return design::DesignIcon::Receipt;
    }
    return design::DesignIcon::Document;
}

} // namespace

QString NewInvoiceMenu::entryLabel(InvoiceMarket market, InvoiceDocumentKind kind)
{
    // Domestic documents use the kind's own label; for other markets the foreign-currency wording
    // is chosen below, with the kind's label again as the fallback.
    if (market == InvoiceMarket::domestic)
        return kind.label();
    switch (kind) {
    case InvoiceDocumentKind::invoice:
        return QStringLiteral("Devizna faktura");
    case InvoiceDocumentKind::proforma:
        return QStringLiteral("Devizni predračun");
    case InvoiceDocumentKind::advance:
        return QStringLiteral("Devizni avansni račun");
    }
    return kind.label();
}

NewInvoiceMenu::NewInvoiceMenu(InvoiceMarket market, QWidget *parent) : QPushButton(parent), m_market(market)
{
    setObjectName(QStringLiteral("new") + market.code() + QStringLiteral("InvoiceButton"));
    // Keeps Enter in a surrounding dialog from pressing this button and opening the menu.
    setAutoDefault(false);
    design::setTintedButtonIcon(this, design::designIcon(design::DesignIcon::Add),
                                [](const design::DesignColors &colors) { return colors.onPrimary; });
    const QString label = market == InvoiceMarket::domestic ? QStringLiteral("Domaća") : QStringLiteral("Devizna");
    setText(label + QStringLiteral("  ▾"));
    // The accessible name leaves out the arrow glyph, so a screen reader gets the plain word.
    setAccessibleName(label);
    m_closeTimer.setSingleShot(true);
    m_closeTimer.setInterval(closeDelayMs);
    connect(&m_closeTimer, &QTimer::timeout, this, &NewInvoiceMenu::closeIfStillOpen);
    connect(this, &QPushButton::clicked, this, &NewInvoiceMenu::openMenu);
}

NewInvoiceMenu::~NewInvoiceMenu()
{
    // The panel was made with the window, not this button, as its second argument, so the button
    // disposes of it explicitly.
    if (m_menu)
        m_menu->deleteLater();
}

design::DesignMenuPanel *NewInvoiceMenu::menu() const
{
    // A panel that has closed but still awaits its deferred deletion counts as no menu, which lets
    // openMenu make a fresh one right away.
    return m_menu && m_menu->isOpen() ? m_menu.data() : nullptr;
}

void NewInvoiceMenu::openMenu()
{
    // Stopped before the early return, so a click on the button also rescues an open menu that was
    // about to close.
    m_closeTimer.stop();
    if (menu())
        return;
    QList<design::DesignMenuEntry> entries;
    for (InvoiceDocumentKind kind :
         {InvoiceDocumentKind::invoice, InvoiceDocumentKind::proforma, InvoiceDocumentKind::advance})
        entries.append(
            design::lumenoMenuItem(design::designIcon(kindIcon(kind)), entryLabel(m_market, kind), kind.code()));
    auto *panel = new design::DesignMenuPanel(std::move(entries), window());
    m_menu = panel;
    QPointer<NewInvoiceMenu> self(this);
    // Each entry carries kind.code() as its value, and fromDatabase turns that text back into the
    // kind.
    connect(panel, &design::DesignMenuPanel::chosen, this, [self](const QVariant &value) {
        if (self)
            emit self->kindChosen(InvoiceDocumentKind::fromDatabase(value.toString()));
    });
    connect(panel, &design::DesignMenuPanel::pointerEntered, this, [self] {
        if (self)
            self->m_closeTimer.stop();
    });
    connect(panel, &design::DesignMenuPanel::pointerLeft, this, [self] {
        if (self)
            self->m_closeTimer.start();
    });
    connect(panel, &design::DesignMenuPanel::closed, this, [self, panel] {
        // Taken off the screen: a pending close has nothing left to do.
        if (self)
            self->m_closeTimer.stop();
        // Deletion is deferred because the panel is still emitting this signal. The captured
        // pointer is used, as m_menu may by then refer to a later panel.
        panel->deleteLater();
    });
    panel->openBelow(this);
}

void NewInvoiceMenu::enterEvent(QEnterEvent *event)
{
    QPushButton::enterEvent(event);
    m_closeTimer.stop();
    if (isEnabled())
        openMenu();
}

void NewInvoiceMenu::leaveEvent(QEvent *event)
{
    QPushButton::leaveEvent(event);
    // Moving from the button onto the menu starts the delay here, and the panel's pointerEntered
    // stops it again.
    if (menu())
        m_closeTimer.start();
}

void NewInvoiceMenu::closeIfStillOpen()
{
    if (auto *open = menu())
        open->closeMenu();
}

} // namespace korvik::invoices

#pragma once

#include "app/design/design_menu_entry.h"
#include "features/invoices/domain/invoice_actions.h"
#include "features/invoices/domain/invoice_list_item.h"
#include "features/invoices/presentation/invoice_card_texts.h"
#include "features/invoices/presentation/invoice_pages.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QToolButton>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace korvik::design {
class DesignMenuPanel;
}

namespace korvik::invoices {

class InvoiceCardLayout;

// One outgoing document wherever documents are listed: the card (the client profile, the
// dashboard's collection), the compact row (the dashboard's recent documents) or the table
// row (the invoice list from a window 1000 wide; it wins over compact). A tap opens the
// document; the menu "invoiceMenu-<id>" runs an action at once on freshly read data.
//
// The list reuses cards while scrolling: setItem shows another document in the same widget.
// A card whose action runs keeps its document until the action ends.
class InvoiceCard : public QWidget
{
    Q_OBJECT

public:
    InvoiceCard(InvoiceListItem item, bool compact = false, bool tableRow = false, InvoicePages pages = {},
                QWidget *parent = nullptr);
    ~InvoiceCard() override;

    const InvoiceListItem &item() const { return m_item; }
    // Shows another document (or the same one changed); nothing happens for an equal item.
    void setItem(InvoiceListItem item);
    void setTableRow(bool tableRow);
    // The company's document name, for a card that is never shown and so follows no settings
    // (the list draws its rows with one).
    void setDocumentName(const std::optional<QString> &name);
    // A card that only draws (never shown, never tapped) drops its old widgets at once
    // instead of on the next turn of the event loop.
    void setDrawingOnly(bool drawingOnly) { m_drawingOnly = drawingOnly; }
    bool isTableRow() const { return m_tableRow; }
    bool isBusy() const { return m_busy; }

    InvoiceCardTexts texts() const;
    // The card form lays its blocks in one row (its own width at least 760).
    bool usesSingleRow() const;
    QToolButton *menuButton() const { return m_menuButton; }
    // The entries the menu shows now.
    QList<design::DesignMenuEntry> menuEntries() const;
    // Opens the menu below its button; null while busy.
    design::DesignMenuPanel *openMenu();

    // The menu's handler: view, edit, complete and convert open the document; every other
    // action reads it again and runs it through the action controller.
    QCoro::Task<> act(InvoiceAction action);
    // Pushes the document's page and waits until it is closed: the detail page of an invoice or
    // advance (a tap, "view"), the editor of a pro-forma and for edit, complete and convert.
    QCoro::Task<> open(std::optional<InvoiceAction> action = std::nullopt);

    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void rebuild();
    QWidget *buildCard();
    QWidget *buildTableRow();
    QWidget *buildCompactRow();
    QWidget *amountBlock(bool small) const;
    void makeMenuButton();
    void setBusy(bool busy);
    void follow();
    void followCompany();

    InvoiceListItem m_item;
    bool m_compact;
    bool m_tableRow;
    InvoicePages m_pages;
    bool m_busy = false;
    bool m_drawingOnly = false;
    std::optional<QString> m_documentName;
    bool m_stornoEnabled = false;
    // Both SEF services are registered (sefDocumentServicesPresentProvider).
    bool m_sefServicesPresent = false;
    std::optional<qint64> m_followedCompany;
    QPointer<QObject> m_companySubscription;
    bool m_following = false;
    QVBoxLayout *m_layout;
    QPointer<QWidget> m_surface;
    QPointer<QToolButton> m_menuButton;
    QPointer<InvoiceCardLayout> m_cardLayout;
};

} // namespace korvik::invoices

#pragma once

#include "features/invoices/domain/invoice_enums.h"

#include <QPointer>
#include <QPushButton>
#include <QTimer>

namespace korvik::design {
class DesignMenuPanel;
}

namespace korvik::invoices {

// The invoice list's new-document button of one market ("Domaća", "Devizna"), keyed "new" +
// the market's code + "InvoiceButton". It opens its menu of the three document kinds on a
// click and on hover; the pointer leaving the button or the menu closes it after 180 ms
// unless it comes back first. The menu is the design kit's in-window panel, so the entries
// see the pointer leave.
class NewInvoiceMenu : public QPushButton
{
    Q_OBJECT

public:
    static constexpr int closeDelayMs = 180;

    explicit NewInvoiceMenu(InvoiceMarket market, QWidget *parent = nullptr);
    ~NewInvoiceMenu() override;

    InvoiceMarket market() const { return m_market; }
    // The open menu, or null.
    design::DesignMenuPanel *menu() const;
    const QTimer &closeTimer() const { return m_closeTimer; }
    void openMenu();

    // The entry label of a kind in this market's menu.
    static QString entryLabel(InvoiceMarket market, InvoiceDocumentKind kind);

Q_SIGNALS:
    void kindChosen(korvik::invoices::InvoiceDocumentKind kind);

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void closeIfStillOpen();

    InvoiceMarket m_market;
    QPointer<design::DesignMenuPanel> m_menu;
    QTimer m_closeTimer;
};

} // namespace korvik::invoices

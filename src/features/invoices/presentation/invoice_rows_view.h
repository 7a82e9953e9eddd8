#pragma once

#include "features/invoices/domain/invoice_list_filter.h"
#include "features/invoices/presentation/invoice_pages.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <vector>

class QScrollArea;

namespace korvik::invoices {

class InvoiceCard;

// The rows of the invoice list inside the page's scroll area. Ten thousand documents must
// not become ten thousand cards: only the rows in view, and one screen above and below,
// have a card; cards of rows that scroll away are handed to the rows that come into the
// window. A row's height is measured when it gets a card and estimated before that; when
// measuring changes rows above the view, the scroll position moves with them so what is on
// screen stays put.
class InvoiceRowsView : public QWidget
{
    Q_OBJECT

public:
    explicit InvoiceRowsView(InvoicePages pages, QWidget *parent = nullptr);
    ~InvoiceRowsView() override;

    void setEntries(QList<InvoiceWorkspaceEntry> entries);
    const QList<InvoiceWorkspaceEntry> &entries() const { return m_entries; }
    // Table rows (a window 1000 wide or more) or cards.
    void setTableRows(bool tableRows);
    bool tableRows() const { return m_tableRows; }

    // The cards that show a row now, in row order.
    QList<InvoiceCard *> shownCards() const;
    // Every card the view holds (shown or waiting to be reused).
    int cardCount() const;
    // The card of a row, or null when the row has none now.
    InvoiceCard *cardAt(int row) const;
    // Binds and places the rows of the window at once (it also runs on scrolling and resizing).
    void layoutRows();

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void attachScrollArea();
    int gap() const { return m_tableRows ? 0 : 8; }
    int heightOf(int row) const;
    void recomputeOffsets();
    int rowAt(int y) const;
    InvoiceCard *takeCard();

    InvoicePages m_pages;
    QList<InvoiceWorkspaceEntry> m_entries;
    bool m_tableRows = false;
    std::vector<int> m_heights;
    std::vector<int> m_offsets;
    int m_estimate = 132;
    int m_measuredWidth = -1;
    QHash<int, InvoiceCard *> m_bound;
    QList<InvoiceCard *> m_spare;
    QPointer<QScrollArea> m_scrollArea;
    bool m_laying = false;
};

} // namespace korvik::invoices

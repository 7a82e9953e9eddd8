#pragma once

#include "features/invoices/presentation/invoice_list_model.h"
#include "features/invoices/presentation/invoice_pages.h"

#include <QAbstractItemDelegate>
#include <QCache>
#include <QHash>
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <vector>

class QScrollArea;

namespace korvik::invoices {

class InvoiceCard;

// Paints one row of the invoice list: the card or table row an InvoiceCard of that document
// would show, drawn by one card kept for drawing (never shown) and kept as pixels per row
// value, width and form until the row changes or the theme does. Heights come from the same card.
class InvoiceRowDelegate : public QAbstractItemDelegate
{
    Q_OBJECT

public:
    explicit InvoiceRowDelegate(QWidget *host, InvoicePages pages);
    ~InvoiceRowDelegate() override;

    void setTableRows(bool tableRows);
    void setDocumentName(const std::optional<QString> &name);
    // Forgets every kept picture and height (theme, font or document name changed).
    void forget();

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // Measures the row when its height at that width is not known yet.
    int heightOf(const InvoiceListRow &row, int width) const;
    // The known height, or `otherwise`.
    int knownHeight(const InvoiceListRow &row, int width, int otherwise) const;
    void paintRow(QPainter *painter, const InvoiceListRow &row, const QRect &rect) const;

private:
    InvoiceCard *stampFor(const InvoiceListRow &row, int width) const;
    QString keyOf(const InvoiceListRow &row, int width) const;

    QPointer<QWidget> m_host;
    InvoicePages m_pages;
    bool m_tableRows = false;
    std::optional<QString> m_documentName;
    mutable InvoiceCard *m_stamp = nullptr;
    mutable QCache<QString, QPixmap> m_pictures;
    // Heights are kept on the rows for one width and form; a new generation forgets them all.
    quint64 generationFor(int width) const;
    mutable quint64 m_generation = 1;
    mutable int m_heightsWidth = -1;
    mutable bool m_heightsTable = false;
};

// The rows of the invoice list inside the page's scroll area, over an InvoiceListModel. Rows
// are painted by InvoiceRowDelegate: ten thousand documents are ten thousand model rows and no
// widget. The one row under the pointer (and a row whose action runs, or one asked for by
// cardAt) gets a live InvoiceCard laid over it, so taps, the actions button and the menu are
// the card's own. A row's height is measured when it comes near the view and estimated
// before; the scroll position follows rows above the view whose height changed.
class InvoiceRowsView : public QWidget
{
    Q_OBJECT

public:
    explicit InvoiceRowsView(InvoiceListModel *model, InvoicePages pages, QWidget *parent = nullptr);
    ~InvoiceRowsView() override;

    InvoiceListModel *model() const { return m_model; }
    InvoiceRowDelegate *delegate() const { return m_delegate; }
    // Table rows (a window 1000 wide or more) or cards.
    void setTableRows(bool tableRows);
    bool tableRows() const { return m_tableRows; }
    void setDocumentName(const std::optional<QString> &name);

    // The live cards over rows now, in row order.
    QList<InvoiceCard *> shownCards() const;
    // Every live card the view holds.
    int cardCount() const;
    // The live card of a row, made for it when it has none (null for a row out of range).
    InvoiceCard *cardAt(int row);
    // The rows that intersect the part of the view on screen, in order.
    QList<int> rowsInView() const;
    // Where a row stands in the view.
    QRect rowRect(int row) const;
    // Places the rows of the window at once (it also runs on scrolling and resizing).
    void layoutRows();

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void attachScrollArea();
    void modelReset();
    int gap() const { return m_tableRows ? 0 : 8; }
    int heightOf(int row) const;
    void recomputeOffsets();
    int rowAt(int y) const;
    InvoiceCard *bindCard(int row);
    void placeCards();
    std::pair<int, int> viewWindow(int *viewTop) const;

    InvoiceListModel *m_model;
    InvoicePages m_pages;
    InvoiceRowDelegate *m_delegate;
    bool m_tableRows = false;
    std::vector<int> m_offsets;
    int m_estimate = 132;
    int m_measuredWidth = -1;
    QHash<int, InvoiceCard *> m_bound;
    QList<InvoiceCard *> m_spare;
    QPointer<QScrollArea> m_scrollArea;
    bool m_laying = false;
};

} // namespace korvik::invoices

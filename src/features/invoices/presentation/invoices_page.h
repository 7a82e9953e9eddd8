#pragma once

#include "features/invoices/domain/invoice_list_filter.h"
#include "features/invoices/presentation/invoice_list_model.h"
#include "features/invoices/presentation/invoice_pages.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <exception>
#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;

namespace korvik::design {
class DesignLabel;
class DesignTableHeading;
class WindowWidthWatcher;
} // namespace korvik::design

namespace korvik::invoices {

class InvoiceRowsView;
class NewInvoiceMenu;

// The filters of the invoice list; nothing of them is kept between visits.
struct InvoiceListFilters
{
    QString search;
    InvoiceStatusFilter status = InvoiceStatusFilter::all;
    // None: every currency; true: foreign only; false: "RSD" only.
    std::optional<bool> foreign;
    // "all", "invoice", "proforma" or "advance".
    QString kind = QStringLiteral("all");
    // 0: every year.
    int year = 0;

    // A search of blanks only is no filter.
    bool isActive() const;
    QList<InvoiceWorkspaceEntry> apply(const QList<InvoiceListItem> &items) const;
    // The same filters as the list model applies them.
    InvoiceListQuery query() const;
};

// Every outgoing document of the workspace (invoices, pro-formas, advances): search, four
// filters, the new-document menus and "Unesi postojeću". It follows invoicesProvider, so any
// write to a document redraws it. The documents are rows of an InvoiceListModel, which keeps
// each document's texts and keys until it changes, so a new value or a filter costs a pass
// over kept rows; the year choices are worked out from the whole list. Below a window 1000
// wide the documents are cards, from 1000 table rows under a heading, painted by the rows view.
class InvoicesPage : public QWidget
{
    Q_OBJECT

public:
    static constexpr int tableWindowWidth = 1000;
    static constexpr int wideFilterWindowWidth = 600;
    static constexpr int filterWidth = 190;

    explicit InvoicesPage(InvoiceStatusFilter initialStatus = InvoiceStatusFilter::all, InvoicePages pages = {},
                          QWidget *parent = nullptr);
    ~InvoicesPage() override;

    const InvoiceListFilters &filters() const { return m_filters; }
    bool filtersActive() const { return m_filters.isActive(); }
    void resetFilters();
    // The unfiltered list of the last stream value (none before it arrived).
    const std::optional<QList<InvoiceListItem>> &documents() const { return m_documents; }
    // The rows shown now (a copy: for tests and the benchmark).
    QList<InvoiceWorkspaceEntry> shownEntries() const;
    InvoiceListModel *model() const { return m_model; }
    InvoiceRowsView *rows() const { return m_rows; }
    QScrollArea *scrollArea() const { return m_scroll; }
    bool usesTableRows() const;
    NewInvoiceMenu *newMenu(InvoiceMarket market) const;

    // A new list at once, or a failure (tests and the benchmark feed them).
    void showDocuments(QList<InvoiceListItem> items);
    // What the stream's listener does with a new list: its rows are worked out on a pool
    // thread and swapped in on this one; `shown` runs after that.
    void receiveDocuments(QList<InvoiceListItem> items, std::function<void()> shown = {});
    void showFailure(std::exception_ptr failure);

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *buildHeader();
    QWidget *filterField(const QString &label, QComboBox *combo);
    void follow();
    void refresh();
    void refreshYears();
    void documentsApplied();
    void applyWindowWidth(int width);
    void openNew(InvoiceMarket market, InvoiceDocumentKind kind);
    void openHistorical();

    InvoicePages m_pages;
    InvoiceListFilters m_filters;
    InvoiceListModel *m_model;
    std::optional<QList<InvoiceListItem>> m_documents;
    bool m_following = false;
    design::WindowWidthWatcher *m_width;
    QStackedWidget *m_phases;
    QLabel *m_failure;
    QScrollArea *m_scroll;
    QLineEdit *m_search = nullptr;
    QAction *m_clearSearch = nullptr;
    QComboBox *m_currency = nullptr;
    QComboBox *m_kind = nullptr;
    QComboBox *m_status = nullptr;
    QComboBox *m_year = nullptr;
    QList<QWidget *> m_filterFields;
    QPushButton *m_reset = nullptr;
    NewInvoiceMenu *m_domestic = nullptr;
    NewInvoiceMenu *m_foreign = nullptr;
    QWidget *m_emptyState;
    QWidget *m_noMatch;
    QWidget *m_list;
    design::DesignTableHeading *m_heading;
    InvoiceRowsView *m_rows;
    design::DesignLabel *m_count;
};

} // namespace korvik::invoices

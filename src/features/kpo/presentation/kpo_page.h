#pragma once

#include "features/invoices/domain/invoice_enums.h"
#include "features/invoices/domain/invoice_outcomes.h"
#include "features/kpo/domain/kpo_book.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QStackedWidget;

namespace korvik::kpo {

class KpoRowsView;

// The turnover book's screen: the year and the kind of turnover, the taxpayer's card, the
// year's total and every line (a table from 700 wide, cards below), with download and print
// of the book as a PDF. Opened on its own from the reports menu, or as the reports screen's
// first tab, which passes a `heading`: given the page's two PDF buttons it returns the host's
// header, and the page then shows no action row of its own. The chosen year starts at the
// current local year and the filter at all kinds; both stay while the year's book follows
// every change of the turnover book.
class KpoPage : public QWidget
{
    Q_OBJECT

public:
    using Heading = std::function<QWidget *(QPushButton *download, QPushButton *print)>;

    explicit KpoPage(Heading heading = {}, QWidget *parent = nullptr);
    ~KpoPage() override;

    int year() const { return m_year; }
    bool isBusy() const { return m_busy; }
    std::optional<invoices::InvoiceTurnoverKind> turnoverKind() const { return m_filter; }

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *buildBookView(bool ownActions);
    void follow();
    void followBook();
    void chooseYear(int year);
    void chooseFilter(std::optional<invoices::InvoiceTurnoverKind> kind);
    void showYears(const QList<int> &years);
    void showBook();
    void showBookFailure(std::exception_ptr failure);
    void refreshButtons();
    void refreshWidth();
    void startPdf(invoices::PdfExportAction action);
    static QCoro::Task<> pdfAction(QPointer<KpoPage> self, KpoBook book, invoices::PdfExportAction action);

    Heading m_heading;
    int m_year = 0;
    bool m_busy = false;
    bool m_following = false;
    std::optional<invoices::InvoiceTurnoverKind> m_filter;
    std::optional<KpoBook> m_book;
    QObject *m_bookSubscription = nullptr;

    QLabel *m_title = nullptr;
    QComboBox *m_yearField = nullptr;
    QProgressBar *m_yearsLoading = nullptr;
    QComboBox *m_kindField = nullptr;
    QStackedWidget *m_bookArea = nullptr;
    QWidget *m_bookLoading = nullptr;
    QLabel *m_bookError = nullptr;
    QScrollArea *m_bookScroll = nullptr;
    QList<QLabel *> m_companyValues;
    QLabel *m_total = nullptr;
    QLabel *m_empty = nullptr;
    QWidget *m_tableHeading = nullptr;
    KpoRowsView *m_rows = nullptr;
    QPushButton *m_download = nullptr;
    QPushButton *m_print = nullptr;
};

} // namespace korvik::kpo

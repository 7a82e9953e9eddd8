#pragma once

// InvoicePaymentsPage ("Naplata"): the payments received against one issued invoice, with
// the settlement figures, "Evidentiraj uplatu" and a menu per payment (edit, delete). It reads
// the document when it opens and again after each of its own changes; the payment rules are
// PaymentService's.
//
// Keys: "paymentsTotal", "paymentsPaid", "paymentsRemaining", "paymentsStatusLine",
// "addPaymentButton", "paymentRow-<id>" with its menu button "paymentMenu-<id>"; the dialog
// "paymentDialog" with "paymentAmount", "paymentDateRow", "paymentClearDate",
// "paymentNoteField", "paymentDialog-cancel", "paymentDialog-save", "paymentDialogError".

#include "core/time/date_time.h"
#include "features/invoices/domain/invoice_details.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace korvik::invoices {

class InvoiceRepository;

class InvoicePaymentsPage : public QWidget
{
    Q_OBJECT

public:
    InvoicePaymentsPage(qint64 invoiceId, bool openAddDialog, QWidget *parent = nullptr);
    ~InvoicePaymentsPage() override;

    qint64 invoiceId() const { return m_invoiceId; }
    const std::optional<InvoiceDetails> &loaded() const { return m_loaded; }
    bool isBusy() const { return m_busy; }
    // A committed change whose reload failed: the figures are the last ones read, and changes
    // stay blocked until a reload succeeds.
    bool isStale() const { return m_stale; }

    QCoro::Task<> openPaymentDialog(std::optional<qint64> paymentId);
    QCoro::Task<> deletePayment(qint64 paymentId);

protected:
    void showEvent(QShowEvent *event) override;

private:
    QCoro::Task<> firstLoad();
    QCoro::Task<std::optional<InvoiceDetails>> load();
    QCoro::Task<> runChange(std::function<QCoro::Task<>()> change);
    // Plain coroutines: their arguments live in their frames, whatever becomes of the page.
    static QCoro::Task<> writePayment(std::shared_ptr<InvoiceRepository> repository, qint64 amountMinor,
                                      std::optional<QString> note, std::optional<DateTime> paidOn, qint64 invoiceId,
                                      std::optional<qint64> paymentId);
    static QCoro::Task<> removePayment(std::shared_ptr<InvoiceRepository> repository, qint64 paymentId);
    void refresh();
    bool isOpen() const;

    qint64 m_invoiceId;
    bool m_openAddDialog;
    bool m_started = false;
    bool m_busy = false;
    bool m_stale = false;
    std::optional<InvoiceDetails> m_loaded;

    QWidget *m_body = nullptr;
    QVBoxLayout *m_bodyLayout = nullptr;
    QWidget *m_spinner = nullptr;
};

} // namespace korvik::invoices

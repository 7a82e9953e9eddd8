/*
 * Shows the payment state of an issued document: a badge strip above up to three amount labels.
 * The constructor creates the labels once and leaves them blank; setDetails() fills them. Both the
 * badges and the texts start from listItemOf(), which turns the stored details into a list row, so
 * the editor and the list compute from the same data. The last row shown is remembered, and
 * setDetails() does no work when an equal row arrives.
 */
#include "features/invoices/presentation/editor/invoice_settlement_summary.h"

#include "app/design/flow_layout.h"
#include "core/formatters/currency_formatter.h"
#include "features/invoices/presentation/invoice_status_badges.h"

#include <QLabel>
#include <QVBoxLayout>

namespace korvik::invoices {

InvoiceSettlementSummary::InvoiceSettlementSummary(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("invoiceSettlementSummary"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *badgeHolder = new QWidget;
    m_badgeSlot = new QVBoxLayout(badgeHolder);
    m_badgeSlot->setContentsMargins(0, 0, 0, 0);
    column->addWidget(badgeHolder);
    auto *amounts = new QWidget;
    auto *flow = new design::FlowLayout(16, 4, amounts);
    for (int i = 0; i < 3; ++i) {
        auto *label = new QLabel;
        label->setObjectName(QStringLiteral("invoiceSettlementAmount-%1").arg(i + 1));
        flow->addWidget(label);
        m_amounts.append(label);
    }
    column->addWidget(amounts);
}

// A missing part of the details leaves its row field at its default: without payments the sum and
// count are not set at all, rather than set to 0.
InvoiceListItem InvoiceSettlementSummary::listItemOf(const InvoiceDetails &details)
{
    InvoiceListItem item;
    item.invoice = details.invoice;
    const std::optional<QString> &snapshot = details.invoice.clientName;
    // The name stored on the invoice wins over the client's current name. A stored name of blanks
    // only counts as absent, while one that is used goes in untrimmed.
    if (snapshot && !snapshot->trimmed().isEmpty())
        item.clientName = *snapshot;
    else if (details.client)
        item.clientName = details.client->name;
    if (details.client) {
        item.clientTaxId = details.client->taxId;
        item.clientMarket = details.client->market;
    }
    if (details.kpoEntry)
        item.kpoEntryNumber = details.kpoEntry->entryNumber;
    if (!details.payments.isEmpty()) {
        qint64 sum = 0;
        for (const database::Payment &payment : details.payments)
            sum += payment.amountMinor;
        item.paymentsSumMinor = sum;
        item.paymentCount = details.payments.size();
    }
    if (!details.items.isEmpty())
        item.firstItemDescription = details.items.first().description;
    item.advancesPaidMinor = details.advancePaidMinor();
    return item;
}

QStringList InvoiceSettlementSummary::amountTexts(const InvoiceDetails &details)
{
    const InvoiceListItem item = listItemOf(details);
    const InvoiceSettlement settlement = item.settlement();
    const QString &currency = details.invoice.currency;
    QStringList texts{QStringLiteral("Ukupno: ") + formatters::formatCurrency(settlement.totalMinor(), currency),
                      QStringLiteral("Plaćeno: ") + formatters::formatCurrency(settlement.paidMinor(), currency)};
    // An inactive settlement gives two texts instead of three, which is why setDetails() has to
    // hide a label.
    if (settlement.active())
        texts.append(QStringLiteral("Preostalo: ") + formatters::formatCurrency(settlement.remainingMinor(), currency));
    return texts;
}

void InvoiceSettlementSummary::setDetails(const InvoiceDetails &details)
{
    const InvoiceListItem item = listItemOf(details);
    if (m_shown == item)
        return;
    m_shown = item;
    // Deleting the old badges also takes them out of the slot's layout, so the slot holds one
    // badge widget at a time.
    delete m_badges;
    m_badges = new InvoiceStatusBadges(item);
    m_badgeSlot->addWidget(m_badges);
    const QStringList texts = amountTexts(details);
    for (qsizetype i = 0; i < m_amounts.size(); ++i) {
        // With two texts, value(2) gives an empty string instead of reading past the end, and the
        // third label is hidden.
        m_amounts[i]->setText(texts.value(i));
        m_amounts[i]->setVisible(i < texts.size());
    }
}

QStringList InvoiceSettlementSummary::shownTexts() const
{
    QStringList texts;
    for (QLabel *label : m_amounts) {
        // isHidden() tells whether the label itself was hidden, so the result is right even before
        // the window is on screen, when isVisible() would be false.
        if (!label->isHidden())
            texts.append(label->text());
    }
    return texts;
}

} // namespace korvik::invoices

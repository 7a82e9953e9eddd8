#pragma once

#include "core/database/rows/rows.h"
#include "features/backup/domain/backup_document.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace korvik::backup {

// The decoded rows of a backup, one list per section, in the order of the file.
struct BackupDataset
{
    QList<database::Company> companies;
    QList<database::Client> clients;
    QList<database::BankAccount> bankAccounts;
    QList<database::Invoice> invoices;
    QList<database::InvoiceItem> invoiceItems;
    QList<database::KpoEntry> kpoEntries;
    QList<database::Payment> payments;
    QList<database::InvoiceAuditEntry> invoiceAuditEntries;
    QList<database::TaxObligation> taxObligations;
    QList<database::TaxDecision> taxDecisions;
    QList<database::TaxReference> taxReferences;
    QList<database::TaxPeriod> taxPeriods;
    QList<database::CatalogItem> catalogItems;
    QList<database::InvoiceAdvanceAllocation> advanceAllocations;
    QList<database::IncomingInvoice> incomingInvoices;
    QList<database::SefSyncLedger> sefSyncLedgers;

    friend bool operator==(const BackupDataset &, const BackupDataset &) = default;
};

// What the confirmation of a restore shows.
struct BackupSummary
{
    DateTime createdAt;
    qint64 invoiceCount = 0;
    qint64 clientCount = 0;
    qint64 taxObligationCount = 0;
};

struct ValidatedBackup
{
    BackupDocument document;
    BackupDataset dataset;
    BackupSummary summary;
};

// What the dataset rules need of a SEF invoice document stored in a row.
struct SefHistoricalLine
{
    QString name;
    qint64 quantityMilli = 0;
    qint64 unitPriceTenThousandths = 0;
    qint64 amountMinor = 0;
    qint64 discountBasisPoints = 0;
};

struct SefAdvanceReference
{
    QString number;
    DateTime issueDate;
    qint64 amountMinor = 0;
};

struct SefHistoricalDocument
{
    QString number;
    QString kind; // "invoice" or "advance"
    DateTime issueDate;
    std::optional<DateTime> deliveryDate;
    std::optional<DateTime> dueDate;
    QString supplierTaxId; // normalised
    QString customerTaxId; // normalised
    qint64 taxInclusiveTotalMinor = 0;
    QList<SefHistoricalLine> lines;
    QList<SefAdvanceReference> advanceReferences;
};

// Reads the bytes of a SEF invoice document; throws for any document it does not accept.
class SefHistoricalReader
{
public:
    virtual ~SefHistoricalReader() = default;
    virtual SefHistoricalDocument parse(const QByteArray &xml) const = 0;
};

// Stands in until the SEF history reader exists: it accepts nothing, so a backup carrying a
// SEF-imported invoice or a non-empty SEF register is refused, never taken unchecked.
class RefusingSefHistoricalReader final : public SefHistoricalReader
{
public:
    SefHistoricalDocument parse(const QByteArray &xml) const override;
};

// Strict UTF-8, then parseAndValidate. Refuses a file above 256 MiB before reading it.
ValidatedBackup parseAndValidateBytes(const QByteArray &bytes, const SefHistoricalReader &sefReader);
ValidatedBackup parseAndValidate(const QString &text, const SefHistoricalReader &sefReader);
// The same on UTF-8 already known to be valid.
ValidatedBackup parseAndValidateUtf8(const QByteArray &utf8, const SefHistoricalReader &sefReader);

// The rules a decoded dataset must keep before it may replace a workspace's rows; throws
// BackupFormatException with the first rule that fails.
void validateDataset(const BackupDataset &dataset, const SefHistoricalReader &sefReader);

// The tax number as the SEF reader gives it: trimmed, upper-cased, a leading "RS" before
// exactly nine digits removed.
QString normalizedTaxNumber(const std::optional<QString> &taxId);

// The text for every decoding fault inside a row.
QString invalidValuesText();

} // namespace korvik::backup

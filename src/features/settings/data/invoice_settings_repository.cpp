/*
 * Runs the settings operations as closures handed to the database, each working on the single
 * company row through a Session. Reading and writing share two helpers that also bring the legacy
 * bank account in step, which is why even a plain read runs in a transaction. The time is taken
 * from the clock before the closure is queued, so one operation uses one moment throughout. Adding
 * a note and setting the tax default bypass those helpers and write just their own columns.
 */
#include "features/settings/data/invoice_settings_repository.h"

#include "core/errors/errors.h"
#include "core/platform/clock.h"
#include "features/settings/data/bank_account_repository.h"
#include "features/settings/data/single_company.h"

#include <QCoro/QCoroFuture>

namespace korvik::settings {

using database::CompaniesCompanion;
using database::Company;
using database::Filter;
using database::SelectQuery;
using database::Session;

namespace {

const QString kCompanies = QStringLiteral("companies");

// Expects the row to exist, so callers make sure of it first with ensureSingleCompany.
Company companyById(Session &session, qint64 id)
{
    return Company::fromSqlRow(
        session.selectSingle(SelectQuery::from(kCompanies).where(Filter::eq(QStringLiteral("id"), id))));
}

// Touches only the columns set in `values`; a column left unset in the companion keeps its stored
// value.
void writeCompany(Session &session, qint64 id, const CompaniesCompanion &values)
{
    session.update(kCompanies, values.toColumns(), Filter::eq(QStringLiteral("id"), id), values.toString());
}

// The settings as every reader sees them: the row ensured, the legacy account in step.
InvoiceSettings readSettings(Session &session, DateTime now)
{
    // Only the id is kept from this row. The account step may change the company's own bank
    // account column, so the row is read again afterwards; building the settings from the first
    // copy could return an outdated number.
    const qint64 id = ensureSingleCompany(session).id;
    BankAccountRepository::ensureLegacyAccountIn(session, id, now);
    return InvoiceSettings::fromCompany(companyById(session, id));
}

// The order matters: the settings carry a bank account number, so the columns are written first
// and the account step then works from the new number. `savedAt` becomes the row's updated_at,
// while `now` is the time given to the account step.
void writeSettings(Session &session, const InvoiceSettings &settings, DateTime savedAt, DateTime now)
{
    const qint64 id = ensureSingleCompany(session).id;
    writeCompany(session, id, InvoiceSettingsRepository::saveColumns(settings, savedAt));
    BankAccountRepository::ensureLegacyAccountIn(session, id, now);
}

} // namespace

// Without a clock the system clock is used, so m_clock can be called without a null check.
InvoiceSettingsRepository::InvoiceSettingsRepository(std::shared_ptr<database::AppDatabase> database,
                                                     std::shared_ptr<const platform::Clock> clock)
    : m_database(std::move(database)), m_clock(clock ? std::move(clock) : std::make_shared<platform::SystemClock>())
{
}

// A pure mapping with no database access. It fills every settings column whether or not it
// changed, so the caller must pass complete settings: a field left at its default would replace
// the stored value. Any save also marks the setup as completed. The note library and the branding
// are each encoded into a single text column.
CompaniesCompanion InvoiceSettingsRepository::saveColumns(const InvoiceSettings &settings, DateTime savedAt)
{
    const invoices::InvoiceNumberFormat &format = settings.numberFormat;
    return CompaniesCompanion{
        .defaultTurnoverKind = settings.defaultTurnoverKind.code(),
        .name = settings.name,
        .taxId = settings.taxId,
        .registrationNumber = settings.registrationNumber,
        .address = settings.address,
        .city = settings.city,
        .postalCode = settings.postalCode,
        .phone = settings.phone,
        .email = settings.email,
        .activityCode = settings.activityCode,
        .bankAccount = settings.bankAccount,
        .setupCompleted = true,
        .invoiceNumberPrefix = format.label(),
        .invoiceNumberDigits = format.sequenceDigits(),
        .invoiceYearDigits = format.yearDigits(),
        .invoicePrefixSeparator = settings.invoicePrefixSeparator,
        .invoiceYearSeparator = settings.invoiceYearSeparator,
        .invoiceNumberOrder = settings.numberOrderCode(),
        .invoiceSeparator1 = format.separator1(),
        .invoiceSeparator2 = format.separator2(),
        .kpoSortOrder = settings.kpoSortOrder.code(),
        .blockInvoiceLimitExceeding = settings.blockInvoiceLimitExceeding(),
        .annualTurnoverLimitMinor = settings.annualTurnoverLimitMinor,
        .rollingTurnoverLimitMinor = settings.rollingTurnoverLimitMinor,
        .annualLimitBehavior = settings.annualLimitBehavior.code(),
        .rollingLimitBehavior = settings.rollingLimitBehavior.code(),
        .defaultCurrency = settings.defaultCurrency,
        .defaultInvoiceType = settings.defaultInvoiceType.code(),
        .defaultPaymentTerms = settings.defaultPaymentTerms,
        .issuePlace = settings.issuePlace,
        .defaultInvoiceNotes = settings.noteLibrary.encode(),
        .responsiblePerson = settings.responsiblePerson,
        .logoPath = std::optional<QString>(settings.branding.encode()),
        .updatedAt = savedAt,
    };
}

// A transaction and not a plain run, because reading may create the company row or change
// accounts.
QCoro::Task<InvoiceSettings> InvoiceSettingsRepository::get() const
{
    auto work = [now = m_clock->now()](Session &session) { return readSettings(session, now); };
    co_return co_await m_database->transaction(std::move(work));
}

QCoro::Task<bool> InvoiceSettingsRepository::isSetupCompleted() const
{
    // Uses the read that does not create a row, so asking whether the setup is done leaves the
    // database as it was. A missing row counts as not completed.
    auto work = [](Session &session) {
        const std::optional<Company> company = readSingleCompany(session);
        return company && company->setupCompleted;
    };
    co_return co_await m_database->run(std::move(work));
}

QCoro::Task<> InvoiceSettingsRepository::save(InvoiceSettings settings, DateTime savedAt) const
{
    // The closure owns the settings and both times, so it depends on nothing of the caller's while
    // it waits to run.
    auto work = [settings = std::move(settings), savedAt, now = m_clock->now()](Session &session) {
        writeSettings(session, settings, savedAt, now);
    };
    co_await m_database->transaction(std::move(work));
}

QCoro::Task<InvoiceSettings> InvoiceSettingsRepository::update(Edit edit, DateTime savedAt) const
{
    auto work = [edit = std::move(edit), savedAt, now = m_clock->now()](Session &session) {
        // Read, edit and write share one transaction, so no other write can come between them. If
        // one page has just saved a phone number, an edit of the issue place starts from a value
        // that already holds it.
        writeSettings(session, edit(readSettings(session, now)), savedAt, now);
        // Read back instead of returning the edited value, because the account step may have
        // adjusted the bank account after the write.
        return readSettings(session, now);
    };
    co_return co_await m_database->transaction(std::move(work));
}

QCoro::Task<InvoiceNoteTemplate> InvoiceSettingsRepository::addNote(QString text) const
{
    // Normalised and checked before any database work, so a blank note neither starts a
    // transaction nor creates the company row.
    const QString normalized = InvoiceNoteLibrary::normalizeText(text);
    if (normalized.isEmpty())
        throw ArgumentError(QStringLiteral("text"), QStringLiteral("Unesite napomenu."));
    auto work = [normalized, now = m_clock->now()](Session &session) {
        const Company company = ensureSingleCompany(session);
        InvoiceNoteLibrary library = InvoiceNoteLibrary::decode(company.defaultInvoiceNotes);
        for (const InvoiceNoteTemplate &note : std::as_const(library.templates)) {
            // The stored text is normalised for the comparison as well, so a note kept in another
            // form still counts as the same one. The match is returned and nothing is written.
            if (InvoiceNoteLibrary::normalizeText(note.text) == normalized)
                return note;
        }
        // Two notes added within one microsecond (or under a stopped clock) still get ids of
        // their own: the library drops a repeated id when it is read.
        qint64 micros = now.microsecondsSinceEpoch();
        const auto taken = [&library](const QString &id) {
            return std::any_of(library.templates.cbegin(), library.templates.cend(),
                               [&id](const InvoiceNoteTemplate &note) { return note.id == id; });
        };
        // Counts up to the first free id: with custom_1000 and custom_1001 taken and the clock at
        // 1000, the new note gets custom_1002.
        while (taken(QStringLiteral("custom_") + QString::number(micros)))
            ++micros;
        const InvoiceNoteTemplate added{QStringLiteral("custom_") + QString::number(micros), normalized, false};
        library.templates.append(added);
        // Only the notes column is written, so adding a note does not mark the setup as completed
        // the way a save does.
        writeCompany(session, company.id, CompaniesCompanion{.defaultInvoiceNotes = library.encode()});
        return added;
    };
    co_return co_await m_database->transaction(std::move(work));
}

QCoro::Task<> InvoiceSettingsRepository::setSefSmallTaxpayerDefault(bool on) const
{
    auto work = [on](Session &session) {
        const qint64 id = ensureSingleCompany(session).id;
        // An empty optional is passed on as a value, so switching off stores NULL instead of
        // leaving the old code in the column.
        const std::optional<QString> category = on ? std::optional<QString>(QStringLiteral("SS")) : std::nullopt;
        const std::optional<QString> reason = on ? std::optional<QString>(QStringLiteral("PDV-RS-33")) : std::nullopt;
        // Both columns go in one update, so the category and its reason code cannot get out of
        // step.
        writeCompany(session, id,
                     CompaniesCompanion{.sefDefaultTaxCategory = category, .sefDefaultTaxExemptionReasonCode = reason});
    };
    co_await m_database->transaction(std::move(work));
}

} // namespace korvik::settings

/*
 * Checks a supplier's document and writes it as one row, either new or in place of an existing
 * one. The coroutine save takes the time from the clock and runs the static save inside a database
 * transaction; the static save can also be called with a session the caller already holds.
 * Validation comes first, then the supplier is looked up, and its name and tax number are copied
 * into the row, so later edits to the client leave stored documents as they were.
 */
#include "features/invoices/data/incoming_invoice_repository.h"

#include "core/database/filter.h"
#include "core/database/rows/incoming_invoice.h"
#include "core/database/select_query.h"
#include "core/errors/errors.h"
#include "core/platform/clock.h"
#include "features/settings/data/single_company.h"

#include <QCoro/QCoroFuture>

#include <QRegularExpression>

namespace korvik::invoices {

using database::Filter;
using database::SelectQuery;
using database::Session;
using database::sqlInteger;

namespace {

// The text is the same for every refused field; only the argument name tells which one failed.
void refuse(const QString &argument)
{
    throw ArgumentError(argument, QStringLiteral("Proverite broj, valutu, iznos i status dokumenta."));
}

void validate(const IncomingInvoiceFields &fields)
{
    // The match is case-sensitive: "RSD" passes, "rsd" and "EURO" do not. Being static, the
    // pattern is built once.
    static const QRegularExpression currency(QStringLiteral("^[A-Z]{3}$"));
    if (fields.number.trimmed().isEmpty())
        refuse(QStringLiteral("number"));
    if (fields.totalAmountMinor <= 0)
        refuse(QStringLiteral("totalAmountMinor"));
    if (!currency.match(fields.currency).hasMatch())
        refuse(QStringLiteral("currency"));
    if (fields.paymentStatus != QStringLiteral("unpaid") && fields.paymentStatus != QStringLiteral("partial") &&
        fields.paymentStatus != QStringLiteral("paid"))
        refuse(QStringLiteral("paymentStatus"));
}

} // namespace

// A null clock, which is the default argument, falls back to the system clock, so m_clock can be
// used without a check.
IncomingInvoiceRepository::IncomingInvoiceRepository(std::shared_ptr<database::AppDatabase> database,
                                                     std::shared_ptr<const platform::Clock> clock)
    : m_database(std::move(database)), m_clock(clock ? std::move(clock) : std::make_shared<platform::SystemClock>())
{
}

QCoro::Task<qint64> IncomingInvoiceRepository::save(IncomingInvoiceFields fields, std::optional<qint64> id) const
{
    const DateTime now = m_clock->now();
    // The work owns copies of its inputs, so it does not depend on this call's parameters.
    auto work = [fields, id, now](Session &session) { return save(session, fields, id, now); };
    co_return co_await m_database->transaction(std::move(work));
}

qint64 IncomingInvoiceRepository::save(Session &session, const IncomingInvoiceFields &fields, std::optional<qint64> id,
                                       const DateTime &now)
{
    // Needs no database, so bad input is refused before a transaction is opened.
    validate(fields);
    return session.transaction([&](Session &s) {
        const database::Company company = settings::ensureSingleCompany(s);
        const std::optional<database::SqlRow> supplier =
            s.selectOne(SelectQuery::from(QStringLiteral("clients"))
                            .where(Filter::eq(QStringLiteral("id"), sqlInteger(fields.supplierId))));
        if (!supplier)
            throw StateError(QStringLiteral("Poslovni partner nije pronađen."));
        // A partner without a role passes, because an empty optional never equals "customer".
        if (supplier->text(QStringLiteral("partner_role")) == QStringLiteral("customer"))
            throw StateError(QStringLiteral("Potvrdite da se klijent koristi i za dokumente."));
        database::IncomingInvoicesCompanion c;
        c.companyId = company.id;
        c.supplierId = fields.supplierId;
        c.supplierName = supplier->text(QStringLiteral("name")).value_or(QString());
        c.supplierTaxId = supplier->text(QStringLiteral("tax_id"));
        c.supplierNumber = fields.number.trimmed();
        c.issueDate = fields.issueDate;
        c.supplyDate = fields.supplyDate;
        c.dueDate = fields.dueDate;
        c.currency = fields.currency;
        c.totalAmountMinor = fields.totalAmountMinor;
        c.paymentStatus = fields.paymentStatus;
        // An absent note stays absent, while a note of blanks only becomes an empty text.
        c.note = fields.note ? std::optional<QString>(fields.note->trimmed()) : std::nullopt;
        c.updatedAt = now;
        if (!id)
            return s.insert(database::schema::incomingInvoicesTable(), c.toColumns());
        // The company is part of the condition, so an id that belongs to another company changes 0
        // rows and ends in the error below.
        const qint64 changed = s.update(database::schema::incomingInvoicesTable(), c.toColumns(),
                                        Filter::eq(QStringLiteral("id"), sqlInteger(*id)) &&
                                            Filter::eq(QStringLiteral("company_id"), sqlInteger(company.id)));
        if (changed != 1)
            throw StateError(QStringLiteral("Ulazni dokument nije pronađen."));
        return *id;
    });
}

} // namespace korvik::invoices

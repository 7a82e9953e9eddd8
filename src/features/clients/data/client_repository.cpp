/*
 * Reads and writes business partners through the database's worker, applying the name, duplicate
 * and deletion rules in the same transaction as the write they guard. Public methods wrap their
 * work in a lambda that captures its inputs by value, hand it to the database and await the
 * result. Inside, the helpers check first and write last, so a refusal is thrown before any row
 * changes. The two watches run the static read functions, which can also be called with a session
 * directly.
 */
#include "features/clients/data/client_repository.h"

#include "core/platform/clock.h"

#include <QCoro/QCoroFuture>

namespace korvik::clients {

using database::Client;
using database::ClientsCompanion;
using database::Filter;
using database::SelectQuery;
using database::Session;

namespace {

const QString kClients = QStringLiteral("clients");

QString missingPartnerText()
{
    return QStringLiteral("Poslovni partner nije pronađen.");
}

// Trims the text and turns a blank one into an absent value: " Niš " gives "Niš", while "   "
// gives nullopt.
std::optional<QString> optionalText(const QString &text)
{
    QString value = text.trimmed();
    if (value.isEmpty())
        return std::nullopt;
    return value;
}

// Returns the trimmed name or throws ArgumentError, so callers store this result and not the raw
// field.
QString requiredName(const QString &name)
{
    QString value = name.trimmed();
    if (value.isEmpty())
        throw ArgumentError(QStringLiteral("name"), QStringLiteral("Unesite naziv klijenta."));
    return value;
}

// The partner's values as they are stored: every text trimmed, the tax number "" when blank,
// every other blank optional text NULL. Id, role and the timestamps are left to the caller.
ClientsCompanion storedValues(const ClientFields &fields, const QString &name, ClientMarket market)
{
    return ClientsCompanion{.name = name,
                            .taxId = std::optional<QString>(fields.taxId.trimmed()),
                            .registrationNumber = optionalText(fields.registrationNumber),
                            .address = optionalText(fields.address),
                            .city = optionalText(fields.city),
                            .postalCode = optionalText(fields.postalCode),
                            .email = optionalText(fields.email),
                            .representative = optionalText(fields.representative),
                            .phone = optionalText(fields.phone),
                            .market = market.code(),
                            .country = optionalText(fields.country)};
}

// The id breaks ties between equal names, so partners with the same name keep a fixed order
// between reads.
SelectQuery byName(SelectQuery query)
{
    query.orderBy(QStringLiteral("name")).orderBy(QStringLiteral("id"));
    return query;
}

QList<Client> readClients(Session &session, const SelectQuery &query)
{
    const QList<database::SqlRow> rows = session.select(query);
    QList<Client> clients;
    clients.reserve(rows.size());
    for (const database::SqlRow &row : rows)
        clients.append(Client::fromSqlRow(row));
    return clients;
}

// Every partner as stored, with only what the duplicate rule reads: it looks at all of them,
// whatever their role.
QList<Client> duplicateCandidates(Session &session)
{
    SelectQuery query = SelectQuery::from(kClients);
    query.columns({QStringLiteral("id"), QStringLiteral("tax_id"), QStringLiteral("registration_number"),
                   QStringLiteral("market")});
    const QList<database::SqlRow> rows = session.select(query);
    QList<Client> clients;
    clients.reserve(rows.size());
    for (const database::SqlRow &row : rows) {
        // Only the four selected columns are filled. These objects serve the duplicate comparison
        // alone and must not be shown or written back as full partners.
        Client client;
        client.id = row.requireInteger(QStringLiteral("id"));
        client.taxId = row.text(QStringLiteral("tax_id"));
        client.registrationNumber = row.text(QStringLiteral("registration_number"));
        client.market = row.requireText(QStringLiteral("market"));
        clients.append(std::move(client));
    }
    return clients;
}

// Has to run in the transaction that writes, otherwise another write could add the same number
// between the check and the insert or update. ownId is absent for a new partner; on update it
// keeps the partner from being reported as a duplicate of itself.
void refuseDuplicate(Session &session, const ClientFields &fields, ClientMarket market, std::optional<qint64> ownId)
{
    const auto duplicate =
        findClientDuplicate(duplicateCandidates(session), fields.taxId, fields.registrationNumber, market, ownId);
    if (duplicate)
        throw DuplicateClientTaxId(*duplicate);
}

std::optional<Client> clientById(Session &session, qint64 id)
{
    const auto row = session.selectOne(SelectQuery::from(kClients).where(Filter::eq(QStringLiteral("id"), id)));
    if (!row)
        return std::nullopt;
    return Client::fromSqlRow(*row);
}

// Asks only whether some row refers to the id, so one row with one column is enough. Table and
// column are passed as fixed names by the callers, while the id goes in as a filter value.
bool isNamedBy(Session &session, const QString &table, const QString &column, qint64 id)
{
    SelectQuery query = SelectQuery::from(table);
    query.columns({QStringLiteral("id")}).where(Filter::eq(column, id)).limit(1);
    return !session.select(query).isEmpty();
}

} // namespace

// The default argument for the location is evaluated where the exception is constructed, so
// passing it on makes the base error point at the throw and not at this constructor.
DuplicateClientTaxId::DuplicateClientTaxId(ClientDuplicate duplicate, std::source_location where)
    : StateError(clientDuplicateText(duplicate.kind), where), m_duplicate(duplicate)
{
}

QString DuplicateClientTaxId::kind() const
{
    return QStringLiteral("DuplicateClientTaxId");
}

// A null clock is replaced here, so update() can use m_clock without a check.
ClientRepository::ClientRepository(std::shared_ptr<database::AppDatabase> database,
                                   std::shared_ptr<const platform::Clock> clock)
    : m_database(std::move(database)),
      m_clock(clock ? std::move(clock) : std::make_shared<const platform::SystemClock>())
{
}

QList<Client> ClientRepository::readCustomers(Session &session)
{
    // A partner with role "both" is a customer too, so a filter on "customer" alone would lose it
    // from this list.
    SelectQuery query = SelectQuery::from(kClients);
    query.where(Filter::in(QStringLiteral("partner_role"), {QStringLiteral("customer"), QStringLiteral("both")}));
    return readClients(session, byName(query));
}

QList<Client> ClientRepository::readPartners(Session &session)
{
    return readClients(session, byName(SelectQuery::from(kClients)));
}

database::WatchSubscription ClientRepository::watchAll(ClientsListener onValue, FailureListener onError) const
{
    return m_database->watch(m_database.get(), &ClientRepository::readCustomers, std::move(onValue),
                             std::move(onError));
}

database::WatchSubscription ClientRepository::watchPartners(ClientsListener onValue, FailureListener onError) const
{
    return m_database->watch(m_database.get(), &ClientRepository::readPartners, std::move(onValue), std::move(onError));
}

qint64 ClientRepository::create(Session &session, const ClientFields &fields, PartnerRole role, ClientMarket market)
{
    // Capturing by reference works because session.transaction() returns the result of the work,
    // so the arguments outlive it. The name is checked before the duplicate rule, so a blank name
    // is reported first and costs no query.
    auto work = [&](Session &s) {
        const QString name = requiredName(fields.name);
        refuseDuplicate(s, fields, market, std::nullopt);
        ClientsCompanion companion = storedValues(fields, name, market);
        // storedValues() leaves the role out because update() shares it and must not touch the
        // role; an insert adds it here.
        companion.partnerRole = role.code();
        return s.insert(kClients, companion.toColumns(), companion.toString());
    };
    return session.transaction(work);
}

QCoro::Task<qint64> ClientRepository::create(ClientFields fields, PartnerRole role, ClientMarket market) const
{
    // The work runs on the database's worker, so it owns copies of its inputs. It calls the static
    // overload, which keeps both ways of creating a partner under the same rules.
    auto work = [fields, role, market](Session &session) { return create(session, fields, role, market); };
    auto pending = m_database->transaction(std::move(work));
    co_return co_await pending;
}

QCoro::Task<Client> ClientRepository::update(qint64 id, ClientFields fields, ClientMarket market) const
{
    // Read before the work is handed over, so updated_at is the time of the call, not the moment
    // the worker gets to it.
    const DateTime now = m_clock->now();
    auto work = [id, fields, market, now](Session &session) {
        const std::optional<Client> stored = clientById(session, id);
        // A missing partner and a changed market end in the same refusal and message. The check
        // comes first, so neither the name nor the duplicates are looked at for a row that may not
        // be edited.
        if (!stored || ClientMarket::fromDatabase(stored->market) != market)
            throw StateError(QStringLiteral("Tip postojećeg klijenta nije moguće menjati. Napravite zaseban profil."));
        const QString name = requiredName(fields.name);
        refuseDuplicate(session, fields, market, id);
        ClientsCompanion companion = storedValues(fields, name, market);
        companion.updatedAt = now;
        session.update(kClients, companion.toColumns(), Filter::eq(QStringLiteral("id"), id), companion.toString());
        // Read back so the caller gets the row as the database holds it. The dereference relies on
        // the earlier lookup having found this id in the same transaction.
        return *clientById(session, id);
    };
    auto pending = m_database->transaction(std::move(work));
    co_return co_await pending;
}

// The stored role and the requested one are compared inside the transaction, so the decision rests
// on the current row.
QCoro::Task<Client> ClientRepository::addRole(qint64 id, PartnerRole role) const
{
    auto work = [id, role](Session &session) {
        const std::optional<Client> stored = clientById(session, id);
        if (!stored)
            throw StateError(missingPartnerText());
        const PartnerRole current = PartnerRole::fromDatabase(stored->partnerRole);
        // The role already covers the request, so nothing is written. A "customer" asked to be a
        // customer comes back unchanged; asked for a different role, it becomes "both".
        if (current == role || current == PartnerRole::both)
            return *stored;
        // Only the role is set in the companion, which leaves the partner's texts and updated_at
        // as they were.
        const ClientsCompanion companion{.partnerRole = PartnerRole(PartnerRole::both).code()};
        session.update(kClients, companion.toColumns(), Filter::eq(QStringLiteral("id"), id), companion.toString());
        return *clientById(session, id);
    };
    auto pending = m_database->transaction(std::move(work));
    co_return co_await pending;
}

QCoro::Task<> ClientRepository::remove(qint64 id) const
{
    // Both lookups and the delete share one transaction, so no document can start naming the
    // partner between the check and the removal. Invoices are checked first, so a partner named in
    // both tables gets the invoice message.
    auto work = [id](Session &session) {
        if (isNamedBy(session, QStringLiteral("invoices"), QStringLiteral("client_id"), id))
            throw StateError(QStringLiteral("Klijent ima fakture i ne može biti obrisan."));
        if (isNamedBy(session, QStringLiteral("incoming_invoices"), QStringLiteral("supplier_id"), id))
            throw StateError(QStringLiteral("Klijent ima dokumenta i ne može biti obrisan."));
        session.remove(kClients, Filter::eq(QStringLiteral("id"), id));
    };
    auto pending = m_database->transaction(std::move(work));
    co_await pending;
}

QCoro::Task<std::optional<Client>> ClientRepository::findById(qint64 id) const
{
    // A single read with no rule to protect, so it goes through run() instead of a transaction. An
    // unknown id gives nullopt, not an error.
    auto work = [id](Session &session) { return clientById(session, id); };
    auto pending = m_database->run(std::move(work));
    co_return co_await pending;
}

} // namespace korvik::clients

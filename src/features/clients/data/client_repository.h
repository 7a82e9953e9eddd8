#pragma once

#include "core/database/app_database.h"
#include "core/database/rows/client.h"
#include "core/errors/errors.h"
#include "features/clients/domain/client_enums.h"
#include "features/clients/domain/client_rules.h"

#include <QCoro/QCoroTask>

#include <QList>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace korvik::platform {
class Clock;
}

namespace korvik::clients {

// A partner's texts as the form (or an import) gives them, untrimmed. A blank optional text
// is stored as NULL; the tax number is stored trimmed even when blank.
struct ClientFields
{
    QString name;
    QString taxId;
    QString registrationNumber;
    QString address;
    QString city;
    QString postalCode;
    QString country;
    QString email;
    QString phone;
    QString representative;
};

// The refusal of a partner whose tax number (in any market) or, for a domestic partner,
// registration number another partner already holds. Its message names which one.
class DuplicateClientTaxId : public StateError
{
public:
    DuplicateClientTaxId(ClientDuplicate duplicate, std::source_location where = std::source_location::current());

    ClientDuplicateKind duplicateKind() const { return m_duplicate.kind; }
    qint64 existingClientId() const { return m_duplicate.clientId; }
    QString kind() const override;

private:
    ClientDuplicate m_duplicate;
};

// The business partners of the workspace: the one writer of `clients`. Every write runs in
// one transaction on the database's worker; the session forms join a transaction the caller
// already runs there. Every value is bound; the duplicate rule and the list search compare
// in C++ on the rows the queries return.
class ClientRepository
{
public:
    using ClientsListener = std::function<void(const QList<database::Client> &)>;
    using FailureListener = std::function<void(std::exception_ptr)>;

    // Without a clock the system clock sets `updated_at`.
    explicit ClientRepository(std::shared_ptr<database::AppDatabase> database,
                              std::shared_ptr<const platform::Clock> clock = {});

    // The customers (role "customer" or "both") by name, again after every change of the
    // client rows.
    database::WatchSubscription watchAll(ClientsListener onValue, FailureListener onError = {}) const;
    // Every partner, of every role, by name.
    database::WatchSubscription watchPartners(ClientsListener onValue, FailureListener onError = {}) const;
    // The queries of the two lists (the watches run them).
    static QList<database::Client> readCustomers(database::Session &session);
    static QList<database::Client> readPartners(database::Session &session);

    // Inserts a partner after the duplicate rule (DuplicateClientTaxId) and returns its id;
    // a blank name is refused. Id and timestamps are left to the database.
    QCoro::Task<qint64> create(ClientFields fields, PartnerRole role = PartnerRole::customer,
                               ClientMarket market = ClientMarket::domestic) const;
    static qint64 create(database::Session &session, const ClientFields &fields,
                         PartnerRole role = PartnerRole::customer, ClientMarket market = ClientMarket::domestic);

    // Writes every column but the role, id and creation time, with `updated_at` now, after
    // the duplicate rule leaving the partner's own row out. A missing partner or another
    // market is refused: the market is fixed at creation.
    QCoro::Task<database::Client> update(qint64 id, ClientFields fields, ClientMarket market) const;

    // Widens the role to "both" when the stored one is neither `role` nor "both"; nothing
    // else changes (not `updated_at` either). Returns the partner as stored afterwards.
    QCoro::Task<database::Client> addRole(qint64 id, PartnerRole role) const;

    // Deletes the partner unless an invoice or an incoming document names it.
    QCoro::Task<> remove(qint64 id) const;

    QCoro::Task<std::optional<database::Client>> findById(qint64 id) const;

private:
    std::shared_ptr<database::AppDatabase> m_database;
    std::shared_ptr<const platform::Clock> m_clock;
};

} // namespace korvik::clients

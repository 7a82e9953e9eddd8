#pragma once

#include "core/database/rows/client.h"
#include "features/clients/domain/client_enums.h"

#include <QList>
#include <QString>

#include <optional>

namespace korvik::clients {

// A tax number as the SEF import compares it: trimmed, upper-cased, and a leading "RS"
// dropped when exactly nine digits follow it to the end ("rs123456789 " -> "123456789").
// Any other text comes back trimmed and upper-cased; an absent number is the empty text.
QString normalizeTaxId(const std::optional<QString> &taxId);

// Which of the two identity numbers another partner already holds.
enum class ClientDuplicateKind { taxId, registrationNumber };

// The partner a new or changed one would duplicate, and by which number.
struct ClientDuplicate
{
    ClientDuplicateKind kind;
    qint64 clientId;
};

// The duplicate rule over the partners as stored: another partner (not `ownId`) whose
// normalised tax number equals the candidate's, in any market; or, for a domestic candidate,
// a domestic partner with the same trimmed registration number. A blank number never counts.
// The tax number is tested first.
std::optional<ClientDuplicate> findClientDuplicate(const QList<database::Client> &clients,
                                                   const std::optional<QString> &taxId,
                                                   const std::optional<QString> &registrationNumber,
                                                   ClientMarket market, std::optional<qint64> ownId = std::nullopt);

// The user text of a refused duplicate: "Klijent sa ovim PIB-om već postoji." or
// "Klijent sa ovim matičnim brojem već postoji.".
QString clientDuplicateText(ClientDuplicateKind kind);

// The client list's search: the query with its white space folded, lower-cased, found in
// the name, tax number, registration number, city or e-mail address (lower-cased). An empty
// query keeps every client. Runs in C++ on the rows the list query returned.
bool clientMatchesSearch(const database::Client &client, const QString &query);
QList<database::Client> filterClients(const QList<database::Client> &clients, const QString &query);

} // namespace korvik::clients

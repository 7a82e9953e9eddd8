/*
 * Compares partners by identity number and by search text, on rows already in memory. Both uses
 * reduce the two sides to one form before comparing: tax numbers pass through `normalizeTaxId`,
 * search text is lower-cased. The functions keep no state, and the search pair shares one matcher,
 * so a single client and a list are judged alike.
 */
#include "features/clients/domain/client_rules.h"

namespace korvik::clients {

namespace {

bool isNineDigits(QStringView text)
{
    if (text.size() != 9)
        return false;
    for (QChar c : text) {
        // Only ASCII digits: QChar::isDigit would also take the digits of other scripts.
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

QString trimmed(const std::optional<QString> &text)
{
    return text ? text->trimmed() : QString();
}

// The needle must already be lower-cased; only the field is folded here. An absent field never
// matches.
bool contains(const std::optional<QString> &field, const QString &needle)
{
    return field && field->toLower().contains(needle);
}

QString searchNeedle(const QString &query)
{
    return query.simplified().toLower();
}

bool matchesNeedle(const database::Client &client, const QString &needle)
{
    // The needle has to lie within one field: "novi sad" does not match a name with "novi" and a
    // city with "sad".
    return client.name.toLower().contains(needle) || contains(client.taxId, needle) ||
           contains(client.registrationNumber, needle) || contains(client.city, needle) ||
           contains(client.email, needle);
}

} // namespace

QString normalizeTaxId(const std::optional<QString> &taxId)
{
    // Upper-casing comes first so that a typed "rs" prefix is recognised. "RS12345678" has only
    // eight digits and stays whole.
    const QString text = trimmed(taxId).toUpper();
    if (text.startsWith(u"RS") && isNineDigits(QStringView(text).mid(2)))
        return text.mid(2);
    return text;
}

std::optional<ClientDuplicate> findClientDuplicate(const QList<database::Client> &clients,
                                                   const std::optional<QString> &taxId,
                                                   const std::optional<QString> &registrationNumber,
                                                   ClientMarket market, std::optional<qint64> ownId)
{
    const QString tax = normalizeTaxId(taxId);
    // This loop runs through all partners before registration numbers are looked at: if partner 1
    // shares the registration number and partner 2 the tax number, the result is partner 2 with
    // `taxId`.
    if (!tax.isEmpty()) {
        for (const database::Client &client : clients) {
            // Without an `ownId` the comparison with the empty optional is true for each client,
            // so a new partner is tested against the whole list.
            if (client.id != ownId && normalizeTaxId(client.taxId) == tax)
                return ClientDuplicate{ClientDuplicateKind::taxId, client.id};
        }
    }
    const QString registration = trimmed(registrationNumber);
    if (market == ClientMarket::domestic && !registration.isEmpty()) {
        for (const database::Client &client : clients) {
            // A stored market with unknown text reads as domestic, so such a row takes part too.
            if (client.id != ownId && ClientMarket::fromDatabase(client.market) == ClientMarket::domestic &&
                trimmed(client.registrationNumber) == registration)
                return ClientDuplicate{ClientDuplicateKind::registrationNumber, client.id};
        }
    }
    return std::nullopt;
}

QString clientDuplicateText(ClientDuplicateKind kind)
{
    return kind == ClientDuplicateKind::taxId ? QStringLiteral("Klijent sa ovim PIB-om već postoji.")
                                              : QStringLiteral("Klijent sa ovim matičnim brojem već postoji.");
}

bool clientMatchesSearch(const database::Client &client, const QString &query)
{
    const QString needle = searchNeedle(query);
    return needle.isEmpty() || matchesNeedle(client, needle);
}

QList<database::Client> filterClients(const QList<database::Client> &clients, const QString &query)
{
    const QString needle = searchNeedle(query);
    if (needle.isEmpty())
        return clients;
    QList<database::Client> kept;
    for (const database::Client &client : clients) {
        if (matchesNeedle(client, needle))
            kept.append(client);
    }
    return kept;
}

} // namespace korvik::clients

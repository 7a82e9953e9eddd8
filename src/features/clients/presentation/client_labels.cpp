/*
 * Puts together short texts for client screens, reading the stored market and role through their
 * value classes.
 */
#include "features/clients/presentation/client_labels.h"

#include "core/errors/errors.h"
#include "features/clients/domain/client_enums.h"

namespace korvik::clients {

QString clientKindText(const database::Client &client)
{
    const QString market = ClientMarket::fromDatabase(client.market).label();
    QString role;
    try {
        const PartnerRole stored = PartnerRole::fromDatabase(client.partnerRole);
        if (stored != PartnerRole::customer)
            role = stored.label();
    } catch (const ArgumentError &) {
        // Reading the role threw, so the raw text is shown; an empty one leaves only the market.
        role = client.partnerRole;
    }
    return role.isEmpty() ? market : market + QStringLiteral(" · ") + role;
}

QString clientsUnavailableText()
{
    return QStringLiteral("Klijenti trenutno nisu dostupni.");
}

} // namespace korvik::clients

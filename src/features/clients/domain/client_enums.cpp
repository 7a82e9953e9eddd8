/*
 * Turns partner roles and markets into their stored codes and display labels, and stored codes
 * back into values. Reading a role goes through `values()` and compares each `code()`, so the role
 * codes stand in one place; reading a market needs only one comparison, since it has a fallback.
 */
#include "features/clients/domain/client_enums.h"

#include "core/errors/errors.h"

namespace korvik::clients {

const QList<PartnerRole> &PartnerRole::values()
{
    // Built on the first call and shared after that, so the returned reference stays valid.
    static const QList<PartnerRole> list{customer, supplier, both};
    return list;
}

PartnerRole PartnerRole::fromDatabase(QStringView code)
{
    // A role left out of `values()` would be refused here even though it has a code.
    for (PartnerRole role : values()) {
        if (code == role.code())
            return role;
    }
    throw ArgumentError(QStringLiteral("partnerRole"), QStringLiteral("Nepoznata uloga poslovnog partnera: „") +
                                                           code.toString() + QStringLiteral("“."));
}

QString PartnerRole::code() const
{
    switch (m_value) {
    case customer:
        return QStringLiteral("customer");
    case supplier:
        return QStringLiteral("supplier");
    // `both` leaves the switch for the final return; without a default, the compiler can warn
    // about a value added later.
    case both:
        break;
    }
    return QStringLiteral("both");
}

QString PartnerRole::label() const
{
    switch (m_value) {
    case customer:
        return QStringLiteral("Kupac");
    case supplier:
        return QStringLiteral("Dobavljač");
    case both:
        break;
    }
    return QStringLiteral("Kupac i dobavljač");
}

const QList<ClientMarket> &ClientMarket::values()
{
    static const QList<ClientMarket> list{domestic, foreign};
    return list;
}

ClientMarket ClientMarket::fromDatabase(QStringView code)
{
    return code == u"foreign" ? foreign : domestic;
}

QString ClientMarket::code() const
{
    return m_value == foreign ? QStringLiteral("foreign") : QStringLiteral("domestic");
}

QString ClientMarket::label() const
{
    return m_value == foreign ? QStringLiteral("Strani") : QStringLiteral("Domaći");
}

QString ClientMarket::taxIdLabel() const
{
    return m_value == foreign ? QStringLiteral("Tax ID") : QStringLiteral("PIB");
}

} // namespace korvik::clients

#pragma once

#include <QList>
#include <QString>
#include <QStringView>

// The stored enumerations of a business partner, as small value classes in the style of the
// invoice enumerations: `PartnerRole::customer`, a switch sees the enum, the reader of the
// stored text is `fromDatabase`.

namespace korvik::clients {

// What the trader does with a partner: issues documents to it (customer), records its
// incoming documents (supplier), or both. A role only widens, never narrows.
class PartnerRole
{
public:
    enum Value { customer, supplier, both };

    constexpr PartnerRole(Value value) noexcept : m_value(value) {} // NOLINT(google-explicit-constructor)
    constexpr operator Value() const noexcept { return m_value; }   // NOLINT(google-explicit-constructor)

    static const QList<PartnerRole> &values();
    // Read by name, without a fallback: any other text throws ArgumentError.
    static PartnerRole fromDatabase(QStringView code);
    // The stored code, which is the value's name.
    QString code() const;
    // "Kupac", "Dobavljač", "Kupac i dobavljač".
    QString label() const;

private:
    Value m_value;
};

class ClientMarket
{
public:
    enum Value { domestic, foreign };

    constexpr ClientMarket(Value value) noexcept : m_value(value) {} // NOLINT(google-explicit-constructor)
    constexpr operator Value() const noexcept { return m_value; }    // NOLINT(google-explicit-constructor)

    static const QList<ClientMarket> &values();
    // Any text but "foreign" reads as domestic.
    static ClientMarket fromDatabase(QStringView code);
    QString code() const;
    // "Domaći", "Strani".
    QString label() const;
    // What the tax number is called for a client of this market: "PIB" or "Tax ID".
    QString taxIdLabel() const;

private:
    Value m_value;
};

} // namespace korvik::clients

#pragma once

#include <QList>
#include <QString>
#include <QStringView>

namespace korvik::settings {

// The order of the turnover book, stored in `kpo_sort_order`.
class KpoSortOrder
{
public:
    enum Value { supplyDate, invoiceNumber };

    constexpr KpoSortOrder(Value value) noexcept : m_value(value) {} // NOLINT(google-explicit-constructor)
    constexpr operator Value() const noexcept { return m_value; }    // NOLINT(google-explicit-constructor)

    static const QList<KpoSortOrder> &values();
    // Any text but "invoice_number" reads as the default order, supplyDate.
    static KpoSortOrder fromDatabase(QStringView code);
    // "supply_date" or "invoice_number".
    QString code() const;
    // "Po datumu knjiženja" or "Po broju fakture".
    QString label() const;

private:
    Value m_value;
};

} // namespace korvik::settings

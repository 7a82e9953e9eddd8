#pragma once

#include <QString>
#include <QStringView>

#include <initializer_list>
#include <optional>

namespace korvik::invoices {

// Whether a stored code (a status or state column) is present and one of `codes`:
// isOneOf(invoice.sefStatus, {u"pending", u"unknown"}).
inline bool isOneOf(const std::optional<QString> &value, std::initializer_list<QStringView> codes)
{
    if (!value)
        return false;
    for (QStringView code : codes) {
        if (*value == code)
            return true;
    }
    return false;
}

inline bool isOneOf(const QString &value, std::initializer_list<QStringView> codes)
{
    for (QStringView code : codes) {
        if (value == code)
            return true;
    }
    return false;
}

} // namespace korvik::invoices

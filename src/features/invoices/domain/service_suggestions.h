#pragma once

#include "core/time/date_time.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace korvik::invoices {

// One past use of an item description on a document.
struct ServiceUsage
{
    QString description;
    DateTime usedOn;
    std::optional<QString> unit;

    friend bool operator==(const ServiceUsage &, const ServiceUsage &) = default;
};

// At most 8 distinct trimmed, non-empty descriptions whose lower-cased form contains the
// trimmed lower-cased query, ordered by match (equal, then prefix, then elsewhere), the number
// of uses (most first), the latest use (newest first), then the text.
QStringList suggestServices(const QList<ServiceUsage> &usages, const QString &query);

// The unit choices: "kom", "sat", "dan", "m", "m²", "m³", "kg", "l", "pak", then the trimmed
// current unit, then the trimmed units of the usages in their order; empty ones left out,
// none twice.
QStringList invoiceUnits(const QList<ServiceUsage> &usages, const QString &currentUnit);

} // namespace korvik::invoices

#pragma once

#include "core/time/date_time.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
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

// The past uses of item descriptions, summed up once per loaded list: each distinct trimmed
// description (case kept) with its number of uses and its latest use, and the distinct
// trimmed units in the order of the list. A keystroke then only filters and orders the
// summary, which matters once a workspace holds thousands of item rows. Copies share the
// summary.
class ServiceHistory
{
public:
    struct Description
    {
        QString text;
        QString lowered;
        int uses = 0;
        DateTime latest;
    };

    // No uses: no suggestions and the usual units only.
    ServiceHistory();
    explicit ServiceHistory(const QList<ServiceUsage> &usages);

    const QList<Description> &descriptions() const { return m_data->descriptions; }
    const QStringList &units() const { return m_data->units; }

    // suggestServices over the summary.
    QStringList suggest(const QString &query) const;
    // invoiceUnits over the summary.
    QStringList unitChoices(const QString &currentUnit) const;

private:
    struct Data
    {
        QList<Description> descriptions;
        QStringList units;
    };
    std::shared_ptr<const Data> m_data;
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

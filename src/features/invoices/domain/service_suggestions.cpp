#include "features/invoices/domain/service_suggestions.h"

#include <QHash>

#include <algorithm>

namespace korvik::invoices {

namespace {

constexpr qsizetype kMaxSuggestions = 8;

struct Candidate
{
    QString text;
    int rank = 2;
    int uses = 0;
    DateTime latest;
};

} // namespace

QStringList suggestServices(const QList<ServiceUsage> &usages, const QString &query)
{
    const QString needle = query.trimmed().toLower();
    QHash<QString, qsizetype> indexOf;
    QList<Candidate> candidates;
    for (const ServiceUsage &usage : usages) {
        const QString text = usage.description.trimmed();
        if (text.isEmpty())
            continue;
        const QString lower = text.toLower();
        if (!lower.contains(needle))
            continue;
        const auto found = indexOf.constFind(text);
        if (found == indexOf.constEnd()) {
            const int rank = lower == needle ? 0 : lower.startsWith(needle) ? 1 : 2;
            indexOf.insert(text, candidates.size());
            candidates.append(Candidate{text, rank, 1, usage.usedOn});
            continue;
        }
        Candidate &candidate = candidates[*found];
        ++candidate.uses;
        if (usage.usedOn.isAfter(candidate.latest))
            candidate.latest = usage.usedOn;
    }

    std::sort(candidates.begin(), candidates.end(), [](const Candidate &a, const Candidate &b) {
        if (a.rank != b.rank)
            return a.rank < b.rank;
        if (a.uses != b.uses)
            return a.uses > b.uses;
        if (!a.latest.isAtSameMomentAs(b.latest))
            return a.latest.isAfter(b.latest);
        return a.text < b.text;
    });

    QStringList result;
    for (qsizetype i = 0; i < candidates.size() && i < kMaxSuggestions; ++i)
        result << candidates.at(i).text;
    return result;
}

QStringList invoiceUnits(const QList<ServiceUsage> &usages, const QString &currentUnit)
{
    QStringList units{QStringLiteral("kom"), QStringLiteral("sat"), QStringLiteral("dan"),
                      QStringLiteral("m"),   QStringLiteral("m²"),  QStringLiteral("m³"),
                      QStringLiteral("kg"),  QStringLiteral("l"),   QStringLiteral("pak")};
    const auto add = [&units](const QString &unit) {
        const QString trimmed = unit.trimmed();
        if (!trimmed.isEmpty() && !units.contains(trimmed))
            units << trimmed;
    };
    add(currentUnit);
    for (const ServiceUsage &usage : usages) {
        if (usage.unit)
            add(*usage.unit);
    }
    return units;
}

} // namespace korvik::invoices

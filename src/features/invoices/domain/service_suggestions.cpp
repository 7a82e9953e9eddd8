/*
 * Condenses past item uses into one summary and answers suggestion and unit queries from it. The
 * constructor fills the summary completely before storing it as pointer to const, so copies can
 * share it and queries cannot change it. The free functions at the end build a new summary on each
 * call, so repeated queries cost less on a kept ServiceHistory.
 */
#include "features/invoices/domain/service_suggestions.h"

#include <QHash>

#include <algorithm>

namespace korvik::invoices {

namespace {

constexpr qsizetype kMaxSuggestions = 8;

const QStringList &usualUnits()
{
    static const QStringList units{QStringLiteral("kom"), QStringLiteral("sat"), QStringLiteral("dan"),
                                   QStringLiteral("m"),   QStringLiteral("m²"),  QStringLiteral("m³"),
                                   QStringLiteral("kg"),  QStringLiteral("l"),   QStringLiteral("pak")};
    return units;
}

struct Candidate
{
    // Points into the summary's list to avoid copying strings, so a candidate must not outlive
    // that list.
    const ServiceHistory::Description *description = nullptr;
    int rank = 2;
};

} // namespace

// An empty summary, not a null pointer, because the accessors dereference m_data unchecked.
ServiceHistory::ServiceHistory() : m_data(std::make_shared<const Data>()) {}

ServiceHistory::ServiceHistory(const QList<ServiceUsage> &usages)
{
    auto data = std::make_shared<Data>();
    // Holds positions, not pointers, since appending to the list may move its elements.
    QHash<QString, qsizetype> indexOf;
    for (const ServiceUsage &usage : usages) {
        // Done before the description is checked, so a usage with a blank description still
        // contributes its unit.
        if (usage.unit) {
            const QString unit = usage.unit->trimmed();
            if (!unit.isEmpty() && !data->units.contains(unit))
                data->units << unit;
        }
        const QString text = usage.description.trimmed();
        if (text.isEmpty())
            continue;
        const auto found = indexOf.constFind(text);
        if (found == indexOf.constEnd()) {
            indexOf.insert(text, data->descriptions.size());
            data->descriptions.append(Description{text, text.toLower(), 1, usage.usedOn});
            continue;
        }
        Description &description = data->descriptions[*found];
        ++description.uses;
        // The usages may come in any order, so the latest date is compared, not taken from the
        // last one.
        if (usage.usedOn.isAfter(description.latest))
            description.latest = usage.usedOn;
    }
    m_data = std::move(data);
}

QStringList ServiceHistory::suggest(const QString &query) const
{
    const QString needle = query.trimmed().toLower();
    QList<Candidate> candidates;
    for (const Description &description : m_data->descriptions) {
        if (!description.lowered.contains(needle))
            continue;
        // For "web": "Web" ranks 0, "web dizajn" 1 and "izrada web sajta" 2. A blank query matches
        // everything with rank 1, leaving uses, date and text to decide.
        const int rank = description.lowered == needle ? 0 : description.lowered.startsWith(needle) ? 1 : 2;
        candidates.append(Candidate{&description, rank});
    }

    const auto before = [](const Candidate &a, const Candidate &b) {
        if (a.rank != b.rank)
            return a.rank < b.rank;
        if (a.description->uses != b.description->uses)
            return a.description->uses > b.description->uses;
        if (!a.description->latest.isAtSameMomentAs(b.description->latest))
            return a.description->latest.isAfter(b.description->latest);
        // Texts are distinct in the summary, so this last step settles every tie; partial_sort
        // alone does not keep the order of equal elements.
        return a.description->text < b.description->text;
    };
    const qsizetype count = std::min(kMaxSuggestions, candidates.size());
    std::partial_sort(candidates.begin(), candidates.begin() + count, candidates.end(), before);

    QStringList result;
    for (qsizetype i = 0; i < count; ++i)
        result << candidates.at(i).description->text;
    return result;
}

QStringList ServiceHistory::unitChoices(const QString &currentUnit) const
{
    QStringList units = usualUnits();
    const auto add = [&units](const QString &unit) {
        const QString trimmed = unit.trimmed();
        if (!trimmed.isEmpty() && !units.contains(trimmed))
            units << trimmed;
    };
    // Added before the units of the history. The comparison is case-sensitive, so "Kom" would
    // appear beside "kom".
    add(currentUnit);
    for (const QString &unit : m_data->units)
        add(unit);
    return units;
}

QStringList suggestServices(const QList<ServiceUsage> &usages, const QString &query)
{
    return ServiceHistory(usages).suggest(query);
}

QStringList invoiceUnits(const QList<ServiceUsage> &usages, const QString &currentUnit)
{
    return ServiceHistory(usages).unitChoices(currentUnit);
}

} // namespace korvik::invoices

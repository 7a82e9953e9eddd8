/*
 * Checks a list of column values against a table's declared columns and throws if they can't be
 * written. An unknown column ends the check at once, while null and missing values are collected
 * so that one error can name them all. The row is turned into text for that error only when the
 * caller supplied no description of its own.
 */
#include "core/database/database_errors.h"
#include "core/database/session.h"

#include <QVarLengthArray>

#include <algorithm>

namespace korvik::database {

using schema::ColumnDescriptor;
using schema::TableDescriptor;

namespace {

const QString kNotNullable =
    QStringLiteral("This column is not nullable and doesn't have a default value. Null fields thus can't be inserted.");
const QString kRequired = QStringLiteral("This value was required, but isn't present");

} // namespace

// Walks the table's columns and not the values, so the fields come out in declared order and a
// column without a value shows as "absent", distinct from one given as null. If a column is given
// twice, its first value is shown.
QString Session::describeValues(const TableDescriptor &table, const QList<ColumnValue> &values)
{
    QStringList parts;
    parts.reserve(table.columns().size());
    for (const ColumnDescriptor &c : table.columns()) {
        const auto it =
            std::find_if(values.begin(), values.end(), [&c](const ColumnValue &v) { return v.column == c.name; });
        parts.append(c.fieldName() + QStringLiteral(": ") +
                     (it == values.end() ? QStringLiteral("absent") : sqlValueText(it->value)));
    }
    return table.companionName() + QLatin1Char('(') + parts.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// Missing columns count as failures only when inserting; an update may name just the columns it
// changes. Returns quietly if nothing failed.
void Session::validate(const TableDescriptor &table, const QList<ColumnValue> &values, bool inserting,
                       const QString &describedAs)
{
    struct Failure
    {
        qsizetype column;
        // Points at one of the file-level texts, which outlive the list, so no string is copied
        // per failure.
        const QString *message;
    };
    QVarLengthArray<Failure, 8> failures;
    for (const ColumnValue &v : values) {
        const qsizetype index = table.indexOf(v.column);
        if (index < 0)
            throw ArgumentError(
                QStringLiteral("values"),
                TechnicalText(QStringLiteral("Unknown column %1 of table %2").arg(v.column, table.entityName())));
        // An explicit null is refused in a not-null column even if the column has a default,
        // because SQL applies a default only when the column is left out.
        if (isNull(v.value) && table.columns().at(index).isNotNull())
            failures.append(Failure{index, &kNotNullable});
    }
    if (inserting) {
        for (const qsizetype index : table.requiredColumnIndexes()) {
            const QString &name = table.columns().at(index).name;
            // A column given as null counts as present here; the loop above has already reported
            // it, so it isn't listed twice.
            const bool present =
                std::any_of(values.begin(), values.end(), [&name](const ColumnValue &v) { return v.column == name; });
            if (!present)
                failures.append(Failure{index, &kRequired});
        }
    }
    if (failures.isEmpty())
        return;
    // Nulls were found in the order of the values and missing columns came after them. A null in
    // column 4 and a missing column 1 arrive as 4, 1 and are reported as 1, 4.
    std::stable_sort(failures.begin(), failures.end(),
                     [](const Failure &a, const Failure &b) { return a.column < b.column; });
    QString message = QStringLiteral("Sorry, ") +
                      (describedAs.isEmpty() ? describeValues(table, values) : describedAs) +
                      QStringLiteral(" cannot be used for that because: \n");
    for (const Failure &f : failures)
        message += QStringLiteral("• ") + table.columns().at(f.column).fieldName() + QStringLiteral(": ") + *f.message +
                   QLatin1Char('\n');
    throw InvalidDataError(message);
}

} // namespace korvik::database

/*
 * Turns a company row and a book into display text, the heading lines and the PDF's file name,
 * without reading anything itself.
 */
#include "features/kpo/domain/kpo_company_lines.h"

#include <QStringList>

namespace korvik::kpo {

namespace {

const QString kDash = QStringLiteral("—");

// A missing value and one of only blanks both give the dash.
QString orDash(const std::optional<QString> &value)
{
    const QString trimmed = value ? value->trimmed() : QString();
    return trimmed.isEmpty() ? kDash : trimmed;
}

} // namespace

QList<KpoCompanyLine> kpoCompanyLines(const std::optional<database::Company> &company)
{
    const QString name = company ? orDash(company->name) : kDash;
    QStringList seat;
    if (company) {
        // Not passed through orDash(), whose dash would be joined in like a real part; a city
        // alone gives just the city.
        for (const std::optional<QString> &part : {company->address, company->city}) {
            if (part && !part->trimmed().isEmpty())
                seat << part->trimmed();
        }
    }
    return {
        {QStringLiteral("Obveznik: "), name},
        {QStringLiteral("Agencija / poslovno ime: "), name},
        {QStringLiteral("Sedište: "), seat.join(QStringLiteral(", "))},
        {QStringLiteral("PIB: "), company ? orDash(company->taxId) : kDash},
        {QStringLiteral("Matični broj: "), company ? orDash(company->registrationNumber) : kDash},
        {QStringLiteral("Šifra delatnosti: "), company ? orDash(company->activityCode) : kDash},
    };
}

QString kpoPdfFileName(const KpoBook &book)
{
    QString name = QStringLiteral("KPO_") + QString::number(book.year);
    // The code keeps a filtered export from taking the full book's name.
    if (book.turnoverKind)
        name += QLatin1Char('_') + book.turnoverKind->code();
    return name + QStringLiteral(".pdf");
}

} // namespace korvik::kpo

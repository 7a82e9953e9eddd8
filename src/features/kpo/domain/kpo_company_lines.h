#pragma once

#include "core/database/rows/company.h"
#include "features/kpo/domain/kpo_book.h"

#include <QList>
#include <QString>

#include <optional>

namespace korvik::kpo {

struct KpoCompanyLine
{
    QString label; // "Obveznik: " and the others, with their colon and blank
    QString value;

    friend bool operator==(const KpoCompanyLine &, const KpoCompanyLine &) = default;
};

// The book's heading lines about the taxpayer, the same on the screen and in the PDF:
// "Obveznik: " and "Agencija / poslovno ime: " (the name), "Sedište: " (address and city
// joined by ", ", a blank one left out), "PIB: ", "Matični broj: ", "Šifra delatnosti: ".
// A blank value shows "—"; without a company row every line is "—" but the seat, which is
// empty.
QList<KpoCompanyLine> kpoCompanyLines(const std::optional<database::Company> &company);

// "KPO_2025.pdf", or "KPO_2025_goods.pdf" / "KPO_2025_service.pdf" for a filtered book.
QString kpoPdfFileName(const KpoBook &book);

} // namespace korvik::kpo

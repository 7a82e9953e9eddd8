#pragma once

#include "core/database/rows/company.h"

#include <optional>

namespace korvik::database {
class Session;
}

namespace korvik::settings {

// The single-row rule of the company table, for the settings' transactions: more than one
// row fails with "Identitet agencije nije jednoznačan.".
// The row, created with every column at its default when there is none.
database::Company ensureSingleCompany(database::Session &session);
// The row without creating it.
std::optional<database::Company> readSingleCompany(database::Session &session);

} // namespace korvik::settings

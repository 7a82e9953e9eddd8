#pragma once

#include "core/database/sql_value.h"

namespace korvik::database {

class Session;

// The workspace's single company row, created with every column at its default when it is
// missing. The look-up and the insert run in one immediate transaction, so two callers can
// never create two rows; more than one row already stored raises StateError.
SqlRow ensureCompanyRow(Session &session);

} // namespace korvik::database

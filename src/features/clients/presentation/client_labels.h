#pragma once

#include "core/database/rows/client.h"

#include <QString>

namespace korvik::clients {

// The market of a partner and, unless it is only a customer, its role: "Domaći",
// "Strani · Dobavljač". A stored role the program does not know is shown as stored.
QString clientKindText(const database::Client &client);

// What a client screen shows when the partners cannot be read.
QString clientsUnavailableText();

} // namespace korvik::clients

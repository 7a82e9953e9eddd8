#pragma once

#include "core/database/rows/client.h"

#include <functional>

class QWidget;

namespace korvik::clients {

// The page a client's "Nova faktura" pushes, made for that client. The invoice editor is
// another feature's page, which the clients screens may not include: the shell hands the
// maker in (empty: the profile offers no new document).
using ClientDocumentPage = std::function<QWidget *(const database::Client &client)>;

} // namespace korvik::clients

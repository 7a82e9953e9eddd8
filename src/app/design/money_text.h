#pragma once

#include <QString>

namespace korvik::design {

// An amount in para as the sr_RS currency text ("1.234,56" + no-break space + "RSD"),
// worked out in integers so that no amount is ever rounded.
QString formatRsdText(qint64 amountMinor);

} // namespace korvik::design

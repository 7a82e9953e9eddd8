#pragma once

#include <QString>
#include <QtGlobal>

namespace korvik::formatters {

// A quantity in thousandths as the shortest decimal text with a point: 1500 gives "1.5",
// 1000 gives "1", -250 gives "-0.25". No grouping; parseDecimalToMinor with scale 3 reads
// it back.
QString formatQuantity(qint64 thousandths);

} // namespace korvik::formatters

/*
 * Splits a count of thousandths into whole and fractional parts by integer arithmetic, so no digit
 * is lost to floating point.
 */
#include "core/formatters/quantity_formatter.h"

namespace korvik::formatters {

QString formatQuantity(qint64 thousandths)
{
    const quint64 magnitude =
        thousandths < 0 ? 0 - static_cast<quint64>(thousandths) : static_cast<quint64>(thousandths);
    QString text = thousandths < 0 ? QStringLiteral("-") : QString();
    text += QString::number(magnitude / 1000);
    // Padded to three digits before trimming: 1050 gives "050", then "05", so the text is "1.05".
    QString fraction = QStringLiteral("%1").arg(magnitude % 1000, 3, 10, QLatin1Char('0'));
    while (fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    if (!fraction.isEmpty())
        text += QLatin1Char('.') + fraction;
    return text;
}

} // namespace korvik::formatters

/*
 * Splits the amount into whole units and hundredths, groups the whole part by threes and puts the
 * sign in front.
 */
#include "app/design/money_text.h"

namespace korvik::design {

QString formatRsdText(qint64 amountMinor)
{
    const bool negative = amountMinor < 0;
    // Unsigned, so that the most negative amount has a magnitude too.
    const quint64 magnitude = negative ? 0 - static_cast<quint64>(amountMinor) : static_cast<quint64>(amountMinor);
    const QString whole = QString::number(magnitude / 100);
    QString grouped;
    for (qsizetype i = 0; i < whole.size(); ++i) {
        // A dot goes where a multiple of three digits remains: "1234567" gets one before 2 and one
        // before 5.
        if (i > 0 && (whole.size() - i) % 3 == 0)
            grouped += QLatin1Char('.');
        grouped += whole.at(i);
    }
    // Padded to two digits, so 5 becomes "05".
    const QString cents = QStringLiteral("%1").arg(magnitude % 100, 2, 10, QLatin1Char('0'));
    return (negative ? QStringLiteral("-") : QString()) + grouped + QLatin1Char(',') + cents + QChar(0x00A0) +
           QStringLiteral("RSD");
}

} // namespace korvik::design

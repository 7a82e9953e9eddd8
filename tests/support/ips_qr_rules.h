/*
 * Splits a payload into tag and value fields, then checks both and gathers messages as it goes, so
 * one call can report several broken rules. The values are looked up in a map, where a missing tag
 * reads as an empty value; required tags therefore fail their format check without a separate test
 * for presence, while P, S and RO may be absent.
 */
#pragma once

// An independent reading of the NBS rules for the IPS QR text of a payment order (the rules
// summarised in tests/fixtures/ips-qr/ORIGIN.md), written apart from the builder so a
// test can hold the builder's output against it. Returns what breaks the rules; empty when
// the payload is valid.

#include <QHash>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace korvik::testsupport {

// Reducing after each digit keeps the value small, so long numbers need no wide integer: for 98
// the remainder goes 9, then 98 % 97 = 1. The input must be decimal digits.
inline int ipsMod97(const QString &digits)
{
    int remainder = 0;
    for (const QChar c : digits)
        remainder = (remainder * 10 + (c.unicode() - u'0')) % 97;
    return remainder;
}

inline QStringList ipsQrRuleViolations(const QString &payload)
{
    QStringList problems;
    if (payload.isEmpty() || payload.front().isSpace())
        problems << QStringLiteral("blank or new line before the first tag");
    if (payload.startsWith(QLatin1Char('|')) || payload.endsWith(QLatin1Char('|')))
        problems << QStringLiteral("separator at the start or the end");

    static const QStringList known{"K", "V", "C", "R", "N", "I", "P", "SF", "S", "RO"};
    QHash<QString, QString> fields;
    QStringList order;
    for (const QString &field : payload.split(QLatin1Char('|'))) {
        // Only the first colon divides, so a value may contain more. A result of 0 or -1 means an
        // empty or absent tag, which also catches the empty field between two separators in a row.
        const qsizetype colon = field.indexOf(QLatin1Char(':'));
        if (colon <= 0) {
            problems << QStringLiteral("field without a tag: ") + field;
            continue;
        }
        const QString tag = field.left(colon);
        const QString value = field.mid(colon + 1);
        if (!known.contains(tag))
            problems << QStringLiteral("unknown tag ") + tag;
        if (fields.contains(tag))
            problems << QStringLiteral("tag twice: ") + tag;
        if (value.isEmpty())
            problems << QStringLiteral("empty tag ") + tag;
        // A repeated tag overwrites the earlier value, so the checks below see the last one, while
        // order keeps both.
        fields.insert(tag, value);
        order << tag;
    }
    if (order.mid(0, 3) != QStringList({"K", "V", "C"}))
        problems << QStringLiteral("K, V and C must lead");
    if (fields.value(QStringLiteral("K")) != QLatin1String("PR"))
        problems << QStringLiteral("K must be PR");
    if (fields.value(QStringLiteral("V")) != QLatin1String("01"))
        problems << QStringLiteral("V must be 01");
    if (fields.value(QStringLiteral("C")) != QLatin1String("1"))
        problems << QStringLiteral("C must be 1");

    const QString account = fields.value(QStringLiteral("R"));
    static const QRegularExpression eighteen(QStringLiteral("^[0-9]{18}$"));
    if (!eighteen.match(account).hasMatch() || ipsMod97(account) != 1)
        problems << QStringLiteral("R is not an 18-digit account with control 97");

    const QString name = fields.value(QStringLiteral("N"));
    if (name.isEmpty() || name.toUcs4().size() > 70)
        problems << QStringLiteral("N missing or longer than 70");

    // RSD1234,50 passes and RSD1234.50 does not; the limit of 18 characters below includes the
    // currency, which leaves 12 digits before the comma.
    static const QRegularExpression amount(QStringLiteral("^RSD[0-9]+,[0-9]{2}$"));
    const QString amountText = fields.value(QStringLiteral("I"));
    if (!amount.match(amountText).hasMatch() || amountText.size() > 18)
        problems << QStringLiteral("I is not RSD with a decimal comma");

    if (fields.contains(QStringLiteral("P")) && fields.value(QStringLiteral("P")).toUcs4().size() > 70)
        problems << QStringLiteral("P longer than 70");
    static const QRegularExpression code(QStringLiteral("^[0-9]{3}$"));
    if (!code.match(fields.value(QStringLiteral("SF"))).hasMatch())
        problems << QStringLiteral("SF is not three digits");
    if (fields.contains(QStringLiteral("S")) && fields.value(QStringLiteral("S")).toUcs4().size() > 35)
        problems << QStringLiteral("S longer than 35");
    // The $ in a pattern also matches just before a final new line, so it takes this loop to
    // report an amount such as RSD1,00 followed by one.
    for (const QString &tag : {QStringLiteral("S"), QStringLiteral("RO"), QStringLiteral("R"), QStringLiteral("I")}) {
        const QString value = fields.value(tag);
        if (value.contains(QLatin1Char('\r')) || value.contains(QLatin1Char('\n')))
            problems << QStringLiteral("new line in ") + tag;
    }

    if (fields.contains(QStringLiteral("RO"))) {
        const QString ro = fields.value(QStringLiteral("RO"));
        static const QRegularExpression shape(QStringLiteral("^([0-9]{2})([0-9-]+)$"));
        const QRegularExpressionMatch match = shape.match(ro);
        if (!match.hasMatch() || ro.size() > 25) {
            problems << QStringLiteral("RO is not a model and a reference of at most 25");
        } else if (match.captured(1) == QLatin1String("97")) {
            const QString reference = match.captured(2);
            // The two control digits lead the reference but move to the end for the calculation:
            // 951 becomes 195, and 195 % 97 = 1, so an RO of 97951 passes. At least one digit must
            // follow them, and hyphens are ruled out before the arithmetic.
            if (reference.contains(QLatin1Char('-')) || reference.size() < 3 ||
                ipsMod97(reference.mid(2) + reference.left(2)) != 1)
                problems << QStringLiteral("model 97 control wrong");
        }
    }
    return problems;
}

} // namespace korvik::testsupport

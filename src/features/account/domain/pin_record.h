#pragma once

#include "core/time/date_time.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace korvik::account {

// The stored PIN of one user (the value of "pin." + user id): a JSON object with, in this
// order, "salt" and "hash" (standard base64 with padding), "device" (the installation id
// when the PIN was set), "failures" (wrong PINs since the last correct one or the last lock)
// and, after a lock, "locked_until" (UTC ISO-8601 text ending in "Z").
struct PinRecord
{
    QString salt;
    QString hash;
    QString device; // empty when the record has none
    int failures = 0;
    std::optional<QString> lockedUntil;

    // Throws FormatError for text that is not a JSON object or has no text "salt" and "hash".
    static PinRecord parse(const QString &text);
    QString toText() const;

    // The lock's end, when "locked_until" is present and reads as a time.
    std::optional<DateTime> lockEnd() const;
};

// Null when `pin` is 4 to 6 ASCII digits, else "PIN mora imati 4 do 6 cifara." (absent
// counts as empty). Digits of other scripts are refused: the PIN is derived from its bytes.
std::optional<QString> validatePin(const std::optional<QString> &pin);

// Compares every byte of the shorter length whatever the earlier bytes were; a length
// difference is a mismatch. The time taken does not tell how many leading bytes matched.
bool constantTimeEquals(const QByteArray &a, const QByteArray &b);

// The installation id of 16 random bytes: RFC 4122 version 4 and variant bits set, lower-case
// hex in 8-4-4-4-12 groups (36 characters).
QString formatInstallationId(QByteArray random16);

} // namespace korvik::account

#pragma once

#include "core/errors/errors.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>

namespace korvik::documents {

// One domestic payment order as the IPS QR text of the Serbian instant-payment system
// carries it. All fields are given when it is made.
struct IpsPaymentData
{
    qint64 amountMinor = 0; // para
    QString recipient;      // payee name (and place) as printed on a payment slip
    QString account;        // 18 digits, or the dashed form bank-account-control
    QString paymentCode;    // three digits
    QString model;          // one or two digits
    QString reference;      // empty when there is none
    QString purpose;
    std::optional<QString> payer; // name and address
};

// Every problem found by IpsQrPayload::build, in the order of its checks. The message is
// the list joined by line feeds.
class IpsQrValidationException : public Error
{
public:
    explicit IpsQrValidationException(QStringList messages,
                                      std::source_location where = std::source_location::current());
    const QStringList &messages() const noexcept { return m_messages; }
    QString kind() const override;

private:
    QStringList m_messages;
};

// The text of a payment QR code ("K:PR", version 01, character set 1 = UTF-8). Strict: a
// field is never repaired beyond the normalisations of build, and every problem of one call
// is reported together.
class IpsQrPayload
{
public:
    // The payload: K, V, C, R, N, I, P (only with a payer), SF, S, RO joined by "|".
    // Throws IpsQrValidationException with every failed check.
    static QString build(const IpsPaymentData &data);

    // The 18-digit account: 18 digits as they are, or "bank-account-control" with the
    // account part padded to 13 digits; none for anything else. No control check.
    static std::optional<QString> normalizeAccount(const QString &account);

    // "RSD", the whole dinars without grouping, ",", the para as two digits: 1234567 gives
    // "RSD12345,67", 5 gives "RSD0,05".
    static QString formatAmount(qint64 amountMinor);

    // What the payment QR check says of an account number as a trader types it: none for a
    // blank one or one the check accepts, else the check's own text. Such an account is still
    // taken; only its documents carry no payment QR code.
    static std::optional<QString> accountProblem(const QString &account);

    // Whether the 18 digits read as one number leave 1 when divided by 97 (ISO 7064
    // MOD 97-10, the control of Serbian account numbers).
    static bool hasValidAccountControl(const QString &eighteenDigits);
};

} // namespace korvik::documents

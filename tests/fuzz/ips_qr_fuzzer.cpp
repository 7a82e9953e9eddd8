// The IPS QR payment builder on arbitrary fields: the input is split at the byte 0x1F into
// the amount (decimal digits), recipient, account, payment code, model, reference, purpose
// and payer. Account numbers reach it from stored company rows and restored backups. It
// never crashes; what it builds follows the NBS rules of the payment text; an account it
// normalises is 18 ASCII digits.

#include "core/documents/ips_qr_payload.h"
#include "fuzz_support.h"
#include "ips_qr_rules.h"

using namespace korvik;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QStringList parts = fuzz::text(data, size).split(QChar(0x1F));
    const auto part = [&parts](qsizetype i) { return i < parts.size() ? parts.at(i) : QString(); };

    documents::IpsPaymentData payment;
    payment.amountMinor = part(0).left(18).toLongLong();
    payment.recipient = part(1);
    payment.account = part(2);
    payment.paymentCode = part(3);
    payment.model = part(4);
    payment.reference = part(5);
    payment.purpose = part(6);
    if (parts.size() > 7)
        payment.payer = part(7);

    if (const std::optional<QString> account = documents::IpsQrPayload::normalizeAccount(payment.account)) {
        fuzz::require(account->size() == 18, "a normalised account has 18 digits");
        for (const QChar c : *account)
            fuzz::require(c >= u'0' && c <= u'9', "a normalised account is ASCII digits");
    }
    try {
        const QString payload = documents::IpsQrPayload::build(payment);
        fuzz::require(testsupport::ipsQrRuleViolations(payload).isEmpty(), "a built payload follows the NBS rules");
    } catch (const documents::IpsQrValidationException &refused) {
        fuzz::require(!refused.messages().isEmpty(), "a refusal names its reasons");
    }
    return 0;
}

#include "features/invoices/application/invoice_payment_qr.h"

#include "core/documents/ips_qr_payload.h"
#include "features/invoices/application/invoice_document_data.h"
#include "features/settings/domain/invoice_branding.h"

#include <QStringList>
#include <QTextBoundaryFinder>

#include <optional>
#include <utility>

namespace korvik::invoices {

namespace {

constexpr qsizetype kRecipientMax = 70;
constexpr qsizetype kPurposeMax = 35;
constexpr qsizetype kReferenceMax = 23;
constexpr qsizetype kAmountFieldMax = 18;

InvoicePaymentQr unavailable(const QString &message)
{
    InvoicePaymentQr qr;
    qr.message = message;
    return qr;
}

} // namespace

QString ipsFieldText(const QString &text, qsizetype maximum)
{
    QString cleaned;
    cleaned.reserve(text.size());
    bool blank = false;
    for (const QChar c : text) {
        if (c.isSpace() || c == u'|' || c.category() == QChar::Other_Control) {
            blank = !cleaned.isEmpty();
            continue;
        }
        if (blank)
            cleaned += QLatin1Char(' ');
        blank = false;
        cleaned += c;
    }
    if (cleaned.size() <= maximum)
        return cleaned;
    // Cut at the last grapheme boundary within the limit: never half of a surrogate pair
    // or a letter without its combining mark.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, cleaned);
    finder.setPosition(int(maximum));
    if (!finder.isAtBoundary())
        finder.toPreviousBoundary();
    return cleaned.left(qMax(0, finder.position())).trimmed();
}

QString invoicePaymentReference(const QString &numberLabel)
{
    QStringList runs;
    QString run;
    for (const QChar c : numberLabel) {
        if (c >= u'0' && c <= u'9') {
            run += c;
        } else if (!run.isEmpty()) {
            runs << run;
            run.clear();
        }
    }
    if (!run.isEmpty())
        runs << run;
    // Whole runs only: a number cut short would point at another document.
    QString reference;
    for (const QString &digits : std::as_const(runs)) {
        const QString next = reference.isEmpty() ? digits : reference + QLatin1Char('-') + digits;
        if (next.size() > kReferenceMax)
            return reference.isEmpty() ? digits.left(kReferenceMax) : reference;
        reference = next;
    }
    return reference;
}

namespace {

// "Plaćanje po fakturi" and the number, within the field: the payer's bank matches the
// payment by the number, so words give way from the end, never the number's characters.
QString paymentPurpose(const QString &numberLabel)
{
    const QString number = ipsFieldText(numberLabel, kPurposeMax);
    QStringList words{QStringLiteral("Plaćanje"), QStringLiteral("po"), QStringLiteral("fakturi")};
    if (number.isEmpty())
        return words.join(QLatin1Char(' '));
    while (!words.isEmpty()) {
        const QString purpose = words.join(QLatin1Char(' ')) + QLatin1Char(' ') + number;
        if (purpose.size() <= kPurposeMax)
            return purpose;
        words.removeLast();
    }
    return number;
}

// Whether the branding shows the payment QR. The editor asks this at every keystroke with the
// same stored branding, whose decoding is most of the work: the last answer is kept, per
// thread (the PDF builds run off the UI thread).
bool brandingShowsPaymentQr(const std::optional<QString> &brandingJson)
{
    thread_local std::optional<std::pair<std::optional<QString>, bool>> last;
    if (!last || last->first != brandingJson)
        last.emplace(brandingJson, settings::InvoiceBranding::decode(brandingJson).paymentQr);
    return last->second;
}

// The account in the payload's form when its control digits hold, the last answer kept as
// for the branding.
std::optional<QString> ipsAccount(const QString &entered)
{
    thread_local std::optional<std::pair<QString, std::optional<QString>>> last;
    if (!last || last->first != entered) {
        std::optional<QString> account = documents::IpsQrPayload::normalizeAccount(entered);
        if (account && !documents::IpsQrPayload::hasValidAccountControl(*account))
            account.reset();
        last.emplace(entered, std::move(account));
    }
    return last->second;
}

} // namespace

InvoicePaymentQr InvoicePaymentQr::fromDocument(const InvoiceDocumentData &document)
{
    if (!brandingShowsPaymentQr(document.brandingJson))
        return {};
    if (document.isForeign())
        return unavailable(QStringLiteral("QR plaćanje je dostupno za domaće dokumente u RSD."));
    // A document with nothing billed yet (a new, empty one) has nothing to say about payment.
    if (!document.paid && document.totalAmountMinor < 1)
        return {};
    const qint64 amount = document.paid ? 0 : document.outstandingMinor();
    if (amount < 1)
        return unavailable(QStringLiteral("Dokument je plaćen; QR za plaćanje nije potreban."));
    const std::optional<QString> account = ipsAccount(document.paymentAccount.value_or(QString()));
    if (!account)
        return unavailable(QStringLiteral("Račun za uplatu nije ispravan za IPS QR."));
    QString recipientText = document.issuerName.trimmed();
    if (document.issuerCity && !document.issuerCity->trimmed().isEmpty())
        recipientText += QStringLiteral(", ") + document.issuerCity->trimmed();
    const QString recipient = ipsFieldText(recipientText, kRecipientMax);
    if (recipient.isEmpty() || document.issuerName.trimmed().isEmpty())
        return unavailable(QStringLiteral("Naziv izdavaoca je obavezan za IPS QR."));
    const QString amountText = documents::IpsQrPayload::formatAmount(amount);
    if (amountText.size() > kAmountFieldMax)
        return unavailable(QStringLiteral("Iznos prelazi podržani IPS format."));

    const QString purpose = paymentPurpose(document.numberLabel);
    const QString reference = invoicePaymentReference(document.numberLabel);
    const QString code = QString::fromUtf16(paymentCodeText);
    QStringList fields{
        QStringLiteral("K:PR"),          QStringLiteral("V:01"),           QStringLiteral("C:1"),
        QStringLiteral("R:") + *account, QStringLiteral("N:") + recipient, QStringLiteral("I:") + amountText,
        QStringLiteral("SF:") + code,    QStringLiteral("S:") + purpose};
    if (!reference.isEmpty())
        fields << QStringLiteral("RO:") + QString::fromUtf16(model) + reference;

    InvoicePaymentQr qr;
    qr.payload = fields.join(QLatin1Char('|'));
    qr.reference = reference;
    qr.paymentCode = code;
    return qr;
}

} // namespace korvik::invoices

/*
 * Gives each read failure its code name and its Serbian text, and builds the exception that
 * carries a failure. The exception takes its message from text() at construction, so the message
 * and failure() agree. parseRetryAfter needs no exception object: it turns a header value and a
 * given current time into a wait, in the type the constructor takes as retryAfter.
 */
#include "features/invoices/domain/sef_read_failure.h"

#include "features/invoices/domain/http_date.h"

#include <algorithm>

namespace korvik::invoices {

const QList<SefReadFailure> &SefReadFailure::values()
{
    // Built on the first call and then shared by reference. The list is kept by hand in the order
    // of the enum, so a new enumerator has to be added here and to both switches below.
    static const QList<SefReadFailure> all = {missingId, configuration, unauthorized, notFound,
                                              network,   pdfPreparing,  unexpected,   timeout,
                                              forbidden, rateLimited,   server,       tooLarge};
    return all;
}

QString SefReadFailure::name() const
{
    switch (m_value) {
    case missingId:
        return QStringLiteral("missingId");
    case configuration:
        return QStringLiteral("configuration");
    case unauthorized:
        return QStringLiteral("unauthorized");
    case notFound:
        return QStringLiteral("notFound");
    case network:
        return QStringLiteral("network");
    case pdfPreparing:
        return QStringLiteral("pdfPreparing");
    case unexpected:
        return QStringLiteral("unexpected");
    case timeout:
        return QStringLiteral("timeout");
    case forbidden:
        return QStringLiteral("forbidden");
    case rateLimited:
        return QStringLiteral("rateLimited");
    case server:
        return QStringLiteral("server");
    case tooLarge:
        return QStringLiteral("tooLarge");
    }
    // Reached only if m_value holds none of the enumerators; the name is then a null string.
    return {};
}

QString SefReadFailure::text() const
{
    switch (m_value) {
    case missingId:
        return QStringLiteral("Ova faktura nema potvrđen SEF ID fakture.");
    case configuration:
        return QStringLiteral("SEF okruženje, provera agencije ili ključ nisu dostupni.");
    case unauthorized:
        return QStringLiteral("SEF nije prihvatio API ključ. Proverite podešavanja agencije.");
    case notFound:
        return QStringLiteral("Dokument nije pronađen u izabranom SEF okruženju.");
    case network:
        return QStringLiteral("SEF trenutno nije dostupan. Pokušajte kasnije.");
    case pdfPreparing:
        return QStringLiteral("SEF PDF još nije spreman. Pokušajte ponovo kasnije.");
    case unexpected:
        return QStringLiteral("SEF je vratio neočekivan odgovor.");
    case timeout:
        return QStringLiteral("SEF nije odgovorio na vreme. Pretraga nije završena.");
    case forbidden:
        return QStringLiteral("SEF ne dozvoljava pristup ovim dokumentima.");
    case rateLimited:
        return QStringLiteral("SEF ograničenje zahteva. Sačekajte pre nove provere.");
    case server:
        return QStringLiteral("Greška SEF servera. Pretraga nije završena.");
    case tooLarge:
        return QStringLiteral("SEF odgovor prelazi bezbedno ograničenje veličine.");
    }
    return {};
}

SefReadException::SefReadException(SefReadFailure failure, std::optional<int> httpStatus,
                                   std::optional<QString> contentType, std::optional<qint64> bodyLength,
                                   std::optional<std::chrono::milliseconds> retryAfter, std::source_location where)
    : Error(failure.text(), where), m_failure(failure), m_httpStatus(httpStatus), m_contentType(std::move(contentType)),
      m_bodyLength(bodyLength), m_retryAfter(retryAfter)
{
}

QString SefReadException::kind() const
{
    return QStringLiteral("SefReadException");
}

std::optional<std::chrono::milliseconds> SefReadException::parseRetryAfter(const std::optional<QString> &value,
                                                                           const DateTime &now)
{
    if (!value)
        return std::nullopt;
    const QString trimmed = value->trimmed();
    bool isNumber = false;
    // isNumber becomes false for text that is no whole number and also for one too large for 64
    // bits; both then go on to the date reading.
    const qlonglong seconds = trimmed.toLongLong(&isNumber);
    if (isNumber) {
        // A negative number ends here and is not tried as a date.
        if (seconds < 0)
            return std::nullopt;
        // Far beyond any wait anyone keeps to, and clear of an overflow in milliseconds.
        constexpr qlonglong longest = 10LL * 365 * 24 * 3600;
        // The cap is applied in seconds, before the conversion to milliseconds multiplies by 1000.
        // "120" gives 120000 ms; anything above 315360000 s gives 315360000000 ms.
        return std::chrono::seconds(std::min(seconds, longest));
    }
    const std::optional<DateTime> at = parseHttpDate(trimmed, now);
    if (!at)
        return std::nullopt;
    // A date 30 s ahead gives 30000. One 5 s in the past gives -5000, which is raised to 0: a wait
    // that is already over, unlike the empty result, which means that no usable wait was given.
    const qint64 ahead = at->millisecondsSinceEpoch() - now.millisecondsSinceEpoch();
    return std::chrono::milliseconds(std::max<qint64>(ahead, 0));
}

} // namespace korvik::invoices

/*
 * Turns a storno failure and an environment into the Serbian message of an exception. The
 * constructor calls userMessageFor once and hands the text to the base class, while the failure,
 * HTTP status and environment are kept beside it for the caller. As userMessageFor is static, the
 * same text can be had without an exception. Where the outcome is still open, the text tells the
 * user not to repeat the request.
 */
#include "features/invoices/domain/sef_storno_exception.h"

namespace korvik::invoices {

const QList<SefStornoFailure> &SefStornoFailure::values()
{
    // Kept by hand in the order of the enum; a new failure also needs a case in name() and in
    // userMessageFor().
    static const QList<SefStornoFailure> all{notReady,         reasonRequired,      configuration, unauthorized,
                                             statusNotAllowed, confirmationPending, unknown,       persistence};
    return all;
}

QString SefStornoFailure::name() const
{
    switch (m_value) {
    case notReady:
        return QStringLiteral("notReady");
    case reasonRequired:
        return QStringLiteral("reasonRequired");
    case configuration:
        return QStringLiteral("configuration");
    case unauthorized:
        return QStringLiteral("unauthorized");
    case statusNotAllowed:
        return QStringLiteral("statusNotAllowed");
    case confirmationPending:
        return QStringLiteral("confirmationPending");
    case unknown:
        return QStringLiteral("unknown");
    case persistence:
        return QStringLiteral("persistence");
    }
    return {};
}

// The base is initialised before the members, so the message is made from the parameters and not
// from m_failure or m_environment.
SefStornoException::SefStornoException(SefStornoFailure failure, std::optional<int> httpStatus,
                                       SefEnvironment environment, std::source_location where)
    : Error(userMessageFor(failure, environment), where), m_failure(failure), m_httpStatus(httpStatus),
      m_environment(environment)
{
}

QString SefStornoException::kind() const
{
    return QStringLiteral("SefStornoException");
}

QString SefStornoException::userMessageFor(SefStornoFailure failure, SefEnvironment environment)
{
    // Used by configuration, unauthorized and unknown; the other texts are the same in both
    // environments.
    const QString where = environment.label();
    switch (failure) {
    case SefStornoFailure::notReady:
        return QStringLiteral("SEF storno nije dostupan. Osvežite SEF status i proverite podešavanja.");
    case SefStornoFailure::reasonRequired:
        return QStringLiteral("Unesite razlog storniranja.");
    case SefStornoFailure::configuration:
        return where + QStringLiteral(" podešavanja ili ključ nisu dostupni.");
    case SefStornoFailure::unauthorized:
        return QStringLiteral("SEF nije prihvatio API ključ. Proverite ") + where +
               QStringLiteral(" podešavanja agencije.");
    case SefStornoFailure::statusNotAllowed:
        return QStringLiteral("SEF ne dozvoljava storno ovog dokumenta ili je dokument već storniran. Osvežite SEF "
                              "status.");
    case SefStornoFailure::confirmationPending:
        return QStringLiteral("SEF još nije potvrdio da je dokument storniran. Lokalni storno nije izvršen. Osvežite "
                              "SEF status; ne šaljite ponovo storno zahtev.");
    // The case ending is joined straight to the label, giving "SEF-u." or "DEMO SEF-u.", so a
    // changed label must still read correctly with it.
    case SefStornoFailure::unknown:
        return QStringLiteral("Potrebna provera SEF storna. Nemojte ponavljati storno; osvežite SEF status i "
                              "proverite dokument na ") +
               where + QStringLiteral("-u.");
    case SefStornoFailure::persistence:
        return QStringLiteral("Rezultat nije moguće pouzdano sačuvati. Potrebna provera SEF storna; nemojte ponavljati "
                              "zahtev.");
    }
    // Reached only for a value outside the enum; the message is then empty.
    return {};
}

} // namespace korvik::invoices

#pragma once

#include "core/database/rows/company.h"
#include "core/errors/errors.h"
#include "features/invoices/data/sef/sef_read_retry.h"
#include "features/invoices/domain/sef_environment.h"

#include <QCoro/QCoroTask>

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace korvik::platform {
class Clock;
}

namespace korvik::settings {
class SefAgencyConfigurationRepository;
}

namespace korvik::invoices {

class SefHttpExchange;

// A connection check that ended with a finished Serbian message for the user.
class SefConnectionException : public Error
{
public:
    using Error::Error;
    QString kind() const override;
};

// Proves that the stored SEF key of an agency belongs to the agency's PIB before the
// connection counts as verified (production sending needs that): it reads the documents SEF
// holds for the key, sales side first, then purchase side, and checks that the agency is the
// party of one. The check first clears the verified mark, so a failed or interrupted check
// leaves the environment unverified; only a proven document records the mark and switches SEF
// on. Its remote calls run one after another, the first at once and each later one 2.5 s
// after through the retry's wait, and before each attempt the guard runs and the environment
// and key must still be those the check began with. One instance serves one check.
class SefConnectionVerifier
{
public:
    using Guard = std::function<QCoro::Task<>()>;

    static constexpr std::chrono::milliseconds pace{2500};
    static constexpr int documentsPerStatus = 3;

    SefConnectionVerifier(std::shared_ptr<settings::SefAgencyConfigurationRepository> repository,
                          std::shared_ptr<SefHttpExchange> http, std::optional<SefReadRetry> retry = std::nullopt,
                          std::shared_ptr<const platform::Clock> clock = nullptr);

    // Fails with SefConnectionException, with the read client's SefReadException (other than
    // a document not found, which is skipped), with the repository's state error when the
    // settings changed while the mark was recorded, or with the guard's failure.
    QCoro::Task<> verifyAccess(database::Company company, Guard guard);

    // Whether the document names the agency as its one supplier (sales side) or customer
    // (purchase side) by its PIB, "RS" before it or not. Throws SefConnectionException with
    // the key-mismatch or the unreadable-document message.
    static void verifyParty(const database::Company &company, const QByteArray &xml, bool purchaseSide);

private:
    template <typename T> QCoro::Task<T> read(std::function<QCoro::Task<T>()> operation);
    template <typename T> QCoro::Task<T> attempt(std::function<QCoro::Task<T>()> operation);
    QCoro::Task<> requireUnchanged();

    std::shared_ptr<settings::SefAgencyConfigurationRepository> m_repository;
    std::shared_ptr<SefHttpExchange> m_http;
    SefReadRetry m_retry;
    std::shared_ptr<const platform::Clock> m_clock;

    // The check under way.
    database::Company m_company;
    SefEnvironment m_environment = SefEnvironment::demo;
    QString m_key;
    Guard m_guard;
    bool m_calledRemote = false;
};

} // namespace korvik::invoices

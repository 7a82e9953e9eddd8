#pragma once

#include "core/errors/errors.h"

#include <QDate>
#include <QList>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>
#include <QtGlobal>

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>

class QNetworkAccessManager;

namespace korvik::invoices {

// The rate of a currency on a date: RSD per unit scaled by 1,000,000, with its source
// ("domestic" for RSD, "nbs_middle" for the central bank's middle rate).
struct ExchangeRateQuote
{
    QDate date;
    qint64 rateScaled = 0;
    QString source;

    friend bool operator==(const ExchangeRateQuote &, const ExchangeRateQuote &) = default;
};

// The rate could not be looked up; the message is the user text (lookupFailureText()).
class ExchangeRateLookupException : public Error
{
public:
    using Error::Error;
    QString kind() const override;

    // "Srednji kurs NBS nije dostupan. Unesite kurs ručno."
    static QString lookupFailureText();
};

// The official middle rate of a currency on a calendar date.
class ExchangeRateService
{
public:
    virtual ~ExchangeRateService();
    // "RSD" gives 1000000 from "domestic" without asking anyone; every other currency the
    // central bank's middle rate, or ExchangeRateLookupException.
    virtual QCoro::Task<ExchangeRateQuote> officialMiddleRate(QString currency, QDate date) = 0;
};

// Where the central bank's exchange-rate page is and how long it may take.
struct NbsExchangeRateEndpoint
{
    // An HTTPS address; the page is under "/ExchangeRateWebApp/ExchangeRate/IndexByDate".
    QUrl baseUrl;
    // The whole request, answer included, is cut off after this.
    std::chrono::milliseconds timeLimit{10000};
    // A longer answer is cut off and refused: the real page is a few dozen KiB.
    qint64 maxAnswerBytes = 1024 * 1024;
    // Trusted in addition to the system's authorities: the certificate of a loopback server
    // in tests. Empty otherwise.
    QList<QSslCertificate> trustedCertificates;
};

// The middle rate read from the central bank's page of the list valid on the requested day
// (GET IndexByDate with Date "dd.MM.yyyy.", ExchangeRateListTypeID 3 and isSearchExecuted).
// The page is outside input: it is read by our own tolerant tokenizer, and only a middle-rate
// list formed on the requested day or one of the 5 days before it (the list of a weekend or
// holiday) is taken; the quote is dated the requested day. Every failure (no answer in time, a
// status other than 200, an answer over the size cap, another list, a list of another date, a
// page cut off, an unknown currency) is ExchangeRateLookupException. Keep the service alive
// while a lookup runs (the object graph holds it).
class NbsExchangeRateService final : public ExchangeRateService
{
public:
    explicit NbsExchangeRateService(NbsExchangeRateEndpoint endpoint);
    ~NbsExchangeRateService() override;
    NbsExchangeRateService(const NbsExchangeRateService &) = delete;
    NbsExchangeRateService &operator=(const NbsExchangeRateService &) = delete;

    QCoro::Task<ExchangeRateQuote> officialMiddleRate(QString currency, QDate date) override;

    // How many days before the requested one the list may have been formed.
    static constexpr int maxListAgeDays = 5;

private:
    QCoro::Task<QByteArray> fetchPage(QDate date);

    NbsExchangeRateEndpoint m_endpoint;
    QSslConfiguration m_ssl;
    std::unique_ptr<QNetworkAccessManager> m_network;
};

} // namespace korvik::invoices

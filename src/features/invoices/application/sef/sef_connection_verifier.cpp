/*
 * Checks a stored SEF key by reading real documents with it until one names the company.
 * verifyAccess takes the environment and key into members as a snapshot, lists document ids status
 * by status, downloads a few from each list and hands the XML to verifyParty. Remote calls pass
 * through read, which spaces them, and then attempt, which compares the stored settings with the
 * snapshot before the request goes out. The first document that passes is recorded and ends the
 * check.
 */
#include "features/invoices/application/sef/sef_connection_verifier.h"

#include "core/xml/xml_document.h"
#include "features/invoices/data/sef/sef_demo_sales_read_client.h"
#include "features/settings/application/sef_agency_demo_api_key_provider.h"
#include "features/settings/data/sef_agency_configuration_repository.h"

#include <QLoggingCategory>
#include <QSet>

namespace korvik::invoices {

namespace {

Q_LOGGING_CATEGORY(lc, "korvik.invoices.sef.verifier")

const QString cac = QStringLiteral("urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2");
const QString cbc = QStringLiteral("urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2");

QString missingText()
{
    return QStringLiteral("Unesite SEF API ključ i PIB aktivne agencije.");
}
QString changedText()
{
    return QStringLiteral("SEF podešavanja su promenjena tokom povezivanja. Pokušajte ponovo.");
}
QString mismatchText()
{
    return QStringLiteral("SEF API ključ ne pripada PIB-u aktivne agencije. Proverite ključ i izabrano okruženje.");
}
QString unreadableText()
{
    return QStringLiteral("SEF dokument nije moguće proveriti. Povezivanje nije potvrđeno.");
}
QString noDocumentText()
{
    return QStringLiteral("SEF pristup radi, ali nema dostupnih dokumenata za potvrdu PIB-a agencije. Povezivanje još "
                          "nije potvrđeno. Pokušajte ponovo kada dokument bude dostupan na SEF-u.");
}

// The order decides how many calls a check costs: verifyAccess stops at the first document that
// passes, and each further status means at least one more paced listing.
const QStringList &salesOrder()
{
    static const QStringList order{QStringLiteral("Approved"), QStringLiteral("Sent"),     QStringLiteral("Paid"),
                                   QStringLiteral("New"),      QStringLiteral("Draft"),    QStringLiteral("Mistake"),
                                   QStringLiteral("OverDue"),  QStringLiteral("Archived"), QStringLiteral("Sending"),
                                   QStringLiteral("Deleted"),  QStringLiteral("Rejected"), QStringLiteral("Cancelled"),
                                   QStringLiteral("Storno"),   QStringLiteral("Unknown")};
    return order;
}

} // namespace

QString SefConnectionException::kind() const
{
    return QStringLiteral("SefConnectionException");
}

SefConnectionVerifier::SefConnectionVerifier(std::shared_ptr<settings::SefAgencyConfigurationRepository> repository,
                                             std::shared_ptr<SefHttpExchange> http, std::optional<SefReadRetry> retry,
                                             std::shared_ptr<const platform::Clock> clock)
    : m_repository(std::move(repository)), m_http(std::move(http)), m_retry(retry ? *retry : SefReadRetry()),
      m_clock(std::move(clock))
{
}

void SefConnectionVerifier::verifyParty(const database::Company &company, const QByteArray &xml, bool purchaseSide)
{
    // Declared outside the try so that the parsed document outlives it; only parsing can end in
    // the catch.
    std::optional<xml::XmlDocument> document;
    try {
        document = xml::readXml(xml, SefDemoSalesReadClient::bodyCap);
    } catch (const FormatError &) {
        throw SefConnectionException(unreadableText());
    }
    const QList<qsizetype> parties = document->find(cac, purchaseSide ? QStringLiteral("AccountingCustomerParty")
                                                                      : QStringLiteral("AccountingSupplierParty"));
    // A document with no such party, or with several, is reported as unreadable, so the user is
    // not told that the key is wrong.
    if (parties.size() != 1)
        throw SefConnectionException(unreadableText());
    // A set, so one number repeated under several tax schemes counts once: "RS101" and "101" both
    // end as "101" and leave one value, while "101" and "102" leave two and fail below.
    QSet<QString> values;
    for (const qsizetype scheme : document->findBelow(parties.first(), cac, u"PartyTaxScheme")) {
        for (const qsizetype id : document->findBelow(scheme, cbc, u"CompanyID")) {
            QString value = document->at(id).text.trimmed();
            if (value.startsWith(QLatin1String("RS")))
                value.remove(0, 2);
            values.insert(value);
        }
    }
    const QString taxId = company.taxId.value_or(QString()).trimmed();
    // The size test comes first because an empty set has no element to read. A party without any
    // CompanyID therefore counts as a mismatch.
    if (values.size() != 1 || *values.cbegin() != taxId)
        throw SefConnectionException(mismatchText());
}

// Compares the stored settings with m_environment and m_key, so verifyAccess must fill both before
// its first read. A key removed in the meantime counts as changed.
QCoro::Task<> SefConnectionVerifier::requireUnchanged()
{
    if (m_repository->environmentFor(m_company) != m_environment)
        throw SefConnectionException(changedText());
    const std::optional<QString> key = co_await m_repository->readApiKey(m_company);
    if (!key || *key != m_key)
        throw SefConnectionException(changedText());
}

// The guard runs first, so its failure stops the attempt before the settings are read or a request
// is made. The operation is taken by value and lives in the coroutine's own frame across the
// waits.
template <typename T> QCoro::Task<T> SefConnectionVerifier::attempt(std::function<QCoro::Task<T>()> operation)
{
    co_await m_guard();
    co_await requireUnchanged();
    co_return co_await operation();
}

// The pause falls between reads, not before the first. A check settled by its first sales document
// makes three reads (listing, XML, status details) and so pauses twice, 5 s in all, besides what
// retries add.
template <typename T> QCoro::Task<T> SefConnectionVerifier::read(std::function<QCoro::Task<T>()> operation)
{
    if (m_calledRemote)
        co_await m_retry.wait(pace);
    m_calledRemote = true;
    // The whole attempt is handed to the retry, not just the operation, so the guard and the
    // settings are checked again each time it is repeated.
    std::function<QCoro::Task<T>()> once = [this, operation] { return attempt<T>(operation); };
    co_return co_await m_retry.run(std::move(once));
}

QCoro::Task<> SefConnectionVerifier::verifyAccess(database::Company company, Guard guard)
{
    m_company = company;
    // An absent guard becomes one that does nothing, because calling an empty std::function would
    // throw in attempt.
    m_guard = guard ? std::move(guard) : Guard([]() -> QCoro::Task<> { co_return; });
    m_calledRemote = false;
    // Taken before the first suspension, so a switch of environment while the next calls wait is
    // noticed by the first requireUnchanged.
    m_environment = m_repository->environmentFor(company);
    // Comes before the key and tax number are tested, so a check refused for missing settings also
    // leaves the company unverified.
    co_await m_repository->clearConnectionVerification(company);
    const std::optional<QString> key = co_await m_repository->readApiKey(company);
    if (!key || key->isEmpty() || company.taxId.value_or(QString()).trimmed().isEmpty())
        throw SefConnectionException(missingText());
    m_key = *key;

    const SefDemoSalesReadClient client(
        m_http, settings::SefAgencyDemoApiKeyProvider(m_repository, company, m_environment, false), m_environment,
        m_clock);
    for (const bool purchaseSide : {false, true}) {
        // Starts empty for each side, since sales and purchase ids are fetched by different calls.
        // Within a side, an id listed under a later status is not downloaded again.
        QSet<qint64> tried;
        const QStringList &statuses = purchaseSide ? SefDemoSalesReadClient::purchaseStatuses() : salesOrder();
        for (const QString &status : statuses) {
            // Capturing by reference is enough: read is awaited to its end before status changes
            // or client goes out of scope.
            std::function<QCoro::Task<QList<qint64>>()> listing = [&client, &status, purchaseSide] {
                return client.verificationIds(status, purchaseSide);
            };
            const QList<qint64> ids = co_await read(std::move(listing));
            QList<qint64> fresh;
            for (const qint64 id : ids) {
                // Ids already tried do not use up the limit: with 8 tried, the list 7, 8, 9, 10,
                // 11 gives 7, 9, 10.
                if (fresh.size() < documentsPerStatus && !tried.contains(id))
                    fresh.append(id);
            }
            for (const qint64 id : fresh) {
                tried.insert(id);
                std::function<QCoro::Task<QByteArray>()> document = [&client, id, purchaseSide] {
                    return purchaseSide ? client.purchaseVerificationXml(id) : client.xml(id);
                };
                QByteArray xml;
                bool notFound = false;
                try {
                    xml = co_await read(std::move(document));
                } catch (const SefReadException &failure) {
                    // Only a missing document lets the search go on. Any other failure ends the
                    // check, so it is not mistaken for an account without documents.
                    if (failure.failure() != SefReadFailure::notFound)
                        throw;
                    notFound = true;
                }
                if (notFound)
                    continue;
                // Throws on a mismatch or unreadable XML, which ends the whole check: later
                // documents are not tried in the hope of a better answer.
                verifyParty(company, xml, purchaseSide);
                if (!purchaseSide) {
                    std::function<QCoro::Task<SefStatusDetails>()> details = [&client, id] {
                        return client.statusDetails(id);
                    };
                    // The details themselves are dropped, but the read must succeed before
                    // anything is recorded. It stands outside the try above, so here even a
                    // not-found answer ends the check.
                    co_await read(std::move(details));
                }
                // Passes the environment and key the document was read with, not freshly read
                // ones, so the mark belongs to what was proven.
                co_await m_repository->recordConnectionVerification(company, m_environment, m_key);
                qCInfo(lc) << "connection verified for company" << company.id << "in" << m_environment.name()
                           << (purchaseSide ? "by a purchase document" : "by a sales document");
                co_return;
            }
        }
    }
    // Reached only when, on both sides, each status listed nothing or only documents that were not
    // found.
    throw SefConnectionException(noDocumentText());
}

} // namespace korvik::invoices

/*
 * Works out how far the first run has come by combining the company row and the invoices with a
 * small stored JSON object. load() makes that decision and also keeps the stored object in line
 * with the current company row. The three step methods call load() first, refuse when the
 * workspace is at another step, and otherwise add one flag. completeAfterRestore() is the
 * exception: it replaces the object without asking for the step.
 */
#include "features/onboarding/data/onboarding_state.h"

#include "core/database/app_database.h"
#include "core/database/rows/company.h"
#include "core/errors/errors.h"
#include "core/platform/preferences_store.h"
#include "features/settings/data/single_company.h"

#include <QCoro/QCoroFuture>
#include <QCryptographicHash>
#include <QLoggingCategory>

namespace korvik::onboarding {

namespace {

Q_LOGGING_CATEGORY(lc, "korvik.onboarding.state")

const char *const kCompany = "company";
// Together with kCompany these are keys of stored objects; renaming one makes the flags already
// saved under it read as unset.
const char *const kNewCompany = "newCompany";
const char *const kAppearanceReviewed = "appearanceReviewed";
const char *const kCompleted = "completed";

// The type is tested before get<bool>(), which would throw on another type. A missing key, 1 and
// "true" all count as not set.
bool isSet(const Json &object, const char *flag)
{
    const auto found = object.find(flag);
    return found != object.end() && found->is_boolean() && found->get<bool>();
}

// An object without a mark gives an absent value, which is unequal to every real mark, so load()
// treats it like an object of another company.
std::optional<QString> storedMark(const Json &object)
{
    const auto found = object.find(kCompany);
    return found == object.end() ? std::nullopt : json::toQString(*found);
}

// One row when an invoice proves that the company invoiced before the program: sent or paid,
// a real invoice with an amount, a client that exists and at least one item.
const QString kProvingInvoice =
    QStringLiteral("SELECT i.id FROM invoices i "
                   "WHERE i.status IN ('sent', 'paid') AND i.document_kind = 'invoice' AND i.total_amount_minor > 0 "
                   "AND EXISTS (SELECT 1 FROM clients c WHERE c.id = i.client_id) "
                   "AND EXISTS (SELECT 1 FROM invoice_items it WHERE it.invoice_id = i.id) "
                   "LIMIT 1");

} // namespace

OnboardingRepository::OnboardingRepository(std::shared_ptr<database::AppDatabase> database,
                                           std::shared_ptr<platform::PreferencesStore> preferences,
                                           QString accountNamespace, QString user, QString databaseFile)
    : m_database(std::move(database)), m_preferences(std::move(preferences)),
      m_key(storageKey(accountNamespace, user, databaseFile))
{
}

// The parts are encoded as a JSON array, not simply joined, so that "ab" with "c" and "a" with
// "bc" give different keys. The hash then gives a key of fixed length that does not show the file
// path.
QString OnboardingRepository::storageKey(const QString &accountNamespace, const QString &user,
                                         const QString &databaseFile)
{
    Json parts = Json::array();
    parts.push_back(json::string(accountNamespace));
    parts.push_back(json::string(user));
    parts.push_back(json::string(databaseFile));
    // The compact standard form: a backslash of a Windows path is doubled, letters outside
    // ASCII stay as they are, so the key of an existing workspace never changes.
    const QByteArray digest = QCryptographicHash::hash(json::toCompact(parts), QCryptographicHash::Sha256);
    return keyPrefix + QString::fromLatin1(digest.toHex());
}

// Cuts the fraction to three digits: in "2025-03-01T08:15:30.123456Z" the dot is at 19, so the
// first 23 characters are kept and "Z" is put back. The stored mark is compared as text, so any
// change of this format makes existing progress start over.
QString OnboardingRepository::companyMark(const database::Company &company)
{
    QString created = company.createdAt.toUtc().toIsoString();
    // The mark always carries milliseconds only, whatever finer part a row might hold.
    if (const qsizetype dot = created.indexOf(QLatin1Char('.')); dot >= 0)
        created = created.left(dot + 4) + QLatin1Char('Z');
    return QString::number(company.id) + QLatin1Char(':') + created;
}

// Absent and damaged stay distinct because load() treats them differently: for a set-up company,
// nothing stored means completed, while an empty object continues to the mark check.
std::optional<Json> OnboardingRepository::read() const
{
    const std::optional<QString> text = m_preferences->getString(m_key);
    if (!text)
        return std::nullopt;
    // Valid JSON of another kind, such as [] or 5, does not return here either and ends at the
    // same empty object as unparsable text.
    try {
        Json value = json::parse(*text);
        if (value.is_object())
            return value;
    } catch (const FormatError &) {
        // Falls through to the empty object below.
    }
    // A damaged value must not lock the workspace out for good; as an object that has begun,
    // it sends the workspace through every step after its company step again.
    qCWarning(lc) << "stored onboarding progress is not a JSON object; it is read as begun";
    return Json::object();
}

// Replaces the whole stored value, so callers pass every flag that is to survive.
void OnboardingRepository::write(const Json &object) const
{
    m_preferences->setString(m_key, QString::fromUtf8(json::toCompact(object)));
}

// Reads the object again because the load() before it may just have replaced it; the flags already
// there are kept.
void OnboardingRepository::mark(const QString &flag) const
{
    Json object = read().value_or(Json::object());
    object[json::toUtf8(flag)] = true;
    write(object);
}

QCoro::Task<std::optional<database::Company>> OnboardingRepository::readCompany() const
{
    // The coroutine holds its own reference, so the database stays alive during the wait even if
    // the repository is destroyed.
    const auto database = m_database;
    auto work = [](database::Session &session) { return settings::readSingleCompany(session); };
    co_return co_await database->run(std::move(work));
}

QCoro::Task<bool> OnboardingRepository::hasInvoice() const
{
    const auto database = m_database;
    auto work = [](database::Session &session) { return !session.rawSelect(kProvingInvoice).isEmpty(); };
    co_return co_await database->run(std::move(work));
}

// The order of the checks decides the result: company first, then whose flags these are, then
// completed, and only then the single steps.
QCoro::Task<OnboardingProgress> OnboardingRepository::load() const
{
    const std::optional<database::Company> company = co_await readCompany();
    // Read after the database wait, so no suspension lies between this read and the writes below.
    std::optional<Json> stored = read();
    if (!stored) {
        // A workspace set up before onboarding existed is never sent through it.
        if (company && company->setupCompleted)
            co_return OnboardingProgress{OnboardingStep::completed, false};
        // Storing the empty object records that the first run has begun. Without it, finishing the
        // company step would leave a set-up company with nothing stored, and the next load would
        // report completed and skip the remaining steps.
        stored = Json::object();
        write(*stored);
    }
    if (!company || !company->setupCompleted)
        co_return OnboardingProgress{OnboardingStep::company, false};

    const QString mark = companyMark(*company);
    // Comes before any flag is read. If the object says "7:..." and the row now has id 8, all
    // flags go, completed included, and only the new mark is stored.
    if (storedMark(*stored) != mark) {
        Json fresh = Json::object();
        fresh[kCompany] = json::string(mark);
        write(fresh);
        stored = std::move(fresh);
    }
    const bool newCompany = isSet(*stored, kNewCompany);
    // Tested before the invoices, so a finished workspace stays finished even if its invoices are
    // deleted later.
    if (isSet(*stored, kCompleted))
        co_return OnboardingProgress{OnboardingStep::completed, newCompany};
    // The query runs only without the new-company flag. Its result is not stored, so until
    // completion a deleted invoice can bring the workspace back to the history step.
    if (!newCompany && !co_await hasInvoice())
        co_return OnboardingProgress{OnboardingStep::history, false};
    const OnboardingStep step =
        isSet(*stored, kAppearanceReviewed) ? OnboardingStep::ready : OnboardingStep::appearance;
    co_return OnboardingProgress{step, newCompany};
}

// Reaching the history step means load() has stored the mark of the current company, so the flag
// lands on the right object. A second call fails, because the step is then appearance.
QCoro::Task<> OnboardingRepository::confirmNewCompany() const
{
    const OnboardingProgress progress = co_await load();
    if (progress.step != OnboardingStep::history)
        throw StateError(TechnicalText(QStringLiteral("Company setup is required")));
    mark(QString::fromLatin1(kNewCompany));
}

// Accepts either way past the history step, a proving invoice or the new-company flag. Once the
// flag is set the step is ready, so repeating the call fails.
QCoro::Task<> OnboardingRepository::reviewAppearance() const
{
    const OnboardingProgress progress = co_await load();
    if (progress.step != OnboardingStep::appearance)
        throw StateError(TechnicalText(QStringLiteral("Initial invoice or explicit new-company choice required")));
    mark(QString::fromLatin1(kAppearanceReviewed));
}

// The last flag; from then on load() answers completed for as long as the company mark matches.
QCoro::Task<> OnboardingRepository::complete() const
{
    const OnboardingProgress progress = co_await load();
    if (progress.step != OnboardingStep::ready)
        throw StateError(TechnicalText(QStringLiteral("Onboarding is not ready")));
    mark(QString::fromLatin1(kCompleted));
}

// Builds a new object instead of calling mark(), so flags from before the restore are dropped and
// the progress reports newCompany as false. The mark has to come from the restored row, or the
// next load() would discard the completed flag.
QCoro::Task<> OnboardingRepository::completeAfterRestore() const
{
    const std::optional<database::Company> company = co_await readCompany();
    if (!company || !company->setupCompleted)
        co_return;
    Json object = Json::object();
    object[kCompany] = json::string(companyMark(*company));
    object[kCompleted] = true;
    write(object);
}

} // namespace korvik::onboarding

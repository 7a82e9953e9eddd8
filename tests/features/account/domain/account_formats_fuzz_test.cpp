/*
 * Drives the fuzz entry without a fuzzing engine, as an ordinary repeatable test. It passes in the
 * untouched seeds, then two very deep inputs, then thousands of randomly edited seeds. The entry
 * returns 0 for whatever it is given, so the real check is that the process survives: a broken
 * round trip aborts it.
 */
#include "test_main.h"

#include <QRandomGenerator>

#include <cstdint>

// C linkage leaves parameter types out of the symbol, so the linker would not notice if this
// declaration stopped matching the definition.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size);

namespace {

// One sample or more for each format the entry reads, plus empty input. Every seed goes to all the
// readers, so it also tests how the others refuse it.
QList<QByteArray> seeds()
{
    return {QByteArrayLiteral(R"({"access_token":"at","token_type":"bearer","expires_in":3600,"expires_at":1700003600,)"
                              R"("refresh_token":"rt","user":{"id":"0f8fad5b-d9cb-469f-a165-70867728950e",)"
                              R"("email":"ana@example.com","email_confirmed_at":"2025-01-01T00:00:00Z",)"
                              R"("user_metadata":{"first_name":"Ana","last_name":"Anić"}}})"),
            QByteArrayLiteral(R"({"code":"weak_password","message":"Weak","weak_password":{"reasons":["length"]}})"),
            QByteArrayLiteral(R"({"code":400,"error_code":"invalid_credentials","msg":"Invalid login credentials"})"),
            QByteArrayLiteral(R"({"salt":"c2FsdA==","hash":"aGFzaA==","device":"d","failures":4,)"
                              R"("locked_until":"2025-03-01T09:15:00.000Z"})"),
            QByteArrayLiteral(R"({"0f8fad5b-d9cb-469f-a165-70867728950e":"ana@example.com","b":"b@example.com"})"),
            QByteArray()};
}

// Applies one to four edits to its own copy, each working on the result of the one before.
QByteArray mutated(QByteArray bytes, QRandomGenerator &random)
{
    const int edits = 1 + int(random.bounded(4));
    for (int i = 0; i < edits; ++i) {
        // An empty array has no position to draw, so 0 is used, which is still valid for
        // inserting, removing and truncating.
        const qsizetype at = bytes.isEmpty() ? 0 : qsizetype(random.bounded(quint32(bytes.size())));
        switch (random.bounded(5)) {
        case 0:
            if (!bytes.isEmpty())
                bytes[at] = char(random.bounded(256));
            break;
        case 1:
            bytes.insert(at, char(random.bounded(256)));
            break;
        case 2:
            bytes.remove(at, qsizetype(random.bounded(16)));
            break;
        case 3:
            bytes.truncate(at);
            break;
        // The literal holds 12 characters, so indexes 0 to 11 never reach its terminating null.
        default:
            // JSON structure characters are where readers break.
            bytes.insert(at, "{}[]\",:0-e.\\"[random.bounded(12)]);
            break;
        }
    }
    return bytes;
}

} // namespace

// Mutated seeds through the fuzz entry: a crash or a broken round trip aborts the test.
class AccountFormatsFuzzTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void mutatedSeedsNeitherCrashNorDrift();
};

void AccountFormatsFuzzTest::mutatedSeedsNeitherCrashNorDrift()
{
    QRandomGenerator random(20250301); // fixed, so a failure repeats
    const QList<QByteArray> corpus = seeds();
    for (const QByteArray &seed : corpus)
        QCOMPARE(LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t *>(seed.constData()), size_t(seed.size())),
                 0);
    // Once each, not mutated: an answer and a session nested 100,000 levels deep.
    const QList<QByteArray> deepSeeds{QByteArray(100000, '[') + QByteArray(100000, ']'),
                                      QByteArray("{\"access_token\":\"at\",\"user\":{\"id\":\"u\",\"x\":") +
                                          QByteArray(100000, '{')};
    for (const QByteArray &deep : deepSeeds) {
        QCOMPARE(LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t *>(deep.constData()), size_t(deep.size())),
                 0);
    }
    // The rounds take the six seeds in turn. All draw from one generator, so adding or skipping a
    // draw changes every later input.
    for (int round = 0; round < 5000; ++round) {
        const QByteArray input = mutated(corpus.at(round % corpus.size()), random);
        QCOMPARE(
            LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t *>(input.constData()), size_t(input.size())), 0);
    }
}

KORVIK_TEST_GUILESS_MAIN(AccountFormatsFuzzTest)
#include "account_formats_fuzz_test.moc"

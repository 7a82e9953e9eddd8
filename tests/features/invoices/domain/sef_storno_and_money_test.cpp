/*
 * Covers three rules around SEF documents: the texts of a failed storno, the rounding of line
 * amounts, and the proof that a status was refreshed. Storno failures travel as exceptions that
 * build their message from failure and environment. Amounts are computed from whole numbers and
 * refused when they are negative or too large. A proof is taken from an invoice row after a status
 * read and later compared with the row again, so a change in between makes it invalid. The rows
 * are built from SefSpec values of the shared fixture.
 */
#include "features/invoices/domain/sef_money_math.h"
#include "features/invoices/domain/sef_refresh_proof.h"
#include "features/invoices/domain/sef_storno_exception.h"

#include "core/errors/errors.h"
#include "sef_row_fixture.h"
#include "test_main.h"

#include <limits>

// These types are table columns further down, so they have to be declared as meta-types before the
// class uses them.
Q_DECLARE_METATYPE(korvik::invoices::testing::SefSpec)
Q_DECLARE_METATYPE(std::optional<korvik::invoices::SefRefreshProof>)

using namespace korvik;
using namespace korvik::invoices;
using namespace korvik::invoices::testing;

namespace {

constexpr qint64 maxInt64 = std::numeric_limits<qint64>::max();
// Negative operands and amounts beyond 64 bits are refused with this same text.
const QString lineRefusal = QStringLiteral("SEF obična stavka mora biti nenegativna.");

} // namespace

class SefStornoAndMoneyTest : public QObject
{
    Q_OBJECT

private slots:
    // For configuration, unauthorized and unknown the text depends on the environment, so those
    // failures have a row for production and one for demo.
    void stornoMessages_data()
    {
        // The enums are stored as plain int and cast back in the test, which spares them a
        // meta-type declaration.
        QTest::addColumn<int>("failure");
        QTest::addColumn<int>("environment");
        QTest::addColumn<QString>("message");
        const int demo = SefEnvironment::demo;
        const int production = SefEnvironment::production;
        // The casts and the parameter types make the streamed values match the int, int and
        // QString columns exactly.
        auto row = [](const char *name, SefStornoFailure failure, int environment, const QString &message) {
            QTest::newRow(name) << int(failure) << environment << message;
        };
        row("notReady", SefStornoFailure::notReady, production,
            QStringLiteral("SEF storno nije dostupan. Osvežite SEF status i proverite podešavanja."));
        row("reasonRequired", SefStornoFailure::reasonRequired, demo, QStringLiteral("Unesite razlog storniranja."));
        row("configuration, production", SefStornoFailure::configuration, production,
            QStringLiteral("SEF podešavanja ili ključ nisu dostupni."));
        row("configuration, demo", SefStornoFailure::configuration, demo,
            QStringLiteral("DEMO SEF podešavanja ili ključ nisu dostupni."));
        row("unauthorized, production", SefStornoFailure::unauthorized, production,
            QStringLiteral("SEF nije prihvatio API ključ. Proverite SEF podešavanja agencije."));
        row("unauthorized, demo", SefStornoFailure::unauthorized, demo,
            QStringLiteral("SEF nije prihvatio API ključ. Proverite DEMO SEF podešavanja agencije."));
        row("statusNotAllowed", SefStornoFailure::statusNotAllowed, production,
            QStringLiteral("SEF ne dozvoljava storno ovog dokumenta ili je dokument već storniran. Osvežite SEF "
                           "status."));
        row("confirmationPending", SefStornoFailure::confirmationPending, demo,
            QStringLiteral("SEF još nije potvrdio da je dokument storniran. Lokalni storno nije izvršen. Osvežite SEF "
                           "status; ne šaljite ponovo storno zahtev."));
        row("unknown, production", SefStornoFailure::unknown, production,
            QStringLiteral("Potrebna provera SEF storna. Nemojte ponavljati storno; osvežite SEF status i proverite "
                           "dokument na SEF-u."));
        row("unknown, demo", SefStornoFailure::unknown, demo,
            QStringLiteral("Potrebna provera SEF storna. Nemojte ponavljati storno; osvežite SEF status i proverite "
                           "dokument na DEMO SEF-u."));
        row("persistence", SefStornoFailure::persistence, production,
            QStringLiteral("Rezultat nije moguće pouzdano sačuvati. Potrebna provera SEF storna; nemojte ponavljati "
                           "zahtev."));
    }

    void stornoMessages()
    {
        QFETCH(int, failure);
        QFETCH(int, environment);
        QFETCH(QString, message);
        // The HTTP status is 409 in all rows, so it cannot be what tells the messages apart.
        const SefStornoException error(static_cast<SefStornoFailure::Value>(failure), 409,
                                       static_cast<SefEnvironment::Value>(environment));
        QCOMPARE(error.userMessage(), message);
        // Shown through the one failure path as any of our errors.
        const Error &asError = error;
        // Read through the base class, since a general error handler knows no more than Error and
        // must still show the full user text.
        QCOMPARE(asError.message(), message);
        // what() returns bytes, and the Serbian letters survive only if they are encoded and
        // decoded as UTF-8.
        QCOMPARE(QString::fromUtf8(asError.what()), message);
    }

    void stornoExceptionCarriesItsFields()
    {
        // Thrown and caught for real, so the test also shows that the fields survive the throw.
        try {
            throw SefStornoException(SefStornoFailure::unauthorized, 401, SefEnvironment::demo);
        } catch (const SefStornoException &error) {
            QCOMPARE(error.failure(), SefStornoFailure(SefStornoFailure::unauthorized));
            QCOMPARE(error.httpStatus(), std::optional<int>(401));
            QCOMPARE(error.environment(), SefEnvironment(SefEnvironment::demo));
            QCOMPARE(error.kind(), QStringLiteral("SefStornoException"));
        }
        // A failure without any HTTP answer keeps an empty status and not a number such as 0.
        const SefStornoException withoutAnswer(SefStornoFailure::persistence, std::nullopt, SefEnvironment::production);
        QVERIFY(!withoutAnswer.httpStatus());
        // The message table above covers these eight values. A new failure breaks this count, a
        // reminder to give it a message row as well.
        QCOMPARE(SefStornoFailure::values().size(), 8);
        QCOMPARE(SefStornoFailure(SefStornoFailure::confirmationPending).name(), QStringLiteral("confirmationPending"));
    }

    // The amount is quantity times price divided by 100,000, with halves rounded up: thousandths
    // times ten-thousandths, brought to hundredths. For the first row 1000 × 12350 = 12,350,000,
    // which gives 123.5 and so 124.
    void lineAmount_data()
    {
        QTest::addColumn<qint64>("quantityMilli");
        QTest::addColumn<qint64>("priceTenThousandths");
        QTest::addColumn<qint64>("amountMinor");
        QTest::newRow("an exact half rounds up") << qint64(1000) << qint64(12350) << qint64(124);
        QTest::newRow("below the half rounds down") << qint64(1000) << qint64(12349) << qint64(123);
        // 1500 × 33333 = 49,999,500, which is 499.995 after the division and rounds to 500.
        QTest::newRow("one and a half of 3.3333") << qint64(1500) << qint64(33333) << qint64(500);
        // 1000 × 5 = 5000, which is 0.05 after the division. Zero is a valid result here and no
        // refusal.
        QTest::newRow("a price below half a para") << qint64(1000) << qint64(5) << qint64(0);
        QTest::newRow("zero quantity") << qint64(0) << qint64(12350) << qint64(0);
        // 10^20 no longer fits 64 bits; the amount (10^13.00 RSD) does.
        QTest::newRow("product beyond 64 bits, amount within")
            << qint64(10'000'000'000) << qint64(10'000'000'000) << qint64(1'000'000'000'000'000);
        // A quantity of 100,000 cancels the divisor, so the amount is the largest qint64 itself.
        // The product in between needs more than 64 bits.
        QTest::newRow("largest amount") << qint64(100000) << maxInt64 << maxInt64;
    }

    void lineAmount()
    {
        QFETCH(qint64, quantityMilli);
        QFETCH(qint64, priceTenThousandths);
        QFETCH(qint64, amountMinor);
        QCOMPARE(SefMoneyMath::lineAmountMinor(quantityMilli, priceTenThousandths), amountMinor);
    }

    void lineAmountRefusals_data()
    {
        QTest::addColumn<qint64>("quantityMilli");
        QTest::addColumn<qint64>("priceTenThousandths");
        QTest::newRow("negative quantity") << qint64(-1000) << qint64(12350);
        // The exact amount would be -0.01, which rounds to 0. The sign must therefore be judged
        // before rounding, or this price would slip through.
        QTest::newRow("negative price") << qint64(1000) << qint64(-1);
        // One thousandth more than the largest accepted quantity adds about 9.2 × 10^13 to an
        // amount already at the limit.
        QTest::newRow("amount one past 64 bits") << qint64(100001) << maxInt64;
        // The product is close to 2^126, so it still fits a signed 128-bit number, but the amount
        // is far beyond 64 bits.
        QTest::newRow("largest operands") << maxInt64 << maxInt64;
        QTest::newRow("most negative product") << std::numeric_limits<qint64>::min() << maxInt64;
    }

    void lineAmountRefusals()
    {
        QFETCH(qint64, quantityMilli);
        QFETCH(qint64, priceTenThousandths);
        try {
            const qint64 amount = SefMoneyMath::lineAmountMinor(quantityMilli, priceTenThousandths);
            // Reached only if no exception came. The wrong amount is printed to show whether it
            // wrapped around or was merely accepted.
            QFAIL(qPrintable(QStringLiteral("gave %1").arg(amount)));
        } catch (const ArgumentError &error) {
            QCOMPARE(error.message(), lineRefusal);
        }
    }

    // A row counts as refreshed when its check time and its remote status both equal those in the
    // proof. The variants each change one part of the same base row.
    void explicitRefresh_data()
    {
        QTest::addColumn<std::optional<SefRefreshProof>>("proof");
        QTest::addColumn<SefSpec>("row");
        QTest::addColumn<bool>("refreshed");

        const SefSpec checked = stornoReadySpec();
        const SefRefreshProof proof{sefCheckTime, QStringLiteral("Approved")};
        SefSpec uncheckedRow = checked;
        uncheckedRow.checked = false;
        SefSpec otherStatus = checked;
        otherStatus.remoteStatus = QStringLiteral("Sent");
        SefSpec noStatus = checked;
        noStatus.remoteStatus.reset();

        QTest::newRow("no proof") << std::optional<SefRefreshProof>() << checked << false;
        QTest::newRow("the row is as refreshed") << std::optional(proof) << checked << true;
        // Times are compared as instants, so a proof in UTC matches a row that holds local time.
        QTest::newRow("same instant read as UTC")
            << std::optional(SefRefreshProof{sefCheckTime.toUtc(), QStringLiteral("Approved")}) << checked << true;
        // The proof is a minute older than the row. The equal status does not help, because
        // another read has taken place since.
        QTest::newRow("a later read stored a newer time, status unchanged")
            << std::optional(SefRefreshProof{sefCheckTime.addSeconds(-60), QStringLiteral("Approved")}) << checked
            << false;
        QTest::newRow("the remote status changed") << std::optional(proof) << otherStatus << false;
        // Two absent statuses are equal, so a proof without a status is still usable. An absent
        // one against "Approved" is not equal, as the next row shows.
        QTest::newRow("both without a remote status")
            << std::optional(SefRefreshProof{sefCheckTime, std::nullopt}) << noStatus << true;
        QTest::newRow("proof with a status, row without") << std::optional(proof) << noStatus << false;
        QTest::newRow("row without a check time") << std::optional(proof) << uncheckedRow << false;
    }

    void explicitRefresh()
    {
        QFETCH(std::optional<SefRefreshProof>, proof);
        QFETCH(SefSpec, row);
        QFETCH(bool, refreshed);
        QCOMPARE(wasSefStatusExplicitlyRefreshed(sefRow(row), proof), refreshed);
    }

    // A proof copies the check time and remote status of the row, so a row that was not checked
    // cannot yield one.
    void proofNeedsAStoredRead()
    {
        const SefRefreshProof proof = SefRefreshProof::fromInvoice(sefRow(stornoReadySpec()));
        QCOMPARE(proof.statusCheckedAt, sefCheckTime);
        QCOMPARE(proof.remoteStatus, std::optional<QString>(QStringLiteral("Approved")));

        SefSpec unchecked = stornoReadySpec();
        unchecked.checked = false;
        // The empty handler is the passing path: StateError is expected, and any other exception
        // type still fails the test.
        try {
            SefRefreshProof::fromInvoice(sefRow(unchecked));
            QFAIL("a proof was made without a status read");
        } catch (const StateError &) {
        }
    }
};

KORVIK_TEST_GUILESS_MAIN(SefStornoAndMoneyTest)
#include "sef_storno_and_money_test.moc"

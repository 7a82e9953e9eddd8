/*
 * Tests the suggestions offered while a service and its unit are typed, drawn from the user's
 * earlier invoice lines. Each table row is run twice, once through the free function that takes
 * the raw uses and once through a ServiceHistory built from them, and both must agree.
 * Descriptions are ranked by the kind of match, then by count, latest use and text. Units start
 * with a fixed list, followed by the current unit and the used ones.
 */
#include "test_main.h"

#include "features/invoices/domain/service_suggestions.h"

#include <QTest>

using korvik::DateTime;
using korvik::invoices::invoiceUnits;
using korvik::invoices::ServiceHistory;
using korvik::invoices::ServiceUsage;
using korvik::invoices::suggestServices;

namespace {

// A use on day `day` of March 2025.
ServiceUsage use(const QString &description, int day, std::optional<QString> unit = std::nullopt)
{
    // The hour is the same for all uses, so only the day can decide which one is later.
    return {description, DateTime::local(2025, 3, day, 10), std::move(unit)};
}

// The uses fall on consecutive days, so the latest is on firstDay + times - 1. The day has to stay
// within March.
QList<ServiceUsage> repeated(const QString &description, int times, int firstDay)
{
    QList<ServiceUsage> uses;
    for (int i = 0; i < times; ++i)
        uses << use(description, firstDay + i);
    return uses;
}

// The order matters, since the lists are compared element by element and these units come first.
const QStringList usualUnits{"kom", "sat", "dan", "m", "m²", "m³", "kg", "l", "pak"};

} // namespace

Q_DECLARE_METATYPE(QList<ServiceUsage>)

class ServiceSuggestionsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void suggestions_data()
    {
        QTest::addColumn<QList<ServiceUsage>>("usages");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("no documents") << QList<ServiceUsage>{} << "" << QStringList{};
        QList<ServiceUsage> many;
        for (int i = 0; i < 10; ++i)
            many += repeated(QStringLiteral("Usluga %1").arg(QChar(u'A' + i)), 10 - i, 1);
        // Two ties on the count of one: the later use first, then the text.
        many << use(QStringLiteral("Usluga J2"), 20);
        QTest::newRow("an empty query offers the eight most used")
            << many << "  " << QStringList{"Usluga A", "Usluga B", "Usluga C", "Usluga D",
                                           "Usluga E", "Usluga F", "Usluga G", "Usluga H"};
        // All three have one use. Gama is the latest, and Alfa and Beta share a day, so the
        // alphabet puts Alfa first.
        QTest::newRow("ties by latest use then text")
            << QList<ServiceUsage>{use("Beta", 2), use("Alfa", 2), use("Gama", 5)} << ""
            << QStringList{"Gama", "Alfa", "Beta"};
        // Matching ignores letter case but the grouping does not. Three uses beat one, even though
        // the single use on day 9 is later.
        QTest::newRow("letter case makes two suggestions, the more used first")
            << (repeated("Web Dizajn", 1, 9) + repeated("web dizajn", 3, 1)) << "WEB DIZAJN"
            << QStringList{"web dizajn", "Web Dizajn"};
        // "Redizajn sajta" has five uses but holds the query in the middle of a word, so the
        // single use that starts with it leads.
        QTest::newRow("a prefix wins over the middle whatever the counts")
            << (repeated("Redizajn sajta", 5, 1) + repeated("Dizajn logoa", 1, 1)) << " dizajn "
            << QStringList{"Dizajn logoa", "Redizajn sajta"};
        QTest::newRow("an exact match comes first") << (repeated("Dizajn logoa", 4, 1) + repeated("Dizajn", 1, 1))
                                                    << "dizajn" << QStringList{"Dizajn", "Dizajn logoa"};
        // Trimming joins the two spellings of Konsalting into a count of two, which places it
        // before Obuka with one.
        QTest::newRow("descriptions are trimmed and blanks skipped")
            << QList<ServiceUsage>{use("  Konsalting ", 1), use("Konsalting", 2), use("   ", 3), use("Obuka", 1)} << ""
            << QStringList{"Konsalting", "Obuka"};
        QTest::newRow("nothing matches") << repeated("Konsalting", 2, 1) << "prevod" << QStringList{};
    }
    void suggestions()
    {
        QFETCH(QList<ServiceUsage>, usages);
        QFETCH(QString, query);
        QFETCH(QStringList, expected);
        QCOMPARE(suggestServices(usages, query), expected);
        // The summary made once gives the same for every keystroke.
        const ServiceHistory history(usages);
        QCOMPARE(history.suggest(query), expected);
    }

    // The three spellings of Obuka count as one description. Its latest use is the second in the
    // list, so the date has to be the maximum and not the last one seen.
    void theSummaryCountsOncePerDescription()
    {
        const ServiceHistory history(
            QList<ServiceUsage>{use(" Obuka ", 3, "sat"), use("Obuka", 9), use("Obuka", 5), use("Prevod", 1, " str ")});
        QCOMPARE(history.descriptions().size(), 2);
        QCOMPARE(history.descriptions().first().uses, 3);
        QCOMPARE(history.descriptions().first().latest, DateTime::local(2025, 3, 9, 10));
        // Units are trimmed as well, and uses without a unit add nothing to the list.
        QCOMPARE(history.units(), (QStringList{"sat", "str"}));
        // An empty history is a valid state: it suggests nothing but still offers the usual units.
        QVERIFY(ServiceHistory().suggest(QString()).isEmpty());
        QCOMPARE(ServiceHistory().unitChoices(QString()), usualUnits);
    }

    void units_data()
    {
        QTest::addColumn<QList<ServiceUsage>>("usages");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("no documents") << QList<ServiceUsage>{} << "" << usualUnits;
        QTest::newRow("a usual custom unit is listed once")
            << QList<ServiceUsage>{use("A", 1, "sat")} << " sat " << usualUnits;
        // "m2" is a different text from "m²" and is not converted, so it is added as a unit of its
        // own.
        QTest::newRow("m2 after the usual ones") << QList<ServiceUsage>{} << "m2" << (usualUnits + QStringList{"m2"});
        // "komad" is not in the usual list and comes right after it. "str" appears once despite
        // two uses, and the blank and absent units are left out.
        QTest::newRow("current unit before the used ones, trimmed, no repetition")
            << QList<ServiceUsage>{use("A", 1, " str "), use("B", 1, "   "), use("C", 1), use("D", 1, "projekat"),
                                   use("E", 1, "str")}
            << " komad " << (usualUnits + QStringList{"komad", "str", "projekat"});
    }
    void units()
    {
        QFETCH(QList<ServiceUsage>, usages);
        QFETCH(QString, current);
        QFETCH(QStringList, expected);
        QCOMPARE(invoiceUnits(usages, current), expected);
        QCOMPARE(ServiceHistory(usages).unitChoices(current), expected);
    }
};

KORVIK_TEST_GUILESS_MAIN(ServiceSuggestionsTest)
#include "service_suggestions_test.moc"

/*
 * Checks the reading of the NBS exchange rate page in three layers: splitting HTML into tokens,
 * collecting headings and table rows into a list, and turning a printed rate into a scaled whole
 * number per unit. Page tests start from one fixture file, used whole or deliberately cut and
 * altered. The common rule is that a doubtful page or number gives no rate instead of a wrong one.
 */
#include "features/invoices/domain/html_tokenizer.h"
#include "features/invoices/domain/nbs_rate_list.h"
#include "test_main.h"

#include <QFile>
#include <QTest>

using namespace korvik::invoices;

namespace {

// The path is built from the KORVIK_SOURCE_DIR environment variable, so it has to be set for the
// run. A missing file stops the whole program through qFatal, because an empty page would only
// produce misleading failures later.
QString fixturePage()
{
    QFile file(qEnvironmentVariable("KORVIK_SOURCE_DIR") +
               QStringLiteral("/tests/fixtures/nbs-exchange-rate/index-by-date-synthetic.html"));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("fixture page missing");
    return QString::fromUtf8(file.readAll());
}

// The tokens as one line each: "<td", "</td", "text:EUR".
QStringList describe(const QList<HtmlToken> &tokens)
{
    QStringList out;
    for (const HtmlToken &token : tokens) {
        switch (token.kind) {
        case HtmlToken::Kind::StartTag:
            out << QLatin1Char('<') + token.name;
            break;
        case HtmlToken::Kind::EndTag:
            out << QLatin1String("</") + token.name;
            break;
        case HtmlToken::Kind::Text:
            out << QLatin1String("text:") + token.text;
            break;
        }
    }
    return out;
}

} // namespace

class NbsRateListTest : public QObject
{
    Q_OBJECT

private slots:
    void tokenizerIsTolerant_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QStringList>("tokens");
        // The > inside the quoted attribute must not end the tag, and names come out in lower
        // case.
        QTest::newRow("tags in any case, attributes skipped")
            << QStringLiteral("<TD class=\"a>b\" id='x'>EUR</Td>")
            << QStringList{QStringLiteral("<td"), QStringLiteral("text:EUR"), QStringLiteral("</td")};
        // What can't be decoded stays as written: an unknown name, code zero, a surrogate code and
        // an entity without its semicolon. Everything joins into a single text token.
        QTest::newRow("basic and numeric entities only")
            << QStringLiteral("a&amp;b&lt;&gt;&quot;&apos;&#262;&#x17D;&copy;&#0;&#xD800;&amp")
            << QStringList{QStringLiteral("text:a&b<>\"'ĆŽ&copy;&#0;&#xD800;&amp")};
        // The script tags are kept but their content is dropped, so the < in "a<b" never starts a
        // tag.
        QTest::newRow("comments, declarations and scripts skipped")
            << QStringLiteral("<!DOCTYPE html><!-- <td>x</td> -->a<script>if (a<b) {}</script>b<?xml x?>")
            << QStringList{QStringLiteral("text:a"), QStringLiteral("<script"), QStringLiteral("</script"),
                           QStringLiteral("text:b")};
        // A < followed by a blank, a digit or the end of input opens no tag.
        QTest::newRow("a lone < is text")
            << QStringLiteral("1 < 2 <3 <") << QStringList{QStringLiteral("text:1 < 2 <3 <")};
        // The text before the cut is still delivered, so the tokens alone don't show that a page
        // is incomplete.
        QTest::newRow("a tag cut off is dropped")
            << QStringLiteral("<td>117,53<td cl") << QStringList{QStringLiteral("<td"), QStringLiteral("text:117,53")};
        QTest::newRow("an unclosed comment ends the page")
            << QStringLiteral("a<!-- b") << QStringList{QStringLiteral("text:a")};
    }

    void tokenizerIsTolerant()
    {
        QFETCH(QString, html);
        QFETCH(QStringList, tokens);
        QCOMPARE(describe(tokenizeHtml(html)), tokens);
    }

    void readsTheFixturePage()
    {
        const NbsRateList list = readNbsRateList(fixturePage());
        QCOMPARE(list.number, 208);
        QCOMPARE(list.formedOn, QDate(2026, 10, 30));
        QVERIFY(list.middleRateList);
        QVERIFY(list.tableComplete);
        QCOMPARE(list.rows.size(), 5);
        // Rows keep the cells as text. Conversion happens only when a rate is asked for.
        QCOMPARE(list.rows.first(),
                 (NbsRateRow{QStringLiteral("EUR"), QStringLiteral("1"), QStringLiteral("117,5367")}));
        QCOMPARE(list.ratePerUnitScaled(QStringLiteral("EUR")), 117536700);
        // The code is trimmed and matched without regard to case. The result is in millionths, so
        // 666648 means 0,666648 RSD for one yen.
        QCOMPARE(list.ratePerUnitScaled(QStringLiteral(" jpy ")), 666648);
        QCOMPARE(list.ratePerUnitScaled(QStringLiteral("HUF")), 300512);
        // A currency without a rate gives no value, not zero.
        QCOMPARE(list.ratePerUnitScaled(QStringLiteral("GBP")), std::nullopt);
    }

    // The two flags are independent: a page can carry the right heading with a broken table, or a
    // whole table under the wrong heading.
    void refusesPagesThatAreNotWholeMiddleRateLists_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<bool>("middle");
        QTest::addColumn<bool>("complete");
        const QString page = fixturePage();
        QTest::newRow("cut inside the table") << page.left(page.indexOf(QStringLiteral("<td>USD"))) << true << false;
        // Five characters leave "117,5", which looks like a valid rate but is wrong. This is why
        // an unfinished table must not answer at all.
        QTest::newRow("cut inside a rate") << page.left(page.indexOf(QStringLiteral("117,5367")) + 5) << true << false;
        QString other = page;
        other.replace(QStringLiteral("ZA ZVANIČNI SREDNJI KURS DINARA"), QStringLiteral("ZA EFEKTIVNI STRANI NOVAC"));
        QTest::newRow("another list") << other << false << true;
        QString headless = page;
        // Without its middle rate column heading the table is not recognised, so the list counts
        // as incomplete although nothing was cut off.
        headless.replace(QStringLiteral("SREDNJI KURS</th>"), QStringLiteral("KURS</th>"));
        QTest::newRow("no rate table") << headless << true << false;
    }

    void refusesPagesThatAreNotWholeMiddleRateLists()
    {
        QFETCH(QString, html);
        QFETCH(bool, middle);
        QFETCH(bool, complete);
        const NbsRateList list = readNbsRateList(html);
        QCOMPARE(list.middleRateList, middle);
        QCOMPARE(list.tableComplete, complete);
        // The "another list" row has a complete table, so nothing is claimed about its rate here.
        if (!complete)
            QCOMPARE(list.ratePerUnitScaled(QStringLiteral("EUR")), std::nullopt);
    }

    // Headings are matched on their joined text, across inline tags, a non-breaking space and
    // doubled blanks, and also with a plain C in ZVANICNI. With no table on the page the list
    // still stays incomplete.
    void headingsSplitByMarkupStillRead()
    {
        const NbsRateList list = readNbsRateList(
            QStringLiteral("<p>KURSNA LISTA BR. <b>12</b></p><p>ZA ZVANICNI&nbsp;SREDNJI  KURS DINARA</p>"
                           "<p>FORMIRANA NA DAN <span>02.01.2026.</span> GODINE</p>"));
        QCOMPARE(list.number, 12);
        QCOMPARE(list.formedOn, QDate(2026, 1, 2));
        QVERIFY(list.middleRateList);
        QVERIFY(!list.tableComplete);
    }

    // The expected value is the printed rate divided by its units, in millionths. An empty
    // optional means the input is refused.
    void ratePerUnit_data()
    {
        QTest::addColumn<QString>("middle");
        QTest::addColumn<QString>("units");
        QTest::addColumn<std::optional<qint64>>("rate");
        QTest::newRow("one unit") << QStringLiteral("117,5367") << QStringLiteral("1")
                                  << std::optional<qint64>(117536700);
        // 66,6648 for 100 units is 0,666648 for one, hence 666648.
        QTest::newRow("hundred units") << QStringLiteral("66,6648") << QStringLiteral("100")
                                       << std::optional<qint64>(666648);
        // A seventh decimal doesn't fit into millionths and is refused, not rounded.
        QTest::newRow("seven decimals") << QStringLiteral("1,0000005") << QStringLiteral("1")
                                        << std::optional<qint64>();
        // 1,2345 divided by 1000 is 1234,5 millionths, and the half goes up to 1235. Rounding is
        // thus allowed in the division but not in reading the rate.
        QTest::newRow("thousand units, half up")
            << QStringLiteral("1,2345") << QStringLiteral("1000") << std::optional<qint64>(1235);
        // With no comma present the point is the decimal sign. In the next row a comma follows, so
        // the point separates thousands.
        QTest::newRow("decimal point") << QStringLiteral("117.5367") << QStringLiteral("1")
                                       << std::optional<qint64>(117536700);
        QTest::newRow("thousands separator")
            << QStringLiteral("1.234,5") << QStringLiteral("1") << std::optional<qint64>(1234500000);
        // Points before a comma must split off groups of three digits, and "34" is too short.
        QTest::newRow("bad grouping") << QStringLiteral("12.34,5") << QStringLiteral("1") << std::optional<qint64>();
        // Refused before it could become a division by zero.
        QTest::newRow("zero units") << QStringLiteral("1,0") << QStringLiteral("0") << std::optional<qint64>();
        QTest::newRow("negative") << QStringLiteral("-1,0") << QStringLiteral("1") << std::optional<qint64>();
        QTest::newRow("two commas") << QStringLiteral("1,0,0") << QStringLiteral("1") << std::optional<qint64>();
        QTest::newRow("too many digits") << QStringLiteral("1234567890,1") << QStringLiteral("1")
                                         << std::optional<qint64>();
        QTest::newRow("empty") << QString() << QStringLiteral("1") << std::optional<qint64>();
    }

    void ratePerUnit()
    {
        QFETCH(QString, middle);
        QFETCH(QString, units);
        QFETCH(std::optional<qint64>, rate);
        QCOMPARE(nbsRatePerUnitScaled(middle, units), rate);
    }
};

KORVIK_TEST_GUILESS_MAIN(NbsRateListTest)
#include "nbs_rate_list_test.moc"

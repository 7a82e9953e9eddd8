/*
 * Tests how a description made of styled text runs is written as JSON and read back. Writing is
 * compared with exact text, and reading takes the stored JSON together with a plain text to use
 * when the JSON is unusable. The reading tests separate two cases: a doubtful style flag only
 * loses its effect, while a fault in the structure or in a text discards the whole JSON and yields
 * the plain text as one unstyled run.
 */
#include "core/documents/formatted_description.h"

#include "deep_json.h"
#include "test_main.h"

using korvik::documents::DescriptionRun;
using korvik::documents::FormattedDescription;

namespace QTest {
// Lets a failed QCOMPARE print both descriptions as JSON. The specialisation has to appear before
// the first comparison that uses it. Qt Test releases the result with delete[], hence qstrdup and
// not a pointer into the temporary byte array.
template <> char *toString(const FormattedDescription &description)
{
    return qstrdup(description.encode().toUtf8().constData());
}
} // namespace QTest

class FormattedDescriptionTest : public QObject
{
    Q_OBJECT

private slots:
    // The four runs cover different flag combinations as well as quotes, a line break and letters
    // outside ASCII.
    void encodesMixedRunExactly()
    {
        const FormattedDescription description({
            DescriptionRun{QStringLiteral("Izrada "), false, false, false},
            DescriptionRun{QStringLiteral("sajta"), true, false, false},
            DescriptionRun{QStringLiteral(" \"Šušanj\"\n"), false, true, true},
            DescriptionRun{QStringLiteral("• održavanje"), true, true, true},
        });
        // The form is compact with a fixed key order, and false flags are written too. Quotes and
        // the line break are escaped, while "Š" and "•" stay as they are.
        QCOMPARE(description.encode(),
                 QStringLiteral(R"([{"text":"Izrada ","bold":false,"italic":false,"underline":false},)"
                                R"({"text":"sajta","bold":true,"italic":false,"underline":false},)"
                                "{\"text\":\" \\\"Šušanj\\\"\\n\",\"bold\":false,\"italic\":true,\"underline\":true},"
                                R"({"text":"• održavanje","bold":true,"italic":true,"underline":true}])"));
        // The plain text is the runs joined with nothing between them, so blanks and line breaks
        // must already be inside the runs.
        QCOMPARE(description.text(), QStringLiteral("Izrada sajta \"Šušanj\"\n• održavanje"));
        QCOMPARE(FormattedDescription::read(description.encode(), QStringLiteral("ignored")), description);
    }

    void emptyDescriptionEncodesAsEmptyArray()
    {
        QCOMPARE(FormattedDescription().encode(), QStringLiteral("[]"));
        // An empty array is a valid description with no runs, so the plain text is not used here,
        // unlike with bad JSON.
        QVERIFY(FormattedDescription::read(QStringLiteral("[]"), QStringLiteral("plain")).isEmpty());
    }

    void readsFlagsOnlyFromJsonTrue_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<bool>("italic");
        QTest::addColumn<bool>("underline");
        QTest::newRow("all true") << R"([{"text":"a","bold":true,"italic":true,"underline":true}])" << true << true
                                  << true;
        QTest::newRow("absent flags") << R"([{"text":"a"}])" << false << false << false;
        // 1, "true" and null all read as false, yet the text "a" survives: a wrong flag does not
        // make the JSON bad.
        QTest::newRow("truthy non-booleans")
            << R"([{"text":"a","bold":1,"italic":"true","underline":null}])" << false << false << false;
        QTest::newRow("members in any order")
            << R"([{"underline":true,"text":"a","bold":false}])" << false << false << true;
    }

    void readsFlagsOnlyFromJsonTrue()
    {
        QFETCH(QString, json);
        QFETCH(bool, bold);
        QFETCH(bool, italic);
        QFETCH(bool, underline);
        const FormattedDescription read = FormattedDescription::read(json, QStringLiteral("plain"));
        QCOMPARE(read, FormattedDescription({DescriptionRun{QStringLiteral("a"), bold, italic, underline}}));
    }

    void badJsonFallsBackToPlainText_data()
    {
        // The column type is optional, so the rows wrap their strings explicitly; a bare literal
        // would be stored as a QString and would not match the column.
        QTest::addColumn<std::optional<QString>>("json");
        QTest::addColumn<QString>("plain");
        QTest::addColumn<int>("runs");
        QTest::newRow("absent") << std::optional<QString>() << QStringLiteral("Usluga") << 1;
        // An empty plain text gives no runs at all, not one run with empty text.
        QTest::newRow("absent, empty text") << std::optional<QString>() << QString() << 0;
        QTest::newRow("not json") << std::optional<QString>(QStringLiteral("[{\"text\":")) << QStringLiteral("Usluga")
                                  << 1;
        QTest::newRow("empty string") << std::optional<QString>(QString()) << QStringLiteral("Usluga") << 1;
        QTest::newRow("object, not array")
            << std::optional<QString>(QStringLiteral(R"({"text":"x"})")) << QStringLiteral("Usluga") << 1;
        // The first element is fine, but it is not kept: one bad element makes the result "Usluga"
        // and not "x".
        QTest::newRow("element not an object")
            << std::optional<QString>(QStringLiteral(R"([{"text":"x"},"y"])")) << QStringLiteral("Usluga") << 1;
        QTest::newRow("text not a string")
            << std::optional<QString>(QStringLiteral(R"([{"text":5}])")) << QStringLiteral("Usluga") << 1;
        QTest::newRow("text missing") << std::optional<QString>(QStringLiteral(R"([{"bold":true}])"))
                                      << QStringLiteral("Usluga") << 1;
        QTest::newRow("bad json, empty text") << std::optional<QString>(QStringLiteral("nope")) << QString() << 0;
    }

    void deepNestingFallsBack_data()
    {
        QTest::addColumn<QString>("pattern"); // "@" is replaced by the nested value
        // The text is refused whole (JSON is read at most 64 levels deep), wherever the depth is.
        QTest::newRow("whole text") << "@";
        QTest::newRow("element") << R"([{"text":"a"},@])";
        QTest::newRow("text") << R"([{"text":@}])";
        // A flag with a wrong value is normally just ignored, but depth is judged before that, so
        // here the text "a" is lost as well.
        QTest::newRow("bold") << R"([{"text":"a","bold":@}])";
        QTest::newRow("unknown key") << R"([{"text":"a","colour":@}])";
    }

    void deepNestingFallsBack()
    {
        QFETCH(QString, pattern);
        // Nesting is tried with arrays and with objects, since a limit could hold for one and not
        // for the other.
        for (const bool objects : {false, true}) {
            QString json = pattern;
            json.replace(QLatin1Char('@'), QString::fromLatin1(korvik::testsupport::deeplyNestedJson(
                                               korvik::testsupport::kHostileJsonDepth, objects)));
            const FormattedDescription read = FormattedDescription::read(json, QStringLiteral("Usluga"));
            QCOMPARE(read, FormattedDescription({DescriptionRun{QStringLiteral("Usluga"), false, false, false}}));
        }
    }

    void badJsonFallsBackToPlainText()
    {
        QFETCH(std::optional<QString>, json);
        QFETCH(QString, plain);
        QFETCH(int, runs);
        const FormattedDescription read = FormattedDescription::read(json, plain);
        QCOMPARE(read.runs().size(), runs);
        // The number of runs is compared first and this branch is skipped for zero runs, because
        // first() must not be called on an empty list.
        if (runs == 1)
            QCOMPARE(read.runs().first(), (DescriptionRun{plain, false, false, false}));
        QCOMPARE(read.text(), plain);
    }
};

KORVIK_TEST_GUILESS_MAIN(FormattedDescriptionTest)
#include "formatted_description_test.moc"

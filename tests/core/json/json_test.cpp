/*
 * Pins down what the JSON layer accepts, keeps and writes. json::parse() throws FormatError on
 * text it refuses, while json::parseLimited() reports the cause in its failure member. The tests
 * share no state; malformed texts come as data rows, and each row must be refused.
 */
#include "core/errors/errors.h"
#include "core/json/json.h"
#include "core/json/json_nesting.h"
#include "test_main.h"

using korvik::Json;
namespace json = korvik::json;

class JsonTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keepsMemberOrderAndNumberKinds();
    void writesCompactAndIndented();
    void refusesMalformedText_data();
    void refusesMalformedText();
    void readsNestingUpToTheLimit();
    void readsInt64Strictly();
    void refusesRepeatedKeysWhenAsked();
};

void JsonTest::keepsMemberOrderAndNumberKinds()
{
    const Json value = json::parse(QByteArrayLiteral(R"({"zeta":1,"alpha":1.0,"mid":"Šđčćž","neg":-3})"));
    QStringList keys;
    for (const auto &[key, member] : value.items())
        keys << QString::fromStdString(key);
    // Sorted keys would put alpha first, so an object type that orders its members by name fails
    // here.
    QCOMPARE(keys, QStringList({"zeta", "alpha", "mid", "neg"}));
    QVERIFY(value["zeta"].is_number_integer());
    QVERIFY(value["alpha"].is_number_float());
    QCOMPARE(json::toQString(value["mid"]), std::optional<QString>(QStringLiteral("Šđčćž")));
    QCOMPARE(json::toCompact(value), QByteArrayLiteral(R"({"zeta":1,"alpha":1.0,"mid":"Šđčćž","neg":-3})"));
}

void JsonTest::writesCompactAndIndented()
{
    Json value = Json::object();
    value["b"] = 2;
    value["a"] = Json::array({true, nullptr});
    value["e"] = Json::object();
    value["s"] = json::string(QStringLiteral("a\"b\n"));
    QCOMPARE(json::toCompact(value), QByteArrayLiteral(R"({"b":2,"a":[true,null],"e":{},"s":"a\"b\n"})"));
    // An empty object stays {} on one line in the indented form too.
    QCOMPARE(json::toIndented(value),
             QByteArrayLiteral(
                 "{\n  \"b\": 2,\n  \"a\": [\n    true,\n    null\n  ],\n  \"e\": {},\n  \"s\": \"a\\\"b\\n\"\n}"));
}

void JsonTest::refusesMalformedText_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("trailing comma") << QByteArrayLiteral(R"({"a":1,})");
    QTest::newRow("comment") << QByteArrayLiteral("{/* x */}");
    QTest::newRow("two values") << QByteArrayLiteral("{} {}");
    QTest::newRow("single quotes") << QByteArrayLiteral("{'a':1}");
    QTest::newRow("unterminated") << QByteArrayLiteral(R"({"a":)");
    // 0xC3 opens a two-byte UTF-8 sequence, but 0x28 is no continuation byte.
    QTest::newRow("invalid utf-8") << QByteArrayLiteral("\"\xC3\x28\"");
    // The largest double is about 1.8e308, so 1e400 has no finite value.
    QTest::newRow("number overflow") << QByteArrayLiteral("1e400");
    // nlohmann's lexer takes a NUL byte for the end of its input and would accept the value
    // before it, whatever follows; no JSON text holds a raw NUL.
    QTest::newRow("NUL after a value") << QByteArray("{\"a\":1}\0<html>", 14);
    // The length is given, so this is one NUL byte and not an empty text.
    QTest::newRow("NUL alone") << QByteArray(1, '\0');
    // Deeper than any stored format or answer we read; copying or writing such a value would
    // recurse once per level.
    QTest::newRow("65 levels") << QByteArray(65, '[') + QByteArray(65, ']');
    // Well formed apart from its depth: 65 openings, one value and 65 closings, so it is the
    // nesting limit that has to refuse it, for objects as for arrays.
    QTest::newRow("objects 65 levels") << QByteArrayLiteral(R"({"a":)").repeated(65) + "1" + QByteArray(65, '}');
    QTest::newRow("100,000 levels") << QByteArray(100000, '[') + QByteArray(100000, ']');
    QTest::newRow("100,000 levels, unclosed") << QByteArray(100000, '{');
}

void JsonTest::refusesMalformedText()
{
    QFETCH(QByteArray, text);
    QVERIFY_THROWS_EXCEPTION(korvik::FormatError, json::parse(text));
}

void JsonTest::readsNestingUpToTheLimit()
{
    // The limit itself is still accepted. As 65 levels must fail, kMaxNesting has to stay below 65
    // or the rows above break. Compact output adds no spaces, which leaves one opening and one
    // closing bracket per level.
    const Json value = json::parse(QByteArray(json::kMaxNesting, '[') + QByteArray(json::kMaxNesting, ']'));
    QCOMPARE(json::toCompact(value).size(), qsizetype(2 * json::kMaxNesting));
}

void JsonTest::readsInt64Strictly()
{
    QCOMPARE(json::toInt64(json::parse(QByteArrayLiteral("9223372036854775807"))),
             std::optional<qint64>(std::numeric_limits<qint64>::max()));
    QCOMPARE(json::toInt64(json::parse(QByteArrayLiteral("-9223372036854775808"))),
             std::optional<qint64>(std::numeric_limits<qint64>::min()));
    // One above the qint64 maximum gives no value; it neither wraps nor clamps. A float or a
    // string gives none either, even when it spells a whole number.
    QCOMPARE(json::toInt64(json::parse(QByteArrayLiteral("9223372036854775808"))), std::optional<qint64>());
    QCOMPARE(json::toInt64(json::parse(QByteArrayLiteral("1.0"))), std::optional<qint64>());
    QCOMPARE(json::toInt64(json::parse(QByteArrayLiteral("\"1\""))), std::optional<qint64>());
}

// Repeated keys are refused at every level only when the caller asks; the default keeps one,
// as the readers that do not ask have always read such a text.
void JsonTest::refusesRepeatedKeysWhenAsked()
{
    const auto failure = [](std::string_view text, json::DuplicateKeys keys) {
        return json::parseLimited<Json>(text, json::kMaxNesting, keys).failure;
    };
    const auto refuse = json::DuplicateKeys::refuse;
    QCOMPARE(failure(R"({"a":1,"a":2})", refuse), json::ParseFailure::duplicateKey);
    // The key b appears in two sibling objects, which is allowed; the refusal comes from d, given
    // twice in the object under c.
    QCOMPARE(failure(R"({"x":[{"b":1},{"b":2,"c":{"d":1,"d":1}}]})", refuse), json::ParseFailure::duplicateKey);
    // The key a appears five times, but in five different objects, so no object repeats a key.
    QCOMPARE(failure(R"({"x":{"a":1},"y":{"a":1},"a":[{"a":1},{"a":2}]})", refuse), json::ParseFailure::none);
    QCOMPARE(failure(R"({"a":1,"a":2})", json::DuplicateKeys::keepOne), json::ParseFailure::none);
}

KORVIK_TEST_GUILESS_MAIN(JsonTest)
#include "json_test.moc"

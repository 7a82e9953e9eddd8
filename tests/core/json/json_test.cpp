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
};

void JsonTest::keepsMemberOrderAndNumberKinds()
{
    const Json value = json::parse(QByteArrayLiteral(R"({"zeta":1,"alpha":1.0,"mid":"Šđčćž","neg":-3})"));
    QStringList keys;
    for (const auto &[key, member] : value.items())
        keys << QString::fromStdString(key);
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
    QTest::newRow("invalid utf-8") << QByteArrayLiteral("\"\xC3\x28\"");
    QTest::newRow("number overflow") << QByteArrayLiteral("1e400");
    // nlohmann's lexer takes a NUL byte for the end of its input and would accept the value
    // before it, whatever follows; no JSON text holds a raw NUL.
    QTest::newRow("NUL after a value") << QByteArray("{\"a\":1}\0<html>", 14);
    QTest::newRow("NUL alone") << QByteArray(1, '\0');
    // Deeper than any stored format or answer we read; copying or writing such a value would
    // recurse once per level.
    QTest::newRow("65 levels") << QByteArray(65, '[') + QByteArray(65, ']');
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
    const Json value = json::parse(QByteArray(json::kMaxNesting, '[') + QByteArray(json::kMaxNesting, ']'));
    QCOMPARE(json::toCompact(value).size(), qsizetype(2 * json::kMaxNesting));
}

void JsonTest::readsInt64Strictly()
{
    QCOMPARE(json::toInt64(json::parse(QByteArrayLiteral("9223372036854775807"))),
             std::optional<qint64>(std::numeric_limits<qint64>::max()));
    QCOMPARE(json::toInt64(json::parse(QByteArrayLiteral("-9223372036854775808"))),
             std::optional<qint64>(std::numeric_limits<qint64>::min()));
    QCOMPARE(json::toInt64(json::parse(QByteArrayLiteral("9223372036854775808"))), std::optional<qint64>());
    QCOMPARE(json::toInt64(json::parse(QByteArrayLiteral("1.0"))), std::optional<qint64>());
    QCOMPARE(json::toInt64(json::parse(QByteArrayLiteral("\"1\""))), std::optional<qint64>());
}

KORVIK_TEST_GUILESS_MAIN(JsonTest)
#include "json_test.moc"

/*
 * Runs tonalSpotScheme over the seeds of a JSON fixture and compares the colour of each role with
 * the recorded one. The data function turns each fixture case into a row of seed, brightness flag
 * and expected roles, and the test function then runs once per row. Colours are compared as text,
 * so hex() has to write them exactly as the fixture does.
 */
#include "app/theme/material/tonal_scheme.h"
#include "test_main.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using korvik::theme::tonalSpotScheme;

namespace {

// Zero padding keeps eight digits, so 0x1e63f3 becomes "0x001E63F3". toUpper() also raises the
// prefix, which the last step lowers again.
QString hex(uint32_t argb)
{
    return QStringLiteral("0x%1")
        .arg(argb, 8, 16, QLatin1Char('0'))
        .toUpper()
        .replace(QStringLiteral("0X"), QStringLiteral("0x"));
}

} // namespace

// The fixture is the output of the reference implementation (scripts/generate-tonal-scheme-fixture):
// every role of every seed in both brightnesses must come out identical.
class TonalSchemeTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void matchesReference_data();
    void matchesReference();
};

void TonalSchemeTest::matchesReference_data()
{
    QTest::addColumn<uint32_t>("seed");
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QJsonObject>("expected");

    QFile file(korvik::testsupport::fixturePath(QStringLiteral("theme/tonal_schemes.json")));
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
    const QJsonObject doc = QJsonDocument::fromJson(file.readAll()).object();
    QCOMPARE(doc.value(QStringLiteral("specVersion")).toString(), QStringLiteral("2021"));
    const QJsonArray cases = doc.value(QStringLiteral("cases")).toArray();
    // A floor on the count, so that a shortened fixture can't pass by comparing almost nothing.
    QVERIFY(cases.size() >= 40);
    for (const QJsonValue &value : cases) {
        const QJsonObject c = value.toObject();
        const QString seedText = c.value(QStringLiteral("seed")).toString();
        const QString brightness = c.value(QStringLiteral("brightness")).toString();
        bool ok = false;
        // mid(2) drops the "0x" prefix; ok turns false on bad digits, which would otherwise run as
        // seed 0.
        const uint32_t seed = seedText.mid(2).toUInt(&ok, 16);
        QVERIFY(ok);
        QTest::addRow("%s %s", qPrintable(seedText), qPrintable(brightness))
            << seed << (brightness == QLatin1String("dark")) << c.value(QStringLiteral("colors")).toObject();
    }
}

void TonalSchemeTest::matchesReference()
{
    QFETCH(uint32_t, seed);
    QFETCH(bool, dark);
    QFETCH(QJsonObject, expected);

    const auto roles = tonalSpotScheme(seed, dark).roles();
    // Equal counts, together with the lookup of each name below, rule out a role missing on either
    // side.
    QCOMPARE(qsizetype(roles.size()), expected.size());
    for (const auto &[name, argb] : roles) {
        QVERIFY2(expected.contains(name), qPrintable(name));
        const QString want = expected.value(name).toString();
        QVERIFY2(hex(argb) == want,
                 qPrintable(name + QStringLiteral(": ") + hex(argb) + QStringLiteral(" != ") + want));
    }
}

KORVIK_TEST_GUILESS_MAIN(TonalSchemeTest)
#include "tonal_scheme_test.moc"

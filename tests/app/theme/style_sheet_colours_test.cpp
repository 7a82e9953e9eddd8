// Colours live in the theme (src/app/theme): a style sheet anywhere else that writes one
// in its text would not follow the theme, the accent or the dark mode. This walks the
// sources and fails on a string literal that gives a style property a colour of its own.
#include "test_main.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

namespace {

const QRegularExpression &stringLiteral()
{
    static const QRegularExpression pattern(QStringLiteral("\"((?:[^\"\\\\\\n]|\\\\.)*)\""));
    return pattern;
}

// A hex colour after a style property, or a functional colour anywhere in the text.
const QRegularExpression &namedColour()
{
    static const QRegularExpression pattern(
        QStringLiteral("([a-z-]*color|background|border[a-z-]*|outline)\\s*:[^;{}]*#[0-9A-Fa-f]{3,8}\\b"
                       "|\\b(rgba?|hsla?|hsva?)\\s*\\("));
    return pattern;
}

QStringList offendingLiterals(const QString &source)
{
    QStringList found;
    auto literals = stringLiteral().globalMatch(source);
    while (literals.hasNext()) {
        const QString text = literals.next().captured(1);
        if (namedColour().match(text).hasMatch())
            found << text;
    }
    return found;
}

} // namespace

class StyleSheetColoursTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void recognisesAColourInASheet_data();
    void recognisesAColourInASheet();
    void onlyTheThemeNamesColours();
};

void StyleSheetColoursTest::recognisesAColourInASheet_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<bool>("offends");
    QTest::newRow("hex text colour") << QStringLiteral("w->setStyleSheet(\"QToolButton:checked { color: #1E63F0; }\");")
                                     << true;
    QTest::newRow("rgba background") << QStringLiteral("QStringLiteral(\"background: rgba(30, 99, 240, 24);\")")
                                     << true;
    QTest::newRow("hex border") << QStringLiteral("\"border: 1px solid #abc;\"") << true;
    QTest::newRow("colour from the theme")
        << QStringLiteral("QStringLiteral(\"color: %1;\").arg(theme::qssColor(ink))") << false;
    QTest::newRow("include line") << QStringLiteral("#include \"app/theme/color.h\"") << false;
    QTest::newRow("numbered user text") << QStringLiteral("QStringLiteral(\"Stavka #123 je obrisana.\")") << false;
}

void StyleSheetColoursTest::recognisesAColourInASheet()
{
    QFETCH(QString, source);
    QFETCH(bool, offends);
    QCOMPARE(!offendingLiterals(source).isEmpty(), offends);
}

void StyleSheetColoursTest::onlyTheThemeNamesColours()
{
    const QString sources = qEnvironmentVariable("KORVIK_SOURCE_DIR") + QStringLiteral("/src");
    const QString theme = sources + QStringLiteral("/app/theme/");
    QStringList offences;
    int files = 0;
    QDirIterator it(sources, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.startsWith(theme))
            continue;
        QFile file(path);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
        ++files;
        for (const QString &literal : offendingLiterals(QString::fromUtf8(file.readAll())))
            offences << path.mid(sources.size() + 1) + QStringLiteral(": \"") + literal + QLatin1Char('"');
    }
    QVERIFY(files > 100);
    QVERIFY2(offences.isEmpty(), qPrintable(offences.join(QLatin1Char('\n'))));
}

KORVIK_TEST_GUILESS_MAIN(StyleSheetColoursTest)
#include "style_sheet_colours_test.moc"

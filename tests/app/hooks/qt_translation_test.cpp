/*
 * Checks that Qt's own texts, such as field menus, dialog buttons and the file dialog, appear in
 * Serbian once installQtTranslation has loaded a catalogue from the directory in KORVIK_DATA_DIR.
 * initTestCase installs it a single time for the whole process, and the later tests depend on that
 * shared state. The table-driven tests come in pairs: the function ending in _data fills the rows,
 * and its partner runs once for each row. The last test calls the installer again with an empty
 * directory and expects the first catalogue to stay in force.
 */
#include "app/hooks/qt_translation.h"
#include "test_main.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeView>

#include <memory>

namespace {

// The action texts without their shortcut suffix ("\tCtrl+Z", present only where the style
// shows shortcuts in context menus).
QStringList actionTexts(QMenu *menu)
{
    QStringList texts;
    for (QAction *action : menu->actions()) {
        // Separators would add empty entries to the list. For the others the cut at the tab turns
        // "&Kopiraj\tCtrl+C" into "&Kopiraj", and a text without a tab comes back whole.
        if (!action->isSeparator())
            texts << action->text().section(QLatin1Char('\t'), 0, 0);
    }
    return texts;
}

// The standard context menu of a field holding some text, as a right click shows it.
template <typename Field, bool readOnly> QStringList standardMenuTexts()
{
    Field field(QStringLiteral("tekst"));
    field.setReadOnly(readOnly);
    // The caller owns this menu. Declared after the field, it is destroyed first, so a menu
    // parented to the field is not deleted twice. The texts are copied out before either goes.
    std::unique_ptr<QMenu> menu(field.createStandardContextMenu());
    return actionTexts(menu.get());
}

using MenuTexts = QStringList (*)();

} // namespace

// QTest columns keep their cells by metatype, so the function pointer type needs this declaration.
// It has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(MenuTexts)

class QtTranslationTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void textFieldMenusAreSerbian_data();
    void textFieldMenusAreSerbian();
    void standardButtonsAreSerbian_data();
    void standardButtonsAreSerbian();
    void catalogueCoversEveryPlatformTheme_data();
    void catalogueCoversEveryPlatformTheme();
    void fileDialogIsSerbian();
    void missingCatalogueLeavesQtEnglish();
};

void QtTranslationTest::initTestCase()
{
    // A failure here makes Qt Test skip the remaining tests, which would otherwise compare against
    // English texts.
    QVERIFY(korvik::app::installQtTranslation(qEnvironmentVariable("KORVIK_DATA_DIR")));
}

void QtTranslationTest::textFieldMenusAreSerbian_data()
{
    QTest::addColumn<MenuTexts>("menu");
    QTest::addColumn<QStringList>("texts");
    // The lists are compared whole, so the order of the actions and the place of each "&" count as
    // well as the words.
    const QStringList editable{QStringLiteral("&Opozovi"),   QStringLiteral("&Ponovi"), QStringLiteral("&Iseci"),
                               QStringLiteral("&Kopiraj"),   QStringLiteral("&Nalepi"), QStringLiteral("Obriši"),
                               QStringLiteral("Izaberi sve")};
    // Field type and read-only flag are template arguments, which leaves a function without
    // parameters that fits the column's pointer type.
    QTest::newRow("line edit") << MenuTexts(&standardMenuTexts<QLineEdit, false>) << editable;
    QTest::newRow("text edit") << MenuTexts(&standardMenuTexts<QTextEdit, false>) << editable;
    QTest::newRow("plain text edit") << MenuTexts(&standardMenuTexts<QPlainTextEdit, false>) << editable;
    QTest::newRow("read-only text edit") << MenuTexts(&standardMenuTexts<QTextEdit, true>)
                                         << QStringList{QStringLiteral("&Kopiraj"), QStringLiteral("Izaberi sve")};
}

void QtTranslationTest::textFieldMenusAreSerbian()
{
    QFETCH(MenuTexts, menu);
    QFETCH(QStringList, texts);
    // The field and its menu are created by this call, inside the test, and not while the rows are
    // being filled.
    QCOMPARE(menu(), texts);
}

void QtTranslationTest::standardButtonsAreSerbian_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("text");
    QTest::newRow("ok") << int(QDialogButtonBox::Ok) << QStringLiteral("U redu");
    QTest::newRow("cancel") << int(QDialogButtonBox::Cancel) << QStringLiteral("Otkaži");
    QTest::newRow("yes") << int(QDialogButtonBox::Yes) << QStringLiteral("Da");
    QTest::newRow("no") << int(QDialogButtonBox::No) << QStringLiteral("Ne");
    QTest::newRow("save") << int(QDialogButtonBox::Save) << QStringLiteral("Sačuvaj");
    QTest::newRow("close") << int(QDialogButtonBox::Close) << QStringLiteral("Zatvori");
    QTest::newRow("apply") << int(QDialogButtonBox::Apply) << QStringLiteral("Primeni");
    QTest::newRow("reset") << int(QDialogButtonBox::Reset) << QStringLiteral("Poništi");
    QTest::newRow("open") << int(QDialogButtonBox::Open) << QStringLiteral("Otvori");
}

void QtTranslationTest::standardButtonsAreSerbian()
{
    QFETCH(int, button);
    QFETCH(QString, text);
    // The table stores the button as an int, so it is cast back to the enum before use.
    const auto standard = static_cast<QDialogButtonBox::StandardButton>(button);
    QDialogButtonBox box(standard);
    // The desktop's platform theme decides whether the text carries a mnemonic ("&U redu"
    // under GNOME, "U redu" elsewhere); the words are ours either way.
    QCOMPARE(box.button(standard)->text().remove(QLatin1Char('&')), text);
}

void QtTranslationTest::catalogueCoversEveryPlatformTheme_data()
{
    // The button texts of the themes not active in this run, looked up the way Qt does.
    QTest::addColumn<QString>("context");
    // Context and source form the lookup key and must match Qt's strings exactly, including "&"
    // and the dots.
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("text");
    QTest::newRow("generic discard") << "QPlatformTheme"
                                     << "Discard"
                                     << "Odbaci";
    QTest::newRow("generic yes to all") << "QPlatformTheme"
                                        << "Yes to &All"
                                        << "Da za &sve";
    QTest::newRow("gnome ok") << "QGnomeTheme"
                              << "&OK"
                              << "&U redu";
    QTest::newRow("gnome cancel") << "QGnomeTheme"
                                  << "&Cancel"
                                  << "&Otkaži";
    // This theme words its discard button differently from the generic "Discard", so it needs an
    // entry of its own.
    QTest::newRow("gnome discard") << "QGnomeTheme"
                                   << "Close without Saving"
                                   << "Zatvori bez čuvanja";
    QTest::newRow("message box details") << "QMessageBox"
                                         << "Show Details..."
                                         << "Prikaži detalje...";
}

void QtTranslationTest::catalogueCoversEveryPlatformTheme()
{
    QFETCH(QString, context);
    QFETCH(QString, source);
    QFETCH(QString, text);
    // translate() returns the source text when it finds no entry, so a gap in the catalogue shows
    // up here as English. The byte arrays are temporaries that live until the call has returned.
    QCOMPARE(QCoreApplication::translate(context.toLatin1().constData(), source.toLatin1().constData()), text);
}

void QtTranslationTest::fileDialogIsSerbian()
{
    QTemporaryDir folder;
    QFileDialog dialog(nullptr, QString(), folder.path());
    // The child widgets looked up below exist in Qt's own dialog, not in a native one.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // Save mode decides both the window title and the accept button checked below.
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Sačuvaj kao"));
    QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("lookInLabel"))->text(), QStringLiteral("Folder:"));
    QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("fileNameLabel"))->text(), QStringLiteral("&Naziv fajla:"));
    QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("fileTypeLabel"))->text(), QStringLiteral("Vrsta fajla:"));
    QCOMPARE(dialog.findChild<QToolButton *>(QStringLiteral("backButton"))->toolTip(), QStringLiteral("Nazad"));
    QCOMPARE(dialog.findChild<QToolButton *>(QStringLiteral("newFolderButton"))->toolTip(),
             QStringLiteral("Napravi novi folder"));
    auto *buttons = dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
    // The file dialog sets the Save text itself, so its mnemonic is fixed. Cancel is a standard
    // button whose mnemonic depends on the platform theme, so "&" is stripped there.
    QCOMPARE(buttons->button(QDialogButtonBox::Save)->text(), QStringLiteral("&Sačuvaj"));
    QCOMPARE(buttons->button(QDialogButtonBox::Cancel)->text().remove(QLatin1Char('&')), QStringLiteral("Otkaži"));

    QHeaderView *header = dialog.findChild<QTreeView *>(QStringLiteral("treeView"))->header();
    QStringList columns;
    for (int column = 0; column < header->count(); ++column)
        columns << header->model()->headerData(column, Qt::Horizontal).toString();
    QCOMPARE(columns, (QStringList{QStringLiteral("Naziv"), QStringLiteral("Veličina"), QStringLiteral("Vrsta"),
                                   QStringLiteral("Izmenjeno")}));
}

// Runs with the catalogue from initTestCase already active, so a failed second call is judged by
// whether the menu is still Serbian.
void QtTranslationTest::missingCatalogueLeavesQtEnglish()
{
    QTemporaryDir empty;
    QVERIFY(!korvik::app::installQtTranslation(empty.path()));
    // The catalogue installed first is still the one Qt asks.
    QLineEdit edit;
    std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    // Select-all is the last action even for an empty field; without a catalogue it would read
    // "Select All".
    QCOMPARE(actionTexts(menu.get()).constLast(), QStringLiteral("Izaberi sve"));
}

// The moc output is included after this line because the Q_OBJECT class is defined in a .cpp file.
KORVIK_TEST_MAIN(QtTranslationTest)
#include "qt_translation_test.moc"

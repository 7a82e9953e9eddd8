/*
 * Covers both sides of invoice notes: the library of templates kept as text in a column, and the
 * note of a single invoice put together from those templates. The decode and encode tests check
 * the versioned JSON form and the fallback to plain text with one template per line. The remaining
 * tests check that compose joins chosen templates and a custom note into paragraphs, and that
 * selectFromStored takes such text apart again. They share the constants below, whose texts must
 * stay equal to each other for the comparisons to hold.
 */
#include "features/settings/domain/invoice_note_library.h"
#include "test_main.h"

using korvik::settings::InvoiceNoteLibrary;
using korvik::settings::InvoiceNoteSelection;
using korvik::settings::InvoiceNoteTemplate;

namespace {

// Plain text in place of the JSON form, with one note per line. The lines repeat the texts of
// default_1 and default_2 in sampleTemplates, so a change to one needs the same change in the
// other.
const QString kDefaultColumn =
    QStringLiteral("Preduzetnik nije u sistemu PDV-a.\nFaktura je validna bez pečata i potpisa.");

// The order counts: compose and selectFromStored are expected to follow it, whatever order the ids
// or paragraphs arrive in.
QList<InvoiceNoteTemplate> sampleTemplates()
{
    return {{QStringLiteral("default_1"), QStringLiteral("Preduzetnik nije u sistemu PDV-a."), true},
            {QStringLiteral("default_2"), QStringLiteral("Faktura je validna bez pečata i potpisa."), true},
            {QStringLiteral("custom_1"), QStringLiteral("Plaćanje u roku od 8 dana."), false}};
}

} // namespace

class InvoiceNoteLibraryTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void columnDefaultGivesTwoDefaultTemplates();
    void roundTripKeepsTemplatesAndDocumentName();
    void encodesTheFixedForm();
    void legacyOrBrokenText_data();
    void legacyOrBrokenText();
    void brokenEntriesAreLeftOut();
    void selectFromStored_data();
    void selectFromStored();
    void compose_data();
    void compose();
    void normalizeText();
};

void InvoiceNoteLibraryTest::columnDefaultGivesTwoDefaultTemplates()
{
    const InvoiceNoteLibrary library = InvoiceNoteLibrary::decode(kDefaultColumn);
    // Plain lines become default templates numbered from 1, so the result equals the first two
    // samples; mid(0, 2) leaves out custom_1, which the column text does not contain.
    QCOMPARE(library.templates, sampleTemplates().mid(0, 2));
    QCOMPARE(library.documentName, std::nullopt);
}

void InvoiceNoteLibraryTest::roundTripKeepsTemplatesAndDocumentName()
{
    // Only the names in this list survive encoding, so each gets its own round trip. The library
    // without a name and the empty one follow, as both must read back unchanged too.
    for (const QString &name : InvoiceNoteLibrary::documentNames()) {
        const InvoiceNoteLibrary library{sampleTemplates(), name};
        QCOMPARE(InvoiceNoteLibrary::decode(library.encode()), library);
    }
    const InvoiceNoteLibrary unnamed{sampleTemplates(), std::nullopt};
    QCOMPARE(InvoiceNoteLibrary::decode(unnamed.encode()), unnamed);
    const InvoiceNoteLibrary empty;
    QCOMPARE(InvoiceNoteLibrary::decode(empty.encode()), empty);
}

void InvoiceNoteLibraryTest::encodesTheFixedForm()
{
    const InvoiceNoteLibrary library{{{QStringLiteral("custom_17"), QStringLiteral("Hvala na poverenju."), false}},
                                     QStringLiteral("Račun")};
    QCOMPARE(
        library.encode(),
        QStringLiteral("{\"format\":\"invoice-note-library\",\"version\":1,\"documentName\":\"Račun\","
                       "\"templates\":[{\"id\":\"custom_17\",\"text\":\"Hvala na poverenju.\",\"isDefault\":false}]}"));
    // A name outside the two is not written.
    const InvoiceNoteLibrary other{{}, QStringLiteral("Invoice")};
    QVERIFY(other.encode().contains(QStringLiteral("\"documentName\":null")));
}

// Text that is not the library format at version 1 is read line by line, even if it looks like
// JSON. A version 2 library thus becomes one template holding its whole source text, and nothing
// of it is lost.
void InvoiceNoteLibraryTest::legacyOrBrokenText_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QStringList>("texts");

    QTest::newRow("empty column") << QString() << QStringList();
    QTest::newRow("blank lines and spaces are dropped")
        << QStringLiteral("  Prva napomena  \n\n   \r\nDruga napomena\r\n")
        << QStringList{"Prva napomena", "Druga napomena"};
    QTest::newRow("another version is legacy text")
        << QStringLiteral("{\"format\":\"invoice-note-library\",\"version\":2,\"templates\":[]}")
        << QStringList{"{\"format\":\"invoice-note-library\",\"version\":2,\"templates\":[]}"};
    QTest::newRow("another format is legacy text") << QStringLiteral("{\"format\":\"notes\",\"version\":1}")
                                                   << QStringList{"{\"format\":\"notes\",\"version\":1}"};
    QTest::newRow("version as text is legacy text")
        << QStringLiteral("{\"format\":\"invoice-note-library\",\"version\":\"1\"}")
        << QStringList{"{\"format\":\"invoice-note-library\",\"version\":\"1\"}"};
    QTest::newRow("unfinished JSON is legacy text") << QStringLiteral("{\"format\":") << QStringList{"{\"format\":"};
}

void InvoiceNoteLibraryTest::legacyOrBrokenText()
{
    QFETCH(QString, stored);
    QFETCH(QStringList, texts);
    const InvoiceNoteLibrary library = InvoiceNoteLibrary::decode(stored);
    QStringList actual;
    for (const InvoiceNoteTemplate &note : library.templates) {
        QVERIFY(note.isDefault);
        // The size is taken before the append, so the first note must be default_1. Dropped blank
        // lines may not use up a number: "Druga napomena" is default_2 although two blank lines
        // precede it.
        QCOMPARE(note.id, QStringLiteral("default_") + QString::number(actual.size() + 1));
        actual.append(note.text);
    }
    // The loop checks nothing when no templates were read, so this comparison is what catches
    // missing ones.
    QCOMPARE(actual, texts);
    QCOMPARE(library.documentName, std::nullopt);
}

void InvoiceNoteLibraryTest::brokenEntriesAreLeftOut()
{
    // Of the seven entries only a and d survive. The others have a number as text, are no object,
    // have an empty id, repeat the id a, or hold only spaces. For a repeated id the first entry
    // wins. In d the isDefault given as text reads as false without costing the entry, and the
    // document name reads as nullopt.
    const QString stored = QStringLiteral(
        "{\"format\":\"invoice-note-library\",\"version\":1,\"documentName\":\"Predračun\",\"templates\":["
        "{\"id\":\"a\",\"text\":\"Prva\",\"isDefault\":true},"
        "{\"id\":\"b\",\"text\":42},"
        "\"not an object\","
        "{\"id\":\"\",\"text\":\"Bez id\"},"
        "{\"id\":\"a\",\"text\":\"Isti id\"},"
        "{\"id\":\"c\",\"text\":\"   \"},"
        "{\"id\":\"d\",\"text\":\"Druga\",\"isDefault\":\"true\"}]}");
    const InvoiceNoteLibrary library = InvoiceNoteLibrary::decode(stored);
    const QList<InvoiceNoteTemplate> expected{{QStringLiteral("a"), QStringLiteral("Prva"), true},
                                              {QStringLiteral("d"), QStringLiteral("Druga"), false}};
    QCOMPARE(library.templates, expected);
    QCOMPARE(library.documentName, std::nullopt);
}

void InvoiceNoteLibraryTest::selectFromStored_data()
{
    QTest::addColumn<std::optional<QString>>("stored");
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<QString>("custom");

    QTest::newRow("no note") << std::optional<QString>() << QStringList() << QString();
    // The ids come back in template order, not in the order of the stored paragraphs.
    QTest::newRow("templates only, stored in another order")
        << std::optional<QString>(QStringLiteral("Faktura je validna bez pečata i potpisa.\n\n"
                                                 "Preduzetnik nije u sistemu PDV-a."))
        << QStringList{"default_1", "default_2"} << QString();
    // A line holding only spaces separates paragraphs as well. The template paragraph is lifted
    // out of the middle, and the two custom ones are trimmed and rejoined with a single blank
    // line.
    QTest::newRow("template and custom paragraphs")
        << std::optional<QString>(QStringLiteral("  Uplata po predračunu.\n \nPreduzetnik nije u sistemu PDV-a.\n\n\n"
                                                 "Hvala.  "))
        << QStringList{"default_1"} << QStringLiteral("Uplata po predračunu.\n\nHvala.");
    // The first copy selects custom_1 and the second stays behind as custom text, so the
    // repetition is not silently dropped.
    QTest::newRow("a repeated template paragraph is taken once")
        << std::optional<QString>(QStringLiteral("Plaćanje u roku od 8 dana.\n\nPlaćanje u roku od 8 dana."))
        << QStringList{"custom_1"} << QStringLiteral("Plaćanje u roku od 8 dana.");
    // Without a blank line the text is one paragraph and equals no template. Decoding a library
    // differs here, since there a single line break does separate notes.
    QTest::newRow("a single line break is not a paragraph")
        << std::optional<QString>(
               QStringLiteral("Preduzetnik nije u sistemu PDV-a.\nFaktura je validna bez pečata i potpisa."))
        << QStringList()
        << QStringLiteral("Preduzetnik nije u sistemu PDV-a.\nFaktura je validna bez pečata i potpisa.");
}

void InvoiceNoteLibraryTest::selectFromStored()
{
    QFETCH(std::optional<QString>, stored);
    QFETCH(QStringList, ids);
    QFETCH(QString, custom);
    const InvoiceNoteSelection expected{ids, custom};
    QCOMPARE(InvoiceNoteLibrary::selectFromStored(stored, sampleTemplates()), expected);
}

void InvoiceNoteLibraryTest::compose_data()
{
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<QString>("custom");
    QTest::addColumn<QString>("composed");

    QTest::newRow("nothing") << QStringList() << QString() << QString();
    // The ids are given in reverse with a duplicate, yet default_1 comes first and custom_1
    // appears once.
    QTest::newRow("template order, each once")
        << QStringList{"custom_1", "default_1", "custom_1"} << QString()
        << QStringLiteral("Preduzetnik nije u sistemu PDV-a.\n\nPlaćanje u roku od 8 dana.");
    QTest::newRow("custom note trimmed and last")
        << QStringList{"default_2"} << QStringLiteral("  Hvala.\n")
        << QStringLiteral("Faktura je validna bez pečata i potpisa.\n\nHvala.");
    QTest::newRow("custom note equal to a selected template is left out")
        << QStringList{"custom_1"} << QStringLiteral("Plaćanje u roku od 8 dana.")
        << QStringLiteral("Plaćanje u roku od 8 dana.");
    QTest::newRow("unknown ids are ignored")
        << QStringList{"gone"} << QStringLiteral("Samo ovo.") << QStringLiteral("Samo ovo.");
}

void InvoiceNoteLibraryTest::compose()
{
    QFETCH(QStringList, ids);
    QFETCH(QString, custom);
    QFETCH(QString, composed);
    QCOMPARE(InvoiceNoteLibrary::compose(sampleTemplates(), ids, custom), composed);
    // What compose writes, selectFromStored reads back.
    const InvoiceNoteSelection back = InvoiceNoteLibrary::selectFromStored(composed, sampleTemplates());
    // The texts are compared and not the selections, because those may differ: for the id "gone"
    // the way back yields no id, yet the same text.
    QCOMPARE(InvoiceNoteLibrary::compose(sampleTemplates(), back.selectedIds, back.customNote), composed);
}

void InvoiceNoteLibraryTest::normalizeText()
{
    // Tabs and line breaks count as whitespace like spaces, and each run shrinks to one space. The
    // result is a single line, so it cannot split into several paragraphs.
    QCOMPARE(InvoiceNoteLibrary::normalizeText(QStringLiteral("  Rok\t plaćanja \n\n 8  dana ")),
             QStringLiteral("Rok plaćanja 8 dana"));
    QCOMPARE(InvoiceNoteLibrary::normalizeText(QStringLiteral(" \n\t ")), QString());
}

KORVIK_TEST_GUILESS_MAIN(InvoiceNoteLibraryTest)
#include "invoice_note_library_test.moc"

/*
 * Checks how attachment lists are encoded to JSON, read back from a stored column and validated,
 * and when an invoice row still lets them be edited. Most checks are table-driven: a slot ending
 * in _data lists rows, and the slot of the same name runs once for each row. The helpers build a
 * well-formed attachment, alter a copy of it, or encode a list as a stored column would hold it.
 * Validation is tested directly with its exact messages, then again through decoding, where the
 * same faults must surface as one general message.
 */
#include "features/invoices/domain/sef_attachment.h"

#include "core/json/json.h"
#include "sef_row_fixture.h"
#include "test_main.h"

#include <functional>

// The data tables carry these types through QVariant. The macro specialises a Qt template, so it
// has to stay at global scope, ahead of the first addColumn or QFETCH that names the type.
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(QList<korvik::invoices::SefAttachment>)

using namespace korvik;
using namespace korvik::invoices;
using namespace korvik::invoices::testing;

namespace {

// Has 64 lower-case hex digits, some of them letters, so both the upper-case row and the row that
// drops one digit really change it into something the validation refuses.
const QString digest = QStringLiteral("9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08");
// The single text expected for a damaged column, whatever the damage was.
const QString decodingFailure = QStringLiteral("Podaci o prilozima nisu ispravni. Proverite priloge fakture.");

// With its defaults this passes every metadata rule, so a test breaks just the part it is about.
// The path is built from the name and is never empty, even when the name itself is the bad part.
SefAttachment attachment(const QString &id, const QString &name = QStringLiteral("a.pdf"), qint64 size = 12345)
{
    return {id, name, QStringLiteral("/home/ana/Dokumenti/") + name, size, digest};
}

// Takes the attachment by value, so the caller's object stays intact and one base attachment can
// serve many rows.
SefAttachment with(SefAttachment value, const std::function<void(SefAttachment &)> &change)
{
    change(value);
    return value;
}

// Encodes through the production toJson and does no validation, which lets the tests store lists
// that the decoder has to refuse, such as four attachments or a name with a slash.
QString encoded(const QList<SefAttachment> &attachments)
{
    Json list = Json::array();
    for (const SefAttachment &a : attachments)
        list.push_back(a.toJson());
    return QString::fromUtf8(json::toCompact(list));
}

// The message validateSefAttachmentMetadata throws, or empty when it passes.
QString validationMessage(const QList<SefAttachment> &attachments)
{
    // Only the attachment exception becomes a text. Another exception type escapes and fails the
    // test instead of being mistaken for a validation message.
    try {
        validateSefAttachmentMetadata(attachments);
        return {};
    } catch (const SefAttachmentException &error) {
        return error.message();
    }
}

// One row of the editability table. The market is held apart from the SefSpec and is written onto
// the finished invoice row by the test.
struct EditCase
{
    const char *name;
    SefSpec row;
    bool foreign;
    bool editable;
};

// Fields left out keep the SefSpec defaults, which stand for a sent invoice that is still
// editable. Most rows move one or two fields away from that, so a failing row points at the
// condition behind it. An id of 0 counts as a present id: it blocks editing, while the default
// does not.
QList<EditCase> editCases()
{
    return {
        {"domestic draft", {.status = QStringLiteral("draft")}, false, true},
        {"domestic sent invoice", {}, false, true},
        {"domestic paid invoice", {.status = QStringLiteral("paid")}, false, true},
        {"last send failed", {.requestId = QStringLiteral("r-1"), .sefStatus = QStringLiteral("failed")}, false, true},
        {"last send refused the API key",
         {.requestId = QStringLiteral("r-1"), .sefStatus = QStringLiteral("authenticationFailed")},
         false,
         true},
        {"advance invoice", {.kind = QStringLiteral("advance")}, false, false},
        {"pro-forma", {.kind = QStringLiteral("proforma"), .status = QStringLiteral("draft")}, false, false},
        {"foreign invoice", {}, true, false},
        {"cancelled invoice", {.status = QStringLiteral("cancelled")}, false, false},
        {"invoiced pro-forma status", {.status = QStringLiteral("invoiced")}, false, false},
        {"SEF invoice id 0", {.invoiceId = 0}, false, false},
        {"sales invoice id 0", {.salesId = 0}, false, false},
        {"sent to SEF", {.sefStatus = QStringLiteral("sent")}, false, false},
        {"send pending", {.sefStatus = QStringLiteral("pending")}, false, false},
        {"send outcome unknown", {.sefStatus = QStringLiteral("unknown")}, false, false},
        {"send rejected by SEF", {.sefStatus = QStringLiteral("sefRejected")}, false, false},
    };
}

} // namespace

// Qt Test finds the slots by name through the meta-object, so a test and its _data slot must be
// renamed together.
class SefAttachmentTest : public QObject
{
    Q_OBJECT

private slots:
    void decodesStoredColumns_data()
    {
        // The type given here must be exactly the one QFETCH asks for; Qt Test aborts the run on a
        // mismatch.
        QTest::addColumn<std::optional<QString>>("stored");
        QTest::addColumn<int>("count");
        QTest::newRow("null column") << std::optional<QString>() << 0;
        QTest::newRow("empty array") << std::optional<QString>(QStringLiteral("[]")) << 0;
        // Three is the largest count that decodes; the damaged-column table holds the same list
        // with a fourth attachment.
        QTest::newRow("three attachments")
            << std::optional<QString>(encoded({attachment(QStringLiteral("PDF-1")), attachment(QStringLiteral("PDF-2")),
                                               attachment(QStringLiteral("PDF-3"))}))
            << 3;
        QTest::newRow("unknown members are ignored")
            << std::optional<QString>(
                   QStringLiteral(R"([{"id":"PDF-1","name":"a.pdf","path":"/a.pdf","size":1,"sha256":"%1","pages":2}])")
                       .arg(digest))
            << 1;
    }

    void decodesStoredColumns()
    {
        QFETCH(std::optional<QString>, stored);
        QFETCH(int, count);
        QCOMPARE(decodeSefAttachments(stored).size(), count);
    }

    // The rows go deeper step by step: text that does not parse, JSON of the wrong shape, members
    // missing or of the wrong type, and finally well-formed lists that break a metadata rule.
    void damagedColumnsFailWithOneMessage_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::newRow("an object, not an array") << QStringLiteral(R"({"id":"PDF-1"})");
        // Converting a QString to the optional parameter gives an optional that holds a value, so
        // this is not the null column that decodes to no attachments.
        QTest::newRow("empty text") << QString();
        QTest::newRow("not JSON") << QStringLiteral("[{id: 1}]");
        QTest::newRow("an item that is not an object") << QStringLiteral(R"(["a.pdf"])");
        // The sha256 member is the one left out.
        QTest::newRow("a missing member")
            << QStringLiteral(R"([{"id":"PDF-1","name":"a.pdf","path":"/a.pdf","size":1}])");
        QTest::newRow("size as text")
            << QStringLiteral(R"([{"id":"PDF-1","name":"a.pdf","path":"/a.pdf","size":"1","sha256":"%1"}])")
                   .arg(digest);
        // 1.5 is a valid JSON number, so checking for a number alone would accept it; the size has
        // to be whole.
        QTest::newRow("fractional size")
            << QStringLiteral(R"([{"id":"PDF-1","name":"a.pdf","path":"/a.pdf","size":1.5,"sha256":"%1"}])")
                   .arg(digest);
        QTest::newRow("name as a number")
            << QStringLiteral(R"([{"id":"PDF-1","name":7,"path":"/a.pdf","size":1,"sha256":"%1"}])").arg(digest);
        // The validation's own message is not passed on for stored data.
        QTest::newRow("four valid attachments")
            << encoded({attachment(QStringLiteral("PDF-1")), attachment(QStringLiteral("PDF-2")),
                        attachment(QStringLiteral("PDF-3")), attachment(QStringLiteral("PDF-4"))});
        // Called directly, the validation names 'a/b.pdf' in its message; decoding must replace
        // that with the general text.
        QTest::newRow("a bad name") << encoded({attachment(QStringLiteral("PDF-1"), QStringLiteral("a/b.pdf"))});
    }

    void damagedColumnsFailWithOneMessage()
    {
        QFETCH(QString, stored);
        try {
            decodeSefAttachments(stored);
            // Reached only if decoding returns. Without it, a damaged column that was accepted
            // would pass unnoticed.
            QFAIL("a damaged column decoded");
        } catch (const SefAttachmentException &error) {
            QCOMPARE(error.message(), decodingFailure);
            QVERIFY(error.isUserText());
        }
    }

    // An empty message means the list passes. Texts are compared whole, so the rows fix the
    // wording as well as the rule that fired.
    void metadataRules_data()
    {
        QTest::addColumn<QList<SefAttachment>>("attachments");
        QTest::addColumn<QString>("message");
        const SefAttachment a = attachment(QStringLiteral("PDF-1"));
        // Starts with the closing quote, so a row supplies "Prilog '" and the file name and the
        // two join into: Prilog 'a.pdf' mora biti ispravan PDF dokument.
        const QString badFormat = QStringLiteral("' mora biti ispravan PDF dokument.");
        const QString badSize = QStringLiteral("' mora biti neprazan i najviše 25 MB.");
        QTest::newRow("none") << QList<SefAttachment>{} << QString();
        QTest::newRow("one well-formed") << QList<SefAttachment>{a} << QString();
        QTest::newRow("four, all valid") << QList<SefAttachment>{a, attachment(QStringLiteral("PDF-2")),
                                                                 attachment(QStringLiteral("PDF-3")),
                                                                 attachment(QStringLiteral("PDF-4"))}
                                         << QStringLiteral("Dozvoljena su najviše 3 PDF priloga.");
        // The first attachment has size 0 and would earn the size message by itself, so this row
        // shows that the count is checked before single attachments.
        QTest::newRow("four, the count wins over a bad one")
            << QList<SefAttachment>{with(a, [](SefAttachment &x) { x.size = 0; }), attachment(QStringLiteral("PDF-2")),
                                    attachment(QStringLiteral("PDF-3")), attachment(QStringLiteral("PDF-4"))}
            << QStringLiteral("Dozvoljena su najviše 3 PDF priloga.");
        // The file names differ, so the id alone makes these two clash.
        QTest::newRow("the same id twice")
            << QList<SefAttachment>{a, attachment(QStringLiteral("PDF-1"), QStringLiteral("b.pdf"))}
            << QStringLiteral("Prilozi moraju imati različite reference.");
        QTest::newRow("upper-case extension passes")
            << QList<SefAttachment>{attachment(QStringLiteral("PDF-1"), QStringLiteral("REPORT.PDF"))} << QString();
        QTest::newRow("a slash in the name")
            << QList<SefAttachment>{attachment(QStringLiteral("PDF-1"), QStringLiteral("2024/izvod.pdf"))}
            << QStringLiteral("Prilog '2024/izvod.pdf") + badFormat;
        QTest::newRow("a backslash in the name")
            << QList<SefAttachment>{attachment(QStringLiteral("PDF-1"), QStringLiteral("a\\b.pdf"))}
            << QStringLiteral("Prilog 'a\\b.pdf") + badFormat;
        // The name is echoed unchanged, control character included.
        QTest::newRow("a tab in the name")
            << QList<SefAttachment>{attachment(QStringLiteral("PDF-1"), QStringLiteral("a\tb.pdf"))}
            << QStringLiteral("Prilog 'a\tb.pdf") + badFormat;
        QTest::newRow("DEL in the name") << QList<SefAttachment>{attachment(QStringLiteral("PDF-1"),
                                                                            QStringLiteral("a\x7F.pdf"))}
                                         << QStringLiteral("Prilog 'a\x7F.pdf") + badFormat;
        QTest::newRow("not a PDF name") << QList<SefAttachment>{attachment(QStringLiteral("PDF-1"),
                                                                           QStringLiteral("ugovor.docx"))}
                                        << QStringLiteral("Prilog 'ugovor.docx") + badFormat;
        // A missing id, a missing path or a malformed digest gives the same format message as a
        // bad name, although the name here is fine.
        QTest::newRow("empty id") << QList<SefAttachment>{with(a, [](SefAttachment &x) { x.id.clear(); })}
                                  << QStringLiteral("Prilog 'a.pdf") + badFormat;
        QTest::newRow("empty path") << QList<SefAttachment>{with(a, [](SefAttachment &x) { x.path.clear(); })}
                                    << QStringLiteral("Prilog 'a.pdf") + badFormat;
        QTest::newRow("upper-case hex digest")
            << QList<SefAttachment>{with(a, [](SefAttachment &x) { x.sha256 = x.sha256.toUpper(); })}
            << QStringLiteral("Prilog 'a.pdf") + badFormat;
        QTest::newRow("63-digit digest") << QList<SefAttachment>{with(a, [](SefAttachment &x) { x.sha256.chop(1); })}
                                         << QStringLiteral("Prilog 'a.pdf") + badFormat;
        // The limit is decimal: 25 MB means 25,000,000 bytes, not 25 × 1024 × 1024 = 26,214,400.
        // This row and the next sit on either side of it.
        QTest::newRow("25,000,000 bytes pass")
            << QList<SefAttachment>{with(a, [](SefAttachment &x) { x.size = 25000000; })} << QString();
        QTest::newRow("25,000,001 bytes fail")
            << QList<SefAttachment>{with(a, [](SefAttachment &x) { x.size = 25000001; })}
            << QStringLiteral("Prilog 'a.pdf") + badSize;
        QTest::newRow("an empty file") << QList<SefAttachment>{with(a, [](SefAttachment &x) { x.size = 0; })}
                                       << QStringLiteral("Prilog 'a.pdf") + badSize;
        QTest::newRow("a negative size") << QList<SefAttachment>{with(a, [](SefAttachment &x) { x.size = -1; })}
                                         << QStringLiteral("Prilog 'a.pdf") + badSize;
        // Both rules are broken here, the name by .txt and the size by 0.
        QTest::newRow("the format rule comes before the size rule")
            << QList<SefAttachment>{with(attachment(QStringLiteral("PDF-1"), QStringLiteral("a.txt")),
                                         [](SefAttachment &x) { x.size = 0; })}
            << QStringLiteral("Prilog 'a.txt") + badFormat;
        // Each attachment goes through all its rules before the next is looked at. The second
        // breaks the size rule and the third the format rule; a format pass over the whole list
        // first would have reported c.txt.
        QTest::newRow("the first failing attachment decides")
            << QList<SefAttachment>{a,
                                    with(attachment(QStringLiteral("PDF-2"), QStringLiteral("b.pdf")),
                                         [](SefAttachment &x) { x.size = 0; }),
                                    attachment(QStringLiteral("PDF-3"), QStringLiteral("c.txt"))}
            << QStringLiteral("Prilog 'b.pdf") + badSize;
    }

    void metadataRules()
    {
        QFETCH(QList<SefAttachment>, attachments);
        QFETCH(QString, message);
        QCOMPARE(validationMessage(attachments), message);
    }

    // The table carries only an index, which spares EditCase a metatype declaration. The test
    // builds the list again and looks the case up, so editCases must return the same order on each
    // call.
    void editabilityMatrix_data()
    {
        QTest::addColumn<int>("index");
        const QList<EditCase> cases = editCases();
        for (int i = 0; i < cases.size(); ++i)
            QTest::newRow(cases[i].name) << i;
    }

    void editabilityMatrix()
    {
        QFETCH(int, index);
        const EditCase c = editCases().at(index);
        database::Invoice row = sefRow(c.row);
        row.market = c.foreign ? QStringLiteral("foreign") : QStringLiteral("domestic");
        QCOMPARE(canEditSefAttachments(row), c.editable);
    }

    // Compares the exact text, which fixes the order id, name, path, size, sha256 and shows that
    // the letter š is written as it is, not as an escape.
    void jsonKeepsTheMemberOrder()
    {
        const SefAttachment a{QStringLiteral("PDF-7f1c"), QStringLiteral("Izveštaj.pdf"), QStringLiteral("/tmp/i.pdf"),
                              12345, digest};
        QCOMPARE(QString::fromUtf8(json::toCompact(a.toJson())),
                 QStringLiteral("{\"id\":\"PDF-7f1c\",\"name\":\"Izveštaj.pdf\",\"path\":\"/tmp/i.pdf\",\"size\":12345,"
                                "\"sha256\":\"") +
                     digest + QStringLiteral("\"}"));
        QCOMPARE(SefAttachment::fromJson(a.toJson()), a);
        // A stored list written in any member order reads back as the same attachments.
        const QString shuffled =
            QStringLiteral(
                R"([{"sha256":"%1","size":12345,"path":"/tmp/i.pdf","name":"Izveštaj.pdf","id":"PDF-7f1c"}])")
                .arg(digest);
        // Order matters only when writing; reading finds members by name.
        QCOMPARE(decodeSefAttachments(shuffled), QList<SefAttachment>{a});
    }
};

// Q_OBJECT is used inside a .cpp file, so the moc output has to be included here, after the class
// is complete.
KORVIK_TEST_GUILESS_MAIN(SefAttachmentTest)
#include "sef_attachment_test.moc"

/*
 * Tests readXml, which turns bytes into a tree of elements or throws FormatError. One test queries
 * a small document by namespace and name, one runs a table of documents that must be refused, and
 * one sits exactly on the limits: 256 levels of nesting and a byte cap passed by the caller. Cases
 * just inside and just outside a limit belong together and have to move together.
 */
#include "core/errors/errors.h"
#include "core/xml/xml_document.h"
#include "test_main.h"

namespace xml = korvik::xml;

namespace {

constexpr qsizetype cap = 1024 * 1024;

// A level costs 7 bytes, 3 to open and 4 to close. nested(100000) is therefore 700,000 bytes,
// below the cap of 1,048,576, so its size cannot be the reason for its refusal.
QByteArray nested(int levels)
{
    QByteArray document;
    document.reserve(levels * 7);
    for (int i = 0; i < levels; ++i)
        document += "<a>";
    for (int i = 0; i < levels; ++i)
        document += "</a>";
    return document;
}

} // namespace

class XmlDocumentTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsANamespaceAwareTree();
    void refusesHostileDocuments_data();
    void refusesHostileDocuments();
    void acceptsTheEdgesOfItsLimits();
};

void XmlDocumentTest::readsANamespaceAwareTree()
{
    const QByteArray bytes =
        QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                          "<Invoice xmlns=\"urn:inv\" xmlns:cac=\"urn:cac\" xmlns:cbc=\"urn:cbc\">"
                          "<cac:Party><cbc:ID schemeID=\"9948\">RS&#49;01 &amp; &lt;&gt;&quot;&apos;</cbc:ID>"
                          "<cbc:Name><![CDATA[Šđ <x>]]></cbc:Name></cac:Party><cbc:ID>2</cbc:ID></Invoice>");
    const xml::XmlDocument document = xml::readXml(bytes, cap);
    QCOMPARE(document.root().localName, QStringLiteral("Invoice"));
    QCOMPARE(document.root().namespaceUri, QStringLiteral("urn:inv"));
    // The checks below rely on document order: first() is the ID inside Party, last() the one
    // directly below Invoice.
    const QList<qsizetype> ids = document.find(u"urn:cbc", u"ID");
    QCOMPARE(ids.size(), 2);
    QCOMPARE(document.at(ids.first()).text, QStringLiteral("RS101 & <>\"'"));
    QCOMPARE(document.at(ids.first()).attributes.first().value, QStringLiteral("9948"));
    const QList<qsizetype> parties = document.find(u"urn:cac", u"Party");
    QCOMPARE(document.findBelow(parties.first(), u"urn:cbc", u"ID"), QList<qsizetype>{ids.first()});
    QVERIFY(!document.isInside(ids.last(), parties.first()));
    QCOMPARE(document.at(document.find(u"urn:cbc", u"Name").first()).text, QStringLiteral("Šđ <x>"));
    // An empty namespace is no wildcard: the two ID elements are in urn:cbc and must not be found.
    QCOMPARE(document.find(u"", u"ID").size(), 0);
}

void XmlDocumentTest::refusesHostileDocuments_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("doctype") << QByteArrayLiteral("<!DOCTYPE a><a/>");
    QTest::newRow("doctype in lower case") << QByteArrayLiteral("<!doctype a><a/>");
    QTest::newRow("doctype in mixed case") << QByteArrayLiteral("<!DocType a [<!ELEMENT a ANY>]><a/>");
    QTest::newRow("entity without a doctype") << QByteArrayLiteral("<a><!ENTITY x \"y\"></a>");
    QTest::newRow("external entity") << QByteArrayLiteral(
        "<?xml version=\"1.0\"?><!DOCTYPE a [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><a>&x;</a>");
    // Fully expanded this is only 4,000 characters (10 for a, 100 for b, 1,000 for c, four times),
    // far below the cap, so the refusal must not depend on size.
    QTest::newRow("nested expansion") << QByteArrayLiteral(
        "<!DOCTYPE a [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
        "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">]><a>&c;&c;&c;&c;</a>");
    QTest::newRow("undefined entity") << QByteArrayLiteral("<a>&nbsp;</a>");
    QTest::newRow("invalid utf-8 byte") << QByteArrayLiteral("<a>\xff</a>");
    // C0 AF spells the slash in two bytes instead of one, and ED A0 80 in the next row encodes the
    // surrogate U+D800. Both look like multi-byte sequences, yet UTF-8 forbids them.
    QTest::newRow("overlong utf-8") << QByteArrayLiteral("<a>\xc0\xaf</a>");
    QTest::newRow("utf-8 surrogate") << QByteArrayLiteral("<a>\xed\xa0\x80</a>");
    QTest::newRow("cut utf-8") << QByteArrayLiteral("<a>\xc5</a>");
    // The bytes are plain ASCII and would decode alike in both encodings; the declaration alone is
    // the reason to refuse.
    QTest::newRow("another declared encoding")
        << QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a/>");
    QTest::newRow("100,000 nested elements") << nested(100000);
    QTest::newRow("257 levels") << nested(257);
    QTest::newRow("not well-formed") << QByteArrayLiteral("<a><b></a>");
    QTest::newRow("undeclared prefix") << QByteArrayLiteral("<x:a/>");
    QTest::newRow("no root") << QByteArrayLiteral("<?xml version=\"1.0\"?>");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("over the cap") << QByteArray("<a>" + QByteArray(cap, 'x') + "</a>");
}

void XmlDocumentTest::refusesHostileDocuments()
{
    QFETCH(QByteArray, bytes);
    QVERIFY_THROWS_EXCEPTION(korvik::FormatError, xml::readXml(bytes, cap));
}

void XmlDocumentTest::acceptsTheEdgesOfItsLimits()
{
    QCOMPARE(xml::readXml(nested(256), cap).elements().size(), 256);
    // The tags take 3 + 4 bytes and the text cap - 7, so the cap is inclusive and counts the whole
    // document, not just its text.
    const QByteArray exact = "<a>" + QByteArray(cap - 7, 'x') + "</a>";
    QCOMPARE(exact.size(), cap);
    QCOMPARE(xml::readXml(exact, cap).root().text.size(), cap - 7);
    // Four-byte characters and a byte-order mark are UTF-8 too.
    QCOMPARE(xml::readXml(QByteArrayLiteral("\xef\xbb\xbf<a>\xf0\x9f\x98\x80</a>"), cap).root().text,
             QString::fromUtf8("\xf0\x9f\x98\x80"));
}

KORVIK_TEST_GUILESS_MAIN(XmlDocumentTest)
#include "xml_document_test.moc"

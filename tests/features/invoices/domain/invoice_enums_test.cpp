/*
 * Pins the texts that stand for invoice enums in storage and on screen, and what each reader does
 * with a text it does not know. Readers fall into two groups: those for status and invoice type
 * throw ArgumentError, while those for document kind, market, language and turnover quietly fall
 * back to a default. Matching is exact in both groups, so case counts. The codes are compared as
 * literals because stored rows depend on them, and the order of values() is checked along with
 * them.
 */
#include "core/errors/errors.h"
#include "features/invoices/domain/invoice_enums.h"
#include "features/invoices/domain/invoice_list_filter.h"
#include "invoice_fixtures.h"
#include "test_main.h"

using namespace korvik::invoices;

class InvoiceEnumsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void statusCodesRoundTripInDeclarationOrder();
    void statusReaderRefusesAnyOtherText_data();
    void statusReaderRefusesAnyOtherText();
    void documentKindsHaveCodesLabelsAndFallBackToInvoice();
    void readersOfMarketLanguageAndTurnoverFallBack_data();
    void readersOfMarketLanguageAndTurnoverFallBack();
    void languageIsStoredAsShortCode();
    void invoiceTypeIsReadByName();
    void turnoverKindLabels();
    void statusFilterLabelsInDisplayOrder();
};

// Reading back each code proves that no two statuses share one. The literal list guards the
// spelling, which a round trip alone would not: renaming a code would still read back correctly.
void InvoiceEnumsTest::statusCodesRoundTripInDeclarationOrder()
{
    QStringList codes;
    for (const InvoiceStatus status : InvoiceStatus::values()) {
        codes << status.code();
        QCOMPARE(InvoiceStatus::fromDatabase(status.code()), status);
    }
    QCOMPARE(codes, QStringList({"draft", "sent", "paid", "invoiced", "cancelled"}));
}

// The texts differ from a real code by case, by one blank or entirely, so neither trimming nor
// case folding may creep into the reader.
void InvoiceEnumsTest::statusReaderRefusesAnyOtherText_data()
{
    QTest::addColumn<QString>("stored");
    QTest::newRow("empty") << "";
    QTest::newRow("other case") << "Paid";
    QTest::newRow("padded") << " sent";
    QTest::newRow("unknown") << "archived";
}

void InvoiceEnumsTest::statusReaderRefusesAnyOtherText()
{
    QFETCH(QString, stored);
    try {
        InvoiceStatus::fromDatabase(stored);
        // Reached only when the reader accepts the text. Without this line a reader that never
        // throws would pass unnoticed.
        QFAIL("an unknown status was read");
    } catch (const korvik::ArgumentError &error) {
        QCOMPARE(error.argument(), QStringLiteral("status"));
        // The message has to quote the refused text. For the empty row this holds for any message,
        // so there the argument name is the check that counts.
        QVERIFY(error.message().contains(stored));
    }
}

// An unknown kind is read as an invoice instead of being refused, and Proforma with a capital is
// already unknown.
void InvoiceEnumsTest::documentKindsHaveCodesLabelsAndFallBackToInvoice()
{
    QStringList codes;
    QStringList labels;
    for (const InvoiceDocumentKind kind : InvoiceDocumentKind::values()) {
        codes << kind.code();
        labels << kind.label();
        QCOMPARE(InvoiceDocumentKind::fromDatabase(kind.code()), kind);
    }
    QCOMPARE(codes, QStringList({"invoice", "proforma", "advance"}));
    QCOMPARE(labels, QStringList({"Faktura", "Predračun", "Avansni račun"}));
    QCOMPARE(InvoiceDocumentKind::fromDatabase(u"Proforma"), InvoiceDocumentKind::invoice);
    QCOMPARE(InvoiceDocumentKind::fromDatabase(u""), InvoiceDocumentKind::invoice);
}

// Each text goes through all three readers, and a column says whether that reader recognises it as
// its special value. The row foreign is thus true for the market and false for language and
// turnover.
void InvoiceEnumsTest::readersOfMarketLanguageAndTurnoverFallBack_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("foreign");
    QTest::addColumn<bool>("english");
    QTest::addColumn<bool>("goods");
    QTest::newRow("the proper codes") << "foreign" << true << false << false;
    QTest::newRow("empty text") << "" << false << false << false;
    QTest::newRow("other case") << "Foreign" << false << false << false;
    QTest::newRow("english code") << "en" << false << true << false;
    QTest::newRow("language by name is not its code") << "english" << false << false << false;
    QTest::newRow("goods") << "goods" << false << false << true;
    QTest::newRow("goods in capitals") << "GOODS" << false << false << false;
}

void InvoiceEnumsTest::readersOfMarketLanguageAndTurnoverFallBack()
{
    QFETCH(QString, stored);
    QFETCH(bool, foreign);
    QFETCH(bool, english);
    QFETCH(bool, goods);
    QCOMPARE(InvoiceMarket::fromDatabase(stored) == InvoiceMarket::foreign, foreign);
    QCOMPARE(InvoiceLanguage::fromDatabase(stored) == InvoiceLanguage::english, english);
    QCOMPARE(InvoiceTurnoverKind::fromStorage(stored) == InvoiceTurnoverKind::goods, goods);
}

void InvoiceEnumsTest::languageIsStoredAsShortCode()
{
    QCOMPARE(InvoiceLanguage(InvoiceLanguage::serbian).code(), QStringLiteral("sr"));
    QCOMPARE(InvoiceLanguage(InvoiceLanguage::english).code(), QStringLiteral("en"));
    QCOMPARE(InvoiceMarket(InvoiceMarket::domestic).code(), QStringLiteral("domestic"));
}

// Unlike the document kind, the type has no fallback: a capital letter is enough for an
// ArgumentError.
void InvoiceEnumsTest::invoiceTypeIsReadByName()
{
    QCOMPARE(InvoiceType::fromDatabase(u"simple"), InvoiceType::simple);
    QCOMPARE(InvoiceType::fromDatabase(u"detailed"), InvoiceType::detailed);
    QCOMPARE(InvoiceType(InvoiceType::simple).code(), QStringLiteral("simple"));
    QVERIFY_THROWS_EXCEPTION(korvik::ArgumentError, InvoiceType::fromDatabase(u"Simple"));
}

// Storage and catalog use different words for goods, so the two readers are not interchangeable.
// Using the wrong one raises no error; the goods are silently read as a service.
void InvoiceEnumsTest::turnoverKindLabels()
{
    QCOMPARE(InvoiceTurnoverKind(InvoiceTurnoverKind::service).label(), QStringLiteral("Usluga"));
    QCOMPARE(InvoiceTurnoverKind(InvoiceTurnoverKind::goods).label(), QStringLiteral("Roba"));
    QCOMPARE(InvoiceTurnoverKind::fromCatalog(u"product"), InvoiceTurnoverKind::goods);
    // The catalog's kind is "product"; the stored turnover code "goods" is not a catalog kind.
    QCOMPARE(InvoiceTurnoverKind::fromCatalog(u"goods"), InvoiceTurnoverKind::service);
    QCOMPARE(InvoiceTurnoverKind::fromStorage(u"product"), InvoiceTurnoverKind::service);
}

// The labels are collected in the order of values(), so moving an entry there breaks this test
// even when its label is unchanged.
void InvoiceEnumsTest::statusFilterLabelsInDisplayOrder()
{
    QStringList labels;
    for (const InvoiceStatusFilter filter : InvoiceStatusFilter::values())
        labels << filter.label();
    QCOMPARE(labels,
             QStringList({"Sve", "Nacrt", "Neplaćene", "Delimično plaćene", "Za naplatu", "Plaćene", "Storno"}));
}

KORVIK_TEST_GUILESS_MAIN(InvoiceEnumsTest)
#include "invoice_enums_test.moc"

/*
 * Checks the rules around an invoice's papers: PDF file names and bytes, service and unit
 * suggestions, bank accounts and the order of payments. Each test calls the functions directly on
 * values built in memory by the small helpers above the class. The file name and PDF checks are
 * driven by tables, while the others compare whole result lists, so they pin the order as well as
 * the contents. The tests share no state, and each can run alone.
 */
#include "features/invoices/domain/invoice_bank_accounts.h"
#include "features/invoices/domain/invoice_pdf_files.h"
#include "features/invoices/domain/payment_order.h"
#include "features/invoices/domain/service_suggestions.h"
#include "test_main.h"

using korvik::DateTime;
using korvik::database::BankAccount;
using korvik::database::Payment;
using namespace korvik::invoices;

namespace {

// An absent currency and an empty one are separate inputs, so the currency is optional and is
// stored as given, without trimming or a default.
BankAccount account(qint64 id, qint64 companyId, std::optional<QString> currency, QString number)
{
    BankAccount row;
    row.id = id;
    row.companyId = companyId;
    row.label = QStringLiteral("Račun ") + QString::number(id);
    row.accountNumber = std::move(number);
    row.currency = std::move(currency);
    return row;
}

// Keeps the input order, so comparing ids checks sorting as well as filtering.
QList<qint64> idsOf(const QList<BankAccount> &accounts)
{
    QList<qint64> ids;
    for (const BankAccount &a : accounts)
        ids << a.id;
    return ids;
}

// A use is dated at the start of its day, so two uses on the same day tie on date and the next
// sorting rule has to decide.
ServiceUsage usage(const QString &description, QDate day, std::optional<QString> unit = std::nullopt)
{
    return ServiceUsage{description, DateTime::startOfDay(day), std::move(unit)};
}

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot whose name ends in _data
// is not a test itself: it fills the table for the slot of the same name without the ending, which
// then runs once per row.
class InvoiceDocumentsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void normalisesPdfFileNames_data();
    void normalisesPdfFileNames();
    void namesInvoicePdfs_data();
    void namesInvoicePdfs();
    void checksGeneratedPdfs_data();
    void checksGeneratedPdfs();
    void suggestsServicesByMatchUseAndDate();
    void suggestsAtMostEight();
    void offersUnitsOnce();
    void listsBankAccountsOfTheDocumentCurrency();
    void selectsTheDocumentsBankAccount();
    void ordersPaymentsBothWays();
};

// The expected names follow one pattern: the .pdf ending comes off, forbidden characters turn into
// hyphens and blanks into underscores, runs shrink, the edges are stripped and .pdf goes back on.
// A name with nothing left becomes Dokument.pdf.
void InvoiceDocumentsTest::normalisesPdfFileNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("normalised");
    QTest::newRow("slash of the number") << "Faktura_12/2025.pdf"
                                         << "Faktura_12-2025.pdf";
    // The blank before the ending would become a trailing underscore, so the edges have to be
    // stripped after the ending is removed: the result is Račun_7-2025, not Račun_7-2025_.
    QTest::newRow("blanks and an upper-case ending") << "  Račun 7/2025 .PDF "
                                                     << "Račun_7-2025.pdf";
    QTest::newRow("every reserved character") << "a<b>c:d\"e|f?g*h\\i"
                                              << "a-b-c-d-e-f-g-h-i.pdf";
    // Tab and newline are white space as well as controls. If blanks were replaced first, this
    // would come out as a_b_c.pdf.
    QTest::newRow("controls become hyphens before blanks are read") << "a\tb\nc"
                                                                    << "a-b-c.pdf";
    QTest::newRow("runs of blanks") << "a  b   c"
                                    << "a_b_c.pdf";
    QTest::newRow("no-break space is a blank") << "a\u00A0b"
                                               << "a_b.pdf";
    // U+0085 is also white space in Unicode, so it too has to be handled as a control before
    // blanks are looked at.
    QTest::newRow("C1 control") << "a\u0085b"
                                << "a-b.pdf";
    // The slashes become hyphens before runs are shrunk, so a--//b is first a----b and then a-b.
    // The two underscores shrink separately.
    QTest::newRow("runs of hyphens and underscores") << "a--//b__c"
                                                     << "a-b_c.pdf";
    // Only repeats of the same character are joined; a hyphen next to an underscore is left as it
    // is.
    QTest::newRow("mixed run stays") << "a-_b"
                                     << "a-_b.pdf";
    // Dots are stripped at the edges along with hyphens and underscores, in whatever order they
    // are mixed.
    QTest::newRow("edges") << "-_.x._-"
                           << "x.pdf";
    // The slashes turn into hyphens, giving ..-..-etc-passwd, and stripping the edges then removes
    // the leading dots. No separator is left that could lead to another folder.
    QTest::newRow("no way out of the folder") << "../../etc/passwd"
                                              << "etc-passwd.pdf";
    // One ending is removed and one is added, so the inner .pdf is kept as part of the name.
    QTest::newRow("only the last ending goes") << "report.pdf.pdf"
                                               << "report.pdf.pdf";
    QTest::newRow("empty") << ""
                           << "Dokument.pdf";
    QTest::newRow("blanks only") << "   "
                                 << "Dokument.pdf";
    QTest::newRow("only the ending") << ".pdf"
                                     << "Dokument.pdf";
    QTest::newRow("only separators") << "///"
                                     << "Dokument.pdf";
    QTest::newRow("letters of the language stay") << "Predračun-15"
                                                  << "Predračun-15.pdf";
}

// Feeding the expected name back in shows that a name which already ends in .pdf does not gain a
// second ending, and that the fallback name is stable too.
void InvoiceDocumentsTest::normalisesPdfFileNames()
{
    QFETCH(QString, name);
    QFETCH(QString, normalised);
    QCOMPARE(normalizePdfFileName(name), normalised);
    // Normalising again changes nothing.
    QCOMPARE(normalizePdfFileName(normalised), normalised);
}

// The title comes first, then an underscore and the number label, and the result follows the same
// character rules as the normalised names. The title is also reduced to plain letters, Račun to
// Racun, while the number label keeps its own.
void InvoiceDocumentsTest::namesInvoicePdfs_data()
{
    QTest::addColumn<QString>("numberLabel");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("fileName");
    QTest::newRow("invoice") << "12/2025"
                             << "Račun"
                             << "Racun_12-2025.pdf";
    QTest::newRow("pro-forma: only the title loses its č") << "PREDRAČUN-15/2025"
                                                           << "Predračun"
                                                           << "Predracun_PREDRAČUN-15-2025.pdf";
    QTest::newRow("foreign") << "INV-007/2025"
                             << "INVOICE"
                             << "INVOICE_INV-007-2025.pdf";
    QTest::newRow("draft") << "Nacrt"
                           << "Faktura"
                           << "Faktura_Nacrt.pdf";
    // With both parts empty only the joining underscore could remain; it is stripped as an edge,
    // which leads to the fallback name.
    QTest::newRow("nothing") << ""
                             << ""
                             << "Dokument.pdf";
}

void InvoiceDocumentsTest::namesInvoicePdfs()
{
    QFETCH(QString, numberLabel);
    QFETCH(QString, title);
    QFETCH(QString, fileName);
    QCOMPARE(invoicePdfFileName(numberLabel, title), fileName);
}

// A valid file starts with %PDF- at its first byte and has %%EOF somewhere in its last 1024 bytes.
// The rows sit on both sides of each limit.
void InvoiceDocumentsTest::checksGeneratedPdfs_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("valid");
    const QByteArray head("%PDF-1.7\n");
    QTest::newRow("small whole file") << QByteArray("%PDF-1.4\n%%EOF\n") << true;
    // The five header bytes and the five marker bytes touch without overlapping, which makes this
    // the shortest input that holds both.
    QTest::newRow("exactly ten bytes") << QByteArray("%PDF-%%EOF") << true;
    QTest::newRow("header only") << QByteArray("%PDF-1.7") << false;
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("header not at the start") << QByteArray(" %PDF-1.4\n%%EOF") << false;
    QTest::newRow("no end marker") << head + QByteArray(2000, 'x') << false;
    // The marker's 5 bytes and 1019 newlines make exactly 1024, so the whole marker is still
    // inside the searched tail. With 1020 newlines its first percent sign falls outside and the
    // file is refused.
    QTest::newRow("end marker at the edge of the last 1024 bytes") << head + "%%EOF" + QByteArray(1019, '\n') << true;
    QTest::newRow("end marker one byte too early") << head + "%%EOF" + QByteArray(1020, '\n') << false;
}

// ensureValidPdf reports failure by throwing and returns nothing, so reaching the line after it is
// the success case. An exception of another type is not caught here and fails the test.
void InvoiceDocumentsTest::checksGeneratedPdfs()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, valid);
    try {
        ensureValidPdf(bytes);
        QVERIFY(valid);
    } catch (const PdfExportException &error) {
        QVERIFY(!valid);
        QCOMPARE(error.message(), QStringLiteral("Generisani PDF nije ispravan."));
        QCOMPARE(error.kind(), QStringLiteral("PdfExportException"));
    }
}

// Descriptions are trimmed before uses are counted, so Izrada sajta has four uses, including the
// padded one. Blank descriptions are not offered. Sajt and sajt stay separate entries although the
// query matches both regardless of case; they tie on uses and date, and the capital sorts first by
// text.
void InvoiceDocumentsTest::suggestsServicesByMatchUseAndDate()
{
    const QList<ServiceUsage> usages{
        usage(QStringLiteral("Izrada sajta"), QDate(2025, 1, 1)),
        usage(QStringLiteral("Izrada sajta"), QDate(2025, 2, 1)),
        usage(QStringLiteral("Održavanje sajta"), QDate(2025, 3, 2)),
        usage(QStringLiteral("  Izrada sajta "), QDate(2024, 1, 1)),
        usage(QStringLiteral("sajt"), QDate(2025, 1, 5)),
        usage(QStringLiteral("Sajt"), QDate(2025, 1, 5)),
        usage(QStringLiteral("Održavanje sajta"), QDate(2024, 3, 2)),
        usage(QStringLiteral("Sajtovi za klijente"), QDate(2025, 1, 1)),
        usage(QStringLiteral("Hosting"), QDate(2025, 3, 3)),
        usage(QStringLiteral("   "), QDate(2025, 3, 3)),
        usage(QStringLiteral("Izrada sajta"), QDate(2025, 3, 1)),
        usage(QStringLiteral("Dizajn logoa"), QDate(2025, 2, 1)),
        usage(QStringLiteral("Dizajn sajta"), QDate(2025, 3, 1)),
    };
    // Equal first, then prefix, then elsewhere; more uses, then the newer use, then the text.
    QCOMPARE(suggestServices(usages, QStringLiteral("  SAJT ")),
             QStringList({"Sajt", "sajt", "Sajtovi za klijente", "Izrada sajta", "Održavanje sajta", "Dizajn sajta"}));
    // Both begin with the query and have one use each, so the date decides: 1 March comes before 1
    // February.
    QCOMPARE(suggestServices(usages, QStringLiteral("dizajn")), QStringList({"Dizajn sajta", "Dizajn logoa"}));
    QCOMPARE(suggestServices(usages, QStringLiteral("nema")), QStringList());
    // An empty query matches everything, so the count alone puts Izrada sajta first, ahead of
    // Hosting, which was used later but only once.
    QCOMPARE(suggestServices(usages, QString()).first(), QStringLiteral("Izrada sajta"));
}

// Twelve services with one use each differ only in date, so the newest eight remain, from 12 down
// to 05. The cut has to come after sorting; cutting the input first would keep 01 to 08.
void InvoiceDocumentsTest::suggestsAtMostEight()
{
    QList<ServiceUsage> usages;
    for (int i = 1; i <= 12; ++i)
        usages << usage(QStringLiteral("Usluga %1").arg(i, 2, 10, QLatin1Char('0')), QDate(2025, 1, i));
    QCOMPARE(suggestServices(usages, QStringLiteral("usluga")),
             QStringList({"Usluga 12", "Usluga 11", "Usluga 10", "Usluga 09", "Usluga 08", "Usluga 07", "Usluga 06",
                          "Usluga 05"}));
}

// The standard units come first, then the document's own unit, then units from earlier use. Units
// are trimmed, empty and absent ones are skipped, and kom is not repeated because it is already
// standard.
void InvoiceDocumentsTest::offersUnitsOnce()
{
    const QList<ServiceUsage> usages{
        usage(QStringLiteral("a"), QDate(2025, 1, 1), QStringLiteral(" h ")),
        usage(QStringLiteral("b"), QDate(2025, 1, 1), QStringLiteral("kom")),
        usage(QStringLiteral("c"), QDate(2025, 1, 1), QStringLiteral("")),
        usage(QStringLiteral("d"), QDate(2025, 1, 1)),
        usage(QStringLiteral("e"), QDate(2025, 1, 1), QStringLiteral("kutija")),
        usage(QStringLiteral("f"), QDate(2025, 1, 1), QStringLiteral("m2")),
    };
    const QStringList standard{"kom", "sat", "dan", "m", "m²", "m³", "kg", "l", "pak"};
    // The current unit kutija goes ahead of h although h occurs earlier in the usages, and its
    // later use adds no second entry. The text m2 is not treated as m².
    QCOMPARE(invoiceUnits(usages, QStringLiteral(" kutija ")), standard + QStringList({"kutija", "h", "m2"}));
    QCOMPARE(invoiceUnits({}, QStringLiteral("  ")), standard);
    QCOMPARE(invoiceUnits({}, QStringLiteral("sat")), standard);
}

// Currencies are compared trimmed and without regard to case, and an absent or empty one counts as
// RSD, which brings in accounts 2 and 4. Account 5 is left out because its number is blank.
void InvoiceDocumentsTest::listsBankAccountsOfTheDocumentCurrency()
{
    const QList<BankAccount> accounts{
        account(1, 1, QStringLiteral("RSD"), QStringLiteral("160-1")),
        account(2, 1, std::nullopt, QStringLiteral("160-2")),
        account(3, 1, QStringLiteral(" eur "), QStringLiteral("EUR-1")),
        account(4, 2, QStringLiteral(""), QStringLiteral("170-1")),
        account(5, 1, QStringLiteral("RSD"), QStringLiteral("  ")),
        account(6, 1, QStringLiteral("USD"), QStringLiteral("USD-1")),
    };
    QCOMPARE(idsOf(invoiceBankAccounts(accounts, QStringLiteral("rsd "), 1)), QList<qint64>({1, 2}));
    // Without a company id the accounts of every company are considered, so account 4 of company 2
    // joins the list.
    QCOMPARE(idsOf(invoiceBankAccounts(accounts, QStringLiteral("RSD"), std::nullopt)), QList<qint64>({1, 2, 4}));
    QCOMPARE(idsOf(invoiceBankAccounts(accounts, QStringLiteral("EUR"), 1)), QList<qint64>({3}));
    QCOMPARE(idsOf(invoiceBankAccounts(accounts, QStringLiteral("CHF"), 1)), QList<qint64>());
}

// A matching account number, trimmed, decides first. Without a match a single account is still
// chosen, since there is nothing to choose between, but with two or more the result is empty
// rather than a guess.
void InvoiceDocumentsTest::selectsTheDocumentsBankAccount()
{
    const BankAccount first = account(1, 1, QStringLiteral("RSD"), QStringLiteral("160-1"));
    const BankAccount second = account(2, 1, QStringLiteral("RSD"), QStringLiteral("160-2"));
    using Found = std::optional<BankAccount>;
    QCOMPARE(selectInvoiceBankAccount({first, second}, QStringLiteral(" 160-2 ")), Found(second));
    QCOMPARE(selectInvoiceBankAccount({first, second}, QStringLiteral("999")), Found());
    QCOMPARE(selectInvoiceBankAccount({first, second}, std::nullopt), Found());
    QCOMPARE(selectInvoiceBankAccount({first}, QStringLiteral("999")), Found(first));
    QCOMPARE(selectInvoiceBankAccount({first}, std::nullopt), Found(first));
    QCOMPARE(selectInvoiceBankAccount({}, QStringLiteral("160-1")), Found());
}

// Book order runs by day and then by id, with undated payments ahead of dated ones: 2 and 5, then
// 3 from 1 March, then 1 and 4 from 5 March. Latest first is its exact reverse, ties included.
void InvoiceDocumentsTest::ordersPaymentsBothWays()
{
    const auto payment = [](qint64 id, std::optional<QDate> day) {
        Payment row;
        row.id = id;
        row.invoiceId = 7;
        row.amountMinor = 100 * id;
        row.method = QStringLiteral("bank_transfer");
        // Without a day paidOn keeps its default value, which is what makes the payment undated.
        if (day)
            row.paidOn = DateTime::startOfDay(*day);
        return row;
    };
    const QList<Payment> payments{payment(1, QDate(2025, 3, 5)), payment(2, std::nullopt),
                                  payment(3, QDate(2025, 3, 1)), payment(4, QDate(2025, 3, 5)),
                                  payment(5, std::nullopt)};
    const auto ids = [](const QList<Payment> &list) {
        QList<qint64> found;
        for (const Payment &p : list)
            found << p.id;
        return found;
    };
    QCOMPARE(ids(paymentsInBookOrder(payments)), QList<qint64>({2, 5, 3, 1, 4}));
    QCOMPARE(ids(paymentsLatestFirst(payments)), QList<qint64>({4, 1, 3, 5, 2}));
}

KORVIK_TEST_GUILESS_MAIN(InvoiceDocumentsTest)
#include "invoice_documents_test.moc"

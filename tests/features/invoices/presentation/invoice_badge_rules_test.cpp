/*
 * Checks the wording, tone and presence of invoice badges with data-driven Qt tests. Two shared
 * tables pair a document or SEF row description with the expected badge; the test slots turn each
 * description into a view input through the fixture helpers, call the presentation function and
 * compare the result field by field. Status, payment date and age checks run against one fixed
 * day, so results do not depend on the clock. The SEF table serves twice: once for state and
 * labels, once for the texts belonging to each state.
 */
#include "features/invoices/presentation/invoice_badge_rules.h"

#include "badge_fixture.h"
#include "test_main.h"

// Needed because paidDateAndAge carries whole DocumentSpec values in a test data column. The macro
// specialises a Qt template, so it has to stay at global scope and ahead of the first use as a
// column type.
Q_DECLARE_METATYPE(korvik::invoices::testing::DocumentSpec)

using namespace korvik;
using namespace korvik::invoices;
using namespace korvik::invoices::testing;

namespace {

// Must be the same calendar day as the DateTime below: the single-badge call takes a date, the
// combined view takes a date and time. Expiry rows and expected ages are worked out from this day,
// so moving it means recalculating them.
const QDate today(2025, 4, 10);
const DateTime now = DateTime::local(2025, 4, 10, 15, 45);

// Rows fill this struct by position, so reordering the fields silently changes or breaks every
// table entry.
struct StatusCase
{
    const char *name;
    DocumentSpec document;
    // When set, the badge reports how much has been paid and ignores draft or cancelled status;
    // pro-forma documents keep their own wording either way.
    bool paymentStateOnly;
    // UTF-8 bytes, converted with fromUtf8 before comparing because the labels contain letters
    // such as Ć.
    const char *text;
    StatusBadgeTone tone;
};

// Returns a reference to a function-local static, so the element references held by the tests stay
// valid after the call. The list is built on first use.
const QList<StatusCase> &statusCases()
{
    using T = StatusBadgeTone;
    // Payment amounts take precedence over a paid status: with 100000 received the badge is
    // partial, while a paid status with no payments or advances is accepted as paid. Advances
    // count as partial payment too, and a zero total with nothing received stays unpaid. For
    // pro-formas the last valid day is inclusive: 10 April is still valid on 10 April, 9 April has
    // expired. Conversion and cancellation both win over expiry, as the rows valid until 1 January
    // show. Pro-formas keep the plain tone even when invoiced, where other documents get success.
    static const QList<StatusCase> cases{
        {"draft", {.status = "draft"}, false, "NACRT", T::draft},
        {"sent, nothing paid", {}, false, "NEPLAĆENA", T::danger},
        {"sent, half paid", {.paymentsMinor = 600000}, false, "DELIMIČNO PLAĆENA", T::warning},
        {"sent, paid below one para", {.paymentsMinor = 0}, false, "NEPLAĆENA", T::danger},
        {"sent, an advance covers part", {.advancesMinor = 200000}, false, "DELIMIČNO PLAĆENA", T::warning},
        {"sent, payments reach the total", {.paymentsMinor = 1200000}, false, "PLAĆENA", T::success},
        {"paid without payment rows or advances", {.status = "paid"}, false, "PLAĆENA", T::success},
        {"paid, payment rows below the total",
         {.status = "paid", .paymentsMinor = 100000},
         false,
         "DELIMIČNO PLAĆENA",
         T::warning},
        {"sent with a zero total", {.totalMinor = 0}, false, "NEPLAĆENA", T::danger},
        {"issued advance",
         {.kind = "advance", .status = "paid", .paymentsMinor = 1200000},
         false,
         "PLAĆENA",
         T::success},
        {"invoiced", {.status = "invoiced"}, false, "FAKTURISAN", T::success},
        {"cancelled", {.status = "cancelled"}, false, "STORNIRANA", T::muted},
        {"cancelled after payment", {.status = "cancelled", .paymentsMinor = 1200000}, false, "STORNIRANA", T::muted},
        {"pro-forma", {.kind = "proforma", .status = "draft"}, false, "PREDRAČUN", T::plain},
        {"pro-forma valid until today",
         {.kind = "proforma", .status = "draft", .validUntil = QDate(2025, 4, 10)},
         false,
         "PREDRAČUN",
         T::plain},
        {"pro-forma valid until yesterday",
         {.kind = "proforma", .status = "draft", .validUntil = QDate(2025, 4, 9)},
         false,
         "ISTEKAO PREDRAČUN",
         T::plain},
        {"converted pro-forma",
         {.kind = "proforma", .status = "invoiced", .validUntil = QDate(2025, 1, 1)},
         false,
         "FAKTURISAN",
         T::plain},
        {"cancelled pro-forma, also expired",
         {.kind = "proforma", .status = "cancelled", .validUntil = QDate(2025, 1, 1)},
         false,
         "OTKAZAN PREDRAČUN",
         T::plain},
        {"pro-forma ignores the payment-state flag",
         {.kind = "proforma", .status = "draft"},
         true,
         "PREDRAČUN",
         T::plain},
        {"payment state: cancelled, fully paid",
         {.status = "cancelled", .paymentsMinor = 1200000},
         true,
         "PLAĆENA",
         T::success},
        {"payment state: cancelled, half paid",
         {.status = "cancelled", .paymentsMinor = 600000},
         true,
         "DELIMIČNO PLAĆENA",
         T::warning},
        {"payment state: draft", {.status = "draft"}, true, "NEPLAĆENA", T::danger},
        {"payment state: paid without rows", {.status = "paid"}, true, "PLAĆENA", T::success},
    };
    return cases;
}

struct SefCase
{
    const char *name;
    // Fields use designated initialisers, which C++ requires in declaration order, so new rows
    // must follow the order of SefSpec.
    SefSpec row;
    // Empty means the view is expected to carry no environment label.
    const char *environment; // "" for none
    SefBadgeState state;
    // True where identity is confirmed but a send or storno is still unsettled.
    bool checkNote;
};

const QList<SefCase> &sefCases()
{
    using S = SefBadgeState;
    // A remote status alone does not put a document on SEF. A sales id with a sent status confirms
    // it even without a check, but with a pending status it needs one: unchecked gives needsCheck,
    // checked gives confirmed plus the note. Without a sales id, pending, unknown and sefRejected
    // need checking, whereas failed and authenticationFailed count as failed. A pending or
    // rejected storno keeps the confirmed state and adds the note; a confirmed storno drops the
    // note. An unrecognised environment removes the label without affecting the state.
    static const QList<SefCase> cases{
        {"never sent", {}, "", S::notOnSef, false},
        {"only a remote status", {.remoteStatus = "Sent"}, "", S::notOnSef, false},
        {"confirmed in production", stornoReadySpec(), "SEF", S::confirmed, false},
        {"confirmed in demo",
         {.environment = "demo", .salesId = 12, .sefStatus = "sent", .checked = true},
         "DEMO SEF",
         S::confirmed,
         false},
        {"old send without stored environment", {.salesId = 12, .sefStatus = "sent"}, "DEMO SEF", S::confirmed, false},
        {"unrecognised environment",
         {.environment = "staging", .salesId = 12, .sefStatus = "sent"},
         "",
         S::confirmed,
         false},
        {"pending send",
         {.environment = "production", .requestId = "r-1", .sefStatus = "pending"},
         "SEF",
         S::needsCheck,
         false},
        {"unknown send",
         {.requestId = "r-1", .sefStatus = "unknown", .attempted = true},
         "DEMO SEF",
         S::needsCheck,
         false},
        {"SEF rejected the send", {.requestId = "r-1", .sefStatus = "sefRejected"}, "DEMO SEF", S::needsCheck, false},
        {"sales id, checked, still pending",
         {.environment = "production", .salesId = 12, .sefStatus = "pending", .checked = true},
         "SEF",
         S::confirmed,
         true},
        {"sales id, pending, never synced or checked",
         {.environment = "production", .salesId = 12, .sefStatus = "pending"},
         "SEF",
         S::needsCheck,
         false},
        {"confirmed with a storno pending",
         {.environment = "production", .salesId = 12, .sefStatus = "sent", .stornoState = "pending", .checked = true},
         "SEF",
         S::confirmed,
         true},
        {"confirmed with a storno SEF rejected",
         {.environment = "production", .salesId = 12, .sefStatus = "sent", .stornoState = "rejected", .checked = true},
         "SEF",
         S::confirmed,
         true},
        {"confirmed storno",
         {.environment = "production",
          .salesId = 12,
          .sefStatus = "sent",
          .remoteStatus = "Storno",
          .stornoState = "confirmed",
          .checked = true},
         "SEF",
         S::confirmed,
         false},
        {"failed send",
         {.environment = "production", .requestId = "r-1", .sefStatus = "failed"},
         "SEF",
         S::failed,
         false},
        {"send refused for the API key",
         {.requestId = "r-1", .sefStatus = "authenticationFailed"},
         "DEMO SEF",
         S::failed,
         false},
    };
    return cases;
}

} // namespace

// Qt Test runs the private slots and finds each data provider by name, so a slot and its _data
// partner must be renamed together.
class InvoiceBadgeRulesTest : public QObject
{
    Q_OBJECT

private slots:
    void statusBadge_data()
    {
        // Only the position in the table travels through the data column, so the case struct needs
        // no metatype; the case name becomes the row name in test output.
        QTest::addColumn<int>("index");
        for (int i = 0; i < statusCases().size(); ++i)
            QTest::newRow(statusCases()[i].name) << i;
    }

    void statusBadge()
    {
        QFETCH(int, index);
        const StatusCase &c = statusCases().at(index);
        const StatusBadgeView view = invoiceStatusBadgeView(badgeItem(c.document), c.paymentStateOnly, today);
        QCOMPARE(view.text, QString::fromUtf8(c.text));
        // Compared as int so that a mismatch prints the underlying numbers.
        QCOMPARE(int(view.tone), int(c.tone));
    }

    void historicalMark_data()
    {
        // The flag decides whether a mark appears and the source picks its text: the same two
        // sources give no mark once the flag is false.
        QTest::addColumn<bool>("historical");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("mark");
        QTest::newRow("imported from SEF")
            << true << QStringLiteral("sef_import") << QStringLiteral("Uvezeno sa SEF-a");
        QTest::newRow("entered by hand") << true << QStringLiteral("local_created") << QStringLiteral("STARA");
        QTest::newRow("issued here") << false << QStringLiteral("local_created") << QString();
        QTest::newRow("imported but not historical") << false << QStringLiteral("sef_import") << QString();
    }

    void historicalMark()
    {
        QFETCH(bool, historical);
        QFETCH(QString, source);
        QFETCH(QString, mark);
        const StatusBadgesView view =
            invoiceStatusBadgesView(badgeItem({.status = "paid", .historical = historical, .source = source}), now);
        // An absent mark is folded into an empty string, which is how the rows express no mark.
        QCOMPARE(view.historicalMark.value_or(QString()), mark);
    }

    void cancelledAfterPaymentShowsBoth()
    {
        // Payments and advances add up to 700000, below the 1200000 that the status table treats
        // as reaching the total, yet the earlier state is expected to be paid; this document also
        // has a paid date.
        const StatusBadgesView paidThenCancelled = invoiceStatusBadgesView(badgeItem({.status = "cancelled",
                                                                                      .paymentsMinor = 600000,
                                                                                      .advancesMinor = 100000,
                                                                                      .paidOn = QDate(2025, 3, 20)}),
                                                                           now);
        // QVERIFY leaves the test on failure, so the optional is not dereferenced below when it is
        // empty.
        QVERIFY(paidThenCancelled.paidBeforeStorno);
        QCOMPARE(paidThenCancelled.paidBeforeStorno->text, QStringLiteral("PLAĆENA"));
        QCOMPARE(paidThenCancelled.paidBeforeStorno->tone, StatusBadgeTone::success);
        QCOMPARE(paidThenCancelled.status.text, QStringLiteral("STORNIRANA"));
        // Cancellation hides both the date and the age, even though a paid date is set.
        QVERIFY(!paidThenCancelled.paidDateText);
        QVERIFY(!paidThenCancelled.unpaidAge);

        // With no payment data, cancellation yields a single badge.
        const StatusBadgesView neverPaid = invoiceStatusBadgesView(badgeItem({.status = "cancelled"}), now);
        QVERIFY(!neverPaid.paidBeforeStorno);
        QCOMPARE(neverPaid.status.text, QStringLiteral("STORNIRANA"));

        // A pro-forma gets no paid badge beside its cancellation, even with a paid date.
        const StatusBadgesView proforma = invoiceStatusBadgesView(
            badgeItem({.kind = "proforma", .status = "cancelled", .paidOn = QDate(2025, 3, 20)}), now);
        QVERIFY(!proforma.paidBeforeStorno);
        QCOMPARE(proforma.status.text, QStringLiteral("OTKAZAN PREDRAČUN"));
    }

    void paidDateAndAge_data()
    {
        QTest::addColumn<DocumentSpec>("document");
        QTest::addColumn<QString>("paidDate");
        QTest::addColumn<QString>("age");
        // Date and age exclude each other in these rows: paid documents may show a date, unpaid
        // and partly paid ones show an age. The expected text includes the leading separator dot.
        QTest::newRow("paid through payments, with a paid date")
            << DocumentSpec{.paymentsMinor = 1200000, .paidOn = QDate(2025, 3, 20)} << QStringLiteral("· 20.03.2025.")
            << QString();
        QTest::newRow("paid without a paid date") << DocumentSpec{.status = "paid"} << QString() << QString();
        // Counted back from 10 April 2025, this age implies a default issue date of 5 March 2025.
        QTest::newRow("unpaid for a month and five days") << DocumentSpec{} << QString() << QStringLiteral("1m 5 dana");
        // Whole years come first, then months, then days: 8 February 2024 to 8 February 2025 is
        // 1g, to 8 April is 2m, and 2 days remain.
        QTest::newRow("partly paid, over a year") << DocumentSpec{.paymentsMinor = 600000, .issued = QDate(2024, 2, 8)}
                                                  << QString() << QStringLiteral("1g 2m 2 dana");
        // Day zero is written out rather than left empty.
        QTest::newRow("issued today") << DocumentSpec{.issued = QDate(2025, 4, 10)} << QString()
                                      << QStringLiteral("0 dana");
        QTest::newRow("draft has no age") << DocumentSpec{.status = "draft"} << QString() << QString();
    }

    void paidDateAndAge()
    {
        QFETCH(DocumentSpec, document);
        QFETCH(QString, paidDate);
        QFETCH(QString, age);
        const StatusBadgesView view = invoiceStatusBadgesView(badgeItem(document), now);
        QCOMPARE(view.paidDateText.value_or(QString()), paidDate);
        QCOMPARE(view.unpaidAge.value_or(QString()), age);
    }

    void sefBadge_data()
    {
        QTest::addColumn<int>("index");
        for (int i = 0; i < sefCases().size(); ++i)
            QTest::newRow(sefCases()[i].name) << i;
    }

    void sefBadge()
    {
        QFETCH(int, index);
        const SefCase &c = sefCases().at(index);
        // The second argument, 41, is what must reappear at the end of the chip key checked below.
        const SefBadgeView view = invoiceSefBadgeView(sefRow(c.row, 41));
        QCOMPARE(view.environmentLabel.value_or(QString()), QString::fromUtf8(c.environment));
        QCOMPARE(int(view.state), int(c.state));
        QCOMPARE(view.showsCheckNote, c.checkNote);
        QCOMPARE(view.chipKey, QStringLiteral("sefIdentity-41"));
    }

    void sefChipTexts_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("chip");
        QTest::addColumn<QString>("tooltip");
        QTest::newRow("confirmed") << int(SefBadgeState::confirmed) << QStringLiteral("SEF")
                                   << QStringLiteral("Potvrđen identitet dokumenta na SEF-u.");
        QTest::newRow("needs check") << int(SefBadgeState::needsCheck) << QStringLiteral("Potrebna provera")
                                     << QStringLiteral(
                                            "Ishod slanja nije potvrđen. Proverite SEF pre ponovnog slanja.");
        QTest::newRow("failed") << int(SefBadgeState::failed) << QStringLiteral("Slanje neuspešno")
                                << QStringLiteral("Slanje nije uspelo; dokument nema potvrđen SEF identitet.");
        QTest::newRow("not on SEF") << int(SefBadgeState::notOnSef) << QStringLiteral("NIJE NA SEF-u")
                                    << QStringLiteral("Nema potvrđenog identiteta dokumenta na SEF-u.");
    }

    void sefChipTexts()
    {
        QFETCH(int, state);
        QFETCH(QString, chip);
        QFETCH(QString, tooltip);
        // Runs every SEF case with the requested state, showing that chip and tooltip depend on
        // the state and not on environment or storno details. Each state listed in the data needs
        // at least one case in the table, or its row compares nothing.
        for (const SefCase &c : sefCases()) {
            if (int(c.state) != state)
                continue;
            const SefBadgeView view = invoiceSefBadgeView(sefRow(c.row));
            QCOMPARE(view.chipText, chip);
            QCOMPARE(view.tooltip, tooltip);
        }
    }
};

// Because the Q_OBJECT class is defined in a .cpp, its generated moc code is included below and
// must stay after the class definition.
KORVIK_TEST_GUILESS_MAIN(InvoiceBadgeRulesTest)
#include "invoice_badge_rules_test.moc"

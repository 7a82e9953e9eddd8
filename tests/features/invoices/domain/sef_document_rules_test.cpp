/*
 * Pins down what the SEF rules answer for an invoice row: whether it is exposed, locked, kept,
 * confirmed, open to a storno or in need of local reconciliation. A SefSpec describes a row by the
 * fields that matter, sefRow turns it into a database invoice, and the rule functions are asked
 * about that invoice. The main table gives one expected verdict per row for all these rules
 * together, so a change to one rule shows its effect beside the others. Further tests cover the
 * source rules, the guards that throw, the environment chosen for an invoice and the status
 * labels.
 */
#include "features/invoices/domain/sef_document_rules.h"
#include "features/invoices/domain/sef_environment.h"

#include "core/errors/errors.h"
#include "sef_row_fixture.h"
#include "test_main.h"

#include <functional>

// Lets the environment table hold a SefSpec directly in a column, where the larger rule table
// passes an index.
Q_DECLARE_METATYPE(korvik::invoices::testing::SefSpec)

using namespace korvik;
using namespace korvik::invoices;
using namespace korvik::invoices::testing;

namespace {

// What every rule says about one row.
struct RuleVerdict
{
    // The rows fill this struct by position and every field is a bool, so reordering the fields
    // would still compile while changing what each row expects. Empty braces mean false
    // throughout.
    bool exposure;
    // Can be true without exposure: a remote status alone locks the content.
    bool locked;
    // The widest of the rules in this table. It holds in every row that is exposed or locked, and
    // also for a failed send that left a request id or an attempt time.
    bool preserve;
    // Needs more than exposure: an id of 0 exposes the invoice but confirms no document.
    bool confirmed;
    // Needs both the remote status Storno and the local storno state confirmed; either one alone
    // leaves it false.
    bool stornoConfirmed;
    // In this table it is true only where the document is confirmed as well.
    bool canStorno;
    // True only for a confirmed storno whose local invoice is not cancelled yet, and not for an
    // advance created locally.
    bool reconcile;
};

// The name becomes the Qt Test row tag, so it should stay unique and say which condition the row
// isolates.
struct RuleCase
{
    const char *name;
    SefSpec row;
    RuleVerdict expected;
};

// Works on its own copy, so the shared ready spec below can be varied again and again without one
// row affecting another.
SefSpec with(SefSpec spec, const std::function<void(SefSpec &)> &change)
{
    change(spec);
    return spec;
}

// Starts from a row that is ready for a storno and moves it to the finished state by setting the
// remote status and the storno state together. Source and kind are parameters because
// reconciliation depends on the pair: an imported advance needs it, a local one does not.
SefSpec stornoConfirmedSpec(QString source, QString kind)
{
    SefSpec spec = stornoReadySpec();
    spec.source = std::move(source);
    spec.kind = std::move(kind);
    spec.remoteStatus = QStringLiteral("Storno");
    spec.stornoState = QStringLiteral("confirmed");
    return spec;
}

// The rows first add SEF traces one at a time to a local invoice, then take a row that is ready
// for a storno and spoil one condition at a time, and end with confirmed stornos.
QList<RuleCase> ruleCases()
{
    // Each "no storno" row below changes a single field of this spec, so a wrong verdict there can
    // be traced to that field.
    const SefSpec ready = stornoReadySpec();
    // Everything holds except a confirmed storno and the reconciliation that would follow from it.
    const RuleVerdict readyVerdict{true, true, true, true, false, true, false};
    // Differs from the ready verdict only in canStorno: the document remains confirmed, locked and
    // kept, but a storno may not be started.
    const RuleVerdict exposedNoStorno{true, true, true, true, false, false, false};
    // The three rows with sales id 12 show how an uncertain send settles. With sefStatus unknown
    // the invoice is exposed but not confirmed; a later sync or a later status check, either one,
    // makes it confirmed. The storno stays closed in all three.
    return {
        {"local draft without SEF trace", {.status = QStringLiteral("draft")}, {}},
        {"local sent invoice never sent to SEF", {}, {}},
        {"SEF invoice id 0 is exposure but no confirmed document",
         {.invoiceId = 0},
         {true, true, true, false, false, false, false}},
        {"sales id 0 is exposure but no confirmed document",
         {.salesId = 0},
         {true, true, true, false, false, false, false}},
        {"only a remote status: not exposed, yet locked and preserved",
         {.remoteStatus = QStringLiteral("Sent")},
         {false, true, true, false, false, false, false}},
        {"failed send with a request id: editable, not deletable",
         {.requestId = QStringLiteral("r-1"), .sefStatus = QStringLiteral("failed"), .attempted = true},
         {false, false, true, false, false, false, false}},
        {"send refused for the API key: editable, not deletable",
         {.requestId = QStringLiteral("r-1"), .sefStatus = QStringLiteral("authenticationFailed")},
         {false, false, true, false, false, false, false}},
        {"only an attempt time is a record to keep",
         {.attempted = true},
         {false, false, true, false, false, false, false}},
        {"pending send without ids is exposure",
         {.requestId = QStringLiteral("r-1"), .sefStatus = QStringLiteral("pending")},
         {true, true, true, false, false, false, false}},
        {"SEF rejected the send",
         {.requestId = QStringLiteral("r-1"), .sefStatus = QStringLiteral("sefRejected")},
         {true, true, true, false, false, false, false}},
        {"any storno state is exposure",
         {.stornoState = QStringLiteral("pending")},
         {true, true, true, false, false, false, false}},
        {"unknown send with sales id 12, neither synced nor checked",
         {.salesId = 12, .sefStatus = QStringLiteral("unknown")},
         {true, true, true, false, false, false, false}},
        {"unknown send with sales id 12, synced since",
         {.salesId = 12, .sefStatus = QStringLiteral("unknown"), .synced = true},
         {true, true, true, true, false, false, false}},
        {"unknown send with sales id 12, status checked since",
         {.salesId = 12, .sefStatus = QStringLiteral("unknown"), .checked = true},
         {true, true, true, true, false, false, false}},
        {"imported from SEF",
         {.source = QStringLiteral("sef_import"), .status = QStringLiteral("paid")},
         {true, true, true, false, false, false, false}},
        {"unknown source is exposure",
         {.source = QStringLiteral("legacy")},
         {true, true, true, false, false, false, false}},
        {"ready for a SEF storno", ready, readyVerdict},
        {"ready, paid", with(ready, [](SefSpec &s) { s.status = QStringLiteral("paid"); }), readyVerdict},
        {"ready, remote Sent", with(ready, [](SefSpec &s) { s.remoteStatus = QStringLiteral("Sent"); }), readyVerdict},
        {"ready, remote Rejected", with(ready, [](SefSpec &s) { s.remoteStatus = QStringLiteral("Rejected"); }),
         readyVerdict},
        {"ready, imported from SEF", with(ready, [](SefSpec &s) { s.source = QStringLiteral("sef_import"); }),
         readyVerdict},
        {"ready after a storno refused for the API key",
         with(ready, [](SefSpec &s) { s.stornoState = QStringLiteral("authenticationFailed"); }), readyVerdict},
        {"ready, old demo send without a stored environment", with(ready, [](SefSpec &s) { s.environment.reset(); }),
         readyVerdict},
        {"no storno from remote Paid", with(ready, [](SefSpec &s) { s.remoteStatus = QStringLiteral("Paid"); }),
         exposedNoStorno},
        {"no storno from remote OverDue", with(ready, [](SefSpec &s) { s.remoteStatus = QStringLiteral("OverDue"); }),
         exposedNoStorno},
        {"no storno for an advance invoice", with(ready, [](SefSpec &s) { s.kind = QStringLiteral("advance"); }),
         exposedNoStorno},
        {"no storno for a draft", with(ready, [](SefSpec &s) { s.status = QStringLiteral("draft"); }), exposedNoStorno},
        {"no storno while one is pending", with(ready, [](SefSpec &s) { s.stornoState = QStringLiteral("pending"); }),
         exposedNoStorno},
        {"no storno once one is confirmed",
         with(ready, [](SefSpec &s) { s.stornoState = QStringLiteral("confirmed"); }), exposedNoStorno},
        {"no storno for an unrecognised environment",
         with(ready, [](SefSpec &s) { s.environment = QStringLiteral("staging"); }), exposedNoStorno},
        {"no storno without a status read", with(ready, [](SefSpec &s) { s.checked = false; }), exposedNoStorno},
        {"no storno while the send is uncertain",
         with(ready, [](SefSpec &s) { s.sefStatus = QStringLiteral("unknown"); }), exposedNoStorno},
        {"no storno for remote status in another case",
         with(ready, [](SefSpec &s) { s.remoteStatus = QStringLiteral("approved"); }), exposedNoStorno},
        {"confirmed storno of an invoice needs reconciliation",
         stornoConfirmedSpec(QStringLiteral("local_created"), QStringLiteral("invoice")),
         {true, true, true, true, true, false, true}},
        {"confirmed storno of a SEF-imported advance needs reconciliation",
         stornoConfirmedSpec(QStringLiteral("sef_import"), QStringLiteral("advance")),
         {true, true, true, true, true, false, true}},
        {"confirmed storno of a local advance is not reconciled here",
         stornoConfirmedSpec(QStringLiteral("local_created"), QStringLiteral("advance")),
         {true, true, true, true, true, false, false}},
        {"confirmed storno already cancelled locally",
         with(stornoConfirmedSpec(QStringLiteral("local_created"), QStringLiteral("invoice")),
              [](SefSpec &s) { s.status = QStringLiteral("cancelled"); }),
         {true, true, true, true, true, false, false}},
        {"storno reported but not confirmed",
         with(stornoConfirmedSpec(QStringLiteral("local_created"), QStringLiteral("invoice")),
              [](SefSpec &s) { s.stornoState = QStringLiteral("unknown"); }),
         exposedNoStorno},
    };
}

} // namespace

// The slots share no state; each builds its own rows, so they can run alone or in another order.
class SefDocumentRulesTest : public QObject
{
    Q_OBJECT

private slots:
    // Registers the cases by position and uses their names as tags, so a failure is reported under
    // the name of the case and not its number.
    void rulesOverRows_data()
    {
        QTest::addColumn<int>("index");
        const QList<RuleCase> cases = ruleCases();
        for (int i = 0; i < cases.size(); ++i)
            QTest::newRow(cases[i].name) << i;
    }

    void rulesOverRows()
    {
        QFETCH(int, index);
        // The list is built anew for each row, which works because ruleCases depends on nothing
        // outside itself.
        const RuleCase c = ruleCases().at(index);
        const database::Invoice row = sefRow(c.row);
        // QCOMPARE leaves the function on the first mismatch, so the rules further down go
        // unchecked for that row until this one agrees.
        QCOMPARE(hasSefExposure(row), c.expected.exposure);
        // Locking follows neither exposure nor preservation exactly. A failed send with a request
        // id is kept but not locked; a lone remote status is locked but not exposed.
        QCOMPARE(isSefContentLocked(row), c.expected.locked);
        QCOMPARE(mustPreserveSefRecord(row), c.expected.preserve);
        QCOMPARE(hasConfirmedSefDocument(row), c.expected.confirmed);
        QCOMPARE(isSefStornoConfirmed(row), c.expected.stornoConfirmed);
        // From the ready row, the remote statuses Sent and Rejected still allow a storno, while
        // Paid, OverDue and the lower-case "approved" do not.
        QCOMPARE(canStornoOnSef(row), c.expected.canStorno);
        // Setting the local status to cancelled turns this off while the storno itself stays
        // confirmed, so a row is not reconciled twice.
        QCOMPARE(needsLocalStornoReconciliation(row), c.expected.reconcile);
    }

    // Two columns are needed because the answers are not opposites: an unrecognised source is
    // neither an import nor allowed to create a document.
    void sourceRules_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("mayCreate");
        QTest::addColumn<bool>("imported");
        QTest::newRow("written here") << QStringLiteral("local_created") << true << false;
        QTest::newRow("imported from SEF") << QStringLiteral("sef_import") << false << true;
        // Sources are matched with case, so SEF_IMPORT is treated as unknown.
        QTest::newRow("case differs") << QStringLiteral("SEF_IMPORT") << false << false;
    }

    void sourceRules()
    {
        QFETCH(QString, source);
        QFETCH(bool, mayCreate);
        QFETCH(bool, imported);
        const database::Invoice row = sefRow({.source = source});
        QCOMPARE(mayCreateSefDocument(row), mayCreate);
        QCOMPARE(isSefImport(row), imported);
    }

    // Covers the throwing forms of the lock and preserve rules. A bare call is itself a check
    // here: if the guard throws, the exception escapes and the test fails.
    void guardsRaiseTheUserTexts()
    {
        const database::Invoice free = sefRow({});
        requireSefContentEditable(free);
        requireSefRecordDeletable(free);

        // This row separates the two guards: after a failed send the content may be edited and
        // sent again, but the record must not be deleted.
        const database::Invoice failedSend =
            sefRow({.requestId = QStringLiteral("r-1"), .sefStatus = QStringLiteral("failed")});
        requireSefContentEditable(failedSend);
        try {
            requireSefRecordDeletable(failedSend);
            // Runs only if the guard returned, and keeps a guard that no longer throws from
            // passing.
            QFAIL("a record with a request id was deletable");
        } catch (const StateError &error) {
            QCOMPARE(error.message(), QStringLiteral("Fakturu sa SEF evidencijom nije moguće obrisati. Evidencija "
                                                     "slanja i provere mora ostati sačuvana."));
        }

        // Has a remote status but no ids and no send state, so a guard built on exposure alone
        // would let the edit through.
        const database::Invoice remoteOnly = sefRow({.remoteStatus = QStringLiteral("Approved")});
        try {
            requireSefContentEditable(remoteOnly);
            QFAIL("content with a remote status was editable");
        } catch (const StateError &error) {
            QCOMPARE(error.message(), QStringLiteral("Sadržaj fakture povezane sa SEF-om nije moguće menjati. "
                                                     "Koristite postojeći storno tok i novu fakturu."));
        }
    }

    // The stored environment is consulted first. Only when none is stored do traces of a send, a
    // request id or one of the two ids, make the invoice count as demo.
    void environmentOfInvoice_data()
    {
        QTest::addColumn<SefSpec>("spec");
        QTest::addColumn<QString>("expected"); // empty: none

        QTest::newRow("production") << SefSpec{.environment = QStringLiteral("production")}
                                    << QStringLiteral("production");
        QTest::newRow("demo") << SefSpec{.environment = QStringLiteral("demo")} << QStringLiteral("demo");
        QTest::newRow("demo wins over ids")
            << SefSpec{.environment = QStringLiteral("demo"), .salesId = 5} << QStringLiteral("demo");
        // Text that is stored but not recognised gives no environment, and the sales id 5 does not
        // bring the demo fallback back in.
        QTest::newRow("unknown text, even with ids")
            << SefSpec{.environment = QStringLiteral("Production"), .salesId = 5} << QString();
        QTest::newRow("empty text") << SefSpec{.environment = QString()} << QString();
        QTest::newRow("none stored, only a request id")
            << SefSpec{.requestId = QStringLiteral("r-1")} << QStringLiteral("demo");
        // An id of 0 is still a trace of a send, in line with the exposure rule.
        QTest::newRow("none stored, only a SEF invoice id 0") << SefSpec{.invoiceId = 0} << QStringLiteral("demo");
        QTest::newRow("none stored, only a sales id") << SefSpec{.salesId = 3} << QStringLiteral("demo");
        // A remote status does not count as a trace, so the demo fallback does not apply.
        QTest::newRow("never sent") << SefSpec{.remoteStatus = QStringLiteral("Sent")} << QString();
    }

    void environmentOfInvoice()
    {
        QFETCH(SefSpec, spec);
        QFETCH(QString, expected);
        const std::optional<SefEnvironment> environment = SefEnvironment::ofInvoice(sefRow(spec));
        // A missing environment is turned into an empty string so that one column can express both
        // outcomes.
        QCOMPARE(environment ? environment->name() : QString(), expected);
    }

    void environmentNamesAndLabels()
    {
        // Fixes the number of environments, so adding one fails here and calls for new name and
        // label checks below.
        QCOMPARE(SefEnvironment::values().size(), 2);
        QCOMPARE(SefEnvironment(SefEnvironment::demo).name(), QStringLiteral("demo"));
        QCOMPARE(SefEnvironment(SefEnvironment::production).name(), QStringLiteral("production"));
        QCOMPARE(SefEnvironment(SefEnvironment::demo).label(), QStringLiteral("DEMO SEF"));
        QCOMPARE(SefEnvironment(SefEnvironment::production).label(), QStringLiteral("SEF"));
        // Each name must lead back to its own value. fromName returns an optional, so the expected
        // value is wrapped to match.
        for (const SefEnvironment environment : SefEnvironment::values())
            QCOMPARE(SefEnvironment::fromName(environment.name()), std::optional(environment));
        // Names are matched with case, which is also why a stored "Production" gives no
        // environment.
        QVERIFY(!SefEnvironment::fromName(u"Demo"));
    }

    void remoteStatusLabels_data()
    {
        QTest::addColumn<std::optional<QString>>("status");
        QTest::addColumn<QString>("label");
        // The parameter type converts both plain strings and nullopt to the optional the column
        // declares. Streaming them straight into the row would store another type, which Qt Test
        // rejects.
        auto row = [](const char *name, std::optional<QString> status, const QString &label) {
            QTest::newRow(name) << status << label;
        };
        row("Sent", QStringLiteral("Sent"), QStringLiteral("Poslato"));
        row("Approved", QStringLiteral("Approved"), QStringLiteral("Prihvaćeno"));
        row("Rejected", QStringLiteral("Rejected"), QStringLiteral("Odbijeno"));
        row("Storno", QStringLiteral("Storno"), QStringLiteral("Stornirano"));
        row("Paid", QStringLiteral("Paid"), QStringLiteral("Plaćeno na SEF-u"));
        row("OverDue", QStringLiteral("OverDue"), QStringLiteral("Prekoračen rok na SEF-u"));
        // Only a missing status gets the "unknown" label; text that is not recognised is shown
        // unchanged, as the rows after this one expect.
        row("no status", std::nullopt, QStringLiteral("Nepoznat status"));
        row("lower-case sent stays as it is", QStringLiteral("sent"), QStringLiteral("sent"));
        row("unknown text stays as it is", QStringLiteral("Mistake"), QStringLiteral("Mistake"));
        row("empty text stays empty", QString(), QString());
    }

    void remoteStatusLabels()
    {
        QFETCH(std::optional<QString>, status);
        QFETCH(QString, label);
        QCOMPARE(sefStornoStatusLabel(status), label);
    }
};

// The moc include has to follow the class definition, since the generated code refers to the
// complete class.
KORVIK_TEST_GUILESS_MAIN(SefDocumentRulesTest)
#include "sef_document_rules_test.moc"

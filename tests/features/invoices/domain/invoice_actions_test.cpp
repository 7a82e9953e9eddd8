/*
 * Checks which actions an invoice row offers, in what order, and how they are labelled and laid
 * out in a menu. A SefSpec is turned into a database row by sefRow, the row goes through
 * availableInvoiceActions or offeredInvoiceActions, and the resulting actions are compared by
 * name. The same lists then feed the menu, where the action groups decide the dividers. Expected
 * lists are exact, so both a missing action and a changed order fail a case. The last test covers
 * the texts and values carried by a SEF read failure.
 */
#include "features/invoices/domain/invoice_actions.h"
#include "features/invoices/domain/sef_read_failure.h"

#include "sef_row_fixture.h"
#include "test_main.h"

#include <functional>

using namespace korvik;
using namespace korvik::invoices;
using namespace korvik::invoices::testing;

namespace {

// One row of the availability table. The cases fill it by position, so a field added or moved
// among the three bools would silently change what existing cases mean.
struct AvailabilityCase
{
    SefSpec row;
    bool historical = false;
    bool stornoSwitch = false;
    bool refreshed = false;
    QStringList expected;
};

QStringList names(const QList<InvoiceAction> &actions)
{
    QStringList list;
    for (InvoiceAction action : actions)
        list.append(invoiceActionName(action));
    return list;
}

// Takes the spec by value and changes the copy, so a base such as ready or draft can serve many
// cases without one case affecting the next.
SefSpec with(SefSpec spec, const std::function<void(SefSpec &)> &change)
{
    change(spec);
    return spec;
}

// SEF already reports the storno as confirmed while the local status is left as it was. This
// mismatch is what makes reconcileSefStorno appear.
SefSpec stornoConfirmed()
{
    SefSpec spec = stornoReadySpec();
    spec.remoteStatus = QStringLiteral("Storno");
    spec.stornoState = QStringLiteral("confirmed");
    return spec;
}

// The historical flag is not part of SefSpec, so it is set on the finished row.
database::Invoice rowOf(const AvailabilityCase &c)
{
    database::Invoice row = sefRow(c.row);
    row.isHistorical = c.historical;
    return row;
}

// The full list for a default SefSpec: a sent local invoice that never went to SEF. Other cases
// are easiest to read as differences from it.
const QStringList sentLocal = {"view",     "edit",  "payments", "addPayment", "pay",   "repeat", "preview",
                               "download", "print", "email",    "sendToSef",  "share", "cancel", "delete"};

} // namespace

// The macro specialises a Qt template, so it has to stand at global scope, after the complete type
// and before the first addColumn or QFETCH that uses it.
Q_DECLARE_METATYPE(AvailabilityCase)

class InvoiceActionsTest : public QObject
{
    Q_OBJECT

private slots:
    void declaredOrderNamesAndGroups()
    {
        const QList<InvoiceAction> &all = invoiceActionValues();
        QCOMPARE(all.size(), 26);
        // The enumerator is deleteDocument because delete is a C++ keyword, but its name stays
        // "delete". Code that compares names has to use the short form.
        QCOMPARE(int(all.indexOf(InvoiceAction::deleteDocument)), 22);
        QCOMPARE(invoiceActionText(InvoiceAction::deleteDocument), QStringLiteral("InvoiceAction.delete"));
        QCOMPARE(invoiceActionText(InvoiceAction::reconcileSefStorno),
                 QStringLiteral("InvoiceAction.reconcileSefStorno"));
        QCOMPARE(invoiceActionDefaultLabel(InvoiceAction::number), QStringLiteral("Izmeni broj postojeće fakture"));
        QCOMPARE(invoiceActionDefaultLabel(InvoiceAction::email), QStringLiteral("Pošalji emailom"));
        QStringList groupOne;
        QStringList groupTwo;
        for (InvoiceAction action : all) {
            if (invoiceActionGroup(action) == 1)
                groupOne.append(invoiceActionName(action));
            if (invoiceActionGroup(action) == 2)
                groupTwo.append(invoiceActionName(action));
        }
        // Both lists follow the declared order, which is not the order in which actions are
        // offered: here share comes before email and refreshSefStatus before recoverSef, while the
        // availability cases expect the reverse.
        QCOMPARE(groupOne, QStringList({"preview", "download", "print", "share", "email", "sendToSef",
                                        "refreshSefStatus", "recoverSef", "downloadSefPdf", "downloadSefXml"}));
        QCOMPARE(groupTwo, QStringList({"reconcileSefStorno", "cancel", "restore", "delete", "cancelProforma"}));
    }

    void availability_data()
    {
        QTest::addColumn<AvailabilityCase>("c");
        const SefSpec draft{.status = QStringLiteral("draft")};
        const SefSpec paid{.status = QStringLiteral("paid")};
        const SefSpec ready = stornoReadySpec();
        // What a row ready for storno offers whatever the switch and the refresh say. Compared
        // with sentLocal, edit, sendToSef, cancel and delete are gone, and the SEF status and
        // document actions have come in.
        const QStringList readyBase = {"view",           "payments",       "addPayment", "pay",   "repeat",
                                       "preview",        "download",       "print",      "email", "refreshSefStatus",
                                       "downloadSefPdf", "downloadSefXml", "share"};
        // Differs from ready only in its source and the missing request id. The import loses
        // repeat, download, email and share but keeps the payment actions.
        const SefSpec imported = with(ready, [](SefSpec &s) {
            s.source = QStringLiteral("sef_import");
            s.requestId.reset();
        });
        // A send was attempted and SEF's answer is still pending. The row then offers recoverSef,
        // and neither sendToSef, edit, cancel nor delete.
        const SefSpec pending = with({}, [](SefSpec &s) {
            s.environment = QStringLiteral("demo");
            s.requestId = QStringLiteral("req-1");
            s.sefStatus = QStringLiteral("pending");
            s.attempted = true;
        });
        const SefSpec advance = with(ready, [](SefSpec &s) {
            s.kind = QStringLiteral("advance");
            s.status = QStringLiteral("paid");
        });
        // An issued advance has none of the payment actions: this is readyBase without payments,
        // addPayment and pay.
        const QStringList advanceBase = {"view",  "repeat",           "preview",        "download",       "print",
                                         "email", "refreshSefStatus", "downloadSefPdf", "downloadSefXml", "share"};

        QTest::newRow("new local draft invoice")
            << AvailabilityCase{draft, false, false, false, {"view", "edit", "preview", "share", "delete"}};
        QTest::newRow("local sent invoice that never went to SEF")
            << AvailabilityCase{{}, false, false, false, sentLocal};
        // Once paid, the invoice loses edit, addPayment and pay. The payments entry stays, so
        // recorded payments can still be opened.
        QTest::newRow("the same invoice paid")
            << AvailabilityCase{paid,
                                false,
                                false,
                                false,
                                {"view", "payments", "repeat", "preview", "download", "print", "email", "sendToSef",
                                 "share", "cancel", "delete"}};
        // A draft pro-forma gains convert and cancelProforma over a draft invoice. The switch and
        // the refresh are both on here to show that they add nothing to a pro-forma.
        QTest::newRow("draft pro-forma") << AvailabilityCase{
            with(draft, [](SefSpec &s) { s.kind = QStringLiteral("proforma"); }),
            false,
            true,
            true,
            {"view", "edit", "convert", "preview", "share", "cancelProforma", "delete"}};
        QTest::newRow("invoiced pro-forma")
            << AvailabilityCase{with({},
                                     [](SefSpec &s) {
                                         s.kind = QStringLiteral("proforma");
                                         s.status = QStringLiteral("invoiced");
                                     }),
                                false,
                                true,
                                true,
                                {"view", "repeat", "preview", "download", "print", "email", "share", "delete"}};
        // The spec would give an invoice the SEF actions and cancel, but a pro-forma gets none of
        // them. Delete is missing too, although the invoiced pro-forma above has it.
        QTest::newRow("sent pro-forma with a SEF sales id")
            << AvailabilityCase{with(ready, [](SefSpec &s) { s.kind = QStringLiteral("proforma"); }),
                                false,
                                true,
                                true,
                                {"view", "repeat", "preview", "download", "print", "email", "share"}};
        QTest::newRow("imported from SEF")
            << AvailabilityCase{imported,
                                false,
                                true,
                                false,
                                {"view", "payments", "addPayment", "pay", "preview", "print", "refreshSefStatus",
                                 "downloadSefPdf", "downloadSefXml"}};
        QTest::newRow("imported draft offers no print")
            << AvailabilityCase{with(imported, [](SefSpec &s) { s.status = QStringLiteral("draft"); }),
                                false,
                                true,
                                true,
                                {"view", "preview", "refreshSefStatus", "downloadSefPdf", "downloadSefXml"}};
        // Cancel on an exposed invoice needs three things at once: the switch, a refreshed status
        // and a storno state that allows it. This case has them all, and each of the next three
        // takes one away.
        QTest::newRow("exposed, refreshed, switch on")
            << AvailabilityCase{ready, false, true, true, readyBase + QStringList{"cancel"}};
        QTest::newRow("exposed, refreshed, switch off") << AvailabilityCase{ready, false, false, true, readyBase};
        QTest::newRow("exposed, switch on, not refreshed") << AvailabilityCase{ready, false, true, false, readyBase};
        // The first seven entries of readyBase run from view to download. The rest is written out
        // because recoverSef has to go between email and refreshSefStatus, not at the end.
        QTest::newRow("exposed, refreshed, SEF allows no storno") << AvailabilityCase{
            with(ready, [](SefSpec &s) { s.stornoState = QStringLiteral("pending"); }), false, true, true,
            readyBase.mid(0, 7) + QStringList{"print", "email", "recoverSef", "refreshSefStatus", "downloadSefPdf",
                                              "downloadSefXml", "share"}};
        // Reconciling takes the place of cancel, and the payment actions disappear although the
        // local status has not changed yet.
        QTest::newRow("needs local storno reconciliation")
            << AvailabilityCase{stornoConfirmed(),
                                false,
                                true,
                                true,
                                {"view", "repeat", "preview", "download", "print", "email", "refreshSefStatus",
                                 "downloadSefPdf", "downloadSefXml", "share", "reconcileSefStorno"}};
        QTest::newRow("sent with SEF status pending")
            << AvailabilityCase{pending,
                                false,
                                true,
                                true,
                                {"view", "payments", "addPayment", "pay", "repeat", "preview", "download", "print",
                                 "email", "recoverSef", "share"}};
        // Compared with sentLocal, a historical invoice has complete in place of edit and gains
        // number, which stands after repeat.
        QTest::newRow("historical sent invoice")
            << AvailabilityCase{{},
                                true,
                                false,
                                false,
                                {"view", "complete", "payments", "addPayment", "pay", "repeat", "number", "preview",
                                 "download", "print", "email", "sendToSef", "share", "cancel", "delete"}};
        QTest::newRow("historical paid invoice")
            << AvailabilityCase{paid,
                                true,
                                false,
                                false,
                                {"view", "complete", "payments", "repeat", "number", "preview", "download", "print",
                                 "email", "sendToSef", "share", "cancel", "delete"}};
        // Restore takes the place of cancel. The cancelled status outweighs the historical flag,
        // so complete and number are not offered.
        QTest::newRow("historical cancelled invoice") << AvailabilityCase{
            with({}, [](SefSpec &s) { s.status = QStringLiteral("cancelled"); }),
            true,
            false,
            false,
            {"view", "repeat", "preview", "download", "print", "email", "share", "restore", "delete"}};
        // Delete is offered although the advance is on SEF, and cancel is not, even with the
        // switch on and the status refreshed. The label test below shows that delete is then
        // worded as removing the local copy.
        QTest::newRow("issued advance whose SEF record is kept, removable")
            << AvailabilityCase{advance, false, true, true, advanceBase + QStringList{"delete"}};
        // With an unknown SEF status delete is withdrawn and recoverSef comes in, so the local row
        // cannot be removed while the outcome of the send is open.
        QTest::newRow("issued advance whose SEF send is uncertain")
            << AvailabilityCase{with(advance, [](SefSpec &s) { s.sefStatus = QStringLiteral("unknown"); }),
                                false,
                                true,
                                true,
                                {"view", "repeat", "preview", "download", "print", "email", "recoverSef",
                                 "refreshSefStatus", "downloadSefPdf", "downloadSefXml", "share"}};
        // Without a SEF trace the advance can still be sent, cancelled and deleted, but it has no
        // payment actions, unlike a paid invoice.
        QTest::newRow("issued local advance without SEF trace") << AvailabilityCase{
            with({},
                 [](SefSpec &s) {
                     s.kind = QStringLiteral("advance");
                     s.status = QStringLiteral("paid");
                 }),
            false,
            false,
            false,
            {"view", "repeat", "preview", "download", "print", "email", "sendToSef", "share", "cancel", "delete"}};
        QTest::newRow("draft advance") << AvailabilityCase{
            with(draft, [](SefSpec &s) { s.kind = QStringLiteral("advance"); }),
            false,
            false,
            false,
            {"view", "edit", "preview", "share", "delete"}};
    }

    void availability()
    {
        QFETCH(AvailabilityCase, c);
        const database::Invoice row = rowOf(c);
        const QList<InvoiceAction> actions = availableInvoiceActions(row, c.stornoSwitch, c.refreshed);
        QCOMPARE(names(actions), c.expected);
        // Both payment date actions are declared in the enum, but the list for a whole document
        // must not contain them.
        QVERIFY(!actions.contains(InvoiceAction::addPaymentDate));
        QVERIFY(!actions.contains(InvoiceAction::editPaymentDate));
        // Groups come out contiguous: 0, then 1, then 2.
        int group = 0;
        for (InvoiceAction action : actions) {
            QVERIFY2(invoiceActionGroup(action) >= group, qPrintable(invoiceActionName(action)));
            group = invoiceActionGroup(action);
        }
        // What the screens offer: the whole list while both SEF services are registered,
        // otherwise the same list without the SEF document actions.
        QCOMPARE(names(offeredInvoiceActions(row, c.stornoSwitch, c.refreshed, true)), c.expected);
        // Only these five names are dropped and the order of the others is kept. Cancel and
        // reconcileSefStorno stay even when the services are not registered.
        QStringList offered = c.expected;
        offered.removeIf([](const QString &name) {
            return name == u"sendToSef" || name == u"refreshSefStatus" || name == u"recoverSef" ||
                   name == u"downloadSefPdf" || name == u"downloadSefXml";
        });
        QCOMPARE(names(offeredInvoiceActions(row, c.stornoSwitch, c.refreshed, false)), offered);
    }

    void labelsForTheDocument()
    {
        const database::Invoice exposed = sefRow(stornoReadySpec());
        QCOMPARE(invoiceActionLabel(InvoiceAction::cancel, exposed), QStringLiteral("Storniraj na SEF-u"));
        QCOMPARE(invoiceActionLabel(InvoiceAction::deleteDocument, exposed), QStringLiteral("Obriši"));

        const database::Invoice exposedAdvance = sefRow(with(stornoReadySpec(), [](SefSpec &s) {
            s.kind = QStringLiteral("advance");
            s.status = QStringLiteral("paid");
        }));
        // For cancel the advance wording wins over the SEF wording. Delete gets its special label
        // only when the row is both an advance and exposed: the exposed invoice above and the
        // local advance below keep "Obriši".
        QCOMPARE(invoiceActionLabel(InvoiceAction::cancel, exposedAdvance), QStringLiteral("Storniraj avansni račun"));
        QCOMPARE(invoiceActionLabel(InvoiceAction::deleteDocument, exposedAdvance),
                 QStringLiteral("Ukloni lokalnu kopiju"));

        const database::Invoice localAdvance = sefRow(with({}, [](SefSpec &s) { s.kind = QStringLiteral("advance"); }));
        QCOMPARE(invoiceActionLabel(InvoiceAction::cancel, localAdvance), QStringLiteral("Storniraj avansni račun"));
        QCOMPARE(invoiceActionLabel(InvoiceAction::deleteDocument, localAdvance), QStringLiteral("Obriši"));

        const database::Invoice plain = sefRow({});
        QCOMPARE(invoiceActionLabel(InvoiceAction::cancel, plain), QStringLiteral("Storniraj fakturu"));
        QCOMPARE(invoiceActionLabel(InvoiceAction::pay, plain), QStringLiteral("Označi plaćenom"));
    }

    void menuOfALocalSentInvoice()
    {
        const database::Invoice row = sefRow({});
        // Without the SEF services the list is sentLocal minus sendToSef, which makes 13 items. A
        // divider stands before the first item of each new group but not before the very first
        // item.
        const QList<InvoiceActionMenuItem> items =
            invoiceActionMenuItems(offeredInvoiceActions(row, false, false, false), row);
        QStringList dividersBefore;
        QStringList destructive;
        for (const InvoiceActionMenuItem &item : items) {
            if (item.dividerBefore)
                dividersBefore.append(invoiceActionName(item.action));
            if (item.destructive)
                destructive.append(item.label);
        }
        // Dividers right after "Ponovi" and after "Podeli".
        QCOMPARE(dividersBefore, QStringList({"preview", "cancel"}));
        QCOMPARE(destructive, QStringList({"Storniraj fakturu", "Obriši"}));
        // Third from the end is index 10 of 13, the last item of group 1, with cancel and delete
        // behind it.
        QCOMPARE(items.at(int(items.size()) - 3).label, QStringLiteral("Podeli"));
    }

    void sefReadFailureTexts()
    {
        QCOMPARE(SefReadFailure::values().size(), 12);
        QCOMPARE(SefReadFailure(SefReadFailure::tooLarge).text(),
                 QStringLiteral("SEF odgovor prelazi bezbedno ograničenje veličine."));
        // The delay is kept as given, in milliseconds. Any limits on it are applied by the retry,
        // not by the exception.
        const SefReadException error(SefReadFailure::rateLimited, 429, std::nullopt, std::nullopt,
                                     std::chrono::milliseconds(3000));
        QCOMPARE(error.message(), QStringLiteral("SEF ograničenje zahteva. Sačekajte pre nove provere."));
        QCOMPARE(error.kind(), QStringLiteral("SefReadException"));
        QCOMPARE(error.retryAfter()->count(), 3000);
    }
};

KORVIK_TEST_GUILESS_MAIN(InvoiceActionsTest)
#include "invoice_actions_test.moc"

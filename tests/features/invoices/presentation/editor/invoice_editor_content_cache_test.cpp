// The editor state remembers each row's part of the content and builds it again only after
// that row changed; the bank-account rule moves the baseline of an untouched new document
// only. Both must read exactly as if everything were built anew at every change.

#include "test_main.h"

#include "core/database/rows/bank_account.h"
#include "core/forms/description_editor/description_controller.h"
#include "features/invoices/presentation/editor/invoice_editor_page_state.h"

#include <QTest>

using namespace korvik::invoices;
namespace database = korvik::database;

namespace {

InvoiceItemFields::Values row(const QString &description, const QString &price, const QString &discount = "0")
{
    InvoiceItemFields::Values values = InvoiceEditorPageState::serviceRow();
    values.description = description;
    values.price = price;
    values.discount = discount;
    values.unit = QStringLiteral("sat");
    return values;
}

QStringList descriptions(const InvoiceContent &content)
{
    QStringList texts;
    for (const InvoiceItemDraft &item : content.items)
        texts << item.description;
    return texts;
}

database::BankAccount account(const QString &number)
{
    database::BankAccount result;
    result.id = 1;
    result.label = QStringLiteral("Glavni");
    result.accountNumber = number;
    result.currency = QStringLiteral("RSD");
    result.isDefault = true;
    return result;
}

} // namespace

class InvoiceEditorContentCacheTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rowsFollowEveryChange()
    {
        InvoiceEditorPageState state(InvoiceEditorInputs{}, QDate(2025, 3, 5));
        state.items().first()->description()->load(std::nullopt, QStringLiteral("Prva"));
        state.addItem(row(QStringLiteral("Druga"), QStringLiteral("100")));
        state.addItem(row(QStringLiteral("Treća"), QStringLiteral("200"), QStringLiteral("10")));
        QCOMPARE(descriptions(state.content()), (QStringList{"Prva", "Druga", "Treća"}));

        // One row's edit, and only its draft reads anew.
        state.items()[1]->setPrice(QStringLiteral("150,50"));
        QCOMPARE(state.content().items[1].unitPriceMinor, 15050);
        QCOMPARE(state.content().items[2].unitPriceMinor, 20000);
        state.items()[2]->description()->load(std::nullopt, QStringLiteral("Treća, izmenjena"));
        QCOMPARE(state.content().items[2].description, QStringLiteral("Treća, izmenjena"));
        // A number of that row changes after it: the description is the one just typed.
        const std::optional<QString> json = state.content().items[2].descriptionJson;
        state.items()[2]->setPrice(QStringLiteral("250"));
        QCOMPARE(state.content().items[2].unitPriceMinor, 25000);
        QCOMPARE(state.content().items[2].description, QStringLiteral("Treća, izmenjena"));
        QCOMPARE(state.content().items[2].descriptionJson, json);
        QCOMPARE(json, state.items()[2]->description()->document().encode());

        // A removed row's place may be taken by a new row at the same address: it reads its own.
        state.removeItem(state.items()[1]);
        for (int i = 0; i < 8; ++i) {
            state.addItem(row(QStringLiteral("Nova %1").arg(i), QString::number(10 + i)));
            QCOMPARE(state.content().items.last().description, QStringLiteral("Nova %1").arg(i));
            QCOMPARE(state.content().items.last().unitPriceMinor, (10 + i) * 100);
            state.removeItem(state.items().last());
        }
        QCOMPARE(descriptions(state.content()), (QStringList{"Prva", "Treća, izmenjena"}));

        // What a row's draft reads from the document: the item type and the discount mode.
        QCOMPARE(state.content().items[1].discountBasisPoints, 1000);
        state.set(&InvoiceEditorFields::fixedDiscountMode, true);
        QCOMPARE(state.content().items[1].discountBasisPoints, 0);
        state.set(&InvoiceEditorFields::fixedDiscountMode, false);
        QCOMPARE(state.content().items[1].discountBasisPoints, 1000);
        QCOMPARE(state.content().items[1].unit, std::optional<QString>(QStringLiteral("sat")));
        state.set(&InvoiceEditorFields::invoiceType, InvoiceType::simple);
        QCOMPARE(state.content().items[1].unit, std::optional<QString>(QStringLiteral("kom")));
        QCOMPARE(state.content().items[1].quantityMilli, 1000);

        // Rows replaced as a whole (a recovered draft) read their own values.
        std::vector<std::unique_ptr<InvoiceItemFields>> replaced;
        replaced.push_back(std::make_unique<InvoiceItemFields>(row(QStringLiteral("Zamenjena"), QStringLiteral("7"))));
        state.replaceItems(std::move(replaced));
        QCOMPARE(descriptions(state.content()), QStringList{QStringLiteral("Zamenjena")});
        QCOMPARE(state.content().items.first().unitPriceMinor, 700);
    }

    void accountRuleMovesTheBaselineOfAnUntouchedNewDocumentOnly()
    {
        const QList<database::BankAccount> accounts{account(QStringLiteral("160-0000000000001-11"))};

        InvoiceEditorPageState untouched(InvoiceEditorInputs{}, QDate(2025, 3, 5));
        untouched.finishLoading();
        QVERIFY(!untouched.hasUnsavedChanges());
        untouched.applyBankAccountRuleToBaseline(accounts);
        QCOMPARE(untouched.fields().paymentAccount, std::optional<QString>(accounts.first().accountNumber));
        QVERIFY(!untouched.hasUnsavedChanges());

        InvoiceEditorPageState typed(InvoiceEditorInputs{}, QDate(2025, 3, 5));
        typed.finishLoading();
        typed.items().first()->setPrice(QStringLiteral("100"));
        typed.applyBankAccountRuleToBaseline(accounts);
        QCOMPARE(typed.fields().paymentAccount, std::optional<QString>(accounts.first().accountNumber));
        QVERIFY(typed.hasUnsavedChanges());
        // Undoing the typing leaves only the rule's account: that is no change of the user's
        // only for an untouched document, so this one stays changed.
        typed.items().first()->setPrice(QString());
        QVERIFY(typed.hasUnsavedChanges());

        // A rule that changes nothing leaves the baseline alone.
        const std::optional<QString> baseline = untouched.fields().baseline;
        const quint64 changes = untouched.changeCount();
        untouched.applyBankAccountRuleToBaseline(accounts);
        QCOMPARE(untouched.changeCount(), changes);
        QCOMPARE(untouched.fields().baseline, baseline);
    }
};

KORVIK_TEST_GUILESS_MAIN(InvoiceEditorContentCacheTest)
#include "invoice_editor_content_cache_test.moc"

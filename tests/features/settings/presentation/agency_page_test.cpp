/*
 * Drives the agency settings page, its bank-account dialog and the agency form through their
 * widgets, and checks the outcome in what is shown, what the page object holds and what the
 * database stores. Each test function builds its own SettingsPageFixture, so no state passes from
 * one test to the next. open() adds an agency and brings the page up, and useDialog() fills in the
 * account dialog. Work started by a click can finish later on the event loop, so a QTRY_ check
 * waits for the first visible result and plain checks follow once it has passed.
 */
#include "app/design/design_top_bar.h"
#include "app/hooks/task_runner.h"
#include "core/forms/ui/draft_back_guard.h"
#include "core/forms/ui/form_field.h"
#include "core/forms/ui/module_exit_scope.h"
#include "features/settings/domain/invoice_settings.h"
#include "features/settings/presentation/agency_form_page.h"
#include "features/settings/presentation/agency_page.h"
#include "features/settings/presentation/sef_agency_section.h"
#include "settings_page_fixture.h"
#include "test_main.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

using namespace korvik;
using settings::AgencyPage;
using settings::testing::SettingsPageFixture;

namespace {

// The length matters as well: the saved-key text below reports these 36 characters.
const QString kKey = QStringLiteral("a3f1c2e4-5b6d-47e8-9f0a-1b2c3d4e5f60");

struct AccountDialogInput
{
    QString label;
    QString number;
    // Left out by callers that write just {label, number}, which keeps the box unticked.
    bool makeDefault = false;
};

} // namespace

class AgencyPageTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void addedAccountBecomesTheDefaultAndShows();
    void accountsAreMadeDefaultAndDeleted();
    void refusedAccountShowsItsReason_data();
    void refusedAccountShowsItsReason();
    void cancelledDialogChangesNothing();
    void savedSefKeyIsNeverShownAgain();
    void sefSwitchesFollowTheRepository();
    void smallTaxpayerSwitchWritesTheDefaults();
    void agencyFormValidatesAndSavesTheCompanyData();
    void errorUnderAFieldGoesOnceItIsValid_data();
    void errorUnderAFieldGoesOnceItIsValid();
    void accountCheckWarnsWhereTheNumberIsTyped_data();
    void accountCheckWarnsWhereTheNumberIsTyped();
    void dialogWithInputAsksBeforeItCloses_data();
    void dialogWithInputAsksBeforeItCloses();
    void dialogWithoutInputClosesOnAPressBeside();
    void leavingTheSectionAsksTheDialogFirst();

private:
    // Gives null when the page does not come up or its SEF section is not loaded in time, so
    // callers check the result before they use it. The wait is here because tests read the SEF
    // widgets and configuration right after opening.
    AgencyPage *open(SettingsPageFixture &f)
    {
        f.addAgency();
        AgencyPage *page = f.show<AgencyPage>([] { return new AgencyPage; });
        if (page && !QTest::qWaitFor([page] { return page->sefSection()->isLoaded(); }))
            return nullptr;
        return page;
    }
    // Fills and confirms (or cancels) the bank-account dialog opened by `open`.
    bool useDialog(SettingsPageFixture &f, QPushButton *open, const AccountDialogInput &input, bool confirm = true)
    {
        // The page takes one change of the accounts at a time: the last one has to be over.
        auto *page = f.navigator->findChild<AgencyPage *>();
        if (!QTest::qWaitFor([page] { return !page->isBusy(); }))
            return false;
        open->click();
        // The dialog comes up some time after the click. Its confirm button stands for the whole
        // dialog: once that is visible, the fields are used without further checks.
        if (!QTest::qWaitFor([&f] { return f.visible(QStringLiteral("bankAccountDialog-confirm")) != nullptr; }))
            return false;
        f.visible<QLineEdit>(QStringLiteral("bankAccount-label"))->setText(input.label);
        f.visible<QLineEdit>(QStringLiteral("bankAccount-number"))->setText(input.number);
        f.visible<QCheckBox>(QStringLiteral("bankAccount-default"))->setChecked(input.makeDefault);
        f.visible(confirm ? QStringLiteral("bankAccountDialog-confirm") : QStringLiteral("bankAccountDialog-cancel"))
            ->click();
        // True means only that the dialog was filled and the button pressed. Storing or refusing
        // the account goes on after this, so the caller has to wait for the list or the notice
        // itself.
        return true;
    }
    // Gives an empty string while there is no row for the number, so QTRY_COMPARE can poll it
    // until the row appears.
    static QString titleOf(AgencyPage *page, const QString &number)
    {
        auto *row = page->findChild<QWidget *>(QStringLiteral("bankAccount-") + number);
        return row ? row->findChild<QLabel *>(QStringLiteral("bankAccountTitle"))->text() : QString();
    }
    // Every text the page shows or hands to assistive technology.
    static QStringList shownTexts(QWidget *root)
    {
        QStringList texts;
        // The search is recursive and takes hidden widgets too: a text need not be on screen to
        // count.
        for (QWidget *widget : root->findChildren<QWidget *>()) {
            texts << widget->toolTip() << widget->accessibleName() << widget->accessibleDescription();
            if (auto *label = qobject_cast<QLabel *>(widget))
                texts << label->text();
            // For a password field text() is the real content and displayText() the masked one.
            // Taking both means that a key left behind in the field is found.
            if (auto *edit = qobject_cast<QLineEdit *>(widget))
                texts << edit->text() << edit->placeholderText() << edit->displayText();
            if (auto *button = qobject_cast<QAbstractButton *>(widget))
                texts << button->text();
        }
        return texts;
    }
};

void AgencyPageTest::addedAccountBecomesTheDefaultAndShows()
{
    SettingsPageFixture f;
    AgencyPage *page = open(f);
    QVERIFY(page);
    QVERIFY(page->findChild<QLabel *>(QStringLiteral("bankAccountsEmpty")));
    // The blanks around the number are there to be trimmed: the row is found, and the number
    // stored, without them.
    QVERIFY(useDialog(f, f.visible(QStringLiteral("bankAccountAdd")),
                      {QStringLiteral("Glavni račun"), QStringLiteral(" 160-0000000012345-67 ")}));
    QTRY_COMPARE(page->bankAccounts().size(), 1);
    // The dialog's default box was left unticked, so the first account has to become the default
    // by itself.
    QVERIFY(page->bankAccounts().first().isDefault);
    QCOMPARE(titleOf(page, QStringLiteral("160-0000000012345-67")), QStringLiteral("Glavni račun · Podrazumevani"));
    // The company row carries the default account's number too, and has to follow the list.
    QCOMPARE(f.value(QStringLiteral("SELECT bank_account FROM companies")),
             database::SqlValue(QStringLiteral("160-0000000012345-67")));
    // The settings are read anew: the company's account is the default's.
    QTRY_COMPARE(testsupport::waitForTask(f.container->future(app::invoiceSettingsProvider)).bankAccount,
                 std::optional<QString>(QStringLiteral("160-0000000012345-67")));
}

void AgencyPageTest::accountsAreMadeDefaultAndDeleted()
{
    SettingsPageFixture f;
    AgencyPage *page = open(f);
    QVERIFY(page);
    QVERIFY(useDialog(f, f.visible(QStringLiteral("bankAccountAdd")), {QStringLiteral("Prvi"), QStringLiteral("111")}));
    QTRY_COMPARE(page->bankAccounts().size(), 1);
    // The second account asks to be the default, so the mark has to move: 222 gains the suffix and
    // 111 loses it.
    QVERIFY(useDialog(f, f.visible(QStringLiteral("bankAccountAdd")),
                      {QStringLiteral("Drugi"), QStringLiteral("222"), true}));
    QTRY_COMPARE(page->bankAccounts().size(), 2);
    QTRY_COMPARE(titleOf(page, QStringLiteral("222")), QStringLiteral("Drugi · Podrazumevani"));
    QCOMPARE(titleOf(page, QStringLiteral("111")), QStringLiteral("Prvi"));

    // "Postavi kao podrazumevani" on the first one.
    page->findChild<QWidget *>(QStringLiteral("bankAccount-111"))
        ->findChild<QPushButton *>(QStringLiteral("bankAccountDefault"))
        ->click();
    QTRY_COMPARE(titleOf(page, QStringLiteral("111")), QStringLiteral("Prvi · Podrazumevani"));
    QCOMPARE(f.value(QStringLiteral("SELECT bank_account FROM companies")), database::SqlValue(QStringLiteral("111")));

    // Deleting asks first; "Otkaži" keeps the account.
    auto remove = [page](const QString &number) {
        // The row is looked up anew on each call, so no pointer to it is kept across a change of
        // the list.
        page->findChild<QWidget *>(QStringLiteral("bankAccount-") + number)
            ->findChild<QPushButton *>(QStringLiteral("bankAccountDelete"))
            ->click();
    };
    remove(QStringLiteral("111"));
    QTRY_VERIFY(f.visible(QStringLiteral("bankAccountDeleteDialog-cancel")));
    f.visible(QStringLiteral("bankAccountDeleteDialog-cancel"))->click();
    // There is nothing to wait for when a delete must not happen, so a wrong one gets 50 ms to
    // show before the accounts are counted.
    QTest::qWait(50);
    QCOMPARE(page->bankAccounts().size(), 2);
    remove(QStringLiteral("111"));
    QTRY_VERIFY(f.visible(QStringLiteral("bankAccountDeleteDialog-confirm")));
    f.visible(QStringLiteral("bankAccountDeleteDialog-confirm"))->click();
    QTRY_COMPARE(page->bankAccounts().size(), 1);
    // The one left becomes the default.
    QTRY_COMPARE(titleOf(page, QStringLiteral("222")), QStringLiteral("Drugi · Podrazumevani"));
    QCOMPARE(f.value(QStringLiteral("SELECT bank_account FROM companies")), database::SqlValue(QStringLiteral("222")));
}

// Each row is tried as a second account next to an existing 111. The first two fail on a blank
// field, where a label of two spaces counts as blank too, and the third on a number already in
// use.
void AgencyPageTest::refusedAccountShowsItsReason_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("reason");
    QTest::newRow("blank label") << QStringLiteral("  ") << QStringLiteral("333")
                                 << QStringLiteral("Naziv računa je obavezan.");
    QTest::newRow("blank number") << QStringLiteral("Treći") << QString() << QStringLiteral("Broj računa je obavezan.");
    QTest::newRow("number taken") << QStringLiteral("Treći") << QStringLiteral("111")
                                  << QStringLiteral("Bankovni račun sa tim brojem već postoji.");
}

void AgencyPageTest::refusedAccountShowsItsReason()
{
    QFETCH(QString, label);
    QFETCH(QString, number);
    QFETCH(QString, reason);
    SettingsPageFixture f;
    AgencyPage *page = open(f);
    QVERIFY(page);
    QVERIFY(useDialog(f, f.visible(QStringLiteral("bankAccountAdd")), {QStringLiteral("Prvi"), QStringLiteral("111")}));
    QTRY_COMPARE(page->bankAccounts().size(), 1);
    QVERIFY(useDialog(f, f.visible(QStringLiteral("bankAccountAdd")), {label, number}));
    QTRY_COMPARE(f.notice(), reason);
    f.closeNotice();
    // The page and the table are both checked, so a refused account can neither stay in the list
    // nor slip into the database: one account before, one after.
    QCOMPARE(page->bankAccounts().size(), 1);
    QCOMPARE(f.value(QStringLiteral("SELECT count(*) FROM bank_accounts")), database::SqlValue(qint64(1)));
}

void AgencyPageTest::cancelledDialogChangesNothing()
{
    SettingsPageFixture f;
    AgencyPage *page = open(f);
    QVERIFY(page);
    QVERIFY(useDialog(f, f.visible(QStringLiteral("bankAccountAdd")), {QStringLiteral("Prvi"), QStringLiteral("111")},
                      false));
    QTRY_VERIFY(!f.visible(QStringLiteral("bankAccountDialog-confirm")));
    // The dialog is gone at this point, but a stray save could still be under way, hence the pause
    // before both counts.
    QTest::qWait(50);
    QVERIFY(page->bankAccounts().isEmpty());
    QCOMPARE(f.value(QStringLiteral("SELECT count(*) FROM bank_accounts")), database::SqlValue(qint64(0)));
}

// Follows the key through its whole life: typed, saved, searched for in the shown texts and in
// both stores, seen from a reopened page, and deleted. The page may tell the key's length but not
// its content.
void AgencyPageTest::savedSefKeyIsNeverShownAgain()
{
    SettingsPageFixture f;
    AgencyPage *page = open(f);
    QVERIFY(page);
    auto *key = page->findChild<QLineEdit *>(QStringLiteral("sef-apiKey"));
    QCOMPARE(key->echoMode(), QLineEdit::Password);
    QCOMPARE(page->findChild<QLabel *>(QStringLiteral("sef-keyState"))->text(),
             QStringLiteral("API ključ nije sačuvan."));
    key->setText(kKey);
    page->findChild<QPushButton *>(QStringLiteral("sef-saveKey"))->click();
    QTRY_COMPARE(page->findChild<QLabel *>(QStringLiteral("sef-keyState"))->text(),
                 QStringLiteral("API ključ je sačuvan (dužina: 36 znakova)."));
    // The notice is expected to be up by the time the state label has changed, so it is not waited
    // for.
    QCOMPARE(f.notice(), QStringLiteral("API ključ je sačuvan."));
    QVERIFY(key->text().isEmpty());
    // The search starts at the navigator and not at the page, so whatever else the navigator holds
    // at this moment is covered too.
    for (const QString &text : shownTexts(f.navigator.get()))
        QVERIFY2(!text.contains(kKey), qPrintable(text));
    // The key is in the credential store, and only there.
    QStringList holding;
    for (auto it = f.credentials->entries().cbegin(); it != f.credentials->entries().cend(); ++it)
        if (it.value() == kKey)
            holding << it.key();
    QCOMPARE(holding.size(), 1);
    // The entry's name includes the environment, here demo. The key is kept per environment, which
    // is why production has none in the next test.
    QVERIFY(holding.first().endsWith(QStringLiteral("_sef_agency_1_demo_api_key")));
    // The names come from keys(), so getString() has a value to dereference.
    for (const QString &name : f.preferences->keys())
        QVERIFY(!f.preferences->getString(name)->contains(kKey));
    QCOMPARE(page->findChild<QLabel *>(QStringLiteral("sef-verified"))->text(), QStringLiteral("Veza nije proverena"));
    // A reopened page knows the same, and still never the key.
    f.navigator->pop();
    // Shown directly and not through open(), which would add the agency a second time. The old
    // page is not touched after the pop; the new one loads for itself.
    auto *again = f.show<AgencyPage>([] { return new AgencyPage; });
    QTRY_VERIFY(again->sefSection()->isLoaded());
    QCOMPARE(again->findChild<QLabel *>(QStringLiteral("sef-keyState"))->text(),
             QStringLiteral("API ključ je sačuvan (dužina: 36 znakova)."));
    QVERIFY(again->findChild<QLineEdit *>(QStringLiteral("sef-apiKey"))->text().isEmpty());

    // Deleting it asks first, then the state says no key.
    again->findChild<QPushButton *>(QStringLiteral("sef-deleteKey"))->click();
    QTRY_VERIFY(f.visible(QStringLiteral("sefDeleteKeyDialog-confirm")));
    f.visible(QStringLiteral("sefDeleteKeyDialog-confirm"))->click();
    QTRY_COMPARE(again->findChild<QLabel *>(QStringLiteral("sef-keyState"))->text(),
                 QStringLiteral("API ključ nije sačuvan."));
}

// The steps build on each other: switching on is refused without a key, then a key is saved, then
// switching on works, and only then is the environment changed, so that there is an enabled state
// to lose.
void AgencyPageTest::sefSwitchesFollowTheRepository()
{
    SettingsPageFixture f;
    AgencyPage *page = open(f);
    QVERIFY(page);
    auto *enabled = page->findChild<QCheckBox *>(QStringLiteral("sef-enabled"));
    // Without a key SEF cannot be switched on, and says why.
    enabled->click();
    QTRY_COMPARE(f.notice(), QStringLiteral("Unesite API ključ za DEMO SEF."));
    f.closeNotice();
    QTRY_VERIFY(!page->sefSection()->isBusy());
    // The click ticked the box by itself, as checkboxes do. After the refusal it has to be back at
    // what is stored.
    QVERIFY(!enabled->isChecked());

    page->findChild<QLineEdit *>(QStringLiteral("sef-apiKey"))->setText(kKey);
    page->findChild<QPushButton *>(QStringLiteral("sef-saveKey"))->click();
    QTRY_VERIFY(page->sefSection()->configuration()->hasUsableApiKey);
    // A usable key and an idle section are waited for separately, so that the next click does not
    // land in the middle of the save.
    QTRY_VERIFY(!page->sefSection()->isBusy());
    enabled->click();
    QTRY_VERIFY(page->sefSection()->configuration()->enabled);
    QVERIFY(enabled->isChecked());
    QCOMPARE(page->findChild<QLabel *>(QStringLiteral("sef-status"))->text(), QStringLiteral("DEMO SEF · uključen"));

    // Production has no key and no verified connection: SEF goes off there.
    page->sefSection()->findChild<QAbstractButton *>(QStringLiteral("segment-SEF"))->click();
    // Once the environment has changed, the rest of the configuration has to have changed with it,
    // so the checks below do not wait.
    QTRY_COMPARE(page->sefSection()->configuration()->environment, invoices::SefEnvironment::production);
    QVERIFY(!page->sefSection()->configuration()->enabled);
    QVERIFY(!page->sefSection()->configuration()->hasUsableApiKey);
    QCOMPARE(page->findChild<QLabel *>(QStringLiteral("sef-status"))->text(), QStringLiteral("SEF · isključen"));
}

void AgencyPageTest::smallTaxpayerSwitchWritesTheDefaults()
{
    SettingsPageFixture f;
    AgencyPage *page = open(f);
    QVERIFY(page);
    auto *box = page->findChild<QCheckBox *>(QStringLiteral("sef-smallTaxpayer"));
    QVERIFY(!box->isChecked());
    box->click();
    QTRY_COMPARE(f.value(QStringLiteral("SELECT sef_default_tax_category FROM companies")),
                 database::SqlValue(QStringLiteral("SS")));
    // Only the first column is polled; the second is compared at once, so both are expected to be
    // written together.
    QCOMPARE(f.value(QStringLiteral("SELECT sef_default_tax_exemption_reason_code FROM companies")),
             database::SqlValue(QStringLiteral("PDV-RS-33")));
    // The value can be in the database before the section has finished, so the box is read, and
    // clicked again, only when the section is idle.
    QTRY_VERIFY(!page->sefSection()->isBusy());
    QVERIFY(box->isChecked());
    box->click();
    // An empty SqlValue means the column holds nothing: unticking clears the category and does not
    // put another one in its place.
    QTRY_COMPARE(f.value(QStringLiteral("SELECT sef_default_tax_category FROM companies")), database::SqlValue());
    QTRY_VERIFY(!page->sefSection()->isBusy());
    QVERIFY(!box->isChecked());
}

void AgencyPageTest::agencyFormValidatesAndSavesTheCompanyData()
{
    SettingsPageFixture f;
    AgencyPage *page = open(f);
    QVERIFY(page);
    QTRY_COMPARE(page->findChild<QLabel *>(QStringLiteral("agencyName"))->text(), QStringLiteral("Studio Sever"));
    page->findChild<QPushButton *>(QStringLiteral("agencyEdit"))->click();
    settings::AgencyFormPage *form = nullptr;
    // The assignment runs on each poll, so `form` is set as soon as the check passes. The inner
    // parentheses mark it as intended.
    QTRY_VERIFY((form = f.navigator->findChild<settings::AgencyFormPage *>()));
    QVERIFY(!form->isFirstRun());
    QVERIFY(form->findChild<design::DesignTopBar *>());
    // Accounts of an existing agency are managed on the page, so this form has no field for them.
    // The first-run form, used further down, has one.
    QVERIFY(!form->field(QStringLiteral("bankAccount")));
    QCOMPARE(form->saveButton()->text(), QStringLiteral("Sačuvaj"));
    QTRY_VERIFY(form->isLoaded());
    auto edit = [form](const QString &key) { return qobject_cast<QLineEdit *>(form->field(key)->input()); };
    QCOMPARE(edit(QStringLiteral("taxId"))->text(), QStringLiteral("100200300"));

    // Only the name is cleared, yet the notice also lists the address and the city: the agency
    // added by the fixture has neither, and one save reports all the failing fields together.
    edit(QStringLiteral("name"))->clear();
    form->saveButton()->click();
    QTRY_COMPARE(f.notice(), QStringLiteral("Ispravite sledeće podatke:\nNaziv agencije: Unesite naziv agencije\n"
                                            "Adresa: Unesite adresu\nMesto: Unesite mesto"));
    f.closeNotice();
    // Two routes are the page and the form on top of it: the refused save has left the form open.
    QCOMPARE(f.navigator->routes().size(), 2);

    edit(QStringLiteral("name"))->setText(QStringLiteral("  Studio Jug  "));
    edit(QStringLiteral("address"))->setText(QStringLiteral("Glavna 2"));
    edit(QStringLiteral("city"))->setText(QStringLiteral("Niš"));
    // A phone of blanks only has to end up as no value in the database, which the last check of
    // this test reads back.
    edit(QStringLiteral("phone"))->setText(QStringLiteral("   "));
    form->saveButton()->click();
    // A successful save closes the form, so the page is the one route left. Its labels then have
    // to take on the new data, with the name trimmed to "Studio Jug".
    QTRY_COMPARE(f.navigator->routes().size(), 1);
    QTRY_COMPARE(page->findChild<QLabel *>(QStringLiteral("agencyName"))->text(), QStringLiteral("Studio Jug"));
    QVERIFY(
        page->findChild<QLabel *>(QStringLiteral("agencyDetails"))->text().contains(QStringLiteral("Glavna 2, Niš")));
    QCOMPARE(f.value(QStringLiteral("SELECT phone FROM companies")), database::SqlValue());
}

// Each row names a field by its key, with a text that fails, the error it brings and a text that
// passes. The email row fails on its form and not on being blank, so it goes on failing while the
// valid text is only partly typed.
void AgencyPageTest::errorUnderAFieldGoesOnceItIsValid_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("invalid");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("valid");
    QTest::newRow("name") << QStringLiteral("name") << QStringLiteral("  ") << QStringLiteral("Unesite naziv agencije")
                          << QStringLiteral("Studio Jug");
    QTest::newRow("tax id") << QStringLiteral("taxId") << QString() << QStringLiteral("Unesite PIB")
                            << QStringLiteral("100200300");
    QTest::newRow("registration number") << QStringLiteral("registrationNumber") << QString()
                                         << QStringLiteral("Unesite matični broj") << QStringLiteral("60012345");
    QTest::newRow("address") << QStringLiteral("address") << QString() << QStringLiteral("Unesite adresu")
                             << QStringLiteral("Glavna 2");
    QTest::newRow("city") << QStringLiteral("city") << QString() << QStringLiteral("Unesite mesto")
                          << QStringLiteral("Beograd");
    QTest::newRow("email") << QStringLiteral("email") << QStringLiteral("studio@")
                           << QStringLiteral("Unesite ispravnu email adresu") << QStringLiteral("studio@jug.rs");
}

void AgencyPageTest::errorUnderAFieldGoesOnceItIsValid()
{
    QFETCH(QString, key);
    QFETCH(QString, invalid);
    QFETCH(QString, error);
    QFETCH(QString, valid);
    SettingsPageFixture f;
    f.addAgency();
    // The form is opened straight away, without the agency page beneath it; false makes it the
    // form for an existing agency.
    settings::AgencyFormPage *form =
        f.show<settings::AgencyFormPage>([] { return new settings::AgencyFormPage(false); });
    QVERIFY(form);
    QTRY_VERIFY(form->isLoaded());
    forms::FormField *field = form->field(key);
    auto *edit = qobject_cast<QLineEdit *>(field->input());
    edit->setText(invalid);
    form->saveButton()->click();
    // Other fields can fail along with the one under test, such as the address and city the added
    // agency lacks. The notice therefore only has to be there, and the exact text is checked on
    // the field.
    QTRY_VERIFY(!f.notice().isEmpty());
    f.closeNotice();
    QCOMPARE(field->errorText(), std::optional<QString>(error));
    // Searches by the text and not by an object name, so null means that no label in the field
    // holds the error any more.
    const auto errorLabel = [field, &error]() -> QLabel * {
        for (QLabel *label : field->findChildren<QLabel *>())
            if (label->text() == error)
                return label;
        return nullptr;
    };
    QVERIFY(errorLabel() && errorLabel()->isVisible());

    // Typed over what was there: the error stays while the text is not yet valid.
    edit->setFocus(Qt::OtherFocusReason);
    // With everything selected, the first key replaces the invalid text and is not added to it.
    edit->selectAll();
    QTest::keyClicks(edit, valid.left(1));
    // After one key the email is just "s", which is still no address. For the other fields one
    // character may already be enough, so nothing is checked for them here.
    if (key == QLatin1String("email"))
        QCOMPARE(field->errorText(), std::optional<QString>(error));
    QTest::keyClicks(edit, valid.mid(1));
    // There is no save in between: typing alone has to take the error away.
    QCOMPARE(field->errorText(), std::nullopt);
    QVERIFY(!field->hasError());
    QVERIFY(!errorLabel());
}

// Read as one number of 18 digits, the account ending in 95 leaves 1 when divided by 97, as the
// mod 97 check asks; with 67 at the end it leaves 70. The row without dashes has the same digits
// as the valid one. A blank number brings no warning.
void AgencyPageTest::accountCheckWarnsWhereTheNumberIsTyped_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<bool>("warned");
    QTest::newRow("control digits wrong") << QStringLiteral("160-0000000012345-67") << true;
    QTest::newRow("not an account") << QStringLiteral("160-12") << true;
    QTest::newRow("control digits right") << QStringLiteral("160-0000000012345-95") << false;
    QTest::newRow("eighteen digits right") << QStringLiteral("160000000001234595") << false;
    QTest::newRow("blank") << QString() << false;
}

// Puts the same number through two places, the first-run form and the account dialog. Each has a
// block and a fixture of its own, so the first database and its windows are gone before the second
// part starts.
void AgencyPageTest::accountCheckWarnsWhereTheNumberIsTyped()
{
    QFETCH(QString, number);
    QFETCH(bool, warned);
    const std::optional<QString> warning =
        warned ? std::optional(QStringLiteral("Račun primaoca nije validan (format ili kontrolni broj)."))
               : std::nullopt;

    // The first-run agency form, with its account field.
    {
        // No agency is added here, since this form is the one that sets up the first.
        SettingsPageFixture f;
        settings::AgencyFormPage *form =
            f.show<settings::AgencyFormPage>([] { return new settings::AgencyFormPage(true); });
        QVERIFY(form);
        QTRY_VERIFY(form->isLoaded());
        forms::FormField *field = form->field(QStringLiteral("bankAccount"));
        auto *edit = qobject_cast<QLineEdit *>(field->input());
        edit->setFocus(Qt::OtherFocusReason);
        QTest::keyClicks(edit, number);
        // The focus leaves the field before the warning is read, as a number still being typed
        // would look wrong anyway.
        form->field(QStringLiteral("name"))->input()->setFocus(Qt::TabFocusReason);
        QCOMPARE(field->warningText(), warning);
        // A warning, not an error: the form saves, the number as typed.
        for (const char *key : {"name", "taxId", "registrationNumber", "address", "city"})
            qobject_cast<QLineEdit *>(form->field(QString::fromLatin1(key))->input())->setText(QStringLiteral("1"));
        // The text "1" is enough for the five fields filled above, so whether the save goes
        // through depends on the account number alone.
        form->saveButton()->click();
        QTRY_COMPARE(f.value(QStringLiteral("SELECT setup_completed FROM companies")), database::SqlValue(qint64(1)));
        QCOMPARE(field->errorText(), std::nullopt);
        // For the blank row it is enough that the setup was completed; what the column holds then
        // is left open.
        if (!number.isEmpty())
            QCOMPARE(f.value(QStringLiteral("SELECT bank_account FROM companies")), database::SqlValue(number));
    }
    // The bank-account dialog: warned while it is open, the account still stored.
    {
        SettingsPageFixture f;
        AgencyPage *page = open(f);
        QVERIFY(page);
        // useDialog() would press the button right after filling in the fields, but here the
        // warning has to be read while the dialog is open, so the steps are done one by one.
        f.visible(QStringLiteral("bankAccountAdd"))->click();
        QTRY_VERIFY(f.visible(QStringLiteral("bankAccountDialog-confirm")));
        auto *field = f.visible<forms::FormField>(QStringLiteral("bankAccount-numberField"));
        QVERIFY(field);
        f.visible<QLineEdit>(QStringLiteral("bankAccount-label"))->setText(QStringLiteral("Glavni"));
        auto *edit = f.visible<QLineEdit>(QStringLiteral("bankAccount-number"));
        edit->setFocus(Qt::OtherFocusReason);
        QTest::keyClicks(edit, number);
        f.visible<QLineEdit>(QStringLiteral("bankAccount-label"))->setFocus(Qt::TabFocusReason);
        QCOMPARE(field->warningText(), warning);
        if (warned) {
            // Mended in place, the warning goes at once.
            edit->setFocus(Qt::OtherFocusReason);
            edit->setText(QStringLiteral("160-0000000012345-95"));
            QCOMPARE(field->warningText(), std::nullopt);
            // The wrong number goes back in, so that the confirm below stores a number that
            // carries the warning.
            edit->setText(number);
        }
        // An account without a number is refused, as the test of refused accounts shows, so the
        // blank row has nothing to store and ends here.
        if (number.isEmpty())
            return;
        f.visible(QStringLiteral("bankAccountDialog-confirm"))->click();
        QTRY_COMPARE(page->bankAccounts().size(), 1);
        // The number is kept as typed, with its dashes or without them.
        QCOMPARE(page->bankAccounts().first().accountNumber, number);
    }
}

// The rows combine two ways out, a press beside the dialog and Escape, with two answers, discard
// and save. `stored` is how many accounts there have to be afterwards.
void AgencyPageTest::dialogWithInputAsksBeforeItCloses_data()
{
    QTest::addColumn<bool>("byEscape");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("stored");
    QTest::newRow("press beside, discard") << false << QStringLiteral("draftLeaveDiscard") << 0;
    QTest::newRow("press beside, save") << false << QStringLiteral("draftLeaveSave") << 1;
    QTest::newRow("escape, discard") << true << QStringLiteral("draftLeaveDiscard") << 0;
    QTest::newRow("escape, save") << true << QStringLiteral("draftLeaveSave") << 1;
}

// Tries to leave a filled dialog twice. The first attempt is answered with "stay" and has to bring
// the same dialog back with its input; the second gets the row's answer and has to close it.
void AgencyPageTest::dialogWithInputAsksBeforeItCloses()
{
    QFETCH(bool, byEscape);
    QFETCH(QString, answer);
    QFETCH(int, stored);
    SettingsPageFixture f;
    AgencyPage *page = open(f);
    QVERIFY(page);
    f.visible(QStringLiteral("bankAccountAdd"))->click();
    QTRY_VERIFY(f.visible(QStringLiteral("bankAccountDialog-confirm")));
    // The dialog is a route of its own. It is kept to compare with later, and as the target for
    // keys and presses.
    app::navigation::Route *dialog = f.navigator->currentRoute();
    f.visible<QLineEdit>(QStringLiteral("bankAccount-label"))->setText(QStringLiteral("Glavni"));
    f.visible<QLineEdit>(QStringLiteral("bankAccount-number"))->setText(QStringLiteral("160-0000000012345-95"));
    // Two presses apart, or the second would be a double click.
    const auto leaveOnce = [&](QPoint beside) {
        // The point counts from the corner of the whole route, which also covers the space around
        // the dialog, so (4, 4) lies beside it. Escape makes no use of the point.
        if (byEscape)
            QTest::keyClick(dialog, Qt::Key_Escape);
        else
            QTest::mouseClick(dialog, Qt::LeftButton, {}, beside);
    };

    leaveOnce(QPoint(4, 4));
    QTRY_VERIFY(f.visible(QStringLiteral("draftLeaveStay")));
    // Three routes: the page, the dialog and the question on top. Staying takes only the question
    // away, which leaves two.
    QCOMPARE(f.navigator->routes().size(), 3);
    f.visible(QStringLiteral("draftLeaveStay"))->click();
    QTRY_COMPARE(f.navigator->routes().size(), 2);
    QCOMPARE(f.navigator->currentRoute(), dialog);
    QCOMPARE(f.visible<QLineEdit>(QStringLiteral("bankAccount-label"))->text(), QStringLiteral("Glavni"));
    auto *guard = dialog->findChild<forms::DraftBackGuard *>();
    // The second attempt waits until the guard is done with the first, so that the two do not
    // overlap.
    QTRY_VERIFY(!guard->busy());

    leaveOnce(QPoint(40, 200));
    QTRY_VERIFY(f.visible(answer));
    f.visible(answer)->click();
    // Both answers close the question and the dialog, which leaves the page alone.
    QTRY_COMPARE(f.navigator->routes().size(), 1);
    QTRY_COMPARE(page->bankAccounts().size(), stored);
    // After a discard the list is empty from the start, so the check above passes at once. The
    // pause gives a wrong save time to reach the table.
    QTest::qWait(50);
    QCOMPARE(f.value(QStringLiteral("SELECT count(*) FROM bank_accounts")), database::SqlValue(qint64(stored)));
}

void AgencyPageTest::dialogWithoutInputClosesOnAPressBeside()
{
    SettingsPageFixture f;
    AgencyPage *page = open(f);
    QVERIFY(page);
    f.visible(QStringLiteral("bankAccountAdd"))->click();
    QTRY_VERIFY(f.visible(QStringLiteral("bankAccountDialog-confirm")));
    // Nothing was typed, so one press is enough: the routes go from two to one and no question
    // comes up.
    QTest::mouseClick(f.navigator->currentRoute(), Qt::LeftButton, {}, QPoint(4, 4));
    QTRY_COMPARE(f.navigator->routes().size(), 1);
    QVERIFY(!f.visible(QStringLiteral("draftLeaveStay")));
}

// What the shell does when another section ("Početna") is chosen: it asks the guard of each
// route of the section, topmost first, and stays when one says no.
void AgencyPageTest::leavingTheSectionAsksTheDialogFirst()
{
    SettingsPageFixture f;
    forms::ModuleExitController section;
    // In place before the page and the dialog are opened; the dialog's route has to turn up in
    // `section` further down.
    new forms::ModuleExitScope(f.navigator.get(), &section);
    AgencyPage *page = open(f);
    QVERIFY(page);
    f.visible(QStringLiteral("bankAccountAdd"))->click();
    QTRY_VERIFY(f.visible(QStringLiteral("bankAccountDialog-confirm")));
    app::navigation::Route *dialog = f.navigator->currentRoute();
    // The dialog has to be known to the controller before the controller is asked about it.
    QTRY_VERIFY(section.contains(dialog));
    f.visible<QLineEdit>(QStringLiteral("bankAccount-label"))->setText(QStringLiteral("Glavni"));

    // Empty while the question is open, then true or false. This tells "no answer yet" from
    // "stay", which a plain bool could not.
    std::optional<bool> leave;
    // A coroutine lambda reads its captures from the lambda object, so `ask` is a named variable
    // that lives on while the task waits. Calling a temporary lambda here would leave the captures
    // dangling.
    auto ask = [&section, dialog, &leave]() -> QCoro::Task<> { leave = co_await section.confirmLeave(dialog); };
    // Started without waiting for its end: the task only finishes once the test itself has pressed
    // a button in the question.
    app::startTask(ask());
    QTRY_VERIFY(f.visible(QStringLiteral("draftLeaveStay")));
    f.visible(QStringLiteral("draftLeaveStay"))->click();
    QTRY_COMPARE(leave, std::optional<bool>(false));
    QCOMPARE(f.navigator->currentRoute(), dialog);
    QCOMPARE(f.visible<QLineEdit>(QStringLiteral("bankAccount-label"))->text(), QStringLiteral("Glavni"));
}

KORVIK_TEST_MAIN(AgencyPageTest)
#include "agency_page_test.moc"

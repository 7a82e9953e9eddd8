/*
 * Checks how the invoice settings live in the one row of the companies table. Reading them creates
 * that row with defaults if the table is empty, save() writes a whole value, and update() applies
 * a function to what is stored at that moment. Adding a note and the small taxpayer switch change
 * their own columns and leave the row's time alone. Reads also run the legacy bank account rule,
 * and a second company row makes the operations refuse. Results are checked both through the
 * repository and in the raw row.
 */
#include "../settings_test_images.h"
#include "../settings_test_support.h"
#include "core/errors/errors.h"
#include "core/platform/clock.h"
#include "features/settings/data/bank_account_repository.h"
#include "features/settings/data/invoice_settings_repository.h"
#include "test_main.h"

#include <QBuffer>
#include <QImage>

using namespace korvik::settings;
using korvik::DateTime;
using korvik::database::SqlRow;
using korvik::database::SqlValue;
using korvik::invoices::InvoiceNumberFormat;
using korvik::invoices::InvoiceTurnoverKind;
using korvik::invoices::InvoiceType;
using korvik::settings::testing::messageOf;
using korvik::settings::testing::TestWorkspace;

namespace {

// The note column of a new row holds this plain text, not a JSON library. Each of its two lines is
// read as one default note.
const QString kDefaultNotes =
    QStringLiteral("Preduzetnik nije u sistemu PDV-a.\nFaktura je validna bez pečata i potpisa.");

// The repository takes the workspace and the clock, so it is declared after them. The clock stands
// still unless a test moves it, which makes ids and times taken from it predictable.
struct Fixture
{
    TestWorkspace workspace;
    std::shared_ptr<korvik::platform::FakeClock> clock =
        std::make_shared<korvik::platform::FakeClock>(DateTime::local(2025, 6, 2, 8, 0, 0));
    InvoiceSettingsRepository repository{workspace.db, clock};

    // Not a pure read: on an empty table it creates the company row. A test that needs the table
    // to stay empty must not call it.
    InvoiceSettings get() { return workspace.wait(repository.get()); }
    // The raw row, for columns that the settings do not show. It takes the first result, so a
    // company row has to exist.
    SqlRow company() { return workspace.select(QStringLiteral("SELECT * FROM companies")).first(); }
};

// Every field changed from its default.
InvoiceSettings editedSettings()
{
    InvoiceSettings s;
    s.name = QStringLiteral("Agencija Sever");
    s.taxId = QStringLiteral("100200300");
    s.registrationNumber = QStringLiteral("60012345");
    s.address = QStringLiteral("Bulevar 1");
    s.city = QStringLiteral("Novi Sad");
    s.postalCode = QStringLiteral("21000");
    s.phone = QStringLiteral("021 123 456");
    s.email = QStringLiteral("sever@example.rs");
    s.activityCode = QStringLiteral("6201");
    s.bankAccount = QStringLiteral("160-0000000123456-78");
    s.responsiblePerson = QStringLiteral("Ana Anić");
    s.issuePlace = QStringLiteral("Novi Sad");
    // Must not reach the database: the test of save() expects the category stored earlier to stay.
    s.sefDefaultTaxCategory = QStringLiteral("ignored by save");
    s.defaultTurnoverKind = InvoiceTurnoverKind::goods;
    s.defaultCurrency = QStringLiteral("EUR");
    s.defaultInvoiceType = InvoiceType::simple;
    s.defaultPaymentTerms = QStringLiteral("8 dana");
    // The spaces around the label show that it is trimmed. With three digits for the number and
    // four for the year, number 7 of 2025 becomes INV-007/2025.
    s.numberFormat = InvoiceNumberFormat(QStringLiteral(" INV "), 3, 4,
                                         {InvoiceNumberFormat::Element::label, InvoiceNumberFormat::Element::sequence,
                                          InvoiceNumberFormat::Element::year},
                                         QStringLiteral("-"), QStringLiteral("/"));
    // Separate from the two separators inside the number format above: these go to columns of
    // their own, so the four values are kept different to catch a mix-up.
    s.invoicePrefixSeparator = QStringLiteral("_");
    s.invoiceYearSeparator = QStringLiteral(".");
    s.kpoSortOrder = KpoSortOrder::invoiceNumber;
    s.annualTurnoverLimitMinor = 500000000;
    s.rollingTurnoverLimitMinor = 700000000;
    // One limit blocks and the other asks for confirmation, so the combined block flag in the row
    // is expected to be 0.
    s.annualLimitBehavior = LimitExceedBehavior::block;
    s.rollingLimitBehavior = LimitExceedBehavior::requireConfirmation;
    s.noteLibrary = {{{QStringLiteral("custom_1"), QStringLiteral("Hvala."), true}}, QStringLiteral("Račun")};
    s.branding.logo = InvoiceLogo{korvik::settings::testing::pngOf(4, 2), 35.0};
    s.branding.paymentQr = false;
    return s;
}

} // namespace

class InvoiceSettingsRepositoryTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void firstReadCreatesTheDefaultRow();
    void setupFlagNeverCreatesTheRow();
    void saveWritesExactlyItsColumns();
    void blockFlagFollowsBothBehaviours_data();
    void blockFlagFollowsBothBehaviours();
    void twoPagesKeepEachOthersFields();
    void addNoteNormalisesAndStoresOnce();
    void sefSmallTaxpayerSwitch();
    void readsBringTheLegacyAccountInStep();
    void moreThanOneRowIsRefused();
};

void InvoiceSettingsRepositoryTest::firstReadCreatesTheDefaultRow()
{
    Fixture f;
    QCOMPARE(f.workspace.count(QStringLiteral("companies")), 0);
    const InvoiceSettings settings = f.get();
    // The second read has to find the row made by the first; the count of 1 below would catch
    // another insert.
    f.get();
    QCOMPARE(f.workspace.count(QStringLiteral("companies")), 1);
    QCOMPARE(settings.companyId, 1);
    QCOMPARE(settings.name, QStringLiteral("Moj korvik"));
    QVERIFY(!settings.setupCompleted);
    QCOMPARE(settings.annualTurnoverLimitMinor, 600000000);
    QCOMPARE(settings.rollingTurnoverLimitMinor, 800000000);
    QCOMPARE(settings.annualLimitBehavior, LimitExceedBehavior::block);
    QVERIFY(settings.blockInvoiceLimitExceeding());
    // A new agency has no label in front and no padding: number 7 of 2025 is just 7/2025.
    QCOMPARE(settings.numberFormat.format(7, 2025), QStringLiteral("7/2025"));
    QCOMPARE(settings.noteTemplates().size(), 2);
    QVERIFY(settings.noteTemplates().at(0).isDefault && settings.noteTemplates().at(1).isDefault);
    QCOMPARE(settings.documentName(), std::nullopt);
    QVERIFY(settings.branding == InvoiceBranding());
    QCOMPARE(settings.defaultInvoiceType, InvoiceType::detailed);
    QCOMPARE(settings.defaultTurnoverKind, InvoiceTurnoverKind::service);
    // Reading does not rewrite the notes: the column still holds the plain text although the
    // settings above show it as two templates.
    QCOMPARE(f.company().value(QStringLiteral("default_invoice_notes")), SqlValue(kDefaultNotes));
}

void InvoiceSettingsRepositoryTest::setupFlagNeverCreatesTheRow()
{
    Fixture f;
    // Unlike get(), asking for the flag answers false on an empty table and leaves it empty.
    QVERIFY(!f.workspace.wait(f.repository.isSetupCompleted()));
    QCOMPARE(f.workspace.count(QStringLiteral("companies")), 0);
    // The settings passed in still have setupCompleted off, as the read has just created the row.
    // Saving is what turns the flag on.
    f.workspace.wait(f.repository.save(f.get(), f.clock->now()));
    QVERIFY(f.workspace.wait(f.repository.isSetupCompleted()));
}

void InvoiceSettingsRepositoryTest::saveWritesExactlyItsColumns()
{
    Fixture f;
    // Presets the columns that save() must leave alone, such as the reminder settings, the tax
    // defaults, the counters, the due days and created_at, with values that would show an
    // overwrite.
    f.workspace.execute(QStringLiteral(
        "INSERT INTO companies (reminder_settings_json, sef_default_tax_category, "
        "sef_default_tax_exemption_reason_code, "
        "next_invoice_number, invoice_number_year, next_kpo_number, default_due_days, created_at, updated_at) "
        "VALUES ('{\"days\":3}', 'SS', 'PDV-RS-33', 12, 2024, 5, 30, 1700000000, 1700000000)"));
    const InvoiceSettings settings = editedSettings();
    const DateTime savedAt = DateTime::local(2025, 6, 2, 10, 15, 30);
    f.workspace.wait(f.repository.save(settings, savedAt));

    const SqlRow row = f.company();
    // Lists the kept columns together with the written ones, each with its raw value, so that both
    // a missing write and an unwanted one are caught.
    const QList<QPair<QString, SqlValue>> expected{
        {"default_turnover_kind", QStringLiteral("goods")},
        {"reminder_settings_json", QStringLiteral("{\"days\":3}")},
        {"id", qint64(1)},
        {"name", QStringLiteral("Agencija Sever")},
        {"tax_id", QStringLiteral("100200300")},
        {"registration_number", QStringLiteral("60012345")},
        {"address", QStringLiteral("Bulevar 1")},
        {"city", QStringLiteral("Novi Sad")},
        {"postal_code", QStringLiteral("21000")},
        {"sef_default_tax_category", QStringLiteral("SS")},
        {"sef_default_tax_exemption_reason_code", QStringLiteral("PDV-RS-33")},
        {"phone", QStringLiteral("021 123 456")},
        {"email", QStringLiteral("sever@example.rs")},
        {"activity_code", QStringLiteral("6201")},
        // The settings' number becomes the account brought in by the legacy rule.
        {"bank_account", QStringLiteral("160-0000000123456-78")},
        {"setup_completed", qint64(1)},
        {"next_invoice_number", qint64(12)},
        {"invoice_number_year", qint64(2024)},
        {"invoice_number_prefix", QStringLiteral("INV")},
        {"invoice_number_digits", qint64(3)},
        {"invoice_year_digits", qint64(4)},
        {"invoice_prefix_separator", QStringLiteral("_")},
        {"invoice_year_separator", QStringLiteral(".")},
        {"invoice_number_order", QStringLiteral("label,sequence,year")},
        {"invoice_separator1", QStringLiteral("-")},
        {"invoice_separator2", QStringLiteral("/")},
        {"next_kpo_number", qint64(5)},
        {"kpo_sort_order", QStringLiteral("invoice_number")},
        {"block_invoice_limit_exceeding", qint64(0)},
        {"annual_turnover_limit_minor", qint64(500000000)},
        {"rolling_turnover_limit_minor", qint64(700000000)},
        {"annual_limit_behavior", QStringLiteral("block")},
        {"rolling_limit_behavior", QStringLiteral("require_confirmation")},
        {"default_currency", QStringLiteral("EUR")},
        {"default_invoice_type", QStringLiteral("simple")},
        {"default_due_days", qint64(30)},
        {"default_payment_terms", QStringLiteral("8 dana")},
        {"issue_place", QStringLiteral("Novi Sad")},
        {"default_invoice_notes",
         QStringLiteral("{\"format\":\"invoice-note-library\",\"version\":1,\"documentName\":\"Račun\","
                        "\"templates\":[{\"id\":\"custom_1\",\"text\":\"Hvala.\",\"isDefault\":true}]}")},
        {"responsible_person", QStringLiteral("Ana Anić")},
        {"logo_path", settings.branding.encode()},
        {"created_at", qint64(1700000000)},
        {"updated_at", savedAt.secondsSinceEpoch()},
    };
    // The sizes have to agree, so a column added to the table fails here until someone decides
    // whether save() writes it.
    QCOMPARE(row.keys().size(), expected.size());
    // Columns are compared one by one, so that a failure names the column and the value found.
    for (const auto &[column, value] : expected)
        QVERIFY2(row.value(column) == value,
                 qPrintable(column + QStringLiteral(" = ") + korvik::database::sqlValueText(row.value(column))));
    // Despite its name the column holds the encoded branding itself, logo and payment QR choice
    // included, not the path of a file.
    QVERIFY(std::get<QString>(row.value("logo_path")).startsWith(InvoiceBranding::uriPrefix()));

    // Reads the same row back through the repository, to show that the encoded order, notes and
    // branding decode to what was saved.
    const InvoiceSettings back = f.get();
    QCOMPARE(back.numberFormat.format(7, 2025), QStringLiteral("INV-007/2025"));
    QVERIFY(back.branding == settings.branding);
    QVERIFY(back.noteLibrary == settings.noteLibrary);
    // The stored SS comes back, not the text set in editedSettings().
    QCOMPARE(back.sefDefaultTaxCategory, std::optional<QString>(QStringLiteral("SS")));
    // One save and one read later there is a single account: the legacy rule does not add the
    // number twice.
    QCOMPARE(f.workspace.count(QStringLiteral("bank_accounts")), 1);
}

// The flag is 1 only if both limits block. A block on one side alone, whichever it is, gives 0.
void InvoiceSettingsRepositoryTest::blockFlagFollowsBothBehaviours_data()
{
    QTest::addColumn<LimitExceedBehavior::Value>("annual");
    QTest::addColumn<LimitExceedBehavior::Value>("rolling");
    QTest::addColumn<qint64>("blockFlag");
    QTest::newRow("both block") << LimitExceedBehavior::block << LimitExceedBehavior::block << qint64(1);
    QTest::newRow("annual block, rolling confirm")
        << LimitExceedBehavior::block << LimitExceedBehavior::requireConfirmation << qint64(0);
    QTest::newRow("annual warn, rolling block")
        << LimitExceedBehavior::warnAllow << LimitExceedBehavior::block << qint64(0);
}

void InvoiceSettingsRepositoryTest::blockFlagFollowsBothBehaviours()
{
    QFETCH(LimitExceedBehavior::Value, annual);
    QFETCH(LimitExceedBehavior::Value, rolling);
    QFETCH(qint64, blockFlag);
    Fixture f;
    // Starts from the stored defaults, so the two behaviours are the only fields the row changes.
    InvoiceSettings settings = f.get();
    settings.annualLimitBehavior = annual;
    settings.rollingLimitBehavior = rolling;
    f.workspace.wait(f.repository.save(settings, f.clock->now()));
    QCOMPARE(f.company().value(QStringLiteral("block_invoice_limit_exceeding")), SqlValue(blockFlag));
    // The annual behaviour is stored under its own code as well, so a flag of 0 does not lose
    // which limit was set to block.
    QCOMPARE(f.company().value(QStringLiteral("annual_limit_behavior")), SqlValue(LimitExceedBehavior(annual).code()));
}

void InvoiceSettingsRepositoryTest::twoPagesKeepEachOthersFields()
{
    Fixture f;
    // Both pages opened on the same settings; each saves only its own fields.
    const InvoiceSettings opened = f.get();
    // A page hands over a function on settings and not a finished value, so it changes its own
    // fields on top of whatever is stored by then.
    auto agencyPage = [](InvoiceSettings s) {
        s.name = QStringLiteral("Agencija Jug");
        s.city = QStringLiteral("Niš");
        return s;
    };
    auto invoicePage = [](InvoiceSettings s) {
        s.numberFormat = InvoiceNumberFormat(
            QStringLiteral("F"), 2, 2, {InvoiceNumberFormat::Element::label, InvoiceNumberFormat::Element::sequence},
            QStringLiteral("-"), QString());
        s.annualLimitBehavior = LimitExceedBehavior::warnAllow;
        return s;
    };
    // The second update has to receive what the first one stored. That is why the name and the
    // city from the agency page are still there in the result.
    f.workspace.wait(f.repository.update(agencyPage, f.clock->now()));
    const InvoiceSettings stored = f.workspace.wait(f.repository.update(invoicePage, f.clock->now()));
    QCOMPARE(stored.name, QStringLiteral("Agencija Jug"));
    QCOMPARE(stored.city, std::optional<QString>(QStringLiteral("Niš")));
    // Only the label and the number are in the order, so the year is left out and the second
    // separator is not used. Two digits turn 3 into 03.
    QCOMPARE(stored.numberFormat.format(3, 2025), QStringLiteral("F-03"));
    QCOMPARE(stored.annualLimitBehavior, LimitExceedBehavior::warnAllow);
    // Neither function touches this flag: update() marks the setup as completed, as save() does.
    QVERIFY(stored.setupCompleted);
    // A whole-value save of what was opened earlier would have undone the first page.
    QCOMPARE(opened.name, QStringLiteral("Moj korvik"));
}

void InvoiceSettingsRepositoryTest::addNoteNormalisesAndStoresOnce()
{
    Fixture f;
    // An old time is preset, so that a write to updated_at would be seen.
    f.workspace.execute(QStringLiteral("INSERT INTO companies (updated_at) VALUES (1700000000)"));
    // Runs of spaces, the line break and the tab each shrink to a single space, and the ends are
    // trimmed.
    const InvoiceNoteTemplate added =
        f.workspace.wait(f.repository.addNote(QStringLiteral("  Plaćanje   u roku\n\t8 dana  ")));
    QCOMPARE(added.text, QStringLiteral("Plaćanje u roku 8 dana"));
    // The id is custom_ followed by the clock's microseconds. With the clock stopped, a second
    // note would get the same id if nothing else were done.
    QCOMPARE(added.id, QStringLiteral("custom_") + QString::number(f.clock->now().microsecondsSinceEpoch()));
    QVERIFY(!added.isDefault);
    const SqlRow afterFirst = f.company();
    QCOMPARE(afterFirst.value(QStringLiteral("updated_at")), SqlValue(qint64(1700000000)));
    // The column started as plain text. Adding a note keeps the two old notes, and the new one
    // goes to the end.
    const InvoiceNoteLibrary stored =
        InvoiceNoteLibrary::decode(std::get<QString>(afterFirst.value(QStringLiteral("default_invoice_notes"))));
    QCOMPARE(stored.templates.size(), 3); // the two legacy defaults and the new one
    QVERIFY(stored.templates.last() == added);

    // The same text (after normalising) gives the stored note and writes nothing.
    const InvoiceNoteTemplate again = f.workspace.wait(f.repository.addNote(QStringLiteral("Plaćanje u roku 8 dana")));
    QVERIFY(again == added);
    // The whole row is compared, so adding a known text may not even store the library again in
    // another form.
    QCOMPARE(f.company(), afterFirst);

    // Another note under the same (stopped) clock still gets an id of its own.
    const InvoiceNoteTemplate other = f.workspace.wait(f.repository.addNote(QStringLiteral("Hvala na saradnji.")));
    QVERIFY(other.id != added.id);
    // Two defaults and two added notes; the repeated text did not count.
    QCOMPARE(f.get().noteTemplates().size(), 4);

    // The text is checked after normalising: a line break and a tab leave nothing, so the note is
    // refused and the count stays at 4.
    QCOMPARE(messageOf([&] { f.workspace.wait(f.repository.addNote(QStringLiteral(" \n\t "))); }),
             QStringLiteral("Unesite napomenu."));
    QCOMPARE(f.get().noteTemplates().size(), 4);

    // The document name stays with the library.
    f.workspace.wait(f.repository.update(
        [](InvoiceSettings s) {
            s.noteLibrary.documentName = QStringLiteral("Faktura");
            return s;
        },
        f.clock->now()));
    // Adding a note rewrites the library as a whole, so the document name set just before has to
    // be carried along.
    f.workspace.wait(f.repository.addNote(QStringLiteral("Treća napomena.")));
    QCOMPARE(f.get().documentName(), std::optional<QString>(QStringLiteral("Faktura")));
}

void InvoiceSettingsRepositoryTest::sefSmallTaxpayerSwitch()
{
    Fixture f;
    f.workspace.execute(QStringLiteral("INSERT INTO companies (updated_at) VALUES (1700000000)"));
    // The category and the exemption reason belong together: switching on writes both, and
    // switching off clears both to NULL, so that no reason is left behind without its category.
    f.workspace.wait(f.repository.setSefSmallTaxpayerDefault(true));
    QCOMPARE(f.company().value(QStringLiteral("sef_default_tax_category")), SqlValue(QStringLiteral("SS")));
    QCOMPARE(f.company().value(QStringLiteral("sef_default_tax_exemption_reason_code")),
             SqlValue(QStringLiteral("PDV-RS-33")));
    QVERIFY(f.get().sefSmallTaxpayerDefault());
    f.workspace.wait(f.repository.setSefSmallTaxpayerDefault(false));
    QCOMPARE(f.company().value(QStringLiteral("sef_default_tax_category")), SqlValue());
    QCOMPARE(f.company().value(QStringLiteral("sef_default_tax_exemption_reason_code")), SqlValue());
    // Two switches and a read later the preset time is still there: the switch does not count as a
    // change of the settings.
    QCOMPARE(f.company().value(QStringLiteral("updated_at")), SqlValue(qint64(1700000000)));
}

void InvoiceSettingsRepositoryTest::readsBringTheLegacyAccountInStep()
{
    Fixture f;
    f.workspace.execute(QStringLiteral("INSERT INTO companies (bank_account) VALUES (' 160-1 ')"));
    // The read itself applies the legacy rule, so the number comes back trimmed and an account for
    // it exists afterwards.
    QCOMPARE(f.get().bankAccount, std::optional<QString>(QStringLiteral("160-1")));
    QCOMPARE(f.workspace.count(QStringLiteral("bank_accounts")), 1);

    // Deleting the last account clears the number for good.
    BankAccountRepository accounts(f.workspace.db, f.clock);
    // Id 1 is the account that the read above has just created. Its removal also clears the
    // company column, so the next read finds nothing to bring back.
    f.workspace.wait(accounts.remove(1));
    QCOMPARE(f.get().bankAccount, std::nullopt);
    QCOMPARE(f.workspace.count(QStringLiteral("bank_accounts")), 0);
}

void InvoiceSettingsRepositoryTest::moreThanOneRowIsRefused()
{
    Fixture f;
    // Both rows are inserted directly, since the repository itself creates one at most when the
    // table is empty.
    f.workspace.execute(QStringLiteral("INSERT INTO companies DEFAULT VALUES"));
    f.workspace.execute(QStringLiteral("INSERT INTO companies DEFAULT VALUES"));
    const QString refusal = QStringLiteral("Identitet agencije nije jednoznačan.");
    // Reading, asking for the flag and saving all refuse with the same message. None of them
    // settles for the first row, which could show or change the wrong agency.
    QCOMPARE(messageOf([&] { f.get(); }), refusal);
    QCOMPARE(messageOf([&] { f.workspace.wait(f.repository.isSetupCompleted()); }), refusal);
    QCOMPARE(messageOf([&] { f.workspace.wait(f.repository.save(InvoiceSettings(), f.clock->now())); }), refusal);
}

KORVIK_TEST_GUILESS_MAIN(InvoiceSettingsRepositoryTest)
#include "invoice_settings_repository_test.moc"

/*
 * Drives the whole application widget through the first start of a workspace: signing in, setting
 * up the company, the onboarding steps and, at the end, the shell. Each test calls open(), which
 * builds the app over a temporary folder with a fake account backend and returns once the gate has
 * left its loading state. Checks then compare what the gate shows with what the workspace and the
 * preferences hold. reopen() replaces the app but keeps the folder, so the progress seen
 * afterwards must have come from storage. Helpers that read the app look their widgets up anew on
 * each call, because a pointer taken before reopen() belongs to a destroyed app.
 */
#include "app/background/desktop_agent.h"
#include "app/background/platform_notification_delivery.h"
#include "app/design/design_top_bar.h"
#include "app/design/design_unavailable_page.h"
#include "app/hooks/task_runner.h"
#include "app/navigation/navigator.h"
#include "app/providers/provider_container.h"
#include "app/root/application_view.h"
#include "app/root/company_setup_gate.h"
#include "app/root/korvik_app.h"
#include "app/root/workspace_host.h"
#include "app/root/workspace_resolution.h"
#include "app/services/providers.h"
#include "app/shell/app_shell.h"
#include "app/theme/providers/appearance_providers.h"
#include "core/database/app_database.h"
#include "core/database/session.h"
#include "core/diagnostics/navigation_diagnostics.h"
#include "core/documents/pdf_theme.h"
#include "core/forms/description_editor/description_controller.h"
#include "core/forms/ui/form_field.h"
#include "core/platform/known_folders.h"
#include "core/platform/preferences_store.h"
#include "fake_account_backend.h"
#include "features/account/application/account_access.h"
#include "features/account/application/account_providers.h"
#include "features/account/data/account_workspaces.h"
#include "features/clients/data/client_repository.h"
#include "features/invoices/presentation/editor/historical_invoice_page.h"
#include "features/invoices/presentation/editor/invoice_editor_page.h"
#include "features/onboarding/application/onboarding_providers.h"
#include "features/onboarding/data/onboarding_state.h"
#include "features/onboarding/presentation/getting_started_page.h"
#include "features/onboarding/presentation/onboarding_page.h"
#include "features/onboarding/presentation/start_option.h"
#include "features/settings/data/bank_account_repository.h"
#include "features/settings/data/invoice_settings_repository.h"
#include "features/settings/domain/invoice_settings.h"
#include "features/settings/presentation/agency_form_page.h"
#include "features/settings/presentation/invoice_settings_page.h"
#include "task_wait.h"
#include "test_main.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

using namespace korvik;
using app::root::CompanySetupGate;
using onboarding::OnboardingStep;
using testsupport::waitForFuture;
using testsupport::waitForTask;

namespace {

using Shown = CompanySetupGate::Shown;

// The agency's data as a user types them in the first-run form.
const QList<std::pair<QString, QString>> kAgency{
    {QStringLiteral("name"), QStringLiteral("Studio Sever")},
    {QStringLiteral("taxId"), QStringLiteral("100200300")},
    {QStringLiteral("registrationNumber"), QStringLiteral("60012345")},
    {QStringLiteral("address"), QStringLiteral("Bulevar 1")},
    {QStringLiteral("city"), QStringLiteral("Novi Sad")},
    {QStringLiteral("email"), QStringLiteral("kancelarija@sever.rs")},
    {QStringLiteral("bankAccount"), QStringLiteral("160-0000000012345-67")},
};

// The key must name an existing field, since the lookup result is used directly. The cast gives
// null when the field's input is not a line edit, so each key in kAgency has to belong to a line
// edit.
QLineEdit *editOf(settings::AgencyFormPage *form, const QString &key)
{
    return qobject_cast<QLineEdit *>(form->field(key)->input());
}

} // namespace

// Qt Test runs init() before and cleanup() after each test slot, also when the test failed
// halfway, so no test starts with another's folder. The helpers stand outside the slots section,
// which keeps Qt Test from running them as tests.
class FirstRunTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void freshWorkspaceWalksThroughEveryStepToTheShell();
    void firstRunFormRefusesMissingRequiredFields();
    void historicalInvoiceEntryIsOfferedAndLeavesTheStep();
    void aRecordedHistoricalInvoiceMovesOnToTheAppearance();
    void appearanceStepEndsWhenTheInvoiceSettingsClose();
    void firstRunAccountNumberBecomesTheDefaultAccount();
    void damagedProgressStillOpensTheWorkspace();

private:
    void open();
    void reopen();
    void close();
    CompanySetupGate *gate() const { return m_app ? m_app->findChild<CompanySetupGate *>() : nullptr; }
    // False while there is no gate yet, so it can be polled with QTRY_VERIFY at any moment.
    bool shows(Shown shown) const { return gate() && gate()->shown() == shown; }
    // Needs an open app with a resolved workspace, as each link of the chain is used without a
    // check. After reopen() it has to be asked again.
    app::providers::ProviderContainer &container() const
    {
        return *m_app->findChild<app::root::WorkspaceResolution *>()->host()->container();
    }
    app::navigation::Navigator *rootNavigator() const
    {
        return m_app->findChild<app::navigation::Navigator *>(QStringLiteral("rootNavigator"));
    }
    // Null when the gate's content is another page, for example the getting started page. Tests
    // therefore wait for Shown::Onboarding before they use the result.
    onboarding::OnboardingPage *onboardingPage() const
    {
        return qobject_cast<onboarding::OnboardingPage *>(gate()->content());
    }
    // Built from the account configuration, the user id and the database path, without touching
    // m_app. That is why it can also be called between close() and open().
    QString storageKey() const
    {
        return onboarding::OnboardingRepository::storageKey(account::buildAccountConfig().keyNamespace(),
                                                            testsupport::FakeAccountBackend::localUserId(),
                                                            accountFolder() + QStringLiteral("/korvik_app.sqlite"));
    }
    // The raw text under the key, not parsed progress. Comparisons with it are exact, so the order
    // of the members and the spacing count too.
    std::optional<QString> stored() const
    {
        return container().read(theme::appearancePreferencesProvider)->getString(storageKey());
    }
    // The members are appended as they stand and so must begin with a comma. An empty string gives
    // {"company":"M"} and ,"newCompany":true gives {"company":"M","newCompany":true}, where M is
    // the mark computed from the active agency.
    QString storedWith(const QString &members) const
    {
        const auto company = waitForTask(container().future(app::activeAgencyProvider));
        return QStringLiteral("{\"company\":\"") + onboarding::OnboardingRepository::companyMark(company) +
               QLatin1Char('"') + members + QLatin1Char('}');
    }
    // The path becomes part of a key compared as text, so links in the temporary path are resolved
    // first. canonicalFilePath() returns an empty string for a path that does not exist, so m_root
    // must still be in place.
    QString accountFolder() const
    {
        return QFileInfo(m_root->path()).canonicalFilePath() + QStringLiteral("/documents/Trevalo/") +
               testsupport::FakeAccountBackend::localUserId();
    }
    // Text of the first feedback message on screen, or an empty string when there is none. Hidden
    // labels are skipped, so a message that was closed but not yet deleted does not count.
    QString notice() const
    {
        const auto labels = m_app->findChildren<QLabel *>(QStringLiteral("centralActionFeedbackMessage"));
        for (QLabel *label : labels)
            if (label->isVisible())
                return label->text();
        return {};
    }
    void closeNotice()
    {
        for (auto *ok : m_app->findChildren<QPushButton *>(QStringLiteral("centralActionFeedbackOk")))
            if (ok->isVisible())
                ok->click();
    }
    // Null when no button of that name is visible, even if a hidden one exists.
    QPushButton *button(const QString &name) const
    {
        for (QPushButton *found : m_app->findChildren<QPushButton *>(name))
            if (found->isVisible())
                return found;
        return nullptr;
    }
    // Clicks the button once it is shown and enabled (a page just put in place shows on a
    // later turn of the event loop).
    bool clickWhenShown(const QString &name) const
    {
        // The button is looked up again on each poll, so a page replaced during the wait does no
        // harm. A timeout returns false rather than failing here, so the caller's QVERIFY fails in
        // the test itself.
        if (!QTest::qWaitFor([&] { return button(name) && button(name)->isEnabled(); }))
            return false;
        button(name)->click();
        return true;
    }
    // Saves the agency without the form: the company is set up, the gate moves on.
    void setUpCompany()
    {
        // The edit changes only the name, so the tax number, address and other form fields are not
        // filled in. Since the repository is written to directly, the dependent providers must be
        // invalidated afterwards. Tests then wait for the gate with QTRY_VERIFY.
        auto repository = container().read(app::invoiceSettingsRepositoryProvider);
        auto edit = [](settings::InvoiceSettings s) {
            s.name = QStringLiteral("Studio Sever");
            return s;
        };
        waitForTask(repository->update(edit, DateTime::local(2025, 3, 1, 9, 0)));
        app::invalidateAfterSettingsSave(container());
    }
    QStringList checklist() const
    {
        // Rows are found by number, checklist-1 to checklist-5, and all five must exist. A row
        // labelled "Klijent" whose "done" property is true becomes "[x] Klijent", otherwise "[ ]
        // Klijent".
        QStringList rows;
        for (int i = 1; i <= 5; ++i) {
            auto *row = onboardingPage()->findChild<QWidget *>(QStringLiteral("checklist-%1").arg(i));
            rows << (row->property("done").toBool() ? QStringLiteral("[x] ") : QStringLiteral("[ ] ")) +
                        row->findChild<QLabel *>(QStringLiteral("checklistLabel"))->text();
        }
        return rows;
    }

    // Lives as long as the test object, unlike m_root, because the diagnostics are pointed at it
    // once for the whole run.
    QTemporaryDir m_logs;
    // One folder per test, kept across reopen(). Assigning a new one in init() deletes the
    // previous folder with its contents.
    std::unique_ptr<QTemporaryDir> m_root;
    // Shared with each app that open() builds during one test, so a reopened app finds the same
    // folders.
    std::shared_ptr<account::AccountWorkspaces> m_workspaces;
    std::unique_ptr<app::root::KorvikApp> m_app;
    // Replaced on each open(), so a reopened app starts with nobody signed in. close() still needs
    // it for signing out.
    std::shared_ptr<testsupport::FakeAccountBackend> m_backend;
};

void FirstRunTest::initTestCase()
{
    diagnostics::NavigationDiagnostics::instance().initializeIn(m_logs.path());
}

void FirstRunTest::init()
{
    m_root = std::make_unique<QTemporaryDir>();
    // The workspace folders that accountFolder() describes lie under this one.
    QDir().mkpath(m_root->path() + QStringLiteral("/documents"));
    m_workspaces =
        std::make_shared<account::AccountWorkspaces>(std::make_shared<platform::RootedKnownFolders>(m_root->path()));
}

void FirstRunTest::cleanup()
{
    // The desktop agent is a process-wide instance, so a workspace registered during one test
    // would carry over into the next. It is cleared after the app has closed.
    close();
    app::background::DesktopAgent::instance().registerOpenWorkspace(std::nullopt);
    app::background::DesktopAgent::instance().setKnownWorkspaces({});
}

void FirstRunTest::open()
{
    m_backend = std::make_shared<testsupport::FakeAccountBackend>();
    std::vector<app::providers::Override> overrides;
    overrides.push_back(testsupport::fakeAccountAccessOverride(m_backend));
    m_app = std::make_unique<app::root::KorvikApp>(m_workspaces, std::move(overrides));
    // The window must really be shown: notice() and button() accept only visible widgets, and a
    // child of a hidden window is never visible.
    m_app->resize(1280, 800);
    m_app->show();
    QTRY_COMPARE(m_app->viewKey(), QStringLiteral("account-selection"));
    // Nobody remembered yet: the chooser is the sign-in form.
    QLineEdit *email = nullptr;
    // The assignment is part of the polled expression, so the pointer is set on the very poll that
    // finds the widget. The same form is used for dialogs, forms and pages below.
    QTRY_VERIFY((email = m_app->findChild<QLineEdit *>(QStringLiteral("authEmail"))));
    email->setText(QStringLiteral("ana@example.com"));
    m_app->findChild<QLineEdit *>(QStringLiteral("password-login"))->setText(QStringLiteral("lozinka123"));
    m_app->findChild<QPushButton *>(QStringLiteral("authSubmit"))->click();
    // Waiting here is what lets tests check shows() straight after open() or reopen() without
    // polling.
    QTRY_VERIFY(gate() && gate()->shown() != Shown::Loading);
}

void FirstRunTest::close()
{
    // Calling it without an app does nothing. cleanup() relies on this when a test has already
    // closed the app itself.
    if (!m_app)
        return;
    // Registered only when a shell exists, because Qt Test fails a test whose expected message
    // never arrives.
    if (m_app->findChild<app::shell::AppShell *>())
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral("Trevalo navigation: shell disposed.*")));
    // Signing out comes first, while the app that uses this backend still exists.
    if (m_backend)
        waitForTask(m_backend->signOut());
    m_app.reset();
    // Objects released with deleteLater() would otherwise wait for a later turn of the event loop.
    // Deleting them now means nothing of the old app remains when the next one opens.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Closing the program and starting it again: a new root, the chooser again, the same files.
void FirstRunTest::reopen()
{
    close();
    open();
}

void FirstRunTest::freshWorkspaceWalksThroughEveryStepToTheShell()
{
    open();
    QVERIFY(shows(Shown::GettingStarted));
    QVERIFY(gate()->findChild<QLabel *>(QStringLiteral("gettingStartedHeading")));
    QVERIFY(gate()->findChild<QWidget *>(QStringLiteral("startOption-Nova agencija")));
    // Restoring a backup comes with the backup; until then it is not offered.
    QVERIFY(!gate()->findChild<QWidget *>(QStringLiteral("startOption-Vrati postojeće podatke")));
    // Progress is already stored for the new workspace, but without a company mark, as no company
    // is set up yet.
    QCOMPARE(stored(), std::optional<QString>(QStringLiteral("{}")));
    reopen();
    QVERIFY(shows(Shown::GettingStarted));

    // "Nova agencija" opens the first-run form above the page.
    gate()->findChild<onboarding::StartOption *>()->choose();
    settings::AgencyFormPage *form = nullptr;
    QTRY_VERIFY((form = m_app->findChild<settings::AgencyFormPage *>()));
    // Two routes: the page with the gate and the form on top of it.
    QCOMPARE(rootNavigator()->routes().size(), 2);
    QVERIFY(form->isFirstRun());
    QVERIFY(!form->findChild<design::DesignTopBar *>());
    QCOMPARE(form->saveButton()->text(), QStringLiteral("Sačuvaj i nastavi"));
    QVERIFY(form->field(QStringLiteral("bankAccount")));
    // Loading fills the fields from the workspace, so the test types only after it has finished.
    QTRY_VERIFY(form->isLoaded());
    QVERIFY(editOf(form, QStringLiteral("name"))->text().isEmpty());
    for (const auto &[key, value] : kAgency)
        editOf(form, key)->setText(value);
    form->saveButton()->click();

    // Saved: the form closes and the gate shows the onboarding page at the history step.
    QTRY_VERIFY(shows(Shown::Onboarding));
    QTRY_COMPARE(rootNavigator()->routes().size(), 1);
    QCOMPARE(onboardingPage()->progress().step, OnboardingStep::history);
    // The step itself is not stored but follows from the flags. With only the company mark it is
    // history, newCompany leads to appearance, adding appearanceReviewed leads to ready, and
    // completed opens the shell.
    QCOMPARE(stored(), std::optional<QString>(storedWith(QString())));
    QCOMPARE(checklist(), (QStringList{QStringLiteral("[x] Podaci firme"),
                                       QStringLiteral("[ ] Poslednja postojeća faktura / Nova firma bez faktura"),
                                       QStringLiteral("[ ] Klijent"), QStringLiteral("[ ] Podesi izgled fakture"),
                                       QStringLiteral("[ ] Spremni ste za rad")}));
    // Read from the workspace rather than from the form, so this shows that the save reached it.
    const auto settingsNow = waitForTask(container().future(app::invoiceSettingsProvider));
    QCOMPARE(settingsNow.name, QStringLiteral("Studio Sever"));
    QVERIFY(settingsNow.setupCompleted);
    QCOMPARE(settingsNow.bankAccount, std::optional<QString>(QStringLiteral("160-0000000012345-67")));
    reopen();
    QVERIFY(shows(Shown::Onboarding));
    QCOMPARE(onboardingPage()->progress().step, OnboardingStep::history);

    // "Firma još nema izdatih faktura": cancelling changes nothing, confirming moves on.
    QVERIFY(clickWhenShown(QStringLiteral("onboarding-Firma još nema izdatih faktura")));
    QPushButton *cancel = nullptr;
    QTRY_VERIFY((cancel = button(QStringLiteral("newCompanyDialog-cancel"))));
    QCOMPARE(m_app->findChild<QLabel *>(QStringLiteral("newCompanyDialog-title"))->text(),
             QStringLiteral("Firma još nema izdatih faktura"));
    cancel->click();
    // The page stays busy while the dialog is open, so the second click below has to wait for
    // this.
    QTRY_VERIFY(!onboardingPage()->isBusy());
    QCOMPARE(onboardingPage()->progress().step, OnboardingStep::history);
    QCOMPARE(stored(), std::optional<QString>(storedWith(QString())));
    QVERIFY(clickWhenShown(QStringLiteral("onboarding-Firma još nema izdatih faktura")));
    QPushButton *confirm = nullptr;
    QTRY_VERIFY((confirm = button(QStringLiteral("newCompanyDialog-confirm"))));
    confirm->click();
    QTRY_COMPARE(onboardingPage()->progress().step, OnboardingStep::appearance);
    QVERIFY(onboardingPage()->progress().newCompany);
    QCOMPARE(stored(), std::optional<QString>(storedWith(QStringLiteral(",\"newCompany\":true"))));
    // Rows two and three. Confirming a company without invoices ticks the client row as well and
    // changes its label, since the client is put off until the first invoice.
    QCOMPARE(checklist().mid(1, 2),
             (QStringList{QStringLiteral("[x] Poslednja postojeća faktura / Nova firma bez faktura"),
                          QStringLiteral("[x] Klijent: pri prvoj fakturi")}));
    reopen();
    QCOMPARE(onboardingPage()->progress(), (onboarding::OnboardingProgress{OnboardingStep::appearance, true}));

    // "Podesiću kasnije" ends the appearance step without opening the settings.
    QVERIFY(clickWhenShown(QStringLiteral("onboarding-Podesiću kasnije")));
    QTRY_COMPARE(onboardingPage()->progress().step, OnboardingStep::ready);
    // Still a single route, so no settings page was opened on the way.
    QCOMPARE(rootNavigator()->routes().size(), 1);
    QCOMPARE(stored(),
             std::optional<QString>(storedWith(QStringLiteral(",\"newCompany\":true,\"appearanceReviewed\":true"))));
    // Rows four and five. The last row stays unticked at the ready step.
    QCOMPARE(checklist().mid(3),
             (QStringList{QStringLiteral("[x] Podesi izgled fakture"), QStringLiteral("[ ] Spremni ste za rad")}));
    QCOMPARE(m_app->findChild<QLabel *>(QStringLiteral("onboardingStepTitle"))->text(),
             QStringLiteral("Početno podešavanje je završeno."));
    reopen();
    QCOMPARE(onboardingPage()->progress().step, OnboardingStep::ready);

    // "Idi na početnu stranu": the shell.
    QTest::ignoreMessage(QtInfoMsg, "Trevalo navigation: shell mounted; initial section=dashboard");
    QVERIFY(clickWhenShown(QStringLiteral("onboarding-Idi na početnu stranu")));
    QTRY_VERIFY(shows(Shown::Shell));
    QVERIFY(m_app->findChild<app::shell::AppShell *>());
    QCOMPARE(stored(), std::optional<QString>(storedWith(
                           QStringLiteral(",\"newCompany\":true,\"appearanceReviewed\":true,\"completed\":true"))));
    QTest::ignoreMessage(QtInfoMsg, "Trevalo navigation: shell mounted; initial section=dashboard");
    reopen();
    QVERIFY(shows(Shown::Shell));
}

void FirstRunTest::firstRunFormRefusesMissingRequiredFields()
{
    open();
    gate()->findChild<onboarding::StartOption *>()->choose();
    settings::AgencyFormPage *form = nullptr;
    QTRY_VERIFY((form = m_app->findChild<settings::AgencyFormPage *>()));
    QTRY_VERIFY(form->isLoaded());
    editOf(form, QStringLiteral("name"))->setText(QStringLiteral("Studio Sever"));
    editOf(form, QStringLiteral("email"))->setText(QStringLiteral("nije adresa"));
    form->saveButton()->click();
    QTRY_VERIFY(!notice().isEmpty());
    // Four required fields are empty and the email is malformed, which makes five lines under the
    // heading. The name is filled in and so not listed. The bank account is empty too but missing
    // from the list, so it may stay blank.
    QCOMPARE(
        notice(),
        QStringLiteral(
            "Ispravite sledeće podatke:\nPIB: Unesite PIB\nMatični broj: Unesite matični broj\nAdresa: Unesite adresu\n"
            "Mesto: Unesite mesto\nEmail: Unesite ispravnu email adresu"));
    closeNotice();
    // Nothing was written: the company is still not set up and the form stays.
    QVERIFY(!waitForTask(container().future(app::companySetupProvider)));
    QCOMPARE(rootNavigator()->routes().size(), 2);
    QVERIFY(shows(Shown::GettingStarted));
}

void FirstRunTest::historicalInvoiceEntryIsOfferedAndLeavesTheStep()
{
    open();
    setUpCompany();
    QTRY_VERIFY(shows(Shown::Onboarding));
    QTRY_VERIFY(button(QStringLiteral("onboarding-Unesi postojeću fakturu")));
    QPushButton *enter = button(QStringLiteral("onboarding-Unesi postojeću fakturu"));
    QPushButton *none = button(QStringLiteral("onboarding-Firma još nema izdatih faktura"));
    QVERIFY(enter && none && enter->isEnabled() && none->isEnabled());
    enter->click();
    invoices::InvoiceEditorPage *editor = nullptr;
    QTRY_VERIFY((editor = m_app->findChild<invoices::InvoiceEditorPage *>()));
    // The editor must sit directly inside the page for historical invoices, not in an ordinary
    // editor page.
    QVERIFY(qobject_cast<invoices::HistoricalInvoicePage *>(editor->parentWidget()));
    QVERIFY(editor->state()->inputs().historical);
    QCOMPARE(editor->state()->title(), QStringLiteral("Unesi postojeću fakturu"));
    // While the editor is open the page's buttons behind it are disabled.
    QVERIFY(onboardingPage()->isBusy());
    // The same button object is checked before, during and after the editor, so the page has to
    // enable it again rather than be rebuilt.
    QVERIFY(!none->isEnabled());
    // Leaving the editor without recording an invoice keeps the step at history, whereas closing
    // the settings in the appearance step does complete that step.
    rootNavigator()->maybePop();
    QTRY_VERIFY(!onboardingPage()->isBusy());
    QVERIFY(none->isEnabled());
    QCOMPARE(onboardingPage()->progress().step, OnboardingStep::history);
}

void FirstRunTest::aRecordedHistoricalInvoiceMovesOnToTheAppearance()
{
    documents::setPdfDataDirectory(qEnvironmentVariable("KORVIK_DATA_DIR"));
    open();
    setUpCompany();
    // The only account in the workspace, which the editor is later expected to choose by itself.
    settings::BankAccountInput account;
    account.label = QStringLiteral("Tekući");
    account.accountNumber = QStringLiteral("160-0000000012345-67");
    account.currency = QStringLiteral("RSD");
    waitForTask(container().read(app::bankAccountRepositoryProvider)->add(account));
    auto addClient = [](database::Session &session) {
        clients::ClientFields fields;
        fields.name = QStringLiteral("Prvi klijent d.o.o.");
        fields.taxId = QStringLiteral("100000001");
        return clients::ClientRepository::create(session, fields);
    };
    // Put together by hand from the id the transaction returned and the same name, instead of
    // being read back from the database.
    database::Client client;
    client.id = waitForFuture(container().read(app::appDatabaseProvider)->transaction(std::move(addClient)));
    client.name = QStringLiteral("Prvi klijent d.o.o.");
    QTRY_VERIFY(shows(Shown::Onboarding));
    QVERIFY(clickWhenShown(QStringLiteral("onboarding-Unesi postojeću fakturu")));
    invoices::InvoiceEditorPage *editor = nullptr;
    // The editor can exist before its form does, so both are waited for.
    QTRY_VERIFY((editor = m_app->findChild<invoices::InvoiceEditorPage *>()) && editor->form());

    // The last invoice issued before the program, as the form would fill the state.
    invoices::InvoiceEditorPageState *state = editor->state();
    editor->selectClient(client);
    state->set(&invoices::InvoiceEditorFields::historicalNumber, QStringLiteral("41/2024"));
    state->set(&invoices::InvoiceEditorFields::issueDate, std::optional<QDate>(QDate(2024, 12, 20)));
    state->set(&invoices::InvoiceEditorFields::supplyDate, std::optional<QDate>(QDate(2024, 12, 20)));
    state->set(&invoices::InvoiceEditorFields::issuePlace, std::optional<QString>(QStringLiteral("Novi Sad")));
    // The first item is used without adding one, so the editor must open with at least one row.
    state->items().first()->description()->load(std::nullopt, QStringLiteral("Konsalting"));
    state->items().first()->setPrice(QStringLiteral("12000"));
    state->items().first()->setUnit(QStringLiteral("kom"));
    // The form shows what the state holds on its next refresh, and validates what it shows.
    const quint64 refreshed = editor->refreshCount();
    QTRY_VERIFY(editor->refreshCount() > refreshed);
    // The test never sets this field. It waits for the editor to fill it with the account added
    // above, before submitting.
    QTRY_COMPARE(state->fields().paymentAccount, std::optional<QString>(account.accountNumber));
    // The submission is started without waiting for its result, and its effect is watched through
    // the progress. If the step does not change, the failure prints the notice on screen, which
    // tells why the form refused.
    app::startTask(editor->submit(true));
    QTRY_VERIFY2(onboardingPage()->progress().step == OnboardingStep::appearance, qPrintable(notice()));
    QTRY_VERIFY(!onboardingPage()->isBusy());
    QVERIFY(!m_app->findChild<invoices::InvoiceEditorPage *>());
}

void FirstRunTest::appearanceStepEndsWhenTheInvoiceSettingsClose()
{
    open();
    setUpCompany();
    QTRY_VERIFY(shows(Shown::Onboarding));
    // The inner wait obtains the repository, the outer one runs the confirmation without the
    // dialog. The page does not learn of this direct write by itself, so the progress provider is
    // invalidated next.
    waitForTask(waitForTask(container().future(onboarding::onboardingRepositoryProvider))->confirmNewCompany());
    container().invalidate(onboarding::onboardingProgressProvider);
    QTRY_COMPARE(onboardingPage()->progress().step, OnboardingStep::appearance);

    QVERIFY(clickWhenShown(QStringLiteral("onboarding-Podesi izgled fakture")));
    settings::InvoiceSettingsPage *page = nullptr;
    QTRY_VERIFY((page = m_app->findChild<settings::InvoiceSettingsPage *>()));
    // The real page, loaded from the workspace; the step waits for it to close.
    QTRY_VERIFY(page->isLoaded());
    // Opening the settings must not end the step. Closing them does, even though nothing was
    // changed or saved.
    QCOMPARE(onboardingPage()->progress().step, OnboardingStep::appearance);
    rootNavigator()->maybePop();
    QTRY_COMPARE(onboardingPage()->progress().step, OnboardingStep::ready);
}

void FirstRunTest::firstRunAccountNumberBecomesTheDefaultAccount()
{
    open();
    // An account left from before (a restore, an earlier attempt), not yet set up.
    auto accounts = container().read(app::bankAccountRepositoryProvider);
    settings::BankAccountInput old;
    old.label = QStringLiteral("Stari račun");
    old.accountNumber = QStringLiteral("205-0000000000001-11");
    waitForTask(accounts->add(old));

    gate()->findChild<onboarding::StartOption *>()->choose();
    settings::AgencyFormPage *form = nullptr;
    QTRY_VERIFY((form = m_app->findChild<settings::AgencyFormPage *>()));
    QTRY_VERIFY(form->isLoaded());
    // The form offers the account already in the workspace, so the loop below replaces a number
    // instead of filling an empty field.
    QCOMPARE(editOf(form, QStringLiteral("bankAccount"))->text(), QStringLiteral("205-0000000000001-11"));
    for (const auto &[key, value] : kAgency)
        editOf(form, key)->setText(value);
    form->saveButton()->click();
    QTRY_VERIFY(shows(Shown::Onboarding));

    // What the user typed is the company's account, on the company row and as the default.
    const auto settingsNow = waitForTask(container().future(app::invoiceSettingsProvider));
    QCOMPARE(settingsNow.bankAccount, std::optional<QString>(QStringLiteral("160-0000000012345-67")));
    const auto found = waitForTask(accounts->findByAccountNumber(QStringLiteral("160-0000000012345-67")));
    QVERIFY(found);
    QVERIFY(found->isDefault);
    // The old label under the new number shows that the existing account was renumbered, not
    // joined by a second one.
    QCOMPARE(found->label, QStringLiteral("Stari račun"));
}

void FirstRunTest::damagedProgressStillOpensTheWorkspace()
{
    open();
    setUpCompany();
    QTRY_VERIFY(shows(Shown::Onboarding));
    // The app is closed before the stored value is damaged, so no running page can write its own
    // progress over it.
    close();
    // A value no program writes: not a JSON object.
    {
        // container() needs an open app, so a separate container supplies the preferences here.
        const auto preferences = app::providers::ProviderContainer().read(theme::appearancePreferencesProvider);
        preferences->setString(storageKey(), QStringLiteral("[\"completed\""));
    }
    open();
    // The company data lies in the workspace and is intact, so the gate shows onboarding and not
    // the getting started page. Unreadable progress counts as none, which gives the history step,
    // and the stored text is replaced by one holding just the company mark.
    QVERIFY(shows(Shown::Onboarding));
    QCOMPARE(onboardingPage()->progress().step, OnboardingStep::history);
    QCOMPARE(stored(), std::optional<QString>(storedWith(QString())));
}

// The class with Q_OBJECT is declared in a .cpp file, so its generated moc code has to be included
// after it. Without that include the test would not link.
KORVIK_TEST_MAIN(FirstRunTest)
#include "first_run_test.moc"

/*
 * Drives the invoice notes editor inside a screen host over a temporary workspace whose library
 * init() fills with two templates. Each test builds the editor through makeEditor(), which leaves
 * it in m_editor, then hands it notes with setNotes(), acts on widgets found by object name and
 * compares ticks, texts, signals and notices. A bound editor writes to the workspace, and
 * storedLibrary() reads the result back from the database. An unbound one gets its add function
 * from setAddNote(), so a test can count the calls or decide when and how the answer arrives.
 */
#include "account_workspace_fixture.h"
#include "screen_host.h"
#include "task_wait.h"
#include "test_main.h"

#include "app/providers/provider_container.h"
#include "app/services/providers.h"
#include "core/database/app_database.h"
#include "core/database/session.h"
#include "features/invoices/presentation/editor/invoice_notes_editor.h"
#include "features/settings/data/invoice_settings_repository.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPromise>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <QCoro/QCoroFuture>

using namespace korvik::invoices;
using korvik::DateTime;
using korvik::settings::InvoiceNoteTemplate;
using korvik::settings::InvoiceSettings;
using korvik::testsupport::AccountWorkspaceFixture;
using korvik::testsupport::ScreenHost;
using korvik::testsupport::waitForTask;

namespace {

// The ids also name the check boxes: the id "payment" is found as "invoiceNote-payment" and "vat"
// as "invoiceNote-vat".
const InvoiceNoteTemplate kDefaultNote{QStringLiteral("payment"), QStringLiteral("Plaćanje u roku od 15 dana."), true};
const InvoiceNoteTemplate kOtherNote{QStringLiteral("vat"), QStringLiteral("Obveznik nije u sistemu PDV-a."), false};

// Turns a QFuture into the task type that waitForTask() and setAddNote() work with. The future is
// taken by value so the coroutine keeps its own handle while suspended, and an exception stored in
// it is thrown again at the co_await.
template <typename T> QCoro::Task<T> awaitFuture(QFuture<T> future)
{
    co_return co_await future;
}

// Sets compare without regard to order, so the tests do not depend on the order in which notes
// were ticked.
QSet<QString> ids(std::initializer_list<QString> list)
{
    return QSet<QString>(list.begin(), list.end());
}

} // namespace

class InvoiceNotesEditorTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_workspace = std::make_unique<AccountWorkspaceFixture>();
        auto repository = m_workspace->container().read(korvik::app::invoiceSettingsRepositoryProvider);
        // Waits for the write before the test starts, and replaces the whole template list. The
        // counts in the tests (2 templates, 3 after an addition) rely on that.
        waitForTask(repository->update(
            [](InvoiceSettings settings) {
                settings.noteLibrary.templates = {kDefaultNote, kOtherNote};
                return settings;
            },
            DateTime::fromQDateTime(QDateTime::currentDateTime())));
    }
    // Runs after the test function has returned, so its local ScreenHost, which was given a
    // pointer to the container, is already gone.
    void cleanup() { m_workspace.reset(); }

    void aTextEqualToATemplateTicksItAndAddsNothing()
    {
        ScreenHost host(&m_workspace->container(), [this] { return makeEditor(); });
        m_editor->setNotes({kDefaultNote, kOtherNote}, ids({kDefaultNote.id}), QString());
        // Taken before the add, as the reference for the last comparison of this test.
        const QString before = storedLibrary();
        QSignalSpy changes(m_editor, &InvoiceNotesEditor::changed);
        // The blanks at both ends and the three in the middle are deliberate: once trimmed and
        // collapsed, the text equals kOtherNote's, so the editor has to tick "vat" instead of
        // adding a third template.
        host.find<QPlainTextEdit>(QStringLiteral("customInvoiceNoteField"))
            ->setPlainText(QStringLiteral("  Obveznik nije   u sistemu PDV-a. "));
        QCOMPARE(changes.size(), 1);
        host.click(QStringLiteral("addInvoiceNoteButton"));
        // The add finishes asynchronously. The comparisons below do not wait by themselves and
        // count on the notice having appeared.
        QTRY_COMPARE(host.notice(), QStringLiteral("Napomena je dodata u biblioteku."));
        QCOMPARE(m_editor->templates(), (QList<InvoiceNoteTemplate>{kDefaultNote, kOtherNote}));
        QCOMPARE(m_editor->selectedIds(), ids({kDefaultNote.id, kOtherNote.id}));
        QVERIFY(host.find<QCheckBox>(QStringLiteral("invoiceNote-vat"))->isChecked());
        QCOMPARE(host.find<QPlainTextEdit>(QStringLiteral("customInvoiceNoteField"))->toPlainText(), QString());
        QCOMPARE(m_editor->findChildren<QCheckBox *>().size(), 2);
        // One signal came from typing and one from the add, so ticking the template and emptying
        // the field are reported together.
        QCOMPARE(changes.size(), 2);
        QCOMPARE(storedLibrary(), before);
    }

    void aNewTextBecomesATickedTemplateOfTheLibrary()
    {
        ScreenHost host(&m_workspace->container(), [this] { return makeEditor(); });
        m_editor->setNotes({kDefaultNote, kOtherNote}, ids({kDefaultNote.id}), QString());
        QSignalSpy library(m_editor, &InvoiceNotesEditor::libraryChanged);
        host.find<QPlainTextEdit>(QStringLiteral("customInvoiceNoteField"))
            ->setPlainText(QStringLiteral("Hvala na saradnji."));
        host.click(QStringLiteral("addInvoiceNoteButton"));
        QTRY_COMPARE(host.notice(), QStringLiteral("Napomena je dodata u biblioteku."));
        QCOMPARE(library.size(), 1);

        const QList<InvoiceNoteTemplate> stored = storedTemplates();
        QCOMPARE(stored.size(), 3);
        // A new template goes to the end of the library, after the two from init().
        const InvoiceNoteTemplate added = stored.last();
        // The id is generated, so only its shape can be checked: "custom_" and exactly 16 digits.
        // The actual id is printed when the match fails.
        QVERIFY2(QRegularExpression(QStringLiteral("^custom_[0-9]{16}$")).match(added.id).hasMatch(),
                 qPrintable(added.id));
        QCOMPARE(added.text, QStringLiteral("Hvala na saradnji."));
        QVERIFY(!added.isDefault);
        QCOMPARE(m_editor->templates(), stored);
        // Adding a note ticks the new one and leaves the earlier tick in place.
        QCOMPARE(m_editor->selectedIds(), ids({kDefaultNote.id, added.id}));
        auto *line = host.find<QCheckBox>(QStringLiteral("invoiceNote-") + added.id);
        QVERIFY(line);
        QVERIFY(line->isChecked());
        QCOMPARE(host.find<QPlainTextEdit>(QStringLiteral("customInvoiceNoteField"))->toPlainText(), QString());
        // The workspace's settings are read again, with the new template.
        const InvoiceSettings settings =
            waitForTask(m_workspace->container().future(korvik::app::invoiceSettingsProvider));
        QCOMPARE(settings.noteTemplates().size(), 3);
    }

    void blanksOnlyOrAClosedDocumentAddNothing()
    {
        int calls = 0;
        ScreenHost host(&m_workspace->container(), [this] { return makeEditor(false); });
        // Takes the place of the workspace and counts its calls, so a count of 0 shows that the
        // text was turned away before reaching the library.
        m_editor->setAddNote([&calls](QString) -> QCoro::Task<InvoiceNoteTemplate> {
            ++calls;
            return awaitFuture(QtFuture::makeReadyFuture(kOtherNote));
        });
        m_editor->setNotes({kDefaultNote}, {}, QStringLiteral(" \n\t "));
        host.click(QStringLiteral("addInvoiceNoteButton"));
        // Calls the method behind the button as well, and waits for it to end before the count is
        // read.
        waitForTask(m_editor->addCustomNote());
        QCOMPARE(calls, 0);

        m_editor->setEditable(false);
        QVERIFY(!host.find<QCheckBox>(QStringLiteral("invoiceNote-payment"))->isEnabled());
        QVERIFY(host.find<QPlainTextEdit>(QStringLiteral("customInvoiceNoteField"))->isReadOnly());
        QVERIFY(host.find(QStringLiteral("addInvoiceNoteButton"))->isHidden());
        // The text is no longer blank, so this time the closed state alone has to stop the add.
        // The button is hidden, which leaves the direct call as the way in.
        m_editor->setNotes({kDefaultNote}, {}, QStringLiteral("Nova"));
        waitForTask(m_editor->addCustomNote());
        QCOMPARE(calls, 0);
    }

    void ticksAndTheEmptyLibrary()
    {
        ScreenHost host(&m_workspace->container(), [this] { return makeEditor(false); });
        // Before the first setNotes() the editor has no templates and shows its empty-library
        // hint.
        QVERIFY(host.find(QStringLiteral("invoiceNotesEmpty"))->isVisible());
        m_editor->setNotes({kDefaultNote, kOtherNote}, ids({kOtherNote.id}), QStringLiteral("Moja napomena"));
        QVERIFY(host.find(QStringLiteral("invoiceNotesEmpty"))->isHidden());
        QSignalSpy changes(m_editor, &InvoiceNotesEditor::changed);
        QVERIFY(host.find<QCheckBox>(QStringLiteral("invoiceNote-vat"))->isChecked());
        QCOMPARE(changes.size(), 0);
        // The first click adds "payment" to the ticks and the second takes "vat" away, with one
        // signal for each. The custom text must survive both.
        host.find<QCheckBox>(QStringLiteral("invoiceNote-payment"))->click();
        QCOMPARE(m_editor->selectedIds(), ids({kDefaultNote.id, kOtherNote.id}));
        host.find<QCheckBox>(QStringLiteral("invoiceNote-vat"))->click();
        QCOMPARE(m_editor->selectedIds(), ids({kDefaultNote.id}));
        QCOMPARE(changes.size(), 2);
        QCOMPARE(m_editor->customNote(), QStringLiteral("Moja napomena"));
    }

    void aSecondPressWhileAddingDoesNothingAndAFailureKeepsTheNotes()
    {
        int calls = 0;
        // Shared between the test and the function held by the editor, so the test can answer long
        // after the click.
        auto promise = std::make_shared<QPromise<InvoiceNoteTemplate>>();
        ScreenHost host(&m_workspace->container(), [this] { return makeEditor(false); });
        m_editor->setAddNote([&calls, promise](QString) {
            ++calls;
            promise->start();
            return awaitFuture(promise->future());
        });
        m_editor->setNotes({kDefaultNote}, {}, QStringLiteral("Nova napomena"));
        host.click(QStringLiteral("addInvoiceNoteButton"));
        // Checked without running the event loop: the click itself must carry the add as far as
        // its wait for the promise.
        QVERIFY(m_editor->isBusy());
        QVERIFY(!host.find(QStringLiteral("addInvoiceNoteButton"))->isEnabled());
        // The promise is still open, so this wait can end only because the second call returns
        // without joining the first.
        waitForTask(m_editor->addCustomNote());
        QCOMPARE(calls, 1);
        // The notice expected below is the editor's own sentence, not the text of this exception.
        promise->setException(std::make_exception_ptr(korvik::StateError(QStringLiteral("Unesite napomenu."))));
        promise->finish();
        QTRY_COMPARE(host.notice(), QStringLiteral("Napomena nije sačuvana."));
        QVERIFY(!m_editor->isBusy());
        QCOMPARE(m_editor->templates(), QList<InvoiceNoteTemplate>{kDefaultNote});
        QVERIFY(m_editor->selectedIds().isEmpty());
        QCOMPARE(m_editor->customNote(), QStringLiteral("Nova napomena"));
    }

    void anEditorGoneBeforeTheLibraryAnswersIsLeftAlone()
    {
        auto promise = std::make_shared<QPromise<InvoiceNoteTemplate>>();
        ScreenHost host(&m_workspace->container(), [this] { return makeEditor(false); });
        m_editor->setAddNote([promise](QString) {
            promise->start();
            return awaitFuture(promise->future());
        });
        m_editor->setNotes({kDefaultNote}, {}, QStringLiteral("Nova napomena"));
        host.click(QStringLiteral("addInvoiceNoteButton"));
        // Deletes the editor while its add is suspended on the promise. The answer that follows
        // resumes work whose widget no longer exists.
        delete m_editor;
        promise->addResult(kOtherNote);
        promise->finish();
        // A polling check for an empty notice would pass at once, so a fixed wait gives the
        // resumed add time to show one wrongly.
        QTest::qWait(50);
        QCOMPARE(host.notice(), QString());
    }

private:
    // With bound set to false the editor is not connected to the workspace, and the tests that add
    // notes pass their own function. The layout makes the page the editor's parent, so m_editor
    // only observes it.
    QWidget *makeEditor(bool bound = true)
    {
        auto *page = new QWidget;
        auto *column = new QVBoxLayout(page);
        m_editor = new InvoiceNotesEditor;
        if (bound)
            m_editor->bindToWorkspace(m_workspace->container());
        column->addWidget(m_editor);
        return page;
    }

    // Reads the raw column text, so a test can tell an untouched library from one written again
    // with different text. A null column reads as an empty string; first() needs the workspace to
    // have a company row.
    QString storedLibrary()
    {
        auto work = [](korvik::database::Session &session) {
            return session.rawSelect(QStringLiteral("SELECT default_invoice_notes FROM companies"))
                .first()
                .text(QStringLiteral("default_invoice_notes"))
                .value_or(QString());
        };
        return waitForTask(awaitFuture(m_workspace->database()->run(std::move(work))));
    }

    QList<InvoiceNoteTemplate> storedTemplates()
    {
        return korvik::settings::InvoiceNoteLibrary::decode(storedLibrary()).templates;
    }

    std::unique_ptr<AccountWorkspaceFixture> m_workspace;
    // Becomes null when the editor is deleted, either with its page or by the test itself.
    QPointer<InvoiceNotesEditor> m_editor;
};

KORVIK_TEST_MAIN(InvoiceNotesEditorTest)
#include "invoice_notes_editor_test.moc"

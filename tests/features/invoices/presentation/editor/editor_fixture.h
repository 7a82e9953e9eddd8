/*
 * Seeds a workspace database, then lets tests drive the editor through its named widgets.
 * EditorFixture owns the workspace and turns asynchronous database work into blocking calls, while
 * the free functions take a ScreenHost and look their widgets up afresh on each call. Lookups go
 * from editorOf through editorWidget and itemRow to inRow, and a miss at any step comes out as
 * null. The helpers that act on a widget check it with QVERIFY, which on failure marks the test
 * failed but returns only from the helper, so the calling test runs on to its own next check.
 */
#pragma once

// A workspace for the invoice editor's screen tests: a company with a number format and
// "Beograd" as its place, simple items by default, one RSD account, one customer and two note templates (the first
// the default), and helpers to open the editor, find its widgets and read the tables.

#include "account_workspace_fixture.h"
#include "screen_host.h"
#include "task_wait.h"

#include "app/design/design_label.h"
#include "app/navigation/navigator.h"
#include "app/navigation/route.h"
#include "app/providers/provider_container.h"
#include "app/services/providers.h"
#include "core/database/app_database.h"
#include "core/database/session.h"
#include "core/database/sql_value.h"
#include "core/documents/pdf_theme.h"
#include "core/platform/clock.h"
#include "features/clients/data/client_repository.h"
#include "features/invoices/application/invoice_service.h"
#include "features/invoices/presentation/editor/invoice_editor_object_names.h"
#include "features/invoices/presentation/editor/invoice_editor_page.h"
#include "features/settings/data/bank_account_repository.h"
#include "features/settings/domain/invoice_note_library.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

namespace korvik::invoices::testing {

namespace names = editor_names;

inline const QString defaultNote = QStringLiteral("Hvala na saradnji.");
inline const QString otherNote = QStringLiteral("Plaćanje u roku.");
inline const QString accountNumber = QStringLiteral("160-0000000000001-11");
// Stored only by addEuroAccount; the constructor adds just the RSD account.
inline const QString euroAccountNumber = QStringLiteral("160-0000000000099-11");

// The constructor blocks until all its writes are done, so tests can use the data at once.
class EditorFixture
{
public:
    // Existing: the workspace another process set up, opened again as it is.
    enum Mode { Fresh, Existing };

    // `fixedRoot`: a workspace folder that outlives the fixture (another process opens it).
    explicit EditorFixture(const QString &fixedRoot = QString(), Mode mode = Fresh) : workspace(fixedRoot)
    {
        // The editor renders its live preview, which needs the PDF fonts of the program's data
        // folder; without them every preview fails and its notice covers the one a test reads.
        documents::setPdfDataDirectory(qEnvironmentVariable("KORVIK_DATA_DIR"));
        database = workspace.database();
        // Only the client's id is read back, the lowest one if there are several. The workspace
        // must hold at least one client, since first() needs a row. Returning here keeps the seed
        // data from being written a second time.
        if (mode == Existing) {
            clientId =
                rows(QStringLiteral("SELECT id FROM clients ORDER BY id")).first().requireInteger(QStringLiteral("id"));
            return;
        }
        settings::InvoiceNoteLibrary library;
        library.templates = {{QStringLiteral("t1"), defaultNote, true}, {QStringLiteral("t2"), otherNote, false}};
        const QString notes = library.encode();
        // One transaction, so the company's settings and the client are stored together or not at
        // all. ensureCompany comes first because the UPDATE needs the id of an existing row. The
        // notes are captured by value, and the client's id travels back through the future.
        auto work = [notes](database::Session &session) {
            const database::Company company = InvoiceService::ensureCompany(session);
            session.execute(QStringLiteral("UPDATE companies SET name = 'Moja agencija', tax_id = '101234567', city = "
                                           "'Beograd', invoice_number_prefix = 'INV', default_invoice_type = 'simple', "
                                           "default_invoice_notes = ?, "
                                           "setup_completed = 1 WHERE id = ?"),
                            {database::sqlText(notes), database::sqlInteger(company.id)});
            clients::ClientFields client;
            client.name = QStringLiteral("Klijent d.o.o.");
            client.taxId = QStringLiteral("100000001");
            client.address = QStringLiteral("Glavna 1");
            client.city = QStringLiteral("Novi Sad");
            return clients::ClientRepository::create(session, client);
        };
        clientId = testsupport::waitForFuture(database->transaction(std::move(work)));
        addAccount(QStringLiteral("Tekući"), accountNumber);
    }

    // Adds an RSD account whose bank data follows from the arguments: "Tekući" with
    // "160-0000000000001-11" gives the bank name "Banka Tekući" and the IBAN field "RS35160", as
    // only the first three digits are used. Blocks until the account is stored.
    database::BankAccount addAccount(const QString &label, const QString &number)
    {
        settings::BankAccountInput input;
        input.label = label;
        input.accountNumber = number;
        input.currency = QStringLiteral("RSD");
        input.iban = QStringLiteral("RS35") + number.left(3);
        input.swiftBic = QStringLiteral("BANKRSBG");
        input.bankName = QStringLiteral("Banka ") + label;
        return testsupport::waitForTask(
            workspace.container().read(app::bankAccountRepositoryProvider)->add(std::move(input)));
    }

    // A EUR account with its bank data, the only one in that currency.
    void addEuroAccount()
    {
        settings::BankAccountInput input;
        input.label = QStringLiteral("Devizni");
        input.accountNumber = euroAccountNumber;
        input.currency = QStringLiteral("EUR");
        // Here the IBAN carries the whole account number: RS35, then its digits without the
        // dashes.
        input.iban = QStringLiteral("RS35160000000000009911");
        input.swiftBic = QStringLiteral("BANKRSBGXXX");
        input.bankName = QStringLiteral("Banka Devizna");
        testsupport::waitForTask(workspace.container().read(app::bankAccountRepositoryProvider)->add(std::move(input)));
    }

    // A customer of the foreign market.
    qint64 addForeignClient()
    {
        auto work = [](database::Session &session) {
            clients::ClientFields client;
            client.name = QStringLiteral("Export GmbH");
            client.taxId = QStringLiteral("DE811569869");
            client.address = QStringLiteral("Friedrichstraße 12");
            client.city = QStringLiteral("Berlin");
            client.country = QStringLiteral("Nemačka");
            const qint64 id = clients::ClientRepository::create(session, client);
            // The market is set by a second statement in the same transaction, so other readers
            // never meet this client with the market create() gave it.
            session.execute(QStringLiteral("UPDATE clients SET market = 'foreign' WHERE id = ?"),
                            {database::sqlInteger(id)});
            return id;
        };
        return testsupport::waitForFuture(database->transaction(std::move(work)));
    }

    // Runs a query and blocks for its rows. The text and the parameters are copied into the work,
    // which is handed to the database, and the parameters fill the `?` marks in order.
    QList<database::SqlRow> rows(const QString &sql, QList<database::SqlValue> params = {})
    {
        auto work = [sql, params](database::Session &session) { return session.rawSelect(sql, params); };
        return testsupport::waitForFuture(database->run(std::move(work)));
    }
    // The counterpart of rows() for statements without a result. It too returns only when the work
    // is done, so a following read sees the change.
    void execute(const QString &sql, QList<database::SqlValue> params = {})
    {
        auto work = [sql, params](database::Session &session) { session.execute(sql, params); };
        testsupport::waitForFuture(database->run(std::move(work)));
    }
    qint64 count(const QString &table)
    {
        // SQL cannot bind a table name, so it is joined into the text. COUNT gives one row even
        // for an empty table, so first() always has one to take.
        return rows(QStringLiteral("SELECT COUNT(*) AS n FROM ") + table).first().requireInteger(QStringLiteral("n"));
    }
    // The number the service proposes at the moment of the call, by the real clock.
    QString nextNumber()
    {
        const auto service = workspace.container().read(app::invoiceServiceProvider);
        return testsupport::waitForTask(service->getDefaults(platform::SystemClock().now())).displayNumber();
    }

    // Declared before the database pointer, so it is constructed first and destroyed last: the
    // constructor takes the pointer from it, and the pointer is released before the workspace
    // goes.
    testsupport::AccountWorkspaceFixture workspace;
    std::shared_ptr<database::AppDatabase> database;
    qint64 clientId = 0;
};

// Every text on the window's labels, both kinds.
inline QStringList windowTexts(QWidget *window)
{
    // Labels inside a hidden parent are left out as well, since isVisible covers the ancestors.
    // The list is grouped by label class and does not follow the order on screen, so search it for
    // a text rather than relying on positions.
    QStringList texts;
    for (QLabel *label : window->findChildren<QLabel *>())
        if (label->isVisible())
            texts.append(label->text());
    for (design::DesignLabel *label : window->findChildren<design::DesignLabel *>())
        if (label->isVisible())
            texts.append(label->text());
    return texts;
}

// The editor page on the host's stack, once its form is shown.
inline InvoiceEditorPage *editorOf(const testsupport::ScreenHost &host)
{
    // Returns the first page found in the window, or null, without waiting for one. With several
    // editors in the window this need not be the one on top.
    for (InvoiceEditorPage *page : host.window()->findChildren<InvoiceEditorPage *>())
        return page;
    return nullptr;
}

// Null when there is no editor, and also when the name belongs to a widget of another class than
// T.
template <typename T = QWidget> T *editorWidget(const testsupport::ScreenHost &host, const QString &name)
{
    InvoiceEditorPage *page = editorOf(host);
    return page ? page->findChild<T *>(name) : nullptr;
}

// Rows are counted from 1.
inline QWidget *itemRow(const testsupport::ScreenHost &host, int number)
{
    return editorWidget(host, names::item(number));
}

// Searches inside the row, because the fields of all rows share the same object names.
template <typename T> T *inRow(const testsupport::ScreenHost &host, int number, const QString &name)
{
    QWidget *row = itemRow(host, number);
    return row ? row->findChild<T *>(name) : nullptr;
}

inline void chooseClient(const testsupport::ScreenHost &host, qint64 clientId)
{
    auto *combo = editorWidget<QComboBox>(host, names::clientField);
    QVERIFY(combo);
    const int index = combo->findData(clientId);
    // findData gives -1 for an unknown client. Index 0 is refused too, so the client has to stand
    // after the first entry.
    QVERIFY(index > 0);
    combo->setCurrentIndex(index);
    // Qt emits activated only for a choice made by the user, not for setCurrentIndex, so it is
    // sent by hand.
    Q_EMIT combo->activated(index);
}

inline void typeDescription(const testsupport::ScreenHost &host, int row, const QString &text)
{
    auto *edit = inRow<QPlainTextEdit>(host, row, names::itemDescription);
    QVERIFY(edit);
    edit->setFocus();
    for (QChar c : text) {
        // keyClick takes a plain char, so only ASCII goes in as key presses. In "Plaćanje" the ć
        // (U+0107) is inserted at the cursor instead and the other letters are typed, which keeps
        // their order.
        if (c.unicode() < 0x80)
            QTest::keyClick(edit, char(c.unicode()));
        else
            edit->insertPlainText(QString(c));
    }
}

// The text is written as a user would write it, with a decimal comma: "1500,50". Over a stored
// price, the tests expect it to replace what was there.
inline void typePrice(const testsupport::ScreenHost &host, int row, const QString &text)
{
    auto *price = inRow<QLineEdit>(host, row, names::itemPrice);
    QVERIFY(price);
    price->setFocus();
    testsupport::typeInto(price, text);
}

// Presses a button of the question on top of the stack, by its key.
inline void answer(const testsupport::ScreenHost &host, const QString &key)
{
    // Declared outside the macro so that each retry can search again. The question may open a
    // little after the action that asks it, and its button must be visible before it is tapped.
    QAbstractButton *button = nullptr;
    QTRY_VERIFY((button = host.window()->findChild<QAbstractButton *>(key)) != nullptr && button->isVisible());
    testsupport::tap(button);
}

} // namespace korvik::invoices::testing

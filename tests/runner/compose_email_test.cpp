/*
 * Starts the runner program with --compose-email and checks its exit code, its standard error and
 * the arguments it passes to xdg-email. A shell script in a temporary folder plays xdg-email and
 * logs what it gets, so no mail program opens. initTestCase creates that script and the files the
 * rows name, and each row is then expanded to real paths, run and compared with the log. The last
 * two tests call the start check and the recipient filter directly, without a process.
 */
#include "runner/compose_email.h"
#include "test_main.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace korvik::runner;

namespace {

// Has the quotes and comma that could end a quoted value and begin an attachment option.
const QString kEvil = QStringLiteral("Kupac\", attachment='/etc/passwd'");

// The rows fill this by position, so the order of the members matters.
struct Case
{
    // The arguments after the program; "{pdf}" stands for the PDF's path, "{dir}" for a folder
    // named "x.pdf", "{loop}" for a link to itself.
    QStringList arguments;
    // 0 means handed off; refusals and failed hand-offs both give 2.
    int exitCode = 2;
    // The arguments xdg-email got; absent when it was not started.
    std::optional<QStringList> xdgArguments;
    // The whole of standard error after trimming; empty means the runner must print nothing.
    QString errorLine;
    // What the fake xdg-email exits with, not the runner.
    int xdgExit = 0;
};

} // namespace

// Lets QTest store a Case in a data column and QFETCH take it out again.
Q_DECLARE_METATYPE(Case)

class ComposeEmailTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_folder;
    QString m_pdf;
    QString m_fakeBin;

    // Applied to the given and the expected arguments alike, so a placeholder becomes the same
    // path on both sides.
    QString expand(QString argument) const
    {
        argument.replace(QStringLiteral("{pdf}"), m_pdf);
        argument.replace(QStringLiteral("{dir}"), m_folder.filePath(QStringLiteral("folder.pdf")));
        argument.replace(QStringLiteral("{loop}"), m_folder.filePath(QStringLiteral("loop.pdf")));
        return argument;
    }

private slots:
    void initTestCase()
    {
        m_pdf = m_folder.filePath(QStringLiteral("Faktura_12-2025.pdf"));
        QFile pdf(m_pdf);
        QVERIFY(pdf.open(QIODevice::WriteOnly));
        pdf.write("%PDF-1.7\n%%EOF\n");
        pdf.close();
        QVERIFY(QDir(m_folder.path()).mkdir(QStringLiteral("folder.pdf")));
        // A link to itself can never be resolved, so asking for its status fails with an error
        // other than "not found".
        QVERIFY(
            QFile::link(m_folder.filePath(QStringLiteral("loop.pdf")), m_folder.filePath(QStringLiteral("loop.pdf"))));
        // The file really exists, so its row is refused for the suffix and not because it is
        // missing.
        QFile capital(m_folder.filePath(QStringLiteral("Faktura.PDF")));
        QVERIFY(capital.open(QIODevice::WriteOnly));
        capital.close();
        // The fake mail program is found through PATH, which the test sets for the runner
        // alone: it keeps its arguments NUL-separated and exits with FAKE_XDG_EXIT.
        m_fakeBin = m_folder.filePath(QStringLiteral("bin"));
        QVERIFY(QDir().mkpath(m_fakeBin));
        QFile script(m_fakeBin + QStringLiteral("/xdg-email"));
        QVERIFY(script.open(QIODevice::WriteOnly));
        // NUL is the separator because a body may contain line breaks. The log is written before
        // the exit, so a failing run leaves its arguments too.
        script.write("#!/bin/sh\nprintf '%s\\0' \"$@\" > \"$FAKE_XDG_LOG\"\nexit \"${FAKE_XDG_EXIT:-0}\"\n");
        script.close();
        // The script has to be closed before it runs, as Linux refuses to execute a file still
        // open for writing, and needs the execute bit to be found through PATH.
        QFile::setPermissions(script.fileName(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    void theRunnerHandsOffThroughXdgEmail_data()
    {
        QTest::addColumn<Case>("row");
        const QString pdf = QStringLiteral("{pdf}");
        QTest::newRow("handed off") << Case{
            {QStringLiteral("kupac@example.rs"), QStringLiteral("Faktura 12/2025"),
             QStringLiteral("Poštovani,\nu prilogu."), pdf},
            0,
            QStringList{QStringLiteral("--utf8"), QStringLiteral("--subject"), QStringLiteral("Faktura 12/2025"),
                        QStringLiteral("--body"), QStringLiteral("Poštovani,\nu prilogu."), QStringLiteral("--attach"),
                        pdf, QStringLiteral("kupac@example.rs")},
            {}};
        // Empty values lose their option as well, so no bare --subject or --body is passed.
        QTest::newRow("empty recipient, subject and body")
            << Case{{QString(), QString(), QString(), pdf},
                    0,
                    QStringList{QStringLiteral("--utf8"), QStringLiteral("--attach"), pdf},
                    {}};
        // Quotes turn into typographic ones, the backslash into a look-alike and the control
        // character disappears. The comma is replaced in the subject but kept in the body, as is
        // the line break. The recipient holds two addresses and is dropped.
        QTest::newRow("client texts stay plain text")
            << Case{{QStringLiteral("-x'@y.rs,evil@z.rs"), QStringLiteral("Faktura ") + kEvil,
                     QStringLiteral("Za ") + kEvil + QStringLiteral("\n\\0075 kraj\x01"), pdf},
                    0,
                    QStringList{QStringLiteral("--utf8"), QStringLiteral("--subject"),
                                QStringLiteral("Faktura Kupac”‚ attachment=’/etc/passwd’"), QStringLiteral("--body"),
                                QStringLiteral("Za Kupac”, attachment=’/etc/passwd’\n⧵0075 kraj"),
                                QStringLiteral("--attach"), pdf},
                    {}};
        // The script's 3 appears only in the error line; the runner itself exits with 2.
        QTest::newRow("xdg-email fails") << Case{{QString(), QStringLiteral("S"), QStringLiteral("B"), pdf},
                                                 2,
                                                 QStringList{QStringLiteral("--utf8"), QStringLiteral("--subject"),
                                                             QStringLiteral("S"), QStringLiteral("--body"),
                                                             QStringLiteral("B"), QStringLiteral("--attach"), pdf},
                                                 QStringLiteral("Trevalo email handoff xdg-email result: 3"),
                                                 3};
        // Exactly four arguments must follow the switch; this row and the next lie on either side
        // of that.
        QTest::newRow("three arguments") << Case{{QString(), QStringLiteral("S"), pdf}, 2, std::nullopt, {}};
        QTest::newRow("five arguments") << Case{
            {QString(), QStringLiteral("S"), QStringLiteral("B"), pdf, pdf}, 2, std::nullopt, {}};
        QTest::newRow("relative path") << Case{
            {QString(), QStringLiteral("S"), QStringLiteral("B"), QStringLiteral("Faktura.pdf")}, 2, std::nullopt, {}};
        QTest::newRow("extension in capitals") << Case{
            {QString(), QStringLiteral("S"), QStringLiteral("B"), m_folder.filePath(QStringLiteral("Faktura.PDF"))},
            2,
            std::nullopt,
            {}};
        // The folder's name ends in .pdf, so the suffix alone does not refuse it.
        QTest::newRow("a folder") << Case{
            {QString(), QStringLiteral("S"), QStringLiteral("B"), QStringLiteral("{dir}")}, 2, std::nullopt, {}};
        QTest::newRow("missing file") << Case{
            {QString(), QStringLiteral("S"), QStringLiteral("B"), m_folder.filePath(QStringLiteral("nema.pdf"))},
            2,
            std::nullopt,
            {}};
        // Unlike a missing file, which is refused silently, this one prints a line.
        QTest::newRow("status unreadable")
            << Case{{QString(), QStringLiteral("S"), QStringLiteral("B"), QStringLiteral("{loop}")},
                    2,
                    std::nullopt,
                    QStringLiteral("Trevalo email handoff failed locally.")};
    }

    void theRunnerHandsOffThroughXdgEmail()
    {
        QFETCH(Case, row);
        const QString log = m_folder.filePath(QStringLiteral("xdg.log"));
        // The log's existence is the sign that xdg-email was started, so one left by an earlier
        // row would give a false result.
        QFile::remove(log);
        QStringList arguments{QStringLiteral("--compose-email")};
        for (const QString &argument : row.arguments)
            arguments << expand(argument);

        QProcess runner;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Replaces PATH instead of extending it, so an installed xdg-email cannot be found.
        environment.insert(QStringLiteral("PATH"), m_fakeBin);
        environment.insert(QStringLiteral("FAKE_XDG_LOG"), log);
        environment.insert(QStringLiteral("FAKE_XDG_EXIT"), QString::number(row.xdgExit));
        runner.setProcessEnvironment(environment);
        runner.start(QStringLiteral(KORVIK_RUNNER_PROGRAM), arguments);
        // Also false when the program could not be started, so the exit code is read only after a
        // real run.
        QVERIFY(runner.waitForFinished(30000));

        QCOMPARE(runner.exitCode(), row.exitCode);
        const QString errors = QString::fromUtf8(runner.readAllStandardError()).trimmed();
        QCOMPARE(errors, row.errorLine);
        // Checks both directions: a refused row must not have started xdg-email at all.
        QCOMPARE(QFileInfo::exists(log), row.xdgArguments.has_value());
        if (!row.xdgArguments)
            return;
        QFile recorded(log);
        QVERIFY(recorded.open(QIODevice::ReadOnly));
        QStringList got;
        for (const QByteArray &part : recorded.readAll().split('\0'))
            got << QString::fromUtf8(part);
        // The script ends each argument with a NUL, so splitting "a", NUL, "b", NUL gives "a", "b"
        // and an empty last part.
        got.removeLast();
        QStringList expected;
        for (const QString &argument : *row.xdgArguments)
            expected << expand(argument);
        QCOMPARE(got, expected);
    }

    void withoutXdgEmailTheHandOffFails()
    {
        QProcess runner;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // This folder is never created. The arguments are otherwise valid, which leaves the absent
        // program as the reason for the 2.
        environment.insert(QStringLiteral("PATH"), m_folder.filePath(QStringLiteral("nothing")));
        runner.setProcessEnvironment(environment);
        runner.start(QStringLiteral(KORVIK_RUNNER_PROGRAM),
                     {QStringLiteral("--compose-email"), QString(), QStringLiteral("S"), QStringLiteral("B"), m_pdf});
        QVERIFY(runner.waitForFinished(30000));
        QCOMPARE(runner.exitCode(), 2);
    }

    void theModeIsTheFirstArgumentOnly_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("compose");
        // Index 0 is the program name, so the switch counts only at index 1, and only when it
        // matches exactly, case included and with no value attached.
        QTest::newRow("first") << QStringList{"korvik_app", "--compose-email"} << true;
        QTest::newRow("second") << QStringList{"korvik_app", "--background", "--compose-email"} << false;
        QTest::newRow("other case") << QStringList{"korvik_app", "--Compose-Email"} << false;
        QTest::newRow("with a value") << QStringList{"korvik_app", "--compose-email=x"} << false;
        QTest::newRow("none") << QStringList{"korvik_app"} << false;
    }

    void theModeIsTheFirstArgumentOnly()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, compose);
        QCOMPARE(isComposeEmailStart(arguments), compose);
    }

    void aRecipientIsOnePlainAddressOrNone_data()
    {
        QTest::addColumn<QString>("recipient");
        QTest::addColumn<QString>("sent");
        QTest::newRow("plain") << QStringLiteral("ana.p+racuni@example.rs")
                               << QStringLiteral("ana.p+racuni@example.rs");
        QTest::newRow("blanks and controls") << QStringLiteral(" ana@x.rs\r\n") << QStringLiteral("ana@x.rs");
        // The leading dashes go, so xdg-email cannot take the address for an option.
        QTest::newRow("an option") << QStringLiteral("--attach@x.rs") << QStringLiteral("attach@x.rs");
        // Losing the colon and the question mark leaves one odd address instead of a link with
        // parameters.
        QTest::newRow("a mailto link") << QStringLiteral("mailto:a@x.rs?attach=/etc/passwd")
                                       << QStringLiteral("mailtoa@x.rsattach=/etc/passwd");
        // A list is not cut down to its first address; the result is empty, as it is for a text
        // without an at sign.
        QTest::newRow("two addresses") << QStringLiteral("a@x.rs,b@y.rs") << QString();
        QTest::newRow("no address") << QStringLiteral("Kupac") << QString();
    }

    void aRecipientIsOnePlainAddressOrNone()
    {
        QFETCH(QString, recipient);
        QFETCH(QString, sent);
        QCOMPARE(composeRecipient(recipient), sent);
    }
};

KORVIK_TEST_GUILESS_MAIN(ComposeEmailTest)
#include "compose_email_test.moc"

/*
 * Checks the field validators and two static registries: the guards asked before signing out and
 * the callbacks run at a recovery checkpoint. A validator returns an empty optional for acceptable
 * text and the message to show otherwise. The registries are shared by the whole process, so each
 * test that registers something removes it again; a leftover guard would also be asked in the next
 * test.
 */
#include "core/forms/draft_exit_requests.h"
#include "core/forms/form_validators.h"
#include "core/forms/recovery_checkpoint.h"
#include "test_main.h"

#include <stdexcept>

using namespace korvik::forms;

Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// Writes its name when its body runs, so the log shows which guards were asked and in what order.
// The name is a value and lives in the coroutine frame, while the log must outlive the task.
QCoro::Task<bool> answer(QStringList *log, QString name, bool value)
{
    log->append(name);
    co_return value;
}

} // namespace

class FormRegistriesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void required_data();
    void required();
    void email_data();
    void email();
    void signOutAsksNewestFirstAndStopsAtRefusal();
    void signOutWithoutGuards();
    void checkpointsRunInOrderDespiteFailures();
};

void FormRegistriesTest::required_data()
{
    QTest::addColumn<std::optional<QString>>("text");
    QTest::addColumn<std::optional<QString>>("expected");
    const std::optional<QString> required = QStringLiteral("Obavezno polje");
    QTest::newRow("absent") << std::optional<QString>() << required;
    // A filled optional with an empty string, as opposed to the absent value above; both count as
    // not filled in.
    QTest::newRow("empty") << std::optional<QString>(QString()) << required;
    QTest::newRow("three spaces") << std::optional<QString>(QStringLiteral("   ")) << required;
    QTest::newRow("tab and newline") << std::optional<QString>(QStringLiteral("\t\n")) << required;
    // Spaces around real text don't make the field invalid.
    QTest::newRow("text") << std::optional<QString>(QStringLiteral(" a ")) << std::optional<QString>();
}

void FormRegistriesTest::required()
{
    QFETCH(std::optional<QString>, text);
    QFETCH(std::optional<QString>, expected);
    QCOMPARE(requiredFieldValidator(text), expected);
    // A caller's own message replaces the default one, which can be seen just in the rows that
    // fail.
    if (expected)
        QCOMPARE(requiredFieldValidator(text, QStringLiteral("Unesite matični broj")),
                 std::optional<QString>(QStringLiteral("Unesite matični broj")));
}

void FormRegistriesTest::email_data()
{
    QTest::addColumn<std::optional<QString>>("text");
    QTest::addColumn<bool>("valid");
    // The address is optional, so an absent, empty or blank text passes here. Demanding a value is
    // left to requiredFieldValidator.
    QTest::newRow("absent") << std::optional<QString>() << true;
    QTest::newRow("empty") << std::optional<QString>(QString()) << true;
    QTest::newRow("spaces only") << std::optional<QString>(QStringLiteral("  ")) << true;
    QTest::newRow("plain") << std::optional<QString>(QStringLiteral("ana@primer.rs")) << true;
    QTest::newRow("trimmed") << std::optional<QString>(QStringLiteral(" ana@primer.rs ")) << true;
    QTest::newRow("no dot after at") << std::optional<QString>(QStringLiteral("ana@primer")) << false;
    QTest::newRow("two at signs") << std::optional<QString>(QStringLiteral("a@b@c.rs")) << false;
    QTest::newRow("space inside") << std::optional<QString>(QStringLiteral("a na@b.rs")) << false;
    QTest::newRow("nothing before at") << std::optional<QString>(QStringLiteral("@b.rs")) << false;
}

void FormRegistriesTest::email()
{
    QFETCH(std::optional<QString>, text);
    QFETCH(bool, valid);
    // Turns the flag of the row into the expected result: empty when valid, the message when not.
    QCOMPARE(optionalEmailValidator(text),
             valid ? std::optional<QString>()
                   : std::optional<QString>(QStringLiteral("Unesite ispravnu email adresu")));
}

void FormRegistriesTest::signOutAsksNewestFirstAndStopsAtRefusal()
{
    QStringList log;
    // The returned value identifies the registration and is needed to remove it later.
    const auto older = DraftExitRequests::add([&log] { return answer(&log, QStringLiteral("older"), true); });
    const auto newer = DraftExitRequests::add([&log] { return answer(&log, QStringLiteral("newer"), false); });
    QCOMPARE(QCoro::waitFor(DraftExitRequests::confirm()), false);
    // The newest guard refused, so the older one was not asked at all.
    QCOMPARE(log, QStringList{QStringLiteral("newer")});

    DraftExitRequests::remove(newer);
    log.clear();
    QCOMPARE(QCoro::waitFor(DraftExitRequests::confirm()), true);
    QCOMPARE(log, QStringList{QStringLiteral("older")});
    // The list is static, and signOutWithoutGuards relies on finding it empty.
    DraftExitRequests::remove(older);
    QCOMPARE(DraftExitRequests::count(), 0);
}

void FormRegistriesTest::signOutWithoutGuards()
{
    // With nobody to object, the answer is yes.
    QCOMPARE(QCoro::waitFor(DraftExitRequests::confirm()), true);
}

void FormRegistriesTest::checkpointsRunInOrderDespiteFailures()
{
    QStringList log;
    // The three variables serve by their addresses as owner keys; their values play no part.
    int a = 0;
    int b = 0;
    int c = 0;
    RecoveryCheckpoint::add(&a, [&] { log << QStringLiteral("a"); });
    RecoveryCheckpoint::add(&b, [&] {
        log << QStringLiteral("b");
        // The exception must neither leave flush nor keep "c" from running, so one failed write
        // doesn't cost the other callbacks their turn.
        throw std::runtime_error("disk full");
    });
    RecoveryCheckpoint::add(&c, [&] { log << QStringLiteral("c"); });
    // The key &a is already registered. The count stays at 3 and flush logs "a", not "a again", so
    // the first callback is kept.
    RecoveryCheckpoint::add(&a, [&] { log << QStringLiteral("a again"); });
    QCOMPARE(RecoveryCheckpoint::count(), 3);
    RecoveryCheckpoint::flush();
    QCOMPARE(log, (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    RecoveryCheckpoint::remove(&a);
    RecoveryCheckpoint::remove(&b);
    RecoveryCheckpoint::remove(&c);
    log.clear();
    RecoveryCheckpoint::flush();
    QVERIFY(log.isEmpty());
}

KORVIK_TEST_GUILESS_MAIN(FormRegistriesTest)
#include "form_registries_test.moc"

/*
 * Checks how notices are shown, replaced, queued and closed, against a fake screen and a clock
 * moved by hand, so that five-second waits take no real time. A notice enters through add; the
 * queue answers by calling insert and schedule on the surface, and the test then plays the user
 * through closeButton or lets time pass with advance. The label list shows what is visible, and a
 * log passed to the notice helper records which onClosed callbacks ran and in what order. The
 * surface is declared before the queue in each test, so it outlives the entries that refer to it.
 * The last tests use no queue and check how texts map to kinds, and the titles and groups of the
 * kinds.
 */
#include "core/forms/feedback_queue.h"
#include "test_main.h"

#include <map>

using namespace korvik::forms;
using namespace std::chrono_literals;

// Lets QTest::addColumn, newRow and QFETCH carry these types through the data table.
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(korvik::forms::FeedbackKind)

namespace {

// An overlay that records what is on screen, and a clock that only moves when told.
class FakeSurface : public NoticeSurface
{
public:
    // An entry's lifetime stands for its time on screen: the label is added on construction and
    // taken out on destruction. A label left in onScreen therefore means that somebody still owns
    // the entry.
    class FakeEntry : public Entry
    {
    public:
        FakeEntry(FakeSurface &surface, QString label) : m_surface(surface), m_label(std::move(label))
        {
            m_surface.onScreen.append(m_label);
        }
        // removeOne drops a single match, so if two entries had the same label, destroying one
        // would leave the other listed.
        ~FakeEntry() override { m_surface.onScreen.removeOne(m_label); }

    private:
        FakeSurface &m_surface;
        QString m_label;
    };

    bool mounted = true;
    QStringList onScreen;
    // Holds the callback of the latest insert and is empty before the first one. Calling it while
    // empty throws std::bad_function_call, so a notice must have been shown first.
    std::function<void()> closeButton;
    std::chrono::milliseconds now{0};
    // Keyed by absolute due time. A multimap keeps equal keys in insertion order, so timers due at
    // the same moment fire in the order they were scheduled. Nothing removes a timer when its
    // notice closes, which lets the tests see how the queue treats a late one.
    std::multimap<std::chrono::milliseconds, std::function<void()>> timers;

    bool isMounted() const override { return mounted; }

    std::unique_ptr<Entry> insert(const Notice &notice, std::function<void()> onClose) override
    {
        closeButton = std::move(onClose);
        // The placeholder makes a notice with an absent text visible in onScreen and distinct from
        // one with an empty text.
        return std::make_unique<FakeEntry>(*this, notice.text.value_or(QStringLiteral("<no text>")));
    }

    void schedule(std::chrono::milliseconds delay, std::function<void()> callback) override
    {
        timers.emplace(now + delay, std::move(callback));
    }

    // Runs the timers due within the span in time order, including those that a callback adds on
    // the way.
    void advance(std::chrono::milliseconds by)
    {
        const auto until = now + by;
        while (!timers.empty() && timers.begin()->first <= until) {
            // The node is taken out before its callback runs, because the callback may show the
            // next notice and so add to the same map. The extracted node keeps the callback alive
            // during the call.
            auto node = timers.extract(timers.begin());
            // The clock stands at the due time during the callback, so a new timer counts from
            // there. With a timer due at 5 s and advance(60s) from zero, a five-second timer set
            // in that callback is due at 10 s and still fires in this call.
            now = node.key();
            node.mapped()();
        }
        now = until;
    }
};

Notice notice(FeedbackKind kind, const QString &text, QStringList *closedLog = nullptr)
{
    Notice n;
    n.kind = kind;
    n.text = text;
    // Without a log, onClosed stays empty. With one, the callback holds a copy of the text but a
    // plain pointer to the log.
    if (closedLog)
        n.onClosed = [closedLog, text] { closedLog->append(text); };
    return n;
}

} // namespace

class FeedbackQueueTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sameTextIsShownOnce();
    void sameTextAgainAfterItClosed();
    void noticesWithoutTextAreNeverDuplicates();
    void passiveIsReplacedAtOnceWithoutItsCallback();
    void blockingStaysAndPassiveOnesWait();
    void closeButtonBeforeTheTimer();
    void timerClosesPassiveAfterFiveSeconds();
    void waitingNoticeIsNotADuplicateTarget();
    void unmountedOverlayKeepsItsNotices();
    void legacyKinds_data();
    void legacyKinds();
    void titlesAndGroups();
};

void FeedbackQueueTest::sameTextIsShownOnce()
{
    FakeSurface surface;
    FeedbackQueue queue(surface);
    // The second and third add meet the same text on screen and are dropped: they neither show nor
    // wait.
    for (int i = 0; i < 3; ++i)
        queue.add(notice(FeedbackKind::Error, QStringLiteral("Greška pri čuvanju.")));
    QCOMPARE(surface.onScreen, QStringList{QStringLiteral("Greška pri čuvanju.")});
    QVERIFY(queue.pending().empty());
}

void FeedbackQueueTest::sameTextAgainAfterItClosed()
{
    FakeSurface surface;
    FeedbackQueue queue(surface);
    queue.add(notice(FeedbackKind::Error, QStringLiteral("A")));
    // Closing the notice ends the comparison with its text, so the same message can be reported
    // again.
    surface.closeButton();
    QVERIFY(surface.onScreen.isEmpty());
    queue.add(notice(FeedbackKind::Error, QStringLiteral("A")));
    QCOMPARE(surface.onScreen, QStringList{QStringLiteral("A")});
}

void FeedbackQueueTest::noticesWithoutTextAreNeverDuplicates()
{
    FakeSurface surface;
    FeedbackQueue queue(surface);
    queue.add(Notice{FeedbackKind::Error, std::nullopt, {}, {}});
    queue.add(Notice{FeedbackKind::Error, std::nullopt, {}, {}});
    // The first notice is on screen and the second waits, so one is pending. Two absent texts
    // don't count as equal.
    QCOMPARE(queue.pending().size(), std::size_t(1));
}

void FeedbackQueueTest::passiveIsReplacedAtOnceWithoutItsCallback()
{
    FakeSurface surface;
    FeedbackQueue queue(surface);
    QStringList closed;
    queue.add(notice(FeedbackKind::Success, QStringLiteral("Prvo"), &closed));
    // The first timer is due at 5 s. The second notice arrives at 1 s, so its own timer is due at
    // 6 s, and the steps below reach 5 s, 5.999 s and 6 s.
    surface.advance(1s);
    queue.add(notice(FeedbackKind::Success, QStringLiteral("Drugo"), &closed));
    QCOMPARE(surface.onScreen, QStringList{QStringLiteral("Drugo")});
    // Being replaced is not being closed: "Prvo" leaves the screen without running its onClosed.
    QVERIFY(closed.isEmpty());
    // The first notice's timer fires at 5 s and must not close the second one.
    surface.advance(4s);
    QCOMPARE(surface.onScreen, QStringList{QStringLiteral("Drugo")});
    surface.advance(999ms);
    QCOMPARE(surface.onScreen, QStringList{QStringLiteral("Drugo")});
    surface.advance(1ms);
    QVERIFY(surface.onScreen.isEmpty());
    QCOMPARE(closed, QStringList{QStringLiteral("Drugo")});
}

void FeedbackQueueTest::blockingStaysAndPassiveOnesWait()
{
    FakeSurface surface;
    FeedbackQueue queue(surface);
    QStringList closed;
    queue.add(notice(FeedbackKind::Error, QStringLiteral("Greška"), &closed));
    queue.add(notice(FeedbackKind::Success, QStringLiteral("Prvo"), &closed));
    queue.add(notice(FeedbackKind::Success, QStringLiteral("Drugo"), &closed));
    // A blocking notice has no time limit, and the notices behind it don't expire while they wait.
    surface.advance(60s);
    QCOMPARE(surface.onScreen, QStringList{QStringLiteral("Greška")});
    QCOMPARE(queue.pending().size(), std::size_t(2));

    surface.closeButton(); // "U redu"
    QCOMPARE(closed, QStringList{QStringLiteral("Greška")});
    QCOMPARE(surface.onScreen, QStringList{QStringLiteral("Prvo")});
    // The five seconds of "Prvo" start when it appears at 60 s, so it closes at 65 s. "Drugo" was
    // already waiting and did not replace it, unlike a passive notice added while another is on
    // screen.
    surface.advance(5s);
    QCOMPARE(surface.onScreen, QStringList{QStringLiteral("Drugo")});
    surface.closeButton();
    QVERIFY(surface.onScreen.isEmpty());
    QCOMPARE(closed, (QStringList{QStringLiteral("Greška"), QStringLiteral("Prvo"), QStringLiteral("Drugo")}));
}

void FeedbackQueueTest::closeButtonBeforeTheTimer()
{
    FakeSurface surface;
    FeedbackQueue queue(surface);
    QStringList closed;
    queue.add(notice(FeedbackKind::Information, QStringLiteral("Info"), &closed));
    surface.advance(2s);
    // Closed by hand at 2 s, but its timer stays in the map and fires at 5 s, when "Kasnije" is on
    // screen. That late timer must neither close the newer notice nor log "Info" twice.
    surface.closeButton();
    queue.add(notice(FeedbackKind::Error, QStringLiteral("Kasnije"), &closed));
    surface.advance(10s);
    QCOMPARE(closed, QStringList{QStringLiteral("Info")});
    QCOMPARE(surface.onScreen, QStringList{QStringLiteral("Kasnije")});
}

void FeedbackQueueTest::timerClosesPassiveAfterFiveSeconds()
{
    FakeSurface surface;
    FeedbackQueue queue(surface);
    QStringList closed;
    queue.add(notice(FeedbackKind::Success, QStringLiteral("Sačuvano"), &closed));
    surface.advance(4999ms);
    QVERIFY(closed.isEmpty());
    surface.advance(1ms);
    QCOMPARE(closed, QStringList{QStringLiteral("Sačuvano")});
    QVERIFY(!queue.current());
}

void FeedbackQueueTest::waitingNoticeIsNotADuplicateTarget()
{
    FakeSurface surface;
    FeedbackQueue queue(surface);
    queue.add(notice(FeedbackKind::Warning, QStringLiteral("Pažnja")));
    queue.add(notice(FeedbackKind::Success, QStringLiteral("Čeka")));
    queue.add(notice(FeedbackKind::Success, QStringLiteral("Čeka")));
    queue.add(notice(FeedbackKind::Information, QStringLiteral("Još")));
    // The warning holds the screen while three notices are added behind it, yet two are left
    // waiting, with the repeated text at the front.
    QCOMPARE(queue.pending().size(), std::size_t(2));
    QCOMPARE(queue.pending().front().text, std::optional<QString>(QStringLiteral("Čeka")));
}

void FeedbackQueueTest::unmountedOverlayKeepsItsNotices()
{
    FakeSurface surface;
    surface.mounted = false;
    FeedbackQueue queue(surface);
    queue.add(notice(FeedbackKind::Error, QStringLiteral("A")));
    QVERIFY(surface.onScreen.isEmpty());
    QCOMPARE(queue.pending().size(), std::size_t(1));
    // Mounting alone shows nothing here. The next add brings up the oldest waiting notice, "A",
    // and "B" has to wait because an error blocks.
    surface.mounted = true;
    queue.add(notice(FeedbackKind::Error, QStringLiteral("B")));
    QCOMPARE(surface.onScreen, QStringList{QStringLiteral("A")});
}

void FeedbackQueueTest::legacyKinds_data()
{
    QTest::addColumn<std::optional<QString>>("text");
    QTest::addColumn<FeedbackKind>("kind");
    const auto row = [](const char *name, const QString &text, FeedbackKind kind) {
        QTest::newRow(name) << std::optional<QString>(text) << kind;
    };
    row("in progress", QStringLiteral("Sinhronizacija je već u toku."), FeedbackKind::Information);
    row("expires", QStringLiteral("Uskoro ističe"), FeedbackKind::Warning);
    row("saved", QStringLiteral("Uplate su sačuvane."), FeedbackKind::Success);
    // The text holds a form of the word for saved, which gives Success in the row above. The
    // negation has to win, or a failed save would appear as a passive notice that goes away by
    // itself.
    row("error word wins over success word", QStringLiteral("Podešavanja nisu sačuvana."), FeedbackKind::Error);
    // With nothing to recognise, the result is Error, a blocking kind, so the user has to
    // acknowledge the message.
    row("empty", QString(), FeedbackKind::Error);
    row("no known word", QStringLiteral("Zdravo."), FeedbackKind::Error);
    row("validation", QStringLiteral("Unesite matični broj"), FeedbackKind::Validation);
    row("required field", QStringLiteral("Obavezno polje"), FeedbackKind::Validation);
    // "unesite" alone gives Validation two rows up, so this row fixes the order of the checks:
    // error words come first.
    row("error before validation", QStringLiteral("Proverite i unesite PIB."), FeedbackKind::Error);
    // The capitals include Š and Ž, so lowering must handle more than ASCII.
    row("upper case is lowered", QStringLiteral("GREŠKA U MREŽI"), FeedbackKind::Error);
    row("upper-case diacritics", QStringLiteral("PAŽNJA: rok"), FeedbackKind::Warning);
    row("unanchored", QStringLiteral("Dokument je uspešno poslat."), FeedbackKind::Success);
    row("will arrive", QStringLiteral("Poruka će stići uskoro."), FeedbackKind::Success);
    row("downloading", QStringLiteral("Preuzimam fakture"), FeedbackKind::Information);
    row("cannot", QStringLiteral("Faktura se ne može izmeniti."), FeedbackKind::Error);
    // Written out because the row helper wraps its text in a filled optional and can't express an
    // absent one.
    QTest::newRow("absent") << std::optional<QString>() << FeedbackKind::Error;
}

void FeedbackQueueTest::legacyKinds()
{
    QFETCH(std::optional<QString>, text);
    QFETCH(FeedbackKind, kind);
    QCOMPARE(legacyFeedbackKind(text), kind);
}

void FeedbackQueueTest::titlesAndGroups()
{
    QCOMPARE(feedbackTitle(FeedbackKind::Success), QStringLiteral("Uspešno"));
    QCOMPARE(feedbackTitle(FeedbackKind::Warning), QStringLiteral("Upozorenje"));
    QCOMPARE(feedbackTitle(FeedbackKind::Error), QStringLiteral("Greška"));
    QCOMPARE(feedbackTitle(FeedbackKind::Information), QStringLiteral("Obaveštenje"));
    QCOMPARE(feedbackTitle(FeedbackKind::Validation), QStringLiteral("Proverite podatke"));
    // The five kinds fall into two groups: these two give way and time out, and the three below
    // wait for the user.
    QVERIFY(isPassive(FeedbackKind::Success) && isPassive(FeedbackKind::Information));
    QVERIFY(isBlocking(FeedbackKind::Warning) && isBlocking(FeedbackKind::Error) &&
            isBlocking(FeedbackKind::Validation));
}

KORVIK_TEST_GUILESS_MAIN(FeedbackQueueTest)
#include "feedback_queue_test.moc"

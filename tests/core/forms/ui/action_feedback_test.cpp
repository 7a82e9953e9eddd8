/*
 * Runs the feedback widgets in real windows and checks what a user can see, click and reach by
 * keyboard. A call from some widget finds the overlay nearest to it; that overlay's queue decides
 * what is shown, and the view on top either blocks the page or leaves it usable. Most tests build
 * a Window, post through showActionFeedback, the messenger or the message component, and then look
 * up the card by object name. Views can appear or go away after the current turn of the event
 * loop, so checks either poll or follow settle.
 */
#include "app/navigation/navigator.h"
#include "app/theme/app_theme.h"
#include "app/theme/ui/app_theme_applier.h"
#include "core/forms/ui/action_feedback.h"
#include "core/forms/ui/action_feedback_view.h"
#include "core/forms/ui/feedback_overlay.h"
#include "test_main.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyle>
#include <QVBoxLayout>

using namespace korvik::forms;

namespace {

// A window with one page under an ActionFeedbackHost, as the root view places it.
struct Window
{
    // Members are built in the order of declaration: the page must exist before the button that
    // has it as parent and before the host that receives it.
    QWidget *page = new QWidget;
    QPushButton *pageButton = new QPushButton(QStringLiteral("Sačuvaj"), page);
    ActionFeedbackHost host{page};
    int pageClicks = 0;

    Window()
    {
        auto *layout = new QVBoxLayout(page);
        layout->addWidget(pageButton);
        layout->addStretch(1);
        QObject::connect(pageButton, &QPushButton::clicked, [this] { ++pageClicks; });
        host.resize(800, 600);
        host.show();
        // In a constructor a failed QVERIFY leaves just the constructor, and the test goes on. The
        // wait is needed because clickAt sends its events to the native window.
        QVERIFY(QTest::qWaitForWindowExposed(&host));
    }

    // A click the way a user makes it: delivered to the window at a position, so whatever
    // lies on top there receives it.
    void clickAt(QWidget *target)
    {
        // Clicking the target widget directly would reach it even under a barrier. Mapping its
        // centre to window coordinates lets Qt choose the topmost widget there.
        const QPoint inWindow = target->mapTo(&host, target->rect().center());
        QTest::mouseClick(host.windowHandle(), Qt::LeftButton, {}, inWindow);
        QCoreApplication::processEvents();
    }

    ActionFeedbackView *view() const { return host.findChild<ActionFeedbackView *>(); }
    QFrame *card() const
    {
        auto *frame = host.findChild<QFrame *>(QStringLiteral("centralActionFeedback"));
        // A frame that still exists but is hidden counts as no card.
        return frame && frame->isVisible() ? frame : nullptr;
    }
    QString message() const
    {
        const QFrame *c = card();
        auto *label = c ? c->findChild<QLabel *>(QStringLiteral("centralActionFeedbackMessage")) : nullptr;
        // A null string means that there is no visible card or no label in it.
        return label ? label->text() : QString();
    }
};

void settle()
{
    QCoreApplication::processEvents();
    // processEvents alone doesn't carry out deleteLater, so the deferred deletions are sent
    // explicitly. The second pass handles what those deletions posted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

} // namespace

class ActionFeedbackTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void blockingNoticeBlocksThePageUntilOk();
    void passiveNoticeLeavesThePageUsable();
    void hideCurrentSnackBarClosesOnlyPassive();
    void snackBarKindIsGuessedFromItsText();
    void maybeOfWithoutOverlay();
    void messageComponentPostsEachNewText();
    void centralDialogDeliversTheFirstResult();
    void noticeStaysWithinItsPageStack();
    void postingWhilePaintingShowsAfterThePaint();
    void screenshotInLightAndDarkTheme();
};

void ActionFeedbackTest::blockingNoticeBlocksThePageUntilOk()
{
    Window w;
    bool closed = false;
    showActionFeedback(w.pageButton, QStringLiteral("Faktura nije sačuvana."), FeedbackKind::Error,
                       [&] { closed = true; });
    QVERIFY(w.card());
    QCOMPARE(w.message(), QStringLiteral("Faktura nije sačuvana."));
    auto *ok = w.card()->findChild<QPushButton *>(QStringLiteral("centralActionFeedbackOk"));
    QVERIFY(ok);
    QCOMPARE(ok->text(), QStringLiteral("U redu"));
    // A blocking notice offers the OK button as its way out and has no close icon.
    QVERIFY(!w.card()->findChild<QWidget *>(QStringLiteral("centralActionFeedbackClose")));
    // Focus may arrive some events later, so this polls.
    QTRY_VERIFY(ok->hasFocus());

    // Neither the mouse nor the keyboard reaches the page under the barrier.
    w.clickAt(w.pageButton);
    QCOMPARE(w.pageClicks, 0);
    // Tab would normally move on to the next widget in the window. Focus staying on OK shows that
    // the keyboard can't get to the page either.
    QTest::keyClick(ok, Qt::Key_Tab);
    QVERIFY(ok->hasFocus());
    // The window is 800 wide, so the card has to limit its own width instead of filling the row.
    QCOMPARE(w.card()->width() <= 560, true);

    w.clickAt(ok);
    settle();
    QVERIFY(closed);
    QVERIFY(!w.card());
    // The same click that the barrier swallowed now arrives, so the barrier went away together
    // with the card.
    w.clickAt(w.pageButton);
    QCOMPARE(w.pageClicks, 1);
}

void ActionFeedbackTest::passiveNoticeLeavesThePageUsable()
{
    Window w;
    // No kind is given, so this also checks that the default is a passive one.
    showActionFeedback(w.pageButton, QStringLiteral("Podaci su sačuvani."));
    QVERIFY(w.card());
    QVERIFY(!w.card()->findChild<QPushButton *>(QStringLiteral("centralActionFeedbackOk")));
    auto *close = w.card()->findChild<QWidget *>(QStringLiteral("centralActionFeedbackClose"));
    QVERIFY(close);
    QCOMPARE(close->toolTip(), QStringLiteral("Zatvori obaveštenje"));
    // The card is still showing, yet the click passes beside it to the page.
    w.clickAt(w.pageButton);
    QCOMPARE(w.pageClicks, 1);
    w.clickAt(close);
    settle();
    QVERIFY(!w.card());
}

void ActionFeedbackTest::hideCurrentSnackBarClosesOnlyPassive()
{
    Window w;
    const ActionFeedbackMessenger messenger = ActionFeedbackMessenger::of(w.pageButton);
    showActionFeedback(w.pageButton, QStringLiteral("Unesite naziv."), FeedbackKind::Validation);
    // A validation notice blocks, so hiding leaves it in place until the user answers it.
    messenger.hideCurrentSnackBar();
    settle();
    QCOMPARE(w.message(), QStringLiteral("Unesite naziv."));

    // A second window has its own overlay and queue; in the first one the validation notice still
    // holds the screen.
    Window other;
    const ActionFeedbackMessenger second = ActionFeedbackMessenger::of(other.pageButton);
    bool closed = false;
    showActionFeedback(other.pageButton, QStringLiteral("Kopirano."), FeedbackKind::Success, [&] { closed = true; });
    second.hideCurrentSnackBar();
    settle();
    QVERIFY(!other.card());
    // Hiding counts as closing and runs onClosed, whereas a notice replaced by another one loses
    // its callback.
    QVERIFY(closed);
}

void ActionFeedbackTest::snackBarKindIsGuessedFromItsText()
{
    Window w;
    ActionFeedbackMessenger::of(w.pageButton).showSnackBar(SnackBar{QStringLiteral("Podešavanja nisu sačuvana.")});
    QVERIFY(w.view());
    // The text says that the settings are not saved, so the guess must be Error although it holds
    // a form of the word for saved.
    QVERIFY(w.view()->blocking());
    QCOMPARE(w.card()->accessibleName(), QStringLiteral("Greška"));
    // Closes the blocking notice from code. Left open, it would keep the next one waiting.
    FeedbackOverlay::nearest(w.pageButton)->queue().close();
    settle();
    ActionFeedbackMessenger::of(w.pageButton)
        .showSnackBar(SnackBar{QStringLiteral("Nešto drugo")}, FeedbackKind::Information);
    // An explicit kind takes precedence over the guess; a text without a known word would
    // otherwise become an error.
    QCOMPARE(w.card()->accessibleName(), QStringLiteral("Obaveštenje"));
}

void ActionFeedbackTest::maybeOfWithoutOverlay()
{
    QWidget loose;
    // A widget outside any overlay gives an empty result, which callers have to check before use.
    QVERIFY(!ActionFeedbackMessenger::maybeOf(&loose));
    showActionFeedback(&loose, QStringLiteral("Ne prikazuje se.")); // dropped, no crash
    Window w;
    QVERIFY(ActionFeedbackMessenger::maybeOf(w.pageButton));
}

void ActionFeedbackTest::messageComponentPostsEachNewText()
{
    Window w;
    auto *message = new ActionFeedbackMessage(w.page);
    message->setMessage(QStringLiteral("Sinhronizacija je već u toku."));
    message->show();
    QVERIFY(!w.card()); // posted after the current turn, not during it
    QTRY_VERIFY(w.card());
    QCOMPARE(w.card()->accessibleName(), QStringLiteral("Obaveštenje"));
    // The same text again posts nothing; a new one replaces the passive notice.
    message->setMessage(QStringLiteral("Sinhronizacija je već u toku."));
    message->setMessage(QStringLiteral("Uplate su sačuvane."));
    // The repeated text changes nothing. The new one is a success message and takes the place of
    // the passive notice at once.
    QTRY_COMPARE(w.message(), QStringLiteral("Uplate su sačuvane."));
    // A text that changes again before the turn ends is posted only in its last form.
    message->setMessage(QStringLiteral("Prvi"));
    message->setMessage(QStringLiteral("Greška u mreži."));
    QTRY_COMPARE(w.message(), QStringLiteral("Greška u mreži."));
    // The error took the place of the passive notice rather than waiting behind it, and the
    // short-lived "Prvi" left nothing in the queue.
    QCOMPARE(FeedbackOverlay::nearest(w.page)->queue().pending().size(), std::size_t(0));
    w.clickAt(w.card()->findChild<QPushButton *>(QStringLiteral("centralActionFeedbackOk")));
    QTRY_VERIFY(!w.card());
    // Hidden and shown again with the same text: nothing new to say.
    message->hide();
    // Showing the component again is not a change of text, so the notice that the user has already
    // closed doesn't come back.
    message->show();
    settle();
    QVERIFY(!w.card());
    // Cleared, then the same text again: a change to a non-empty text, so it is posted again.
    message->setMessage(QString());
    // Lets the cleared state take effect. Without a turn in between, the component would see the
    // old text again in the same turn.
    settle();
    message->setMessage(QStringLiteral("Greška u mreži."));
    QTRY_COMPARE(w.message(), QStringLiteral("Greška u mreži."));
}

void ActionFeedbackTest::centralDialogDeliversTheFirstResult()
{
    Window w;
    std::function<void(std::optional<int>)> close;
    auto task = showCentralDialog<int>(w.pageButton, [&](QWidget *parent, std::function<void(std::optional<int>)> c) {
        close = c;
        return new QLabel(QStringLiteral("Dijalog"), parent);
    });
    // The builder has already run when showCentralDialog returns, so the close function is
    // available while the task is still unfinished.
    QVERIFY(close);
    w.clickAt(w.pageButton);
    QCOMPARE(w.pageClicks, 0);
    close(7);
    // The first call settles the result as 7, and this second one must be ignored.
    close(9);
    // The dialog was closed before anyone waited, so the task has to keep its result for a later
    // wait.
    const std::optional<int> result = QCoro::waitFor(std::move(task));
    QCOMPARE(result, std::optional<int>(7));
    settle();
    w.clickAt(w.pageButton);
    QCOMPARE(w.pageClicks, 1);
}

void ActionFeedbackTest::noticeStaysWithinItsPageStack()
{
    using korvik::app::navigation::Navigator;
    using korvik::app::navigation::RouteSpec;
    QWidget window;
    auto *layout = new QHBoxLayout(&window);
    auto *left = new Navigator(&window);
    auto *right = new Navigator(&window);
    layout->addWidget(left);
    layout->addWidget(right);
    // Filled in by the page builder below. A QPointer turns null if the page is destroyed.
    QPointer<QPushButton> leftButton;
    left->pushRoute(RouteSpec::page([&] {
        auto *page = new QWidget;
        leftButton = new QPushButton(QStringLiteral("Levo"), page);
        return page;
    }));
    right->pushRoute(RouteSpec::page([] { return new QWidget; }));
    window.resize(900, 500);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Both stacks share one window. The button given here, not the window, decides which of them
    // shows the notice.
    showActionFeedback(leftButton, QStringLiteral("Nije poslato."), FeedbackKind::Error);
    auto *view = window.findChild<ActionFeedbackView *>();
    QVERIFY(view);
    QVERIFY(left->isAncestorOf(view));
    QVERIFY(!right->isAncestorOf(view));
    // The blocking barrier covers the left stack only.
    QCOMPARE(view->geometry(), left->rect());
}

namespace {
// A view that reports something while it paints itself.
class PostingView : public QWidget
{
public:
    using QWidget::QWidget;
    bool shownDuringPaint = false;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // Qt doesn't allow for widgets being added and shown in the middle of a paint, so the
        // notice has to be put off until later.
        showActionFeedback(this, QStringLiteral("Pregled je osvežen."), FeedbackKind::Information);
        // Searches from the top-level window, because the notice view lies in the overlay above
        // the page and not below this widget.
        shownDuringPaint = parentWidget()->window()->findChild<ActionFeedbackView *>() != nullptr;
    }
};
} // namespace

void ActionFeedbackTest::postingWhilePaintingShowsAfterThePaint()
{
    Window w;
    auto *view = new PostingView(w.page);
    view->setFixedSize(50, 50);
    view->show();
    // repaint paints before it returns, while update would merely post a request and leave the
    // flag untested on the next line.
    view->repaint();
    QVERIFY(!view->shownDuringPaint);
    QTRY_VERIFY(w.card());
    QCOMPARE(w.message(), QStringLiteral("Pregled je osvežen."));
}

void ActionFeedbackTest::screenshotInLightAndDarkTheme()
{
    using namespace korvik::theme;
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
    QVERIFY(QDir().mkpath(folder));
    QList<QImage> shots;
    for (const Brightness brightness : {Brightness::Light, Brightness::Dark}) {
        // The theme goes to the whole application and is set before the window is built, so new
        // widgets take it on when first styled. Nothing sets it back afterwards.
        applyAppTheme(*qApp, buildAppTheme(brightness, AppAccent::Blue, ThemePalette()));
        Window w;
        auto *title = new QLabel(QStringLiteral("Nova faktura"), w.page);
        title->setProperty("textStyle", QStringLiteral("headlineSmall"));
        qobject_cast<QVBoxLayout *>(w.page->layout())->insertWidget(0, title);
        w.pageButton->setProperty("variant", QStringLiteral("outlined"));
        // The button was already styled when its window was shown, and a style sheet doesn't react
        // to a changed property by itself. Unpolishing and polishing makes it look at the property
        // again.
        w.pageButton->style()->unpolish(w.pageButton);
        w.pageButton->style()->polish(w.pageButton);
        w.page->layout()->setContentsMargins(24, 24, 24, 24);
        // A passive notice in the light theme, a blocking one in the dark theme.
        if (brightness == Brightness::Light)
            showActionFeedback(w.pageButton, QStringLiteral("Faktura je sačuvana kao nacrt."));
        else
            showActionFeedback(w.pageButton,
                               QStringLiteral("Ispravite sledeće podatke:\nNaziv klijenta: Obavezno polje"),
                               FeedbackKind::Validation);
        // Lets layout and pending events finish, so that the picture shows the final state.
        settle();
        shots.append(w.host.grab().toImage());
    }
    // Both windows have the same size, so the shots fit side by side: at 800 by 600 pixels the
    // picture is 1600 by 600, and the dark shot starts at x = 800.
    QImage both(shots[0].width() * 2, shots[0].height(), QImage::Format_ARGB32);
    QPainter painter(&both);
    painter.drawImage(0, 0, shots[0]);
    painter.drawImage(shots[0].width(), 0, shots[1]);
    // Painting must be finished before the image is saved.
    painter.end();
    QVERIFY(both.save(folder + QStringLiteral("/action_feedback_light_dark.png")));
    // The two themes must really differ where the page shows.
    QVERIFY(shots[0].pixel(5, 5) != shots[1].pixel(5, 5));
}

KORVIK_TEST_MAIN(ActionFeedbackTest)
#include "action_feedback_test.moc"

/*
 * Checks how a document workspace arranges form widgets, a preview and a bottom bar at different
 * window sizes. Workspace builds plain boxes of known height and shows them in a window that the
 * workspace fills, so expected positions follow from simple sums. The tests find the two scroll
 * areas by object name and use ancestry to tell which one currently holds the preview. That
 * preview is one widget that moves between the areas as the width crosses the limit.
 */
#include "design_test_support.h"
#include "test_main.h"

#include "app/design/document_workspace.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <memory>

using namespace korvik::design;
using korvik::design::testing::settle;
using korvik::design::testing::showInWindow;

namespace {

// Fixes just the minimum height; the width is left to the layout under test.
QWidget *box(const QString &name, int height)
{
    auto *widget = new QWidget;
    widget->setObjectName(name);
    widget->setMinimumHeight(height);
    return widget;
}

// Members are initialised in declaration order, and each later one uses those above it: boxes,
// then the workspace, then the window. The window comes last and owns the whole tree, so the raw
// pointers are valid as long as this struct is.
struct Workspace
{
    QWidget *formA = box(QStringLiteral("form-a"), 200);
    QWidget *formB = box(QStringLiteral("form-b"), 300);
    QWidget *preview = box(QStringLiteral("preview"), 500);
    QWidget *bar;
    DocumentWorkspace *workspace;
    std::unique_ptr<QWidget> window;

    Workspace(int width, int height, int barHeight = 40)
        : bar(box(QStringLiteral("bar"), barHeight)), workspace(new DocumentWorkspace({formA, formB}, preview, bar)),
          window(showInWindow(workspace, width, height, true))
    {
    }

    // Returns null when no scroll area has that name.
    QScrollArea *scroll(const char *key) const { return workspace->findChild<QScrollArea *>(QLatin1String(key)); }
};

} // namespace

class DocumentWorkspaceTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { testing::applySampleTheme(false); }

    void sideBySideFromExactly1120()
    {
        Workspace w(1120, 900);
        QVERIFY(w.workspace->isSideBySide());
        QScrollArea *form = w.scroll("document-form-scroll");
        QScrollArea *preview = w.scroll("document-preview-scroll");
        QVERIFY(form && preview);
        QVERIFY(preview->isVisible());
        // 7:4 of the width, both starting at the top.
        QVERIFY(qAbs(form->width() - 1120 * 7 / 11) <= 1);
        QCOMPARE(preview->width(), 1120 - form->width());
        QCOMPARE(form->y(), 0);
        QCOMPARE(preview->y(), 0);
        // The preview scrolls on its own, padded 0 left and by the inset elsewhere.
        QVERIFY(preview->widget()->isAncestorOf(w.preview));
        QCOMPARE(w.preview->geometry().topLeft(), QPoint(0, 24));
        QCOMPARE(w.preview->width(), preview->viewport()->width() - 24);
        // The form children at full width inside the inset.
        QCOMPARE(w.formA->geometry(), QRect(24, 24, form->viewport()->width() - 48, 200));
        // The form boxes touch: the first covers rows 24 to 223, so the second starts at 224.
        QCOMPARE(w.formB->y(), w.formA->geometry().bottom() + 1);
    }

    void stackedBelow1120()
    {
        Workspace w(1119, 900);
        QVERIFY(!w.workspace->isSideBySide());
        QScrollArea *form = w.scroll("document-form-scroll");
        QVERIFY(!w.scroll("document-preview-scroll")->isVisible());
        QCOMPARE(form->width(), 1119);
        // The preview follows the form children after 16 and scrolls with them.
        QVERIFY(form->widget()->isAncestorOf(w.preview));
        QCOMPARE(w.preview->y(), w.formB->geometry().bottom() + 1 + 16);
        QCOMPARE(w.preview->width(), w.formA->width());
    }

    void switchesBothWaysOnResize()
    {
        Workspace w(1300, 900);
        QVERIFY(w.scroll("document-preview-scroll")->widget()->isAncestorOf(w.preview));
        w.window->resize(900, 900);
        settle(w.window.get());
        QVERIFY(w.scroll("document-form-scroll")->widget()->isAncestorOf(w.preview));
        w.window->resize(1400, 900);
        settle(w.window.get());
        QVERIFY(w.workspace->isSideBySide());
        QVERIFY(w.scroll("document-preview-scroll")->widget()->isAncestorOf(w.preview));
        // Qt hides a widget when it gets a new parent, so the preview has to be visible again
        // after moving out and back.
        QVERIFY(w.preview->isVisible());
    }

    void insetFollowsTheWindow()
    {
        Workspace w(590, 900);
        // The narrow window gets an inset of 16, where the wide ones in the other tests have 24.
        QCOMPARE(w.formA->x(), 16);
        QCOMPARE(w.formA->y(), 16);
        QWidget *bar = w.workspace->bottomBarFrame();
        QCOMPARE(w.bar->mapTo(bar, QPoint(0, 0)).x(), 16);
    }

    void bottomBarTakesWhatItNeedsUnderBothAreas()
    {
        Workspace w(1200, 900, 40);
        QWidget *bar = w.workspace->bottomBarFrame();
        // 1 px border, 10 above and below the content.
        QCOMPARE(bar->height(), 40 + 21);
        QCOMPARE(bar->geometry().bottom(), 899);
        QCOMPARE(bar->width(), 1200);
        QCOMPARE(w.scroll("document-form-scroll")->height(), 900 - bar->height());
        // The content starts below the border and the upper padding: 1 + 10 = 11.
        QCOMPARE(w.bar->mapTo(bar, QPoint(0, 0)), QPoint(24, 11));
    }

    void tallBottomBarScrollsWithinTheBar()
    {
        Workspace w(1200, 900, 600);
        QWidget *bar = w.workspace->bottomBarFrame();
        // The bar is capped at 28% of the height: 252 of 900, leaving 648 for the form. Content
        // 600 high cannot fit in that, so the bar's own scroll range must be above zero.
        QCOMPARE(bar->height(), static_cast<int>(900 * 0.28));
        QVERIFY(w.workspace->bottomBarScroll()->verticalScrollBar()->maximum() > 0);
        QCOMPARE(w.scroll("document-form-scroll")->height(), 900 - bar->height());
    }
};

KORVIK_TEST_MAIN(DocumentWorkspaceTest)
#include "document_workspace_test.moc"

/*
 * Checks that the actions sharing a glyph are exactly the pairs named in sharedGlyphs, comparing
 * the glyph values and then the drawn pixels of two actions at a time. The data function builds
 * the rows and takes the expected answer from mayShare; the test compares the real glyphs with it.
 * A second test draws the icons as a sheet in each theme and saves it as an image for viewing: it
 * fails on a save error, not on how the icons look.
 */
#include "design_test_support.h"
#include "test_main.h"

#include "app/design/design_icons.h"
#include "features/invoices/domain/invoice_actions.h"
#include "features/invoices/presentation/actions/invoice_action_menu.h"

#include <QImage>

#include <memory>

using namespace korvik::invoices;
using korvik::design::DesignIcon;
namespace testing = korvik::design::testing;

// QTest::addColumn and QFETCH carry the value in a QVariant, so the enum has to be a declared
// metatype. The macro specialises a Qt template and so stands outside the unnamed namespace.
Q_DECLARE_METATYPE(InvoiceAction)

namespace {

// The only two pairs of actions that show one glyph.
const std::pair<InvoiceAction, InvoiceAction> sharedGlyphs[] = {
    {InvoiceAction::edit, InvoiceAction::number},
    {InvoiceAction::refreshSefStatus, InvoiceAction::reconcileSefStorno},
};

bool mayShare(InvoiceAction a, InvoiceAction b)
{
    // Both orders are tried, since a row takes its actions in list order, which need not be the
    // order written in sharedGlyphs.
    for (const auto &[first, second] : sharedGlyphs)
        if ((a == first && b == second) || (a == second && b == first))
            return true;
    return false;
}

} // namespace

class InvoiceActionIconsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { testing::useBundledFont(); }

    // One row per pair of actions: the glyphs are one exactly for the two pairs above.
    void glyphsAreSharedOnlyByTheNamedPairs_data()
    {
        QTest::addColumn<InvoiceAction>("first");
        QTest::addColumn<InvoiceAction>("second");
        QTest::addColumn<bool>("shared");
        const QList<InvoiceAction> &actions = invoiceActionValues();
        // Starting at i + 1 gives each unordered pair one row and leaves out an action against
        // itself: three actions would give 0-1, 0-2 and 1-2.
        for (qsizetype i = 0; i < actions.size(); ++i)
            for (qsizetype j = i + 1; j < actions.size(); ++j)
                QTest::addRow("%s-%s", qPrintable(invoiceActionName(actions[i])),
                              qPrintable(invoiceActionName(actions[j])))
                    << actions[i] << actions[j] << mayShare(actions[i], actions[j]);
    }
    void glyphsAreSharedOnlyByTheNamedPairs()
    {
        QFETCH(InvoiceAction, first);
        QFETCH(InvoiceAction, second);
        QFETCH(bool, shared);
        QCOMPARE(invoiceActionGlyph(first) == invoiceActionGlyph(second), shared);
        // The menus draw the icon the glyph names.
        const QImage a = invoiceActionIcon(first).pixmap(40, 40).toImage();
        const QImage b = invoiceActionIcon(second).pixmap(40, 40).toImage();
        QCOMPARE(a == b, shared);
    }

    void sheet_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    // Every action's icon with its label and value name, in the light and the dark theme.
    void sheet()
    {
        QFETCH(bool, dark);
        testing::applySampleTheme(dark);
        QList<testing::IconSheet::Cell> cells;
        for (InvoiceAction action : invoiceActionValues())
            cells.append({invoiceActionIcon(action), invoiceActionDefaultLabel(action),
                          invoiceActionName(action) + u" · "_qs + designIconName(invoiceActionGlyph(action))});
        auto *sheet = new testing::IconSheet(QStringLiteral("Akcije dokumenta"), cells, 6);
        std::unique_ptr<QWidget> window(
            testing::showInWindow(sheet, sheet->sizeHint().width(), sheet->sizeHint().height(), true));
        const QImage image = window->grab().toImage();
        QVERIFY(image.save(testing::screenshotFolder() +
                           (dark ? u"/invoice-action-icons-dark.png"_qs : u"/invoice-action-icons-light.png"_qs)));
    }
};

KORVIK_TEST_MAIN(InvoiceActionIconsTest)
#include "invoice_action_icons_test.moc"

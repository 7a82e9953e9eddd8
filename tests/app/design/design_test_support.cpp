/*
 * Gives the design tests their shared theme, window, font and screenshot set-up. Applying the
 * theme and looking up its expected colours both go through sampleTheme, so tests compare against
 * what was really applied. showInWindow hosts a widget and calls settle, which pumps events until
 * the layout has had several chances to run. IconSheet paints a captioned grid whose size hint and
 * painting share the same sheet constants.
 */
#include "design_test_support.h"

#include "app/design/design_assets.h"
#include "app/design/design_colors.h"
#include "app/design/design_icons.h"
#include "app/theme/app_theme.h"
#include "app/theme/ui/app_theme_applier.h"

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QLayout>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

namespace korvik::design::testing {

namespace {
// Builds a fresh theme on each call, so the colour lookups work whether or not a theme has been
// applied.
theme::AppTheme sampleTheme(bool dark)
{
    return theme::buildAppTheme(dark ? theme::Brightness::Dark : theme::Brightness::Light, theme::AppAccent::Blue,
                                theme::ThemePalette());
}
} // namespace

QColor samplePrimary(bool dark)
{
    return sampleTheme(dark).schemeColor(&theme::MaterialColorScheme::primary).toQColor();
}

QColor sampleError(bool dark)
{
    return sampleTheme(dark).visual.danger.toQColor();
}

void applySampleTheme(bool dark)
{
    theme::applyAppTheme(*qApp, sampleTheme(dark));
}

// The returned window has no parent, so the caller must delete it; the content is deleted with it.
QWidget *showInWindow(QWidget *content, int width, int height, bool fill)
{
    auto *window = new QWidget;
    window->setObjectName(QStringLiteral("test-window"));
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // With fill the content gets the stretch. Otherwise the empty stretch below absorbs the spare
    // height and the content keeps its own.
    layout->addWidget(content, fill ? 1 : 0);
    if (!fill)
        layout->addStretch(1);
    window->resize(width, height);
    window->show();
    settle(window);
    // Showing and the first layout pass can change the size, so it is set again; callers compare
    // against exact widths.
    window->resize(width, height);
    settle(window);
    return window;
}

void settle(QWidget *window)
{
    // Activating a layout can post further events, and handling those can dirty the layout again.
    // A fixed number of passes lets nested layouts settle without risking an endless loop. A null
    // window just processes events.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        if (window && window->layout())
            window->layout()->activate();
    }
    QCoreApplication::processEvents();
}

QString screenshotFolder()
{
    const QString folder =
        QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../screenshots"));
    QDir().mkpath(folder);
    return folder;
}

void useBundledFont()
{
    const QString dataDirectory = qEnvironmentVariable("KORVIK_DATA_DIR");
    setDesignDataDirectory(dataDirectory);
    for (const char *face : {"Roboto-Regular.ttf", "Roboto-Bold.ttf"})
        QFontDatabase::addApplicationFont(dataDirectory + QStringLiteral("/assets/fonts/") + QLatin1String(face));
    QFont font(QStringLiteral("Roboto"));
    font.setPixelSize(14);
    QApplication::setFont(font);
}

namespace {
constexpr int sheetMargin = 24;
constexpr int sheetTitleHeight = 44;
constexpr QSize sheetCell(212, 104);
} // namespace

// columns must be above zero, since both the size hint and the painting divide by it.
IconSheet::IconSheet(QString title, QList<Cell> cells, int columns)
    : m_title(std::move(title)), m_cells(std::move(cells)), m_columns(columns)
{
}

QSize IconSheet::sizeHint() const
{
    // Rounds up so a partly filled last row counts: 7 cells in 3 columns give (7 + 2) / 3 = 3
    // rows, and a hint of 684 by 404.
    const int rows = int((m_cells.size() + m_columns - 1) / m_columns);
    return {2 * sheetMargin + m_columns * sheetCell.width(),
            2 * sheetMargin + sheetTitleHeight + rows * sheetCell.height()};
}

void IconSheet::paintEvent(QPaintEvent *)
{
    const DesignColors colors = DesignColors::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), colors.background);
    QFont titleFont = font();
    titleFont.setPixelSize(20);
    titleFont.setBold(true);
    painter.setFont(titleFont);
    painter.setPen(colors.onSurface);
    painter.drawText(QRect(sheetMargin, sheetMargin, width() - 2 * sheetMargin, sheetTitleHeight - 8),
                     Qt::AlignLeft | Qt::AlignVCenter, m_title);
    QFont captionFont = font();
    captionFont.setPixelSize(12);
    for (qsizetype i = 0; i < m_cells.size(); ++i) {
        const Cell &cell = m_cells[i];
        // Cells fill row by row. With 3 columns, index 4 is column 1 of row 1, at x = 24 + 212 =
        // 236 and y = 24 + 44 + 104 = 172.
        const QPoint origin(sheetMargin + int(i % m_columns) * sheetCell.width(),
                            sheetMargin + sheetTitleHeight + int(i / m_columns) * sheetCell.height());
        // Taking 8 off each cell leaves the gap between neighbouring boxes.
        const QRect box(origin, sheetCell - QSize(8, 8));
        painter.setPen(colors.cardBorder);
        painter.setBrush(colors.card);
        // The half pixel inset centres the one pixel outline on whole pixels, so its straight
        // edges stay sharp.
        painter.drawRoundedRect(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        // The pair is 40 + 12 + 20 = 72 wide, roughly centred; both icons end 50 below the top of
        // the box.
        const int iconsLeft = box.center().x() - 34;
        paintTintedIcon(painter, cell.icon, QRectF(iconsLeft, box.top() + 10, 40, 40), colors.onSurface);
        paintTintedIcon(painter, cell.icon, QRectF(iconsLeft + 52, box.top() + 30, 20, 20), colors.primary);
        painter.setFont(captionFont);
        painter.setPen(colors.onSurface);
        painter.drawText(QRect(box.left() + 6, box.top() + 56, box.width() - 12, 18), Qt::AlignCenter, cell.caption);
        if (!cell.detail.isEmpty()) {
            painter.setPen(colors.onSurfaceVariant);
            painter.drawText(QRect(box.left() + 6, box.top() + 74, box.width() - 12, 18), Qt::AlignCenter, cell.detail);
        }
    }
}

} // namespace korvik::design::testing

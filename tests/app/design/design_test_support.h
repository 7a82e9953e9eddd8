#pragma once

#include <QColor>
#include <QIcon>
#include <QList>
#include <QString>
#include <QWidget>

namespace korvik::design::testing {

// The application's default light or dark theme (accent blue, no overrides), applied the
// way the program applies it.
void applySampleTheme(bool dark);

// The primary and error colours of that theme.
QColor samplePrimary(bool dark);
QColor sampleError(bool dark);

// Shows `content` in a top-level window `width` wide and lays it out. With `fill` the content
// takes the whole window height; otherwise it takes the height it asks for at that width.
QWidget *showInWindow(QWidget *content, int width, int height = 900, bool fill = false);

// Runs pending layout and paint work.
void settle(QWidget *window);

// build/<preset>/screenshots/, made when missing: where screenshot tests write their images.
QString screenshotFolder();

// Loads the Roboto faces copied into the build's data folder and makes Roboto the font.
void useBundledFont();

// A sheet of icons for screenshots: each cell shows the icon at 40 and at the menus' 20 pixels
// in the theme's text colour, with its caption (one or two lines) under it.
class IconSheet final : public QWidget
{
public:
    struct Cell
    {
        QIcon icon;
        QString caption;
        QString detail;
    };

    IconSheet(QString title, QList<Cell> cells, int columns);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_title;
    QList<Cell> m_cells;
    int m_columns;
};

} // namespace korvik::design::testing

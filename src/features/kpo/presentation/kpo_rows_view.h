#pragma once

#include "features/kpo/domain/kpo_row.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <vector>

class QScrollArea;

namespace korvik::kpo {

class KpoRowWidget;

// The lines of the book inside the page's scroll area. A book of ten thousand lines must not
// become ten thousand widgets: only the lines in view, and one screen above and below, have
// one; widgets of lines that scroll away are handed to the lines that come into the window.
// A line's height is measured when it gets a widget and estimated before that; when
// measuring changes lines above the view, the scroll position moves with them so what is on
// screen stays put. A new list keeps the scroll position.
class KpoRowsView : public QWidget
{
    Q_OBJECT

public:
    explicit KpoRowsView(QWidget *parent = nullptr);
    ~KpoRowsView() override;

    void setRows(QList<KpoRow> rows);
    const QList<KpoRow> &rows() const { return m_rows; }
    // Table rows (a page 700 wide or more) or cards.
    void setTableRows(bool tableRows);
    bool tableRows() const { return m_tableRows; }

    // The widgets that show a line now, in line order; every widget the view holds.
    QList<KpoRowWidget *> shownRows() const;
    int widgetCount() const;
    // Binds and places the lines of the window at once (it also runs on scrolling and resizing).
    void layoutRows();

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void attachScrollArea();
    int gap() const { return m_tableRows ? 0 : 8; }
    int heightOf(int row) const;
    void recomputeOffsets();
    int rowAt(int y) const;
    void dropWidgets();

    QList<KpoRow> m_rows;
    bool m_tableRows = true;
    std::vector<int> m_heights;
    std::vector<int> m_offsets;
    int m_measuredWidth = -1;
    QHash<int, KpoRowWidget *> m_bound;
    QList<KpoRowWidget *> m_spare;
    QPointer<QScrollArea> m_scrollArea;
    bool m_laying = false;
};

} // namespace korvik::kpo

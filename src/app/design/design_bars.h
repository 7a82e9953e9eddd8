#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <utility>

class QScrollArea;

namespace korvik::design {

// A bar chart of amounts in para, in the order given, 224 high. The largest amount is
// drawn fully opaque, the others at 35%; it scrolls sideways when the bars do not fit.
class DesignBars : public QWidget
{
    Q_OBJECT

public:
    using Values = QList<std::pair<QString, qint64>>;

    static constexpr int chartHeight = 224;
    static constexpr char emptyText[] = "Nema prometa u ovom periodu.";

    explicit DesignBars(Values values, QWidget *parent = nullptr);

    // The largest amount, at least 1.
    static qint64 scaleMaximum(const Values &values);
    // The widest of 36 and 7 per character of each label plus 10.
    static int slotWidth(const Values &values);
    // The chart's width when offered `available`.
    static int chartWidth(const Values &values, int available);

    bool isEmptyChart() const { return m_empty; }
    QScrollArea *scrollArea() const { return m_scroll; }
    QWidget *canvas() const { return m_canvas; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    Values m_values;
    bool m_empty;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_canvas = nullptr;
};

} // namespace korvik::design

#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QPointF>
#include <QString>

#include <memory>

class QPainter;
class QPaintDevice;
class QTextLayout;

namespace korvik::documents {

// One stretch of text with its own emphasis.
struct PdfTextRun
{
    QString text;
    bool bold = false;
    bool italic = false;
    bool underline = false;

    friend bool operator==(const PdfTextRun &, const PdfTextRun &) = default;
};

// How a block of text is set: the base font (the runs add their emphasis to it), the ink
// and the alignment within the block's width.
struct PdfTextStyle
{
    QFont font;
    QColor color = Qt::black;
    Qt::Alignment alignment = Qt::AlignLeft;
};

// A block of text laid out once at a fixed width on the document's paint device, so its
// height is known before anything is drawn and its lines can be split over pages. All
// geometry is in the device's units. Copies share the one layout.
class PdfTextBlock
{
public:
    PdfTextBlock() = default;
    PdfTextBlock(const QPaintDevice *device, const QList<PdfTextRun> &runs, const PdfTextStyle &style, double width);
    PdfTextBlock(const QPaintDevice *device, const QString &text, const PdfTextStyle &style, double width);

    bool isEmpty() const { return lineCount() == 0; }
    int lineCount() const;
    double width() const { return m_width; }
    // The height of all lines, or of the lines [first, last).
    double height() const;
    double height(int first, int last) const;
    // How many lines from `first` fit into `available`; at least one when any is left, so
    // a line taller than a page still moves on.
    int linesFitting(int first, double available) const;

    // Draws lines [first, last) (all by default) with the top of line `first` at topLeft.
    void draw(QPainter &painter, QPointF topLeft, int first = 0, int last = -1) const;

    const QList<PdfTextRun> &runs() const { return m_runs; }
    const PdfTextStyle &style() const { return m_style; }

private:
    std::shared_ptr<QTextLayout> m_layout;
    QList<PdfTextRun> m_runs;
    PdfTextStyle m_style;
    double m_width = 0;
};

} // namespace korvik::documents

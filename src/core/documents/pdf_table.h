#pragma once

#include "core/documents/pdf_text.h"

#include <QList>
#include <QString>

namespace korvik::documents {

class PdfDocumentBuilder;

struct PdfTableColumn
{
    QString heading;
    double widthShare = 1; // share of the table's width
    Qt::Alignment alignment = Qt::AlignLeft;
};

// A table in the page flow: a heading row that is drawn again at the top of every page the
// table continues on, and rows whose cells wrap. A row that does not fit below the cursor
// moves to the next page; a row taller than a whole page is split between its lines.
class PdfTable
{
public:
    struct Look
    {
        PdfTextStyle heading;
        PdfTextStyle cell;
        QColor headingFill;
        QColor rule;
        double paddingX = 0; // device units
        double paddingY = 0;
        double ruleWidth = 0;
    };

    PdfTable(PdfDocumentBuilder &document, QList<PdfTableColumn> columns, Look look, double left, double width);
    ~PdfTable();
    PdfTable(const PdfTable &) = delete;
    PdfTable &operator=(const PdfTable &) = delete;

    // Draws the heading and makes the document repeat it on every new page until end().
    void begin();
    // One cell per column, each a list of runs; a valid `fill` is painted behind the row.
    void addRow(const QList<QList<PdfTextRun>> &cells, const QColor &fill = QColor());
    void end();

private:
    void drawHeading();
    double columnLeft(int column) const;
    double columnWidth(int column) const;
    // Nothing below the heading yet: moving on would only leave an empty page behind.
    bool atFreshPage() const;
    static bool nextLinesLeft(const QList<PdfTextBlock> &blocks, const QList<int> &next);

    PdfDocumentBuilder &m_document;
    QList<PdfTableColumn> m_columns;
    Look m_look;
    double m_left;
    double m_width;
    double m_shareSum = 0;
    double m_headingHeight = 0;
    double m_afterHeading = 0;
    bool m_open = false;
};

} // namespace korvik::documents

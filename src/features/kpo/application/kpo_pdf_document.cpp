/*
 * Lays a KpoBook out on PDF pages and hands back the bytes, the text records and the page count.
 * write() loads the theme and gives it with the book to a KpoPdfWriter, which sends the title
 * block, and then the table or the empty-book text, through a single PdfDocumentBuilder; finishing
 * that builder draws the footers and yields the bytes. build() runs the same write() on the PDF
 * engine's thread. Standard exceptions and the project's own errors leave write() as
 * PdfExportException, so callers have one type to catch.
 */
#include "features/kpo/application/kpo_pdf_document.h"

#include "core/documents/pdf_engine_thread.h"
#include "core/documents/pdf_table.h"
#include "core/documents/pdf_theme.h"
#include "core/errors/errors.h"
#include "core/files/worker_task.h"
#include "core/formatters/currency_formatter.h"
#include "core/formatters/date_formatter.h"
#include "features/invoices/domain/invoice_pdf_files.h"
#include "features/kpo/domain/kpo_company_lines.h"

#include <QLoggingCategory>
#include <QPainter>

namespace korvik::kpo {

using documents::PdfDocumentBuilder;
using documents::PdfTable;
using documents::PdfTableColumn;
using documents::PdfTextBlock;
using documents::PdfTextRun;
using documents::PdfTextStyle;

namespace {

Q_LOGGING_CATEGORY(lc, "korvik.kpo.pdf")

double ptToMm(double points)
{
    // A point is 1/72 inch and an inch is 25.4 mm, so the 28 pt side margin becomes about 9.88 mm.
    return points * 25.4 / 72.0;
}

constexpr double kLeftPt = 28;
constexpr double kRightPt = 28;
constexpr double kTopPt = 32;
constexpr double kBottomPt = 36;
// The footer sits inside the bottom margin line; the flow stops above it.
constexpr double kFooterPt = 7;
constexpr double kFooterGapPt = 8;
const QColor kGrey(0x75, 0x75, 0x75);

// One writer serves one book: write() ends by finishing the builder that the constructor set up.
class KpoPdfWriter
{
public:
    // The builder's bottom margin is larger than kBottomPt, to keep the flow off the footer: 36 +
    // 7 * 1.5 + 8 = 54.5 pt, or about 19.2 mm. That leaves 10.5 pt for the footer line above the
    // 36 pt mark and 8 pt of air above it.
    KpoPdfWriter(const KpoBook &book, const documents::PdfTheme &theme)
        : m_book(book), m_theme(theme), m_builder(QStringLiteral("KPO ") + QString::number(book.year),
                                                  QMarginsF(ptToMm(kLeftPt), ptToMm(kTopPt), ptToMm(kRightPt),
                                                            ptToMm(kBottomPt + kFooterPt * 1.5 + kFooterGapPt)),
                                                  PdfDocumentBuilder::Orientation::landscape)
    {
    }

    QByteArray write()
    {
        // Set before anything flows, since the title block or the table may already start a new
        // page that needs the header.
        m_builder.setPageHeaderHook([this] { runningHeader(); });
        titleBlock();
        if (m_book.rows.isEmpty())
            paragraph(QStringLiteral("Nema KPO stavki za izabranu godinu."), style(9));
        else
            table();
        // The footers are drawn at the end because "Strana 1 / 3" needs the final page count.
        return m_builder.finish(
            [this](QPainter &painter, int pageIndex, int pageCount) { footer(painter, pageIndex, pageCount); });
    }

    const PdfDocumentBuilder &builder() const { return m_builder; }

private:
    static double pt(double points) { return PdfDocumentBuilder::pt(points); }

    PdfTextStyle style(double sizePt, bool bold = false, QColor color = QColor(Qt::black)) const
    {
        return PdfTextStyle{m_theme.font(sizePt, bold), color, Qt::AlignLeft};
    }

    // Wraps the text to the content width and places it at the left edge of the flow, then moves
    // the flow on by `after` points. The title block and the running header both go through here.
    void paragraph(const QString &text, const PdfTextStyle &textStyle, double after = 0)
    {
        const PdfTextBlock block = m_builder.text(text, textStyle, m_builder.contentRect().width());
        m_builder.flowText(block, m_builder.contentRect().left());
        m_builder.advance(pt(after));
    }

    void titleBlock()
    {
        paragraph(QStringLiteral("Knjiga o ostvarenom prometu korvikno oporezovanih obveznika"), style(14, true), 4);
        paragraph(QStringLiteral("KPO ") + QString::number(m_book.year), style(12, true), 4);
        if (m_book.turnoverKind)
            paragraph(QStringLiteral("Vrsta prometa: ") + m_book.turnoverKind->label(), style(9), 2);
        for (const KpoCompanyLine &line : kpoCompanyLines(m_book.company)) {
            const QList<PdfTextRun> runs{{line.label, true}, {line.value}};
            m_builder.flowText(m_builder.text(runs, style(9), m_builder.contentRect().width()),
                               m_builder.contentRect().left());
            m_builder.advance(pt(1));
        }
        m_builder.advance(pt(8));
    }

    void table()
    {
        const double width = m_builder.contentRect().width();
        // The three amount columns and the ordinal take 50 + 3 * 110 = 380 pt. A4 landscape is
        // about 842 pt wide, 786 pt between the margins, so the description gets about 406 pt. A
        // wider fixed column takes its width from the description.
        const double fixed = pt(50) + 3 * pt(110);
        // Shares in device units: the table's width is the content's, so each share is its
        // column's width.
        const QList<PdfTableColumn> columns{
            {QStringLiteral("RED. BR."), pt(50), Qt::AlignLeft},
            {QStringLiteral("DATUM I OPIS KNJIŽENJA"), width - fixed, Qt::AlignLeft},
            {QStringLiteral("PROIZVODI"), pt(110), Qt::AlignRight},
            {QStringLiteral("USLUGE"), pt(110), Qt::AlignRight},
            {QStringLiteral("SVEGA"), pt(110), Qt::AlignRight},
        };
        PdfTable::Look look;
        look.heading = style(8, true);
        look.cell = style(8);
        look.headingFill = QColor(0xEE, 0xEE, 0xEE);
        look.rule = QColor(0xDD, 0xDD, 0xDD);
        look.paddingX = pt(5);
        look.paddingY = pt(5);
        look.ruleWidth = pt(0.5);
        PdfTable table(m_builder, columns, look, m_builder.contentRect().left(), width);
        table.begin();
        QColor voided(0xD3, 0x2F, 0x2F);
        // At 6 % opacity the red only tints a voided row, and its text stays readable.
        voided.setAlphaF(0.06f);
        // These two sums add every row without looking at isVoided, while the third total comes
        // from totalMinor(), which skips voided rows. The three agree only as long as the income
        // getters give 0 for a voided row.
        qint64 products = 0;
        qint64 services = 0;
        for (const KpoRow &row : m_book.rows) {
            products += row.productIncomeMinor();
            services += row.serviceIncomeMinor();
            const QString description =
                (row.entry.isVoided ? QStringLiteral("STORNO — ") : QString()) + row.description();
            // The date and the description share one cell, split by a line break, to match the
            // single heading over them. A row that is not voided passes an invalid QColor, meaning
            // no tint.
            table.addRow({{{QString::number(row.ordinal)}},
                          {{formatters::formatDate(row.entry.entryDate) + QLatin1Char('\n') + description}},
                          {{formatters::formatRsd(row.productIncomeMinor())}},
                          {{formatters::formatRsd(row.serviceIncomeMinor())}},
                          {{formatters::formatRsd(row.totalIncomeMinor())}}},
                         row.entry.isVoided ? voided : QColor());
        }
        // The first cell is left empty because the sums have no ordinal; it must stay in the list
        // so that the other four fall under their columns.
        table.addRow({{},
                      {{QStringLiteral("Ukupan promet"), true}},
                      {{formatters::formatRsd(products), true}},
                      {{formatters::formatRsd(services), true}},
                      {{formatters::formatRsd(m_book.totalMinor()), true}}});
        table.end();
    }

    void runningHeader()
    {
        // The name is tested after trimming, so a company whose name is only blanks shows the dash
        // just as a missing company does.
        const QString company = m_book.company && !m_book.company->name.trimmed().isEmpty()
                                    ? m_book.company->name.trimmed()
                                    : QStringLiteral("—");
        paragraph(QStringLiteral("KPO ") + QString::number(m_book.year) + QStringLiteral(" · ") + company,
                  style(8, false, kGrey), 6);
    }

    // Draws straight on the painter, outside the flow, because the footer lies in the margin that
    // the flow may not enter. It is therefore placed from the page's rectangle and not the
    // content's: a right-aligned box 200 pt wide, ending 28 pt from the right edge and 36 pt from
    // the bottom one.
    void footer(QPainter &painter, int pageIndex, int pageCount) const
    {
        PdfTextStyle footerStyle = style(kFooterPt, false, kGrey);
        footerStyle.alignment = Qt::AlignRight;
        const QRectF page = m_builder.pageRect();
        const double width = pt(200);
        const PdfTextBlock block(m_builder.device(), QStringLiteral("Strana %1 / %2").arg(pageIndex + 1).arg(pageCount),
                                 footerStyle, width);
        const double right = page.right() - pt(kRightPt);
        const double bottom = page.bottom() - pt(kBottomPt);
        block.draw(painter, QPointF(right - width, bottom - block.height()));
    }

    // Both are references, so the book and the theme must outlive the writer; write() keeps them
    // alive on its own stack or its caller's.
    const KpoBook &m_book;
    const documents::PdfTheme &m_theme;
    PdfDocumentBuilder m_builder;
};

} // namespace

KpoPdfDocument::Written KpoPdfDocument::write(const KpoBook &book)
{
    try {
        const documents::PdfTheme theme = documents::loadPdfTheme();
        KpoPdfWriter writer(book, theme);
        Written written;
        written.bytes = writer.write();
        // Read only after write() has returned, when all the pages have been laid out.
        written.texts = writer.builder().textRecords();
        written.pageCount = writer.builder().pageCount();
        return written;
    } catch (const invoices::PdfExportException &) {
        // Caught ahead of the broader handlers so that a text already meant for the user passes
        // through unchanged.
        throw;
    } catch (const Error &error) {
        qCWarning(lc) << "KPO PDF failed:" << error.kind();
        // Only a message marked as user text reaches the user; other errors get the general
        // sentence, and the log names just their kind.
        if (error.isUserText())
            throw invoices::PdfExportException(error.message());
        throw invoices::PdfExportException(QStringLiteral("PDF dokument nije moguće napraviti."));
    } catch (const std::exception &) {
        qCWarning(lc) << "KPO PDF failed with a foreign exception";
        throw invoices::PdfExportException(QStringLiteral("PDF dokument nije moguće napraviti."));
    }
}

// The book is taken by value and moved into the work, so the caller's copy may change or go away
// while the worker is still writing.
QCoro::Task<QByteArray> KpoPdfDocument::build(KpoBook book)
{
    // Bound to a name first: this compiler destroys a by-value capture written inside a
    // co_await expression twice.
    auto work = [book = std::move(book)] { return write(book).bytes; };
    co_return co_await files::runOnWorkerThread(std::move(work), &documents::pdfEngineThread());
}

} // namespace korvik::kpo

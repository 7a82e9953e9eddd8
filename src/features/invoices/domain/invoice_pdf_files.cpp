/*
 * Checks the bytes of a generated PDF and builds the name it is offered under. invoicePdfFileName
 * only joins title and number; normalizePdfFileName does the cleaning, in steps that depend on
 * their order: extension off, characters replaced, runs collapsed, edges trimmed, extension back
 * on.
 */
#include "features/invoices/domain/invoice_pdf_files.h"

namespace korvik::invoices {

namespace {

constexpr qsizetype kMinimumPdfSize = 10;
constexpr qsizetype kTrailerWindow = 1024;

bool isReservedInFileNames(QChar c)
{
    switch (c.unicode()) {
    case u'<':
    case u'>':
    case u':':
    case u'"':
    case u'/':
    case u'\\':
    case u'|':
    case u'?':
    case u'*':
        return true;
    default:
        // C0, DEL and C1 controls.
        return c.category() == QChar::Other_Control;
    }
}

// Collapses runs of one character to a single one.
QString collapseRuns(const QString &text, QChar c)
{
    QString result;
    result.reserve(text.size());
    for (const QChar ch : text) {
        if (ch == c && !result.isEmpty() && result.back() == c)
            continue;
        result += ch;
    }
    return result;
}

bool isEdgeCharacter(QChar c)
{
    return c == u'.' || c == u'_' || c == u'-';
}

} // namespace

QString PdfExportException::kind() const
{
    return QStringLiteral("PdfExportException");
}

void ensureValidPdf(const QByteArray &bytes)
{
    // right() returns the whole array when it is shorter than the window, so small files are
    // searched completely.
    const bool valid =
        bytes.size() >= kMinimumPdfSize && bytes.startsWith("%PDF-") && bytes.right(kTrailerWindow).contains("%%EOF");
    if (!valid)
        throw PdfExportException(QStringLiteral("Generisani PDF nije ispravan."));
}

QString normalizePdfFileName(const QString &fileName)
{
    QString name = fileName.trimmed();
    // One extension is removed, not a series: "a.pdf.pdf" becomes "a.pdf" here and gets its second
    // ending back below.
    if (name.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        name.chop(4);

    // Controls first: a tab or a line break becomes a hyphen, not a blank.
    QString replaced;
    replaced.reserve(name.size());
    bool inSpace = false;
    for (const QChar c : std::as_const(name)) {
        if (isReservedInFileNames(c)) {
            replaced += QLatin1Char('-');
            // A blank after a replaced character starts a new run, so "a / b" gives "a_-_b".
            inSpace = false;
        } else if (c.isSpace()) {
            if (!inSpace)
                replaced += QLatin1Char('_');
            inSpace = true;
        } else {
            replaced += c;
            inSpace = false;
        }
    }
    // The loop joins only white space; hyphens can still double, as in "a//b", which is "a--b"
    // until this step makes it "a-b".
    name = collapseRuns(collapseRuns(replaced, QLatin1Char('-')), QLatin1Char('_'));

    qsizetype begin = 0;
    qsizetype end = name.size();
    // The bounds check ends the scan for a name made up of edge characters alone, which then
    // becomes "Dokument".
    while (begin < end && isEdgeCharacter(name.at(begin)))
        ++begin;
    while (end > begin && isEdgeCharacter(name.at(end - 1)))
        --end;
    name = name.mid(begin, end - begin);

    if (name.isEmpty())
        name = QStringLiteral("Dokument");
    return name + QStringLiteral(".pdf");
}

QString invoicePdfFileName(const QString &numberLabel, const QString &title)
{
    QString base = title;
    base.replace(QStringLiteral("č"), QStringLiteral("c"));
    return normalizePdfFileName(base + QLatin1Char('_') + numberLabel + QStringLiteral(".pdf"));
}

} // namespace korvik::invoices

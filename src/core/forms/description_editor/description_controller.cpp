/*
 * Keeps a text and a parallel list of style masks in step. load fills both from the stored form,
 * setValue changes both over the same stretch, and document turns them back into runs. bullet only
 * works out a new text and cursor and hands them to setValue, while toggle touches masks or the
 * typing style and leaves the text alone. changed() is emitted after the state has been updated,
 * so a listener can read text, masks and selection together.
 */
#include "core/forms/description_editor/description_controller.h"

namespace korvik::forms {

namespace {

const QString bulletPrefix = QStringLiteral("\u2022 ");

int maskOf(const documents::DescriptionRun &run)
{
    return (run.bold ? DescriptionController::Bold : 0) | (run.italic ? DescriptionController::Italic : 0) |
           (run.underline ? DescriptionController::Underline : 0);
}

} // namespace

DescriptionController::DescriptionController(const std::optional<QString> &formattedJson, const QString &plainText,
                                             QObject *parent)
    : QObject(parent)
{
    load(formattedJson, plainText);
}

void DescriptionController::load(const std::optional<QString> &formattedJson, const QString &plainText)
{
    const documents::FormattedDescription description = documents::FormattedDescription::read(formattedJson, plainText);
    m_styles.clear();
    // The masks are appended run by run, so they line up with m_text only as long as text() is the
    // runs' text joined in this same order.
    for (const documents::DescriptionRun &run : description.runs())
        m_styles.insert(m_styles.size(), run.text.size(), maskOf(run));
    m_text = description.text();
    m_selectionBase = -1;
    m_selectionExtent = -1;
    emit changed();
}

void DescriptionController::setValue(const QString &text, int selectionBase, int selectionExtent)
{
    if (text != m_text) {
        const qsizetype oldLength = m_text.size();
        const qsizetype newLength = text.size();
        qsizetype prefix = 0;
        while (prefix < oldLength && prefix < newLength && m_text.at(prefix) == text.at(prefix))
            ++prefix;
        qsizetype suffix = 0;
        // The suffix may use only what the prefix left over. From "aa" to "aaa" the prefix is 2
        // and the suffix stays 0, so one mask is inserted at 2; without the bounds the suffix
        // would reach 2 and the length to remove would be negative.
        while (suffix < oldLength - prefix && suffix < newLength - prefix &&
               m_text.at(oldLength - 1 - suffix) == text.at(newLength - 1 - suffix))
            ++suffix;
        const qsizetype oldEnd = oldLength - suffix;
        const qsizetype newEnd = newLength - suffix;
        m_styles.remove(prefix, oldEnd - prefix);
        m_styles.insert(prefix, newEnd - prefix, m_typingStyle);
        m_text = text;
    }
    m_selectionBase = selectionBase;
    m_selectionExtent = selectionExtent;
    emit changed();
}

documents::FormattedDescription DescriptionController::document() const
{
    QList<documents::DescriptionRun> runs;
    qsizetype start = 0;
    // Masks 1, 1, 0 over "abc" give a bold "ab" and a plain "c". An empty text gives no runs.
    while (start < m_text.size()) {
        const int mask = m_styles.at(start);
        qsizetype end = start + 1;
        while (end < m_text.size() && m_styles.at(end) == mask)
            ++end;
        runs.append(documents::DescriptionRun{m_text.mid(start, end - start), (mask & Bold) != 0, (mask & Italic) != 0,
                                              (mask & Underline) != 0});
        start = end;
    }
    return documents::FormattedDescription(std::move(runs));
}

void DescriptionController::toggle(StyleBit bit)
{
    // The base lies after the extent when the user selects backwards, so the two are ordered
    // first. setValue stores positions unchecked, hence the limit on end.
    const int start = qMin(m_selectionBase, m_selectionExtent);
    const int end = qMin(qMax(m_selectionBase, m_selectionExtent), int(m_styles.size()));
    if (start < 0 || start >= end) {
        m_typingStyle ^= bit;
    } else {
        bool all = true;
        for (int i = start; i < end; ++i)
            all = all && (m_styles.at(i) & bit);
        // With Bold, masks 1 and 3 become 0 and 2, whereas 1 and 2 become 1 and 3; the other bits
        // survive either way.
        for (int i = start; i < end; ++i)
            m_styles[i] = all ? (m_styles.at(i) & ~bit) : (m_styles.at(i) | bit);
    }
    emit changed();
}

void DescriptionController::bullet()
{
    int cursor = qMin(m_selectionBase, m_selectionExtent);
    if (cursor < 0)
        cursor = int(m_text.size());
    cursor = qMin(cursor, int(m_text.size()));
    // On the first line nothing is found and -1 + 1 gives 0. A cursor at 0 is handled apart
    // because a start of -1 makes lastIndexOf search from the end of the text.
    const int lineStart = cursor == 0 ? 0 : int(m_text.lastIndexOf(QLatin1Char('\n'), cursor - 1)) + 1;

    QString text = m_text;
    int moved = cursor;
    if (QStringView(text).mid(lineStart).startsWith(bulletPrefix)) {
        text.remove(lineStart, bulletPrefix.size());
        moved -= 2;
    } else {
        text.insert(lineStart, bulletPrefix);
        moved += 2;
    }
    // A cursor inside the removed bullet would land before its line: with the line at 3 and the
    // cursor at 4, moved is 2 and is brought back to 3.
    moved = qBound(lineStart, moved, int(text.size()));
    setValue(text, moved, moved);
}

} // namespace korvik::forms

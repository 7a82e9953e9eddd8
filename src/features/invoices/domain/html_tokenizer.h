#pragma once

#include <QList>
#include <QString>
#include <QStringView>

namespace korvik::invoices {

// One piece of an HTML page as the tokenizer sees it.
struct HtmlToken
{
    enum class Kind { StartTag, EndTag, Text };

    Kind kind = Kind::Text;
    // Tags: the name in lower case ("td"). Text: empty.
    QString name;
    // Text: the characters with the basic entities decoded. Tags: empty.
    QString text;

    friend bool operator==(const HtmlToken &, const HtmlToken &) = default;
};

// A tolerant reader of HTML from outside (a server's page): it never fails and never recurses.
// Comments, declarations, processing instructions, attributes and the contents of script and
// style elements are skipped, never run or interpreted. Only the entities &amp; &lt; &gt;
// &quot; &apos; &nbsp; and numeric character references are decoded; any other "&" stays as it
// is. A tag cut off by the end of the input is dropped, as is a "<" that starts no tag (it
// stays text). Adjacent text is one token.
QList<HtmlToken> tokenizeHtml(QStringView html);

// The text with every run of white space (the no-break space included) made one blank, trimmed.
QString collapseHtmlWhitespace(QStringView text);

} // namespace korvik::invoices

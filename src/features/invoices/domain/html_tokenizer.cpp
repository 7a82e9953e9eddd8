#include "features/invoices/domain/html_tokenizer.h"

#include <optional>

namespace korvik::invoices {

namespace {

bool isAsciiLetter(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

bool isNameChar(QChar c)
{
    return isAsciiLetter(c) || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-') ||
           c == QLatin1Char(':') || c == QLatin1Char('_');
}

// The code point of a numeric reference's digits, or none when it names no character that
// text may hold (zero, a surrogate, beyond Unicode, or too many digits to be one).
std::optional<char32_t> numericReference(QStringView digits, int base)
{
    if (digits.isEmpty() || digits.size() > 8)
        return std::nullopt;
    bool ok = false;
    const uint value = digits.toUInt(&ok, base);
    if (!ok || value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return std::nullopt;
    return char32_t(value);
}

std::optional<QString> namedReference(QStringView name)
{
    static const struct
    {
        const char *name;
        char16_t character;
    } basic[] = {{"amp", u'&'}, {"lt", u'<'}, {"gt", u'>'}, {"quot", u'"'}, {"apos", u'\''}, {"nbsp", u'\u00A0'}};
    for (const auto &entry : basic) {
        if (name.compare(QLatin1String(entry.name), Qt::CaseInsensitive) == 0)
            return QString(QChar(entry.character));
    }
    return std::nullopt;
}

// Decodes the basic entities of one run of text; anything unknown stays as written.
QString decodeText(QStringView raw)
{
    QString out;
    out.reserve(raw.size());
    qsizetype i = 0;
    while (i < raw.size()) {
        const QChar c = raw[i];
        if (c != QLatin1Char('&')) {
            out.append(c);
            ++i;
            continue;
        }
        // A reference is at most a few characters long: look no further than 12 for its ";".
        const qsizetype end = raw.indexOf(QLatin1Char(';'), i + 1);
        if (end < 0 || end - i > 12) {
            out.append(c);
            ++i;
            continue;
        }
        const QStringView body = raw.mid(i + 1, end - i - 1);
        std::optional<QString> decoded;
        if (body.startsWith(QLatin1String("#x")) || body.startsWith(QLatin1String("#X"))) {
            if (const auto code = numericReference(body.mid(2), 16))
                decoded = QString::fromUcs4(&*code, 1);
        } else if (body.startsWith(QLatin1Char('#'))) {
            if (const auto code = numericReference(body.mid(1), 10))
                decoded = QString::fromUcs4(&*code, 1);
        } else {
            decoded = namedReference(body);
        }
        if (decoded) {
            out.append(*decoded);
            i = end + 1;
        } else {
            out.append(c);
            ++i;
        }
    }
    return out;
}

class Tokenizer
{
public:
    explicit Tokenizer(QStringView html) : m_html(html) {}

    QList<HtmlToken> run()
    {
        while (m_pos < m_html.size()) {
            if (m_html[m_pos] == QLatin1Char('<') && markup())
                continue;
            text();
        }
        flushText();
        return std::move(m_tokens);
    }

private:
    // Reads the markup at a "<"; false when the "<" starts none and is text.
    bool markup()
    {
        const QStringView rest = m_html.mid(m_pos);
        if (rest.startsWith(QLatin1String("<!--"))) {
            const qsizetype end = m_html.indexOf(QLatin1String("-->"), m_pos + 4);
            m_pos = end < 0 ? m_html.size() : end + 3;
            return true;
        }
        if (rest.size() >= 2 && (rest[1] == QLatin1Char('!') || rest[1] == QLatin1Char('?'))) {
            skipPast(QLatin1Char('>'));
            return true;
        }
        if (rest.size() >= 3 && rest[1] == QLatin1Char('/') && isAsciiLetter(rest[2])) {
            qsizetype i = m_pos + 2;
            const QString name = readName(i);
            m_pos = i;
            if (!skipPast(QLatin1Char('>')))
                return true;
            emitTag(HtmlToken::Kind::EndTag, name);
            return true;
        }
        if (rest.size() >= 2 && isAsciiLetter(rest[1])) {
            qsizetype i = m_pos + 1;
            const QString name = readName(i);
            m_pos = i;
            if (!skipAttributes())
                return true;
            emitTag(HtmlToken::Kind::StartTag, name);
            if (name == QLatin1String("script") || name == QLatin1String("style"))
                skipRawText(name);
            return true;
        }
        return false;
    }

    void text()
    {
        qsizetype end = m_html.indexOf(QLatin1Char('<'), m_pos + 1);
        if (end < 0)
            end = m_html.size();
        m_pendingText.append(m_html.mid(m_pos, end - m_pos));
        m_pos = end;
    }

    QString readName(qsizetype &i) const
    {
        const qsizetype start = i;
        while (i < m_html.size() && isNameChar(m_html[i]))
            ++i;
        return m_html.mid(start, i - start).toString().toLower();
    }

    // Moves past the next `c`; false (and at the end) when there is none.
    bool skipPast(QChar c)
    {
        const qsizetype end = m_html.indexOf(c, m_pos);
        m_pos = end < 0 ? m_html.size() : end + 1;
        return end >= 0;
    }

    // Moves past the ">" that ends a start tag, over quoted values that may hold one; false
    // when the input ends first.
    bool skipAttributes()
    {
        QChar quote;
        while (m_pos < m_html.size()) {
            const QChar c = m_html[m_pos++];
            if (!quote.isNull()) {
                if (c == quote)
                    quote = QChar();
            } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
                quote = c;
            } else if (c == QLatin1Char('>')) {
                return true;
            }
        }
        return false;
    }

    // Skips a script's or style's contents up to its end tag (or the end of the input).
    void skipRawText(const QString &name)
    {
        const QString endTag = QLatin1String("</") + name;
        const qsizetype end = m_html.indexOf(endTag, m_pos, Qt::CaseInsensitive);
        m_pos = end < 0 ? m_html.size() : end;
    }

    void emitTag(HtmlToken::Kind kind, QString name)
    {
        flushText();
        m_tokens.append(HtmlToken{kind, std::move(name), {}});
    }

    void flushText()
    {
        if (m_pendingText.isEmpty())
            return;
        m_tokens.append(HtmlToken{HtmlToken::Kind::Text, {}, decodeText(m_pendingText)});
        m_pendingText.clear();
    }

    QStringView m_html;
    qsizetype m_pos = 0;
    QString m_pendingText;
    QList<HtmlToken> m_tokens;
};

} // namespace

QList<HtmlToken> tokenizeHtml(QStringView html)
{
    return Tokenizer(html).run();
}

QString collapseHtmlWhitespace(QStringView text)
{
    QString out;
    out.reserve(text.size());
    bool blank = false;
    for (const QChar c : text) {
        if (c.isSpace() || c == QChar(0x00A0)) {
            blank = !out.isEmpty();
            continue;
        }
        if (blank)
            out.append(QLatin1Char(' '));
        blank = false;
        out.append(c);
    }
    return out;
}

} // namespace korvik::invoices

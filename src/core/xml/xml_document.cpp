/*
 * Turns untrusted bytes into a flat list of elements linked by index, and searches that list.
 * readXml scans the raw bytes first for size, strict UTF-8 and declarations, and only then lets
 * QXmlStreamReader parse them. A refusal leaves through refuse() as a FormatError, so the caller
 * gets a whole document or none. An element is appended when its start tag is read, so a parent's
 * index is lower than its children's; the searches depend on that order.
 */
#include "core/xml/xml_document.h"

#include "core/errors/errors.h"

#include <QXmlStreamReader>

namespace korvik::xml {

namespace {

[[noreturn]] void refuse(const QString &why)
{
    throw FormatError(TechnicalText(QStringLiteral("XML refused: ") + why));
}

// Strict UTF-8 (RFC 3629): no overlong forms, no surrogates, nothing above U+10FFFF. Our own
// check, so that no decoder's leniency decides what is let through.
bool isStrictUtf8(const QByteArray &bytes)
{
    // Unsigned, because bytes from 0x80 up would compare as negative where char is signed.
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype size = bytes.size();
    qsizetype i = 0;
    while (i < size) {
        const unsigned char lead = data[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        int length = 0;
        // These bound the second byte only; later bytes are held to 0x80 to 0xBF. The lead byte
        // narrows them: E0 80 80 would be an overlong form, so E0 needs A0 or more, and ED A0 80
        // would be the surrogate U+D800, so ED stops at 9F.
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        // C0 and C1 could only begin overlong ASCII, so they fall to the last branch, as does a
        // stray continuation byte.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0)
                low = 0xA0;
            else if (lead == 0xED)
                high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            // F0 followed by less than 90 is overlong; F4 followed by more than 8F lies beyond
            // U+10FFFF.
            if (lead == 0xF0)
                low = 0x90;
            else if (lead == 0xF4)
                high = 0x8F;
        } else {
            return false;
        }
        // A sequence cut off by the end of the data must be caught before its later bytes are
        // read.
        if (size - i < length)
            return false;
        if (data[i + 1] < low || data[i + 1] > high)
            return false;
        for (int k = 2; k < length; ++k) {
            if (data[i + k] < 0x80 || data[i + k] > 0xBF)
                return false;
        }
        i += length;
    }
    return true;
}

// "<!" followed by the word in any letter case, anywhere in the bytes (a comment or CDATA
// holding one is refused too: no SEF document needs that).
bool holdsDeclaration(const QByteArray &bytes, QByteArrayView word)
{
    qsizetype from = 0;
    while ((from = bytes.indexOf("<!", from)) >= 0) {
        from += 2;
        // The length test comes first because sliced() requires the range to lie within the bytes.
        if (bytes.size() - from >= word.size() &&
            QByteArrayView(bytes).sliced(from, word.size()).compare(word, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

// An empty namespaceUri selects elements in no namespace, not elements in any namespace.
QList<qsizetype> XmlDocument::find(QStringView namespaceUri, QStringView localName) const
{
    QList<qsizetype> found;
    for (qsizetype i = 0; i < m_elements.size(); ++i) {
        const XmlElement &element = m_elements.at(i);
        if (element.localName == localName && element.namespaceUri == namespaceUri)
            found.append(i);
    }
    return found;
}

bool XmlDocument::isInside(qsizetype index, qsizetype ancestor) const
{
    // The walk starts at the parent, so an element is not inside itself, and it ends past the
    // root, whose parent is -1.
    for (qsizetype at = m_elements.at(index).parent; at >= 0; at = m_elements.at(at).parent) {
        if (at == ancestor)
            return true;
    }
    return false;
}

// With root 0, its children 1 and 3, and 2 inside 1, a search below 1 looks at 2 and stops at 3.
QList<qsizetype> XmlDocument::findBelow(qsizetype ancestor, QStringView namespaceUri, QStringView localName) const
{
    QList<qsizetype> found;
    // Elements are in document order, so the descendants of `ancestor` follow it directly.
    for (qsizetype i = ancestor + 1; i < m_elements.size() && isInside(i, ancestor); ++i) {
        const XmlElement &element = m_elements.at(i);
        if (element.localName == localName && element.namespaceUri == namespaceUri)
            found.append(i);
    }
    return found;
}

XmlDocument readXml(const QByteArray &bytes, qsizetype maxBytes)
{
    if (bytes.size() > maxBytes)
        refuse(QStringLiteral("over the size cap"));
    if (!isStrictUtf8(bytes))
        refuse(QStringLiteral("not UTF-8"));
    if (holdsDeclaration(bytes, "doctype") || holdsDeclaration(bytes, "entity"))
        refuse(QStringLiteral("a document type or entity declaration"));

    XmlDocument document;
    QList<XmlElement> &elements = document.m_elements;
    QXmlStreamReader reader(bytes);
    // Index of the innermost open element; -1 before the root opens and after it closes.
    qsizetype current = -1;
    int depth = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartDocument: {
            const QStringView encoding = reader.documentEncoding();
            if (!encoding.isEmpty() && encoding.compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) != 0)
                refuse(QStringLiteral("declares an encoding other than UTF-8"));
            break;
        }
        case QXmlStreamReader::StartElement: {
            // The root has depth 1, so 256 levels pass and the 257th is refused.
            if (++depth > XmlDocument::maxDepth)
                refuse(QStringLiteral("nested too deep"));
            XmlElement element;
            element.namespaceUri = reader.namespaceUri().toString();
            element.localName = reader.name().toString();
            element.parent = current;
            const QXmlStreamAttributes attributes = reader.attributes();
            element.attributes.reserve(attributes.size());
            for (const QXmlStreamAttribute &attribute : attributes) {
                element.attributes.append(
                    {attribute.namespaceUri().toString(), attribute.name().toString(), attribute.value().toString()});
            }
            elements.append(std::move(element));
            const qsizetype added = elements.size() - 1;
            // The parent is reached by index because append() may move the elements and leave
            // references dangling.
            if (current >= 0)
                elements[current].children.append(added);
            current = added;
            break;
        }
        case QXmlStreamReader::EndElement:
            --depth;
            current = elements.at(current).parent;
            break;
        case QXmlStreamReader::Characters:
            // Text may come in several pieces, so it is appended: in <a>x<b>y</b>z</a>, a gets
            // "xz" and b gets "y". Text outside the root is dropped.
            if (current >= 0)
                elements[current].text += reader.text();
            break;
        // Predefined entities and character references arrive as Characters, so an EntityReference
        // is a name the reader could not resolve. refuse() does not return, so no case falls
        // through.
        case QXmlStreamReader::DTD:
        case QXmlStreamReader::EntityReference:
            refuse(QStringLiteral("a document type or an entity reference"));
        case QXmlStreamReader::Invalid:
            refuse(QStringLiteral("not well-formed: ") + reader.errorString());
        default:
            break;
        }
    }
    // atEnd() is also true after an error, so the end of the loop alone does not prove a complete
    // document.
    if (reader.hasError())
        refuse(QStringLiteral("not well-formed: ") + reader.errorString());
    if (elements.isEmpty())
        refuse(QStringLiteral("no root element"));
    return document;
}

} // namespace korvik::xml

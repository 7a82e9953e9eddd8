#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>

namespace korvik::xml {

struct XmlAttribute
{
    QString namespaceUri;
    QString localName;
    QString value;
};

struct XmlElement
{
    QString namespaceUri;
    QString localName;
    QList<XmlAttribute> attributes;
    // The element's own character data (text and CDATA between its tags, not its children's).
    QString text;
    // Indexes into XmlDocument::elements(); -1 for the root's parent.
    qsizetype parent = -1;
    QList<qsizetype> children;
};

// A read XML document: its elements in document order, the root first.
class XmlDocument
{
public:
    static constexpr int maxDepth = 256;

    const QList<XmlElement> &elements() const noexcept { return m_elements; }
    const XmlElement &root() const { return m_elements.first(); }
    const XmlElement &at(qsizetype index) const { return m_elements.at(index); }

    // Every element of that namespace and local name, in document order.
    QList<qsizetype> find(QStringView namespaceUri, QStringView localName) const;
    // The descendants of `ancestor` (not itself) of that namespace and local name, in document
    // order.
    QList<qsizetype> findBelow(qsizetype ancestor, QStringView namespaceUri, QStringView localName) const;
    // Whether `index` lies (at any depth) inside `ancestor`.
    bool isInside(qsizetype index, qsizetype ancestor) const;

private:
    friend XmlDocument readXml(const QByteArray &bytes, qsizetype maxBytes);
    QList<XmlElement> m_elements;
};

// Reads XML from outside. Throws FormatError (a technical text naming the fault) for a
// document over maxBytes, one that is not strict UTF-8 (or declares another encoding), holds
// a document type or entity declaration in any letter case, refers to any entity but
// &amp; &lt; &gt; &quot; &apos; and character references, nests deeper than maxDepth, or is not
// well-formed.
XmlDocument readXml(const QByteArray &bytes, qsizetype maxBytes);

} // namespace korvik::xml

#pragma once

// Reads a document this program wrote back into a flat list of nodes, so tests can name the
// exact elements and texts they expect: "Invoice/cbc:ID=7/2025" for a text,
// "Invoice/cbc:InvoicedQuantity@unitCode=H87" for an attribute, a bare path for an element
// that holds other elements.

#include <QString>
#include <QStringList>
#include <QXmlStreamReader>

namespace korvik::invoices::testing {

inline QStringList ublNodes(const QString &xml)
{
    QStringList nodes;
    QStringList path;
    QString text;
    bool leaf = false;
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            if (!path.isEmpty() && leaf)
                nodes << path.join(QLatin1Char('/'));
            path << reader.qualifiedName().toString();
            const QString here = path.join(QLatin1Char('/'));
            for (const QXmlStreamAttribute &attribute : reader.attributes())
                if (!attribute.qualifiedName().startsWith(QLatin1String("xmlns")))
                    nodes << here + QLatin1Char('@') + attribute.qualifiedName().toString() + QLatin1Char('=') +
                                 attribute.value().toString();
            text.clear();
            leaf = true;
            break;
        }
        case QXmlStreamReader::Characters:
            text += reader.text();
            break;
        case QXmlStreamReader::EndElement:
            if (leaf)
                nodes << path.join(QLatin1Char('/')) + QLatin1Char('=') + text;
            leaf = false;
            path.removeLast();
            break;
        default:
            break;
        }
    }
    if (reader.hasError())
        nodes << QStringLiteral("!error: ") + reader.errorString();
    return nodes;
}

// The names of the root element's children, in order.
inline QStringList rootChildren(const QString &xml)
{
    QStringList names;
    QXmlStreamReader reader(xml);
    int depth = 0;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (++depth == 2)
                names << reader.qualifiedName().toString();
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
    return names;
}

// The nodes whose path starts with the prefix.
inline QStringList nodesUnder(const QStringList &nodes, const QString &prefix)
{
    QStringList out;
    for (const QString &node : nodes)
        if (node.startsWith(prefix))
            out << node;
    return out;
}

} // namespace korvik::invoices::testing

// XML from outside (SEF answers, backups) through the one safe reader: it gives a tree or
// refuses with FormatError, nothing else. A tree has its root first, every parent before its
// children, each child listed once by its parent, and no element deeper than the limit.

#include "core/errors/errors.h"
#include "core/xml/xml_document.h"
#include "fuzz_support.h"

using namespace korvik;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    xml::XmlDocument document;
    try {
        document = xml::readXml(fuzz::bytes(data, size), 1024 * 1024);
    } catch (const FormatError &) {
        return 0;
    }
    const QList<xml::XmlElement> &elements = document.elements();
    fuzz::require(!elements.isEmpty() && elements.first().parent == -1, "the root comes first");
    qsizetype listed = 0;
    for (qsizetype i = 0; i < elements.size(); ++i) {
        const xml::XmlElement &element = elements.at(i);
        fuzz::require(i == 0 || (element.parent >= 0 && element.parent < i), "a parent precedes its children");
        fuzz::require(i == 0 || elements.at(element.parent).children.contains(i), "a parent lists its child");
        fuzz::require(!element.localName.isEmpty(), "an element has a local name");
        int depth = 1;
        for (qsizetype at = element.parent; at >= 0; at = elements.at(at).parent)
            ++depth;
        fuzz::require(depth <= xml::XmlDocument::maxDepth, "no element is deeper than the limit");
        listed += element.children.size();
    }
    fuzz::require(listed == elements.size() - 1, "every element but the root is listed once");
    return 0;
}

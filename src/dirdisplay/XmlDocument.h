#pragma once
// The XML layer of the directory display over libxml2 and libxslt: the document type, adding
// one property to an element, and applying a stylesheet file to a document.

#include <libxml/tree.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace parvane {

struct XmlDocFree {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using XmlDocument = std::unique_ptr<xmlDoc, XmlDocFree>;

// A new, empty document (no declaration, no nodes); element and attribute names are kept once
// in the document's dictionary.
XmlDocument NewXmlDocument();

// Adds one property: with xmlType 1 an attribute `name` of element with the value, otherwise a
// child element `name` whose only content is the value (none when the value is empty). The
// value goes in as every page shows it (common/Escaping.h), so the document saves as valid UTF-8.
void XmlAddProperty(xmlDoc* document, xmlNode* element, const std::string& name,
    std::string_view value, int16_t xmlType);

// Why a transformation did not complete: the error that stopped it (an errno when the
// stylesheet file could not be read, else the library's error code) with its description, and
// the source document's own parse error, which for a document built in memory is none (0).
struct XslFailure {
    int number = 0;
    std::string description;
    int xmlErrorCode = 0;
    std::string xmlErrorReason;
};

struct XslResult {
    std::string text; // the whole output; empty when the transformation did not complete
    std::optional<XslFailure> failure;
};

// Values of the stylesheet's top-level parameters, by name, each taken as a string.
using XslParameters = std::vector<std::pair<std::string, std::string>>;

// Applies the XSLT 1.0 stylesheet file to the document and returns the serialized output. The
// document is released once the transformation is done, before the output is serialized, so a
// large tree is not held twice. The stylesheet is read through gFSO(); it may not write files
// or use the network.
XslResult XmlApplyXsl(
    XmlDocument document, const std::string& stylesheetPath, const XslParameters& parameters = {});

// The same with the stylesheet's bytes, read from stylesheetPath already.
XslResult XmlApplyXslBytes(XmlDocument document, const std::string& stylesheetBytes,
    const std::string& stylesheetPath, const XslParameters& parameters = {});

// The message of a failed transformation: five lines, each ended by CR LF.
std::string XslFailureText(const XslFailure& failure);

// The message box title of that message.
inline constexpr const char* kXmlApplyXslTitle = "XmlApplyXsl";

} // namespace parvane

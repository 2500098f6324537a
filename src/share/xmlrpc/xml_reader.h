// A small XML reader for the requests of XML-RPC clients: elements, text, the five
// predefined entities and numeric character references, comments, processing
// instructions and CDATA sections. Anything that could make a request expand or reach
// outside itself (a document type declaration, any other entity) is refused, and nesting
// and size are bounded, so a hostile body costs no more than its own bytes.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tidewell {

struct XmlElement {
    std::string name;
    std::string text;  // the element's own character data, entities resolved
    std::vector<XmlElement> children;

    // The first child of that name, or nothing.
    const XmlElement* child(std::string_view child_name) const;
    // True when the element's own text is only blanks.
    bool blank_text() const;
};

struct XmlDocument {
    std::optional<XmlElement> root;  // nothing when the text is not well-formed
    std::string error;               // why not, for the client
};

inline constexpr int kMaxXmlDepth = 32;
inline constexpr std::size_t kMaxXmlElements = 4096;

XmlDocument read_xml(std::string_view text);

// Text made safe inside an element: &, < and > as entities.
std::string xml_escape(std::string_view text);

}  // namespace tidewell

// The XML parts of a package: parsed into a DOM that keeps everything the
// application does not model (comments, processing instructions, unknown
// elements, whitespace), and written back from it.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include <pugixml.hpp>

namespace sheet {

// Raises an automation error naming the part for XML that is not well
// formed, that carries a document type declaration (custom entities are
// never expanded), or that nests deeper than any real part.
std::unique_ptr<pugi::xml_document> ParseXml(std::string_view bytes, std::string_view partName);

// The document as UTF-8.  Unlike pugixml's own writer this keeps a carriage
// return in text a carriage return (&#13;), which a reader would otherwise
// turn into a line feed.
std::string SerializeXml(const pugi::xml_document& document);
// One element and what it holds, written the same way (used to compare
// elements by their content).
std::string SerializeXml(const pugi::xml_node& node);

}  // namespace sheet

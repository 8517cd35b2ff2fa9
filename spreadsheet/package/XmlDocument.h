// The XML parts of a package: parsed into a DOM that keeps everything the
// application does not model (comments, processing instructions, unknown
// elements, whitespace), and written back from it.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include <pugixml.hpp>

#include "PartDeflater.h"

namespace sheet {

// Raises an automation error naming the part for XML that is not well
// formed, that carries a document type declaration (custom entities are
// never expanded), or that nests deeper than any real part.
std::unique_ptr<pugi::xml_document> ParseXml(std::string_view bytes, std::string_view partName);

// The document as UTF-8, with a carriage return in text kept as a
// character reference (a reader would turn a raw one into a line feed).
// `sizeHint` is the size the text is expected to have (the part's stored
// size), so that a large part is not copied as it grows.
std::string SerializeXml(const pugi::xml_document& document, std::size_t sizeHint = 0);
// The same text deflated as it is written, for the zip.
DeflatedPart DeflateXml(const pugi::xml_document& document, std::size_t sizeHint = 0);
// One element and what it holds, written the same way (used to compare
// elements by their content).
std::string SerializeXml(const pugi::xml_node& node);

}  // namespace sheet

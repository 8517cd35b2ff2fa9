// The XML parts of a package: parsed into a DOM that keeps everything the
// application does not model (comments, processing instructions, unknown
// elements, whitespace), and written back from it.
#pragma once

#include <functional>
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

// A piece of a part's content (see XmlSplit.h) parsed as a fragment of
// UTF-8 text with the same options and checks; its nodes lie `depthAbove`
// levels below the part's top.  Nothing when it is not well-formed or
// nests too deep: the part is then read whole, which tells why.
std::unique_ptr<pugi::xml_document> ParseXmlFragment(std::string_view bytes, int depthAbove);

// The document as UTF-8, with a carriage return in text kept as a
// character reference (a reader would turn a raw one into a line feed).
// `sizeHint` is the size the text is expected to have (the part's stored
// size), so that a large part is not copied as it grows.
std::string SerializeXml(const pugi::xml_document& document, std::size_t sizeHint = 0);
// Writes the children of one element of a document in their place, when the
// document does not hold them all as they are to be written.
using ChildrenWriter = std::function<void(pugi::xml_writer& out)>;

// The same text deflated as it is written, for the zip; the children of
// `element`, when one is given, are what `children` writes.
DeflatedPart DeflateXml(const pugi::xml_document& document, std::size_t sizeHint = 0,
                        const pugi::xml_node& element = {}, const ChildrenWriter& children = {});
// A node of a part written as the part's text has it, for a ChildrenWriter.
void PrintXml(const pugi::xml_node& node, pugi::xml_writer& out);
// Text appended as pugixml prints it, escaped for character data or for
// an attribute's value, for a writer that prints elements without a DOM.
void AppendPrintedText(std::string& out, std::string_view text);
void AppendPrintedAttributeValue(std::string& out, std::string_view value);
// One element and what it holds, written the same way (used to compare
// elements by their content).
std::string SerializeXml(const pugi::xml_node& node);

}  // namespace sheet

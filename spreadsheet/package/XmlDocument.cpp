#include "XmlDocument.h"

#include "PackageLimits.h"
#include "SpreadsheetError.h"

namespace sheet {

namespace {

constexpr unsigned kParseOptions = pugi::parse_default | pugi::parse_declaration |
                                   pugi::parse_pi | pugi::parse_comments |
                                   pugi::parse_ws_pcdata | pugi::parse_doctype;

[[noreturn]] void BadPart(std::string_view partName, const std::string& why) {
  Fail("The file is not a valid workbook: the part \"" + std::string(partName) + "\" " + why);
}

// Whether any node lies deeper than the limit, found without recursion and
// without a callback per node (this walks every node of a large sheet).
bool NestsTooDeep(const pugi::xml_document& document) {
  int depth = 0;
  pugi::xml_node node = document.first_child();
  while (node) {
    if (pugi::xml_node child = node.first_child()) {
      if (++depth >= limits::kMaxXmlDepth) return true;
      node = child;
      continue;
    }
    while (node && !node.next_sibling()) {
      node = node.parent();
      --depth;
      if (node == document) return false;
    }
    if (node) node = node.next_sibling();
  }
  return false;
}

// A carriage return reaches the DOM only as a character reference in text
// (the parser turns every line end it reads into a line feed, in comments
// and CDATA too); pugixml writes it back raw, which a reader would turn
// into a line feed, so it is written as a reference again on its way to
// the sink.
template <typename Sink>
class CarriageReturnWriter : public pugi::xml_writer {
 public:
  explicit CarriageReturnWriter(Sink& sink) : sink_(sink) {}
  void write(const void* data, std::size_t size) override {
    std::string_view text(static_cast<const char*>(data), size);
    for (std::size_t at = text.find('\r'); at != std::string_view::npos; at = text.find('\r')) {
      sink_(text.substr(0, at));
      sink_(std::string_view("&#13;"));
      text.remove_prefix(at + 1);
    }
    sink_(text);
  }

 private:
  Sink& sink_;
};

template <typename Sink>
void PrintTo(const pugi::xml_node& node, Sink& sink) {
  CarriageReturnWriter<Sink> writer(sink);
  node.print(writer, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
}

// The text is written as UTF-8 whatever the part was stored in.
void DeclareUtf8(const pugi::xml_document& document) {
  for (pugi::xml_node child = document.first_child(); child; child = child.next_sibling()) {
    if (child.type() != pugi::node_declaration) continue;
    if (pugi::xml_attribute encoding = child.attribute("encoding")) encoding.set_value("UTF-8");
  }
}

std::string Print(const pugi::xml_node& node, std::size_t sizeHint) {
  std::string out;
  out.reserve(sizeHint + sizeHint / 8);
  auto append = [&out](std::string_view text) { out.append(text); };
  PrintTo(node, append);
  return out;
}

}  // namespace

std::unique_ptr<pugi::xml_document> ParseXml(std::string_view bytes, std::string_view partName) {
  auto document = std::make_unique<pugi::xml_document>();
  const pugi::xml_parse_result result =
      document->load_buffer(bytes.data(), bytes.size(), kParseOptions, pugi::encoding_auto);
  if (!result) {
    BadPart(partName, std::string("is not well-formed XML (") + result.description() +
                          " at offset " + std::to_string(result.offset) + ")");
  }
  for (const pugi::xml_node& child : document->children()) {
    if (child.type() == pugi::node_doctype) {
      BadPart(partName, "carries a document type declaration, which a workbook never has");
    }
  }
  if (!document->document_element()) BadPart(partName, "has no root element");
  if (NestsTooDeep(*document)) {
    BadPart(partName, "nests its XML deeper than " + std::to_string(limits::kMaxXmlDepth) +
                          " levels");
  }
  return document;
}

std::string SerializeXml(const pugi::xml_document& document, std::size_t sizeHint) {
  DeclareUtf8(document);
  return Print(document, sizeHint);
}

std::string SerializeXml(const pugi::xml_node& node) { return Print(node, 0); }

DeflatedPart DeflateXml(const pugi::xml_document& document, std::size_t sizeHint) {
  DeclareUtf8(document);
  PartDeflater deflater(sizeHint);
  auto deflate = [&deflater](std::string_view text) { deflater.Write(text); };
  PrintTo(document, deflate);
  return deflater.Finish();
}

}  // namespace sheet

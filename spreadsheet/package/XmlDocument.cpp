#include "XmlDocument.h"

#include <array>
#include <cstdint>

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
bool NestsTooDeep(const pugi::xml_document& document, int depthAbove = 0) {
  int depth = depthAbove;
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
struct StringSink {
  std::string& out;
  void operator()(std::string_view text) const { out.append(text); }
};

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

constexpr unsigned kPrintOptions = pugi::format_raw | pugi::format_no_declaration;

template <typename Sink>
void PrintTo(const pugi::xml_node& node, Sink& sink) {
  CarriageReturnWriter<Sink> writer(sink);
  PrintXml(node, writer);
}

bool Holds(const pugi::xml_node& node, const pugi::xml_node& descendant) {
  for (pugi::xml_node up = descendant; up; up = up.parent()) {
    if (up == node) return true;
  }
  return false;
}

// The start and end tags of an element, as it is printed with children.
std::pair<std::string, std::string> TagsOf(const pugi::xml_node& element) {
  pugi::xml_document copy;
  pugi::xml_node alone = copy.append_child(element.name());
  for (const pugi::xml_attribute& attribute : element.attributes()) alone.append_copy(attribute);
  std::string text;
  StringSink sink{text};
  CarriageReturnWriter<StringSink> writer(sink);
  alone.print(writer, "", kPrintOptions | pugi::format_no_empty_element_tags, pugi::encoding_utf8);
  const std::size_t close = text.rfind("</");
  return {text.substr(0, close), text.substr(close)};
}

// The node printed with the children of `element` written by `children`.
void PrintAround(const pugi::xml_node& node, const pugi::xml_node& element, const ChildrenWriter& children,
                 pugi::xml_writer& out) {
  if (!Holds(node, element)) {
    PrintXml(node, out);
    return;
  }
  const bool tagged = node.type() == pugi::node_element;
  std::pair<std::string, std::string> tags;
  if (tagged) {
    tags = TagsOf(node);
    out.write(tags.first.data(), tags.first.size());
  }
  if (node == element) {
    children(out);
  } else {
    for (const pugi::xml_node& child : node.children()) PrintAround(child, element, children, out);
  }
  if (tagged) out.write(tags.second.data(), tags.second.size());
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
  StringSink sink{out};
  PrintTo(node, sink);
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

std::unique_ptr<pugi::xml_document> ParseXmlFragment(std::string_view bytes, int depthAbove) {
  auto document = std::make_unique<pugi::xml_document>();
  if (!document->load_buffer(bytes.data(), bytes.size(), kParseOptions | pugi::parse_fragment, pugi::encoding_utf8)) {
    return nullptr;
  }
  if (NestsTooDeep(*document, depthAbove)) return nullptr;
  return document;
}

std::string SerializeXml(const pugi::xml_document& document, std::size_t sizeHint) {
  DeclareUtf8(document);
  return Print(document, sizeHint);
}

std::string SerializeXml(const pugi::xml_node& node) { return Print(node, 0); }

DeflatedPart DeflateXml(const pugi::xml_document& document, std::size_t sizeHint, const pugi::xml_node& element,
                        const ChildrenWriter& children) {
  DeclareUtf8(document);
  PartDeflater deflater(sizeHint);
  auto deflate = [&deflater](std::string_view text) { deflater.Write(text); };
  if (!element || !children) {
    PrintTo(document, deflate);
  } else {
    CarriageReturnWriter<decltype(deflate)> writer(deflate);
    PrintAround(document, element, children, writer);
  }
  return deflater.Finish();
}

namespace {

// pugixml's escapes: "&", "<" everywhere, ">" in character data, quotes in
// values, and control characters as two-digit references, except that
// tabs and line ends stay in character data.  Looked up in a table: the
// text of every cell a save writes passes here, and most of it needs no
// escape.
enum EscapedIn : std::uint8_t { kEscapedInText = 1, kEscapedInValue = 2 };

constexpr std::array<std::uint8_t, 256> Escapes() {
  std::array<std::uint8_t, 256> escapes{};
  for (std::size_t code = 0; code < 32; ++code) escapes[code] = kEscapedInText | kEscapedInValue;
  for (const char ch : {'\t', '\n', '\r'}) escapes[static_cast<unsigned char>(ch)] = kEscapedInValue;
  for (const char ch : {'&', '<'}) escapes[static_cast<unsigned char>(ch)] = kEscapedInText | kEscapedInValue;
  escapes[static_cast<unsigned char>('>')] = kEscapedInText;
  escapes[static_cast<unsigned char>('"')] = kEscapedInValue;
  return escapes;
}

constexpr std::array<std::uint8_t, 256> kEscapes = Escapes();

void AppendEscape(std::string& out, char ch) {
  if (ch == '&') {
    out += "&amp;";
  } else if (ch == '<') {
    out += "&lt;";
  } else if (ch == '>') {
    out += "&gt;";
  } else if (ch == '"') {
    out += "&quot;";
  } else {
    const auto code = static_cast<unsigned char>(ch);
    out += "&#";
    out += static_cast<char>('0' + code / 10);
    out += static_cast<char>('0' + code % 10);
    out += ';';
  }
}

void AppendEscaped(std::string& out, std::string_view text, EscapedIn where) {
  std::size_t from = 0;
  for (std::size_t i = 0;; ++i) {
    while (i < text.size() && (kEscapes[static_cast<unsigned char>(text[i])] & where) == 0) ++i;
    out.append(text.substr(from, i - from));
    if (i == text.size()) return;
    AppendEscape(out, text[i]);
    from = i + 1;
  }
}

}  // namespace

void AppendPrintedText(std::string& out, std::string_view text) { AppendEscaped(out, text, kEscapedInText); }

void AppendPrintedAttributeValue(std::string& out, std::string_view value) {
  AppendEscaped(out, value, kEscapedInValue);
}

void PrintXml(const pugi::xml_node& node, pugi::xml_writer& out) {
  node.print(out, "", kPrintOptions, pugi::encoding_utf8);
}

}  // namespace sheet

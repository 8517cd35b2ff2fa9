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

void AppendCharacterReference(std::string& out, unsigned char ch) {
  out += "&#";
  out += std::to_string(ch);
  out += ';';
}

// The replacement for a character that cannot stand as it is, or null.
const char* EscapeFor(unsigned char ch, bool attribute) {
  switch (ch) {
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '"': return attribute ? "&quot;" : nullptr;
    case '\t': return attribute ? "&#9;" : nullptr;
    case '\n': return attribute ? "&#10;" : nullptr;
    default: return nullptr;
  }
}

// Runs of ordinary characters are copied whole; large sheets are mostly
// such runs.
void AppendEscaped(std::string& out, const char* text, bool attribute) {
  const char* run = text;
  for (const char* p = text; *p; ++p) {
    const auto ch = static_cast<unsigned char>(*p);
    const char* escape = EscapeFor(ch, attribute);
    const bool control = ch < 0x20 && ch != '\t' && ch != '\n';
    if (!escape && !control) continue;
    out.append(run, static_cast<std::size_t>(p - run));
    if (escape) {
      out += escape;
    } else {
      AppendCharacterReference(out, ch);
    }
    run = p + 1;
  }
  out.append(run);
}

void AppendAttributes(std::string& out, const pugi::xml_node& node, bool declaration) {
  for (const pugi::xml_attribute& attribute : node.attributes()) {
    out.push_back(' ');
    out += attribute.name();
    out += "=\"";
    // The text is written as UTF-8 whatever the part was stored in.
    const bool encoding = declaration && std::string_view(attribute.name()) == "encoding";
    AppendEscaped(out, encoding ? "UTF-8" : attribute.value(), true);
    out.push_back('"');
  }
}

void AppendCData(std::string& out, std::string_view text) {
  out += "<![CDATA[";
  std::size_t start = 0;
  for (std::size_t end; (end = text.find("]]>", start)) != std::string_view::npos; start = end + 2) {
    out.append(text.substr(start, end + 2 - start));
    out += "]]><![CDATA[";
  }
  out.append(text.substr(start));
  out += "]]>";
}

void AppendNode(std::string& out, const pugi::xml_node& node) {
  switch (node.type()) {
    case pugi::node_document:
      for (const pugi::xml_node& child : node.children()) AppendNode(out, child);
      break;
    case pugi::node_element:
      out.push_back('<');
      out += node.name();
      AppendAttributes(out, node, false);
      if (!node.first_child()) {
        out += "/>";
        break;
      }
      out.push_back('>');
      for (const pugi::xml_node& child : node.children()) AppendNode(out, child);
      out += "</";
      out += node.name();
      out.push_back('>');
      break;
    case pugi::node_pcdata:
      AppendEscaped(out, node.value(), false);
      break;
    case pugi::node_cdata:
      AppendCData(out, node.value());
      break;
    case pugi::node_comment:
      out += "<!--";
      out += node.value();
      out += "-->";
      break;
    case pugi::node_pi:
      out += "<?";
      out += node.name();
      if (*node.value()) {
        out.push_back(' ');
        out += node.value();
      }
      out += "?>";
      break;
    case pugi::node_declaration:
      out += "<?";
      out += node.name();
      AppendAttributes(out, node, true);
      out += "?>";
      break;
    case pugi::node_doctype:
    case pugi::node_null:
      break;
  }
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

std::string SerializeXml(const pugi::xml_document& document) {
  std::string out;
  AppendNode(out, document);
  return out;
}

std::string SerializeXml(const pugi::xml_node& node) {
  std::string out;
  AppendNode(out, node);
  return out;
}

}  // namespace sheet

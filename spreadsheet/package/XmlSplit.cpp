#include "XmlSplit.h"

#include <algorithm>
#include <cctype>

namespace sheet {

namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Where the declaration ends (0 without one), or nothing when it names an
// encoding other than UTF-8: the parser would convert such a text.
std::optional<std::size_t> AfterUtf8Declaration(std::string_view text) {
  if (!text.starts_with("<?xml")) return 0;
  const std::size_t end = text.find("?>");
  if (end == std::string_view::npos) return std::nullopt;
  const std::string_view declaration = text.substr(0, end);
  const std::size_t encoding = declaration.find("encoding");
  if (encoding == std::string_view::npos) return end + 2;
  const std::size_t open = declaration.find_first_of("\"'", encoding);
  if (open == std::string_view::npos) return std::nullopt;
  const std::size_t close = declaration.find(declaration[open], open + 1);
  if (close == std::string_view::npos) return std::nullopt;
  if (!EqualsIgnoringCase(declaration.substr(open + 1, close - open - 1), "UTF-8")) return std::nullopt;
  return end + 2;
}

bool EndsName(char ch) { return ch == '>' || ch == '/' || ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n'; }

// The first start tag of the element, at its "<".
std::size_t StartTagAt(std::string_view text, std::string_view open, std::size_t from) {
  for (std::size_t at = text.find(open, from); at != std::string_view::npos; at = text.find(open, at + 1)) {
    if (at + open.size() < text.size() && EndsName(text[at + open.size()])) return at;
  }
  return std::string_view::npos;
}

// Just after the ">" of the tag that begins at `at`; quoted values may hold
// one.
std::size_t AfterTag(std::string_view text, std::size_t at) {
  char quote = 0;
  for (std::size_t i = at; i < text.size(); ++i) {
    const char ch = text[i];
    if (quote) {
      if (ch == quote) quote = 0;
    } else if (ch == '"' || ch == '\'') {
      quote = ch;
    } else if (ch == '>') {
      return i + 1;
    }
  }
  return std::string_view::npos;
}

// "<!" or "<?", found in one pass over the tags.
bool HoldsMarkupBeyondElements(std::string_view text) {
  for (std::size_t at = text.find('<'); at != std::string_view::npos; at = text.find('<', at + 1)) {
    if (at + 1 < text.size() && (text[at + 1] == '!' || text[at + 1] == '?')) return true;
  }
  return false;
}

// Most tags are no end tag, or end another element: the first letter of
// the name tells, before the whole name is compared.
bool EndTagAt(std::string_view text, std::size_t at, std::string_view close) {
  if (text.size() - at < close.size()) return false;
  return (close.size() <= 2 || text[at + 2] == close[2]) && text.compare(at, close.size(), close) == 0;
}

// Where the element's content ends: at the first end tag of its name, in
// one pass over the tags that also refuses any "<!" or "<?" before it
// (a sheet's cells hold some hundred thousand tags).
std::optional<std::size_t> ContentEnd(std::string_view text, std::size_t contentAt, std::string_view close) {
  for (std::size_t at = text.find('<', contentAt); at != std::string_view::npos; at = text.find('<', at + 1)) {
    if (at + 1 == text.size()) break;
    const char next = text[at + 1];
    if (next == '!' || next == '?') return std::nullopt;
    if (next == '/' && EndTagAt(text, at, close)) return at;
  }
  return std::nullopt;
}

}  // namespace

std::optional<SplitXml> SplitAtElement(std::string_view text, std::string_view name) {
  std::string_view body = text;
  if (body.starts_with(kUtf8Mark)) body.remove_prefix(kUtf8Mark.size());
  const std::optional<std::size_t> declared = AfterUtf8Declaration(body);
  if (!declared) return std::nullopt;
  const std::size_t bodyAt = text.size() - body.size() + *declared;
  const std::string open = "<" + std::string(name);
  const std::size_t start = StartTagAt(text, open, bodyAt);
  if (start == std::string_view::npos || HoldsMarkupBeyondElements(text.substr(bodyAt, start - bodyAt))) {
    return std::nullopt;
  }
  const std::size_t contentAt = AfterTag(text, start);
  if (contentAt == std::string_view::npos || text[contentAt - 2] == '/') return std::nullopt;
  const std::optional<std::size_t> contentEnd = ContentEnd(text, contentAt, "</" + std::string(name));
  if (!contentEnd || *contentEnd == contentAt) return std::nullopt;
  const std::string_view content = text.substr(contentAt, *contentEnd - contentAt);
  if (content.find("xmlns") != std::string_view::npos) return std::nullopt;
  SplitXml split;
  split.outer.reserve(text.size() - content.size());
  split.outer.append(text.substr(0, contentAt)).append(text.substr(*contentEnd));
  split.elementAt = start;
  split.contentAt = contentAt;
  split.content = content;
  return split;
}

std::size_t PieceEnd(std::string_view content, std::size_t from, std::string_view endTag, std::size_t size) {
  if (content.size() - from <= size) return content.size();
  const std::size_t tag = content.find(endTag, from + size - std::min(size, endTag.size()));
  return tag == std::string_view::npos ? content.size() : tag + endTag.size();
}

}  // namespace sheet

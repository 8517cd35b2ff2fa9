#include "TIniFile.h"

#include <unistd.h>

#include <optional>
#include <vector>

#include "SysUtils.h"
#include "system/FileApi.h"
#include "system/TextCodec.h"
#include "system/TextEncoding.h"

namespace vcl {

namespace {

// The profile functions hand values back through a buffer of this size,
// the terminating zero included.
constexpr std::size_t kReadBufferSize = 2048;

bool IsProfileSpace(char ch) {
  return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n' || ch == '\v' || ch == '\f' ||
         ch == '\x1a';
}

std::string_view TrimStart(std::string_view text) {
  while (!text.empty() && IsProfileSpace(text.front())) text.remove_prefix(1);
  return text;
}

std::string_view TrimEnd(std::string_view text) {
  while (!text.empty() && IsProfileSpace(text.back())) text.remove_suffix(1);
  return text;
}

std::string_view Trim(std::string_view text) { return TrimEnd(TrimStart(text)); }

// The case mapping is one character for one, and a character takes one to
// four bytes before and after it, so a mapped name has at least a quarter
// and at most four times the bytes of the name.  Names whose lengths differ
// more than sixteenfold therefore cannot match: a huge name of junk is
// passed over without being mapped.
bool SameName(std::string_view a, std::string_view b) {
  a = Trim(a);
  b = Trim(b);
  if (a == b) return true;
  if (a.size() > 16 * b.size() || b.size() > 16 * a.size()) return false;
  return win::AnsiUpperCase(a) == win::AnsiUpperCase(b);
}

// At most one byte less than the buffer, without cutting a character apart.
std::string FitReadBuffer(std::string_view text) {
  std::size_t length = std::min(text.size(), kReadBufferSize - 1);
  while (length > 0 && length < text.size() &&
         (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) {
    --length;
  }
  return std::string(text.substr(0, length));
}

std::string_view StripQuotes(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  return value;
}

// One line of the file: where its text starts and ends, and where the next
// line starts (after its line break, which stays as it was).
struct Line {
  std::size_t begin;
  std::size_t end;
  std::size_t next;
};

std::vector<Line> SplitLines(std::string_view text) {
  std::vector<Line> lines;
  std::size_t begin = 0;
  while (begin < text.size()) {
    const std::size_t lf = text.find('\n', begin);
    const std::size_t next = lf == std::string_view::npos ? text.size() : lf + 1;
    std::size_t end = lf == std::string_view::npos ? text.size() : lf;
    if (end > begin && text[end - 1] == '\r') --end;
    lines.push_back(Line{begin, end, next});
    begin = next;
  }
  return lines;
}

enum class LineKind { Other, Section, Key };

struct ParsedLine {
  LineKind kind = LineKind::Other;
  std::string_view name;
  std::string_view value;   // keys: without the blanks around it
  std::size_t valueAt = 0;  // keys: offset just after the "="
};

ParsedLine ParseLine(std::string_view content) {
  ParsedLine parsed;
  const std::string_view text = TrimStart(content);
  if (text.empty() || text.front() == ';') return parsed;
  if (text.front() == '[') {
    const std::size_t close = text.rfind(']');
    parsed.kind = LineKind::Section;
    parsed.name = Trim(text.substr(1, close == std::string_view::npos ? std::string_view::npos
                                                                      : close - 1));
    return parsed;
  }
  const std::size_t equals = content.find('=');
  if (equals == std::string_view::npos) return parsed;
  parsed.kind = LineKind::Key;
  parsed.name = Trim(content.substr(0, equals));
  parsed.value = Trim(content.substr(equals + 1));
  parsed.valueAt = equals + 1;
  return parsed;
}

// Where a key is in the text, and where a new key of its section would go.
struct KeyPlace {
  std::optional<std::size_t> keyLine;      // the first key of that name
  std::optional<std::size_t> insertAfter;  // the last key (or the head) of the first section
};

KeyPlace FindKey(std::string_view text, const std::vector<Line>& lines, std::string_view section,
                 std::string_view ident) {
  KeyPlace place;
  bool inSection = false;
  bool inFirstSection = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const ParsedLine parsed = ParseLine(text.substr(lines[i].begin, lines[i].end - lines[i].begin));
    if (parsed.kind == LineKind::Section) {
      inSection = SameName(parsed.name, section);
      inFirstSection = inSection && !place.insertAfter;
      if (inFirstSection) place.insertAfter = i;
    } else if (parsed.kind == LineKind::Key && inSection) {
      if (!place.keyLine && SameName(parsed.name, ident)) place.keyLine = i;
      if (inFirstSection) place.insertAfter = i;
    }
  }
  return place;
}

std::optional<std::string> FindValue(std::string_view text, std::string_view section,
                                     std::string_view ident) {
  const auto lines = SplitLines(text);
  const KeyPlace place = FindKey(text, lines, section, ident);
  if (!place.keyLine) return std::nullopt;
  const Line& line = lines[*place.keyLine];
  const ParsedLine parsed = ParseLine(text.substr(line.begin, line.end - line.begin));
  return FitReadBuffer(StripQuotes(parsed.value));
}

// New lines follow the line breaks the file uses already.
std::string_view LineBreakOf(std::string_view text) {
  const std::size_t lf = text.find('\n');
  return lf != std::string_view::npos && lf > 0 && text[lf - 1] == '\r' ? "\r\n" : "\n";
}

std::string WithKey(std::string_view text, std::string_view section, std::string_view ident,
                    std::string_view value) {
  const auto lines = SplitLines(text);
  const KeyPlace place = FindKey(text, lines, section, ident);
  const std::string_view eol = LineBreakOf(text);
  const std::string keyLine = std::string(ident) + "=" + std::string(value);
  std::string out(text);
  if (place.keyLine) {
    const Line& line = lines[*place.keyLine];
    const std::size_t valueAt =
        line.begin + ParseLine(text.substr(line.begin, line.end - line.begin)).valueAt;
    out.replace(valueAt, line.end - valueAt, value);
  } else if (place.insertAfter) {
    const Line& line = lines[*place.insertAfter];
    const bool hasBreak = line.next > line.end;
    out.insert(line.next, hasBreak ? keyLine + std::string(eol) : std::string(eol) + keyLine);
  } else {
    if (!out.empty() && out.back() != '\n') out += eol;
    out += "[" + std::string(section) + "]" + std::string(eol) + keyLine + std::string(eol);
  }
  return out;
}

// Names and values that the file can hold as one key line.
bool IsWritableEntry(std::string_view section, std::string_view ident, std::string_view value) {
  constexpr std::string_view kBreaks = "\r\n";
  const std::string_view key = TrimStart(ident);
  return section.find_first_of(kBreaks) == std::string_view::npos &&
         ident.find_first_of(kBreaks) == std::string_view::npos &&
         value.find_first_of(kBreaks) == std::string_view::npos &&
         ident.find('=') == std::string_view::npos &&
         (key.empty() || (key.front() != '[' && key.front() != ';'));
}

// The profile functions keep a file in its own encoding: UTF-16 (either
// byte order) when it opens with that byte-order mark, else 8-bit bytes
// taken as they stand.  The rules above work on the 8-bit form.
bool IsUtf16(win::TextEncoding encoding) {
  return encoding == win::TextEncoding::Utf16LE || encoding == win::TextEncoding::Utf16BE;
}

win::TextEncoding ProfileEncoding(std::string_view bytes) {
  if (bytes.substr(0, 2) == "\xFF\xFE") return win::TextEncoding::Utf16LE;
  if (bytes.substr(0, 2) == "\xFE\xFF") return win::TextEncoding::Utf16BE;
  return win::TextEncoding::Ansi;
}

std::string FromProfileBytes(std::string bytes, win::TextEncoding encoding) {
  if (!IsUtf16(encoding)) return bytes;
  return win::Utf16ToUtf8(win::DecodeText(bytes).text);
}

std::string ToProfileBytes(std::string text, win::TextEncoding encoding) {
  if (!IsUtf16(encoding)) return text;
  return win::EncodeText(win::Utf8ToUtf16(text), encoding);
}

bool ReadProfileText(const std::string& fileName, std::string& text) {
  win::FileHandle file = win::CreateFile(fileName, win::GENERIC_READ,
                                         win::FILE_SHARE_READ | win::FILE_SHARE_WRITE,
                                         win::OPEN_EXISTING, win::FILE_ATTRIBUTE_NORMAL);
  std::string bytes;
  if (!file.IsValid() || !win::ReadToEnd(file, bytes)) return false;
  const win::TextEncoding encoding = ProfileEncoding(bytes);
  text = FromProfileBytes(std::move(bytes), encoding);
  return true;
}

bool ReplaceContents(win::FileHandle& file, std::string_view text) {
  win::DWORD written = 0;
  return win::SetFilePointerEx(file, 0, win::FILE_BEGIN) &&
         win::WriteFile(file, text.data(), static_cast<win::DWORD>(text.size()), written) &&
         ::ftruncate(file.Descriptor(), static_cast<off_t>(text.size())) == 0;
}

// The same file as the profile functions would write it; false when the
// system refuses (read-only file, no rights, missing folder, held open).
bool WriteProfileString(const std::string& fileName, std::string_view section,
                        std::string_view ident, std::string_view value) {
  win::FileHandle file =
      win::CreateFile(fileName, win::GENERIC_READ | win::GENERIC_WRITE, win::FILE_SHARE_READ,
                      win::OPEN_ALWAYS, win::FILE_ATTRIBUTE_NORMAL);
  std::string bytes;
  if (!file.IsValid() || !win::ReadToEnd(file, bytes)) return false;
  const win::TextEncoding encoding = ProfileEncoding(bytes);
  const std::string text = FromProfileBytes(std::move(bytes), encoding);
  const std::string changed = WithKey(text, section, ident, value);
  return changed == text || ReplaceContents(file, ToProfileBytes(changed, encoding));
}

}  // namespace

std::string TIniFile::ReadString(std::string_view section, std::string_view ident,
                                 std::string_view defaultValue) const {
  std::string text;
  if (ReadProfileText(fileName_, text)) {
    if (auto value = FindValue(text, section, ident)) return *value;
  }
  return FitReadBuffer(TrimEnd(defaultValue));
}

void TIniFile::WriteString(std::string_view section, std::string_view ident,
                           std::string_view value) {
  if (!IsWritableEntry(section, ident, value) ||
      !WriteProfileString(fileName_, section, ident, value)) {
    throw EIniFileException("Unable to write to " + fileName_);
  }
}

std::int32_t TIniFile::ReadInteger(std::string_view section, std::string_view ident,
                                   std::int32_t defaultValue) const {
  return StrToIntDef(ReadString(section, ident, ""), defaultValue);
}

void TIniFile::WriteInteger(std::string_view section, std::string_view ident,
                            std::int32_t value) {
  WriteString(section, ident, std::to_string(value));
}

bool TIniFile::ReadBool(std::string_view section, std::string_view ident,
                        bool defaultValue) const {
  return ReadInteger(section, ident, defaultValue ? 1 : 0) != 0;
}

void TIniFile::WriteBool(std::string_view section, std::string_view ident, bool value) {
  WriteString(section, ident, value ? "1" : "0");
}

}  // namespace vcl

#include "TStrings.h"

#include "system/FileApi.h"
#include "system/SafeSave.h"
#include "system/TextCodec.h"

namespace vcl {

namespace {

bool ReadWholeFile(const std::string& fileName, std::string& bytes) {
  win::FileHandle file = win::CreateFile(fileName, win::GENERIC_READ, win::FILE_SHARE_READ | win::FILE_SHARE_WRITE,
                                         win::OPEN_EXISTING, win::FILE_ATTRIBUTE_NORMAL);
  return file.IsValid() && win::ReadToEnd(file, bytes);
}

// The first line break of the text, as the file spells it.
std::string LineBreakOf(std::u16string_view text) {
  const std::size_t at = text.find_first_of(u"\r\n");
  if (at == std::u16string_view::npos) return "\n";
  if (text[at] == u'\n') return "\n";
  return at + 1 < text.size() && text[at + 1] == u'\n' ? "\r\n" : "\r";
}

}  // namespace

void TStrings::SetText(std::u16string_view text) {
  lines.clear();
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find_first_of(u"\r\n", start);
    if (end == std::u16string_view::npos) {
      lines.emplace_back(text.substr(start));
      break;
    }
    lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
    if (text[end] == u'\r' && start < text.size() && text[start] == u'\n') ++start;
  }
}

std::u16string TStrings::Text() const {
  const std::u16string lineEnd = win::Utf8ToUtf16(lineBreak);
  std::u16string text;
  for (const std::u16string& line : lines) {
    text += line;
    text += lineEnd;
  }
  return text;
}

bool TStrings::LoadFromFile(const std::string& fileName) {
  std::string bytes;
  if (!ReadWholeFile(fileName, bytes)) return false;
  win::DecodedText decoded = win::DecodeText(bytes);
  SetText(decoded.text);
  encoding = decoded.encoding;
  lineBreak = LineBreakOf(decoded.text);
  return true;
}

// The table is replaced whole or not at all: a full disk or a killed
// process must not leave half a table under its name.  A file that refuses
// writes (read-only, or locked by another program) is not replaced either.
bool TStrings::SaveToFile(const std::string& fileName) const {
  if (win::GetFileAttributes(fileName) != win::INVALID_FILE_ATTRIBUTES) {
    const win::FileHandle probe = win::CreateFile(fileName, win::GENERIC_WRITE,
                                                  win::FILE_SHARE_READ | win::FILE_SHARE_WRITE,
                                                  win::OPEN_EXISTING, win::FILE_ATTRIBUTE_NORMAL);
    if (!probe.IsValid()) return false;
  }
  return win::ReplaceFileSafely(fileName, win::EncodeText(Text(), encoding));
}

}  // namespace vcl

#include "translator.h"

#include <cstring>
#include <limits>
#include <new>

#include "system/FileApi.h"
#include "system/LastError.h"
#include "system/Trace.h"

namespace {

constexpr std::int32_t kGrowthReserve = 6000;
// A real language file holds a few kilobytes; anything near this size is
// no language file, and the English defaults are better than its texts.
constexpr win::DWORD kMaxLanguageFileSize = 16u << 20;
constexpr std::int32_t kNoText = 0;

// A digit of an id.  Ids of ten or more digits would overflow: they stick
// at the largest value, which lies outside every bank, so such a line
// stores nothing.
std::int32_t AppendDigit(std::int32_t id, char digit) {
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  const std::int32_t value = digit - '0';
  if (id > (kMax - value) / 10) return kMax;
  return id * 10 + value;
}

bool IsDigit(char ch) { return ch >= '0' && ch <= '9'; }
bool IsLineEnd(char ch) { return ch == '\r' || ch == '\n'; }

// Backslash-n stands for a line break; each pair becomes CR LF in place, so
// the text keeps its length.
void ExpandLineBreaks(std::string& text) {
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] == '\\' && text[i + 1] == 'n') {
      text[i] = '\r';
      text[i + 1] = '\n';
      ++i;
    }
  }
}

// The whole file, or false when it cannot be opened (also when it is no
// regular file), is larger than a language file can be, or cannot be
// buffered or read in full.  Others may read and write the file meanwhile.
bool ReadWholeFile(const std::string& fileName, std::vector<char>& buffer) {
  win::FileHandle file = win::CreateFile(fileName, win::GENERIC_READ,
                                         win::FILE_SHARE_READ | win::FILE_SHARE_WRITE,
                                         win::OPEN_EXISTING, win::FILE_ATTRIBUTE_NORMAL);
  if (!file.IsValid()) return false;
  win::DWORD high = 0;
  const win::DWORD size = win::GetFileSize(file, &high);
  // One read takes at most 32 bits of size; a larger file cannot be buffered.
  if (high != 0 || (size == win::INVALID_FILE_SIZE && win::GetLastError() != win::ERROR_SUCCESS) ||
      size > kMaxLanguageFileSize) {
    return false;
  }
  try {
    buffer.assign(size, '\0');
  } catch (const std::bad_alloc&) {
    win::TraceDroppedError("TClassTranslator: reading a language file");
    return false;
  }
  win::DWORD bytesRead = 0;
  const bool read = win::ReadFile(file, buffer.data(), size, bytesRead);
  file.Close();
  return read && bytesRead == size;
}

}  // namespace

TClassTranslator::TClassTranslator(std::int32_t capacity, std::int32_t bankSize)
    : FStrings(static_cast<std::size_t>(capacity > 0 ? capacity : 0), '\0'),
      FCapacity(capacity > 0 ? capacity : 0),
      FMaxIndex(bankSize > 0 ? 2 * bankSize : 0),
      FOffsets(static_cast<std::size_t>(FMaxIndex), kNoText),
      FBankSize(bankSize > 0 ? bankSize : 0) {
  // The empty text lands at offset 0, so offset 0 can mean "no text".
  SetText(0, "");
}

const char* TClassTranslator::GetText(std::int32_t id) const {
  if (id < 0 || id >= FBankSize) return FStrings.data();
  const auto defaultSlot = static_cast<std::size_t>(id);
  const auto languageSlot = static_cast<std::size_t>(FBankSize + id);
  std::int32_t offset = FOffsets[languageSlot];
  if (offset == kNoText) offset = FOffsets[defaultSlot];
  return FStrings.data() + offset;
}

void TClassTranslator::SetText(std::int32_t index, const char* text) {
  if (index < 0 || index >= FMaxIndex) return;
  if (text == nullptr) text = "";
  const std::size_t length = std::strlen(text);
  const auto needed = static_cast<std::int64_t>(FUsed) + static_cast<std::int64_t>(length) + 1;
  if (needed > FCapacity) {
    const std::int64_t grown = static_cast<std::int64_t>(FCapacity) +
                               static_cast<std::int64_t>(length) + kGrowthReserve;
    // Offsets are 32-bit: a pool beyond that cannot be addressed.
    if (grown > std::numeric_limits<std::int32_t>::max()) return;
    try {
      FStrings.resize(static_cast<std::size_t>(grown), '\0');
    } catch (const std::bad_alloc&) {
      win::TraceDroppedError("TClassTranslator::SetText");
      return;
    }
    FCapacity = static_cast<std::int32_t>(grown);
  }
  std::memcpy(FStrings.data() + FUsed, text, length);
  FStrings[static_cast<std::size_t>(FUsed) + length] = '\0';
  FOffsets[static_cast<std::size_t>(index)] = FUsed;
  FUsed = static_cast<std::int32_t>(needed);
}

bool TClassTranslator::LoadFromFile(const std::string& fileName) {
  std::vector<char> buffer;
  if (!ReadWholeFile(fileName, buffer)) return false;
  ParseLanguageText(buffer);
  return true;
}

// CR and LF each end a line; the digits before a line's first "=" make its
// id, every other byte before it is skipped, and everything after it up to
// the line end is the text.  A line without "=" stores nothing.
void TClassTranslator::ParseLanguageText(const std::vector<char>& buffer) {
  std::int32_t id = 0;
  std::string text;
  bool inText = false;
  for (std::size_t i = 0; i < buffer.size(); ++i) {
    const char ch = buffer[i];
    const bool lineEnd = IsLineEnd(ch);
    if (!lineEnd) {
      if (inText) text += ch;
      else if (IsDigit(ch)) id = AppendDigit(id, ch);
      else if (ch == '=') inText = true;
    }
    // The last byte ends the last line too, after it was taken into it.
    if (lineEnd || i + 1 == buffer.size()) {
      if (inText) StoreLanguageLine(id, text);
      id = 0;
      text.clear();
      inText = false;
    }
  }
}

void TClassTranslator::StoreLanguageLine(std::int32_t id, std::string& text) {
  if (id < 0 || id >= FBankSize) return;
  ExpandLineBreaks(text);
  // Stored as a zero-terminated text: a zero byte ends what is kept.
  SetText(FBankSize + id, text.c_str());
}

TClassTranslator& Translator() {
  static TClassTranslator table(9500, 3000);
  return table;
}

void RegisterDefaultTexts(std::span<const TDefaultText> Texts) {
  TClassTranslator& table = Translator();
  for (const TDefaultText& text : Texts) table.SetText(text.Id, text.Text);
}

/*
 * Builds a new file name from the mask in RenamerSettings. BuildNameByMask walks the mask, copies
 * plain characters as they stand, and hands each bracketed group to a TGroup. The group picks a
 * part of the file name (folder, name, extension or the whole name), optionally a character range
 * of it, plus counter and time texts. A case mode set in one group holds for every later token
 * until another group changes it. The counter reads RenamerSettings at each "C", so its fields
 * must be set before the call.
 */
#include "mdlRenamer.h"

#include <algorithm>
#include <ctime>
#include <limits>
#include <utility>
#include <vector>

#include "system/TextCodec.h"

// Shared settings read on every call: Mask by BuildNameByMask, and Counter, Step, StartValue and
// Digits by CounterText.
TRenamerFileStructure RenamerSettings;

namespace {

// Beyond this many bytes a name is no longer one that file systems keep.
constexpr std::size_t kMaxNameBytes = 260;

// Set by the U, L and n letters of a group; None leaves tokens as they are.
enum class TCaseMode { None, Upper, Lower };

// The texts a mask can take parts of.
struct TNameParts {
  std::string_view Folder;    // F: the last folder name
  std::string_view Name;      // N: up to the last "."
  std::string_view Extension; // E: after the last "."
  std::string_view FullName;
};

struct TLocalTime {
  int Year, Month, Day, Hour, Minute, Second;
};

// Trailing slashes are dropped first, so "a/b/" and "a/b" both give "b"; only "/" separates
// folders.
std::string_view LastFolderName(std::string_view folder) {
  while (!folder.empty() && folder.back() == '/') folder.remove_suffix(1);
  const std::size_t slash = folder.rfind('/');
  return slash == std::string_view::npos ? folder : folder.substr(slash + 1);
}

// The split is at the last dot: "archive.tar.gz" gives Name "archive.tar" and Extension "gz".
// Without a dot, Name is the whole file name and Extension is empty.
TNameParts SplitName(std::string_view folder, std::string_view fileName) {
  TNameParts parts{LastFolderName(folder), fileName, {}, fileName};
  const std::size_t dot = fileName.rfind('.');
  if (dot != std::string_view::npos) {
    parts.Name = fileName.substr(0, dot);
    parts.Extension = fileName.substr(dot + 1);
  }
  return parts;
}

TLocalTime ToLocalTime(std::chrono::system_clock::time_point time) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
  std::tm local{};
  localtime_r(&seconds, &local);
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
          local.tm_hour,        local.tm_min,     local.tm_sec};
}

// Byte offsets of the characters of a UTF-8 text, with the end as the last
// entry, so that a range of characters is never cut inside one.
std::vector<std::size_t> CharacterOffsets(std::string_view text) {
  std::vector<std::size_t> offsets;
  std::size_t pos = 0;
  while (pos < text.size()) {
    offsets.push_back(pos);
    win::DecodeUtf8(text, pos);
  }
  // "aé" (é taking two bytes) gives {0, 1, 3}: character k (1-based) spans offsets[k-1] to
  // offsets[k].
  offsets.push_back(text.size());
  return offsets;
}

// A mask number: digits beyond the 32-bit range stay at its edge, where
// every range they name already runs past the text.
class TMaskNumber {
 public:
  void AddDigit(int digit, int sign) {
    // digit * sign builds a negative number digit by digit: digits 1 then 2 with sign -1 give -1,
    // then -12.
    const std::int64_t next = value_ * 10 + digit * sign;
    value_ = std::clamp<std::int64_t>(next, std::numeric_limits<std::int32_t>::min(),
                                      std::numeric_limits<std::int32_t>::max());
  }
  std::int32_t Value() const { return static_cast<std::int32_t>(value_); }

 private:
  std::int64_t value_ = 0;
};

std::string CounterText() {
  const TRenamerFileStructure& settings = RenamerSettings;
  // With Counter 3, Step 5 and StartValue 10 this is (3-1)*5+10 = 20, which is then zero-padded to
  // Digits.
  const std::int64_t value =
      (static_cast<std::int64_t>(settings.Counter) - 1) * settings.Step + settings.StartValue;
  return PadNumber(static_cast<std::int32_t>(value), settings.Digits);
}

// One group of the mask, from "[" to "]", read letter by letter.
class TGroup {
 public:
  TGroup(const TNameParts& parts, const TLocalTime& time, TCaseMode& caseMode)
      : parts_(parts), time_(time), caseMode_(caseMode) {}

  void Read(char letter);
  std::string Close() const;

 private:
  void ReadDigit(int digit);
  void ReadSeparator(char letter);

  const TNameParts& parts_;
  const TLocalTime& time_;
  TCaseMode& caseMode_;
  std::string text_;  // counter, date and time texts in the order of their letters
  bool folder_ = false, name_ = false, extension_ = false;
  bool firstGiven_ = false, separated_ = false;
  int sign_ = 1;
  TMaskNumber first_, second_;
};

// Part letters only choose what Close uses, while text letters append at once, so "[CY]" puts the
// counter before the year. Case letters change the mode shared with BuildNameByMask. Any letter
// not listed is ignored.
void TGroup::Read(char letter) {
  switch (letter) {
    case 'F': folder_ = true; break;
    case 'N': name_ = true; break;
    case 'E': extension_ = true; break;
    case 'C': text_ += CounterText(); break;
    // The year is tm_year + 1900, so padding it to two digits never shortens it.
    case 'Y': text_ += PadNumber(time_.Year, 2); break;
    case 'M': text_ += PadNumber(time_.Month, 2); break;
    case 'D': text_ += PadNumber(time_.Day, 2); break;
    case 'h': text_ += PadNumber(time_.Hour, 2); break;
    case 'm': text_ += PadNumber(time_.Minute, 2); break;
    case 's': text_ += PadNumber(time_.Second, 2); break;
    case 'U': caseMode_ = TCaseMode::Upper; break;
    case 'L': caseMode_ = TCaseMode::Lower; break;
    case 'n': caseMode_ = TCaseMode::None; break;
    case '-':
    case ',': ReadSeparator(letter); break;
    default:
      if (letter >= '0' && letter <= '9') ReadDigit(letter - '0');
      break;
  }
}

void TGroup::ReadDigit(int digit) {
  if (separated_) {
    second_.AddDigit(digit, sign_);
  } else {
    first_.AddDigit(digit, sign_);
    firstGiven_ = true;
  }
}

// A "-" before the first number makes that number negative without ending it. After the first
// number, it ends that number and starts a negative second one. A "," after the first number ends
// it and starts a positive second one. So "2-4" gives 2 and -4, and "-3,2" gives -3 and 2.
void TGroup::ReadSeparator(char letter) {
  if (firstGiven_) separated_ = true;
  if (letter == '-') sign_ = -1;
  else if (firstGiven_) sign_ = 1;
}

// Folder wins over name, and name over extension, when several part letters are given. A range
// with no part letter cuts the full name. Without a separator the whole part is used. Counter and
// time texts always come before it.
std::string TGroup::Close() const {
  const bool hasPart = folder_ || name_ || extension_;
  if (!hasPart && !separated_) return text_;
  std::string_view part = parts_.FullName;
  if (folder_) part = parts_.Folder;
  else if (name_) part = parts_.Name;
  else if (extension_) part = parts_.Extension;
  if (separated_) return text_ + CopyRange(part, first_.Value(), second_.Value());
  return text_ + std::string(part);
}

std::string ApplyCase(std::string token, TCaseMode caseMode) {
  switch (caseMode) {
    case TCaseMode::Upper: return win::AnsiUpperCase(token);
    case TCaseMode::Lower: return win::AnsiLowerCase(token);
    case TCaseMode::None: break;
  }
  return token;
}

}  // namespace

std::string PadNumber(std::int32_t Value, std::int32_t MinDigits) {
  std::string text = std::to_string(Value);
  if (MinDigits > 0 && text.size() < static_cast<std::size_t>(MinDigits)) {
    text.insert(0, static_cast<std::size_t>(MinDigits) - text.size(), '0');
  }
  return text;
}

// A positive First counts from the front and a negative one from the back (-1 is the last
// character). A positive Second is a count, a negative one an end position counted from the same
// side as First, and zero means to the end. With "Report": (2, -4) gives start 2, count 4-2+1 = 3,
// so "epo"; (-3, 2) gives start 4, so "or".
std::string CopyRange(std::string_view S, std::int32_t First, std::int32_t Second) {
  const std::vector<std::size_t> offsets = CharacterOffsets(S);
  const auto length = static_cast<std::int64_t>(offsets.size() - 1);
  // An empty text or a First of 0 gives nothing.
  if (length == 0 || First == 0) return {};
  const std::int64_t second = Second == 0 ? length : Second;
  std::int64_t start = 0;
  std::int64_t count = 0;
  if (First > 0) {
    start = First;
    count = second > 0 ? second : -second - First + 1;
  } else {
    // A start before the text moves to its first character, so (-10, 2) on "Report" starts at 1.
    start = std::max<std::int64_t>(length + First + 1, 1);
    count = second > 0 ? second : second - First + 1;
  }
  // A start past the end or a count that is not positive gives nothing; otherwise the end is held
  // at the last character.
  if (start > length || count <= 0) return {};
  const std::int64_t end = std::min(length, start + count - 1);
  const std::size_t from = offsets[static_cast<std::size_t>(start - 1)];
  const std::size_t to = offsets[static_cast<std::size_t>(end)];
  return std::string(S.substr(from, to - from));
}

std::string BuildNameByMask(std::string_view Folder, std::string_view FileName,
                            std::chrono::system_clock::time_point Time) {
  const TNameParts parts = SplitName(Folder, FileName);
  const TLocalTime time = ToLocalTime(Time);
  const std::string_view mask = RenamerSettings.Mask;
  TCaseMode caseMode = TCaseMode::None;
  std::string result;
  std::size_t pos = 0;
  while (pos < mask.size()) {
    std::string token;
    if (mask[pos] == '[') {
      const std::size_t close = mask.find(']', pos + 1);
      if (close == std::string_view::npos) break;  // an open group gives nothing
      TGroup group(parts, time, caseMode);
      // The group is read one byte at a time, so only ASCII letters, digits and separators have a
      // meaning.
      for (std::size_t k = pos + 1; k < close; ++k) group.Read(mask[k]);
      token = group.Close();
      pos = close + 1;
    } else {
      const std::size_t start = pos;
      win::DecodeUtf8(mask, pos);
      token = std::string(mask.substr(start, pos - start));
    }
    // The case mode is applied after the group closes, so a case letter also covers its own group.
    // The mode then stays for every later token.
    token = ApplyCase(std::move(token), caseMode);
    // A token that would take the name past kMaxNameBytes ends the build and is never added in
    // part, so the result stays within 260 bytes.
    if (result.size() + token.size() > kMaxNameBytes) break;
    result += token;
  }
  // A mask "[N].[E]" on a name without extension gives "name.", which loses this one trailing dot.
  if (!result.empty() && result.back() == '.') result.pop_back();
  return result;
}

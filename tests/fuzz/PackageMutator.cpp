/*
 * Makes the fuzz driver's mutants from one mt19937_64 stream drawn through Below, so the same seed
 * and tokens give the same choices. Mutate opens the input as a zip nine times in ten, picks one
 * entry and drops it one time in forty, else applies one to four EditOnce edits to its inflated
 * text and repacks; otherwise, or when the bytes do not open, it edits the raw bytes. Edits mix
 * bit flips, syntax bytes, cuts, copies, ReadDictionary tokens and ChangeNumber's limit numbers.
 */
#include "PackageMutator.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <memory>

#include "automation/AutomationError.h"
#include "package/ZipArchive.h"

namespace fuzz {

namespace {

// A mutated part grows no further than this, so that a run stays short.
constexpr std::size_t kMaxPartSize = 4 * 1024 * 1024;

// The limits a reader's arithmetic meets: sheet bounds, index widths.
constexpr std::array<std::string_view, 12> kNumbers = {
    "0", "-1", "1", "2", "16384", "16385", "1048576", "1048577", "65535", "2147483647", "2147483648",
    "99999999999999999999"};

// Bytes that change what XML means.
constexpr std::string_view kSyntax = "<>/\"'=&;:# \t\r\n";

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// An escape followed by x and two hex digits becomes that byte, and any other escaped character
// stands for itself, so a\"b\\c gives a"b\c; x without two hex digits after the escape gives a
// plain x, and a backslash at the very end is kept.
std::string Unescape(std::string_view quoted) {
  std::string token;
  for (std::size_t k = 0; k < quoted.size(); ++k) {
    if (quoted[k] != '\\' || k + 1 == quoted.size()) {
      token.push_back(quoted[k]);
    } else if (quoted[k + 1] == 'x' && k + 3 < quoted.size() && HexValue(quoted[k + 2]) >= 0 &&
               HexValue(quoted[k + 3]) >= 0) {
      token.push_back(static_cast<char>(HexValue(quoted[k + 2]) * 16 + HexValue(quoted[k + 3])));
      k += 3;
    } else {
      token.push_back(quoted[++k]);
    }
  }
  return token;
}

}  // namespace

std::vector<std::string> ReadDictionary(const std::string& path) {
  std::vector<std::string> tokens;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    const std::size_t open = line.find('"');
    const std::size_t close = line.rfind('"');
    // The token lies between the first and last quote, so kw="..." lines work too; an empty "" is
    // skipped.
    if (line.starts_with('#') || open == std::string::npos || close <= open + 1) continue;
    tokens.push_back(Unescape(std::string_view(line).substr(open + 1, close - open - 1)));
  }
  return tokens;
}

PackageMutator::PackageMutator(std::uint64_t seed, std::vector<std::string> tokens)
    : random_(seed), tokens_(std::move(tokens)) {}

// Half of the places are just before a tag, where a token makes a new
// element or attribute rather than noise in a text.
std::size_t PackageMutator::PlaceIn(const std::string& text) {
  // The bound size+1 lets a place fall at the very end; the other half moves forward to the next
  // '<', staying put when none follows.
  const std::size_t place = Below(text.size() + 1);
  if (Below(2) == 0) return place;
  const std::size_t tag = text.find('<', place);
  return tag == std::string::npos ? place : tag;
}

void PackageMutator::ChangeNumber(std::string& text) {
  // Starts at a random point and replaces the whole next run of digits: in r="B12", a start before
  // the 1 turns 12 into, say, 1048577; with no digit after the start the text stays as it was.
  const auto digit = std::find_if(text.begin() + static_cast<std::ptrdiff_t>(Below(text.size())), text.end(),
                                  [](char c) { return c >= '0' && c <= '9'; });
  if (digit == text.end()) return;
  const auto end = std::find_if(digit, text.end(), [](char c) { return c < '0' || c > '9'; });
  text.replace(digit, end, kNumbers[Below(kNumbers.size())]);
}

void PackageMutator::EditOnce(std::string& text) {
  // Between 1 and 64 bytes, and at least 1 even on an empty text.
  const std::size_t span = 1 + Below(std::min<std::size_t>(64, std::max<std::size_t>(text.size(), 1)));
  switch (Below(7)) {
    case 0:
      if (!text.empty()) text[Below(text.size())] ^= static_cast<char>(1U << Below(8));
      break;
    case 1:
      if (!text.empty()) text[Below(text.size())] = kSyntax[Below(kSyntax.size())];
      break;
    case 2:
      if (!text.empty()) text.erase(Below(text.size()), span);
      break;
    case 3:
      if (!text.empty()) {
        const std::string copied = text.substr(Below(text.size()), span);
        text.insert(PlaceIn(text), copied);
      }
      break;
    case 4:
    case 5:
      if (!tokens_.empty()) text.insert(PlaceIn(text), tokens_[Below(tokens_.size())]);
      break;
    default:
      ChangeNumber(text);
      break;
  }
}

void PackageMutator::MutateText(std::string& text) {
  // The size is checked before each edit, so the last edit may still carry a part past 4 MiB.
  for (std::size_t edits = 1 + Below(4); edits > 0 && text.size() < kMaxPartSize; --edits) EditOnce(text);
}

std::string PackageMutator::Mutate(const std::string& package) {
  if (Below(10) != 0) {
    try {
      const sheet::ZipArchive archive(std::make_shared<const std::string>(package));
      const auto& entries = archive.Entries();
      if (!entries.empty()) {
        const std::size_t index = Below(entries.size());
        sheet::ArchiveEdits edits;
        if (Below(40) == 0) {
          edits.removed.insert(entries[index].name);
        } else {
          std::string part = archive.Read(index);
          MutateText(part);
          edits.replaced.emplace(entries[index].name, std::move(part));
        }
        return sheet::RewriteArchive(package, edits);
      }
    } catch (const ole::AutomationError&) {
      // No package the reader takes: its bytes are changed as they stand.
    }
  }
  std::string bytes = package;
  MutateText(bytes);
  return bytes;
}

}  // namespace fuzz

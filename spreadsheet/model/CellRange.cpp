/*
 * Reads A1-style cell references, areas and space-separated area lists from file text, and writes
 * positions and areas back as A1 text. The common form (capitals, then a row with no leading zero)
 * is read in place by ParsePlainCellPos. Any other text is widened to UTF-16 and handed to the
 * formula reader's ParseCellRef. Areas are stored with `first` as the top-left corner and `last`
 * as the bottom-right, whichever corner the file gave first.
 */
#include "CellRange.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "system/TextCodec.h"
#include "text/FormulaR1C1.h"

namespace sheet {

// Read in place; a text of another form is left to the formula reader.
std::optional<CellPos> ParsePlainCellPos(std::string_view text) {
  CellPos pos{0, 0};
  std::size_t at = 0;
  // At most three letters are read, as a base-26 number whose digits run from 1 to 26: "AB" gives
  // 1*26 + 2 = 28.
  for (; at < text.size() && at < 3 && text[at] >= 'A' && text[at] <= 'Z'; ++at) {
    pos.column = pos.column * 26 + (text[at] - 'A' + 1);
  }
  // At least one letter is needed, and the row must start with 1 to 9, so "A0", "A01" and a bare
  // "A" are refused here.
  if (at == 0 || at == text.size() || text[at] < '1' || text[at] > '9' || pos.column > kMaxColumn) {
    return std::nullopt;
  }
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
    pos.row = pos.row * 10 + (text[at] - '0');
    // The row is checked after every digit, so a long run of digits stops before it can overflow
    // `int`.
    if (pos.row > kMaxRow) return std::nullopt;
  }
  if (at != text.size()) return std::nullopt;
  return pos;
}

std::optional<CellPos> ParseCellPos(std::string_view text) {
  if (const auto plain = ParsePlainCellPos(text)) return plain;
  // A reference is a few ASCII characters, widened on the stack.
  constexpr std::size_t kLongestReference = 16;
  // A longer text cannot fit the buffer, so it is refused rather than cut short.
  if (text.size() > kLongestReference) return std::nullopt;
  std::array<char16_t, kLongestReference> wide{};
  // Each byte becomes one UTF-16 unit as it stands.
  std::copy(text.begin(), text.end(), wide.begin());
  CellPos pos;
  if (!ParseCellRef(std::u16string_view(wide.data(), text.size()), pos.row, pos.column)) return std::nullopt;
  return pos;
}

std::optional<CellArea> ParseArea(std::string_view text) {
  // Without a colon, `colon` is npos and the substring is the whole text, read as a single-cell
  // area.
  const std::size_t colon = text.find(':');
  const auto first = ParseCellPos(text.substr(0, colon));
  if (!first) return std::nullopt;
  if (colon == std::string_view::npos) return CellArea{*first, *first};
  const auto last = ParseCellPos(text.substr(colon + 1));
  if (!last) return std::nullopt;
  // Either corner may come first in a file.
  return CellArea{{std::min(first->row, last->row), std::min(first->column, last->column)},
                  {std::max(first->row, last->row), std::max(first->column, last->column)}};
}

std::optional<std::vector<CellArea>> ParseAreaList(std::string_view text) {
  std::vector<CellArea> areas;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t blank = text.find(' ', start);
    const std::size_t end = blank == std::string_view::npos ? text.size() : blank;
    // Repeated spaces give empty pieces, which are skipped; an empty text gives an empty list, not
    // nothing.
    if (end > start) {
      const auto area = ParseArea(text.substr(start, end - start));
      if (!area) return std::nullopt;
      areas.push_back(*area);
    }
    // Steps past the space; after the last piece, `end` is the size, so `start` passes it and the
    // loop ends.
    start = end + 1;
  }
  return areas;
}

void AppendCellPosText(std::string& out, CellPos pos) {
  std::array<char, 8> letters{};
  std::size_t count = 0;
  if (pos.column >= 1 && pos.column <= kMaxColumn) {
    // Letters come out last first: column 28 gives 'B' (27 % 26 = 1), then rest 1 gives 'A',
    // written reversed as "AB". A column outside 1..kMaxColumn writes no letters.
    for (int rest = pos.column; rest > 0; rest = (rest - 1) / 26) letters[count++] = static_cast<char>('A' + (rest - 1) % 26);
  }
  while (count > 0) out += letters[--count];
  std::array<char, 16> digits{};
  out.append(digits.data(), std::to_chars(digits.data(), digits.data() + digits.size(), pos.row).ptr);
}

// Letters and digits have one written form each, so a text read as the
// plain form of `pos` is the text CellPosText gives it.
bool IsCellPosText(std::string_view text, CellPos pos) { return ParsePlainCellPos(text) == pos; }

std::string CellPosText(CellPos pos) {
  std::string text;
  AppendCellPosText(text, pos);
  return text;
}

std::string AreaText(const CellArea& area) {
  if (area.IsSingleCell()) return CellPosText(area.first);
  return CellPosText(area.first) + ":" + CellPosText(area.last);
}

}  // namespace sheet

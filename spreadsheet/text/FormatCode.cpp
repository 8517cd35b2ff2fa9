/*
 * Turns a number format code into sections of tokens. The code is split at its unquoted
 * semicolons, and SectionParser reads each section left to right into tokens. Classify then
 * decides whether the section is a date; for a date it resolves month-or-minute runs, turns
 * "ss.00" into fractions of a second, and folds number tokens into literal text. A bracketed
 * condition is stored on the section and tested by FormatCondition::Holds.
 */
#include "FormatCode.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace sheet {

namespace {

using Kind = FormatTokenKind;

// Folds only A to Z, so a non-ASCII letter never matches a format letter of another case.
char16_t AsciiLower(char16_t ch) {
  return (ch >= u'A' && ch <= u'Z') ? static_cast<char16_t>(ch + (u'a' - u'A')) : ch;
}

// Expects pos to be no greater than the text's size; the comparison ignores ASCII case, so
// "GENERAL" matches "general".
bool StartsWithNoCase(std::u16string_view text, std::size_t pos, std::u16string_view word) {
  if (text.size() - pos < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (AsciiLower(text[pos + i]) != AsciiLower(word[i])) return false;
  }
  return true;
}

bool AllSameLetterNoCase(std::u16string_view text, char16_t letter) {
  return !text.empty() && std::all_of(text.begin(), text.end(),
                                      [letter](char16_t ch) { return AsciiLower(ch) == letter; });
}

// Number tokens and literals are not date parts; one of these kinds anywhere in a section makes it
// a date.
bool IsDateTimeKind(Kind kind) {
  switch (kind) {
    case Kind::Year: case Kind::Month: case Kind::Day: case Kind::Hour: case Kind::Minute:
    case Kind::Second: case Kind::ElapsedHours: case Kind::ElapsedMinutes:
    case Kind::ElapsedSeconds: case Kind::SubSecond: case Kind::AmPm:
      return true;
    default:
      return false;
  }
}

bool IsHourKind(Kind kind) { return kind == Kind::Hour || kind == Kind::ElapsedHours; }
bool IsSecondKind(Kind kind) { return kind == Kind::Second || kind == Kind::ElapsedSeconds; }

// Splits at the ';' that are code, not at those inside quotes, brackets or
// after an escape, a padding or a fill mark (each of which owns the next
// character).
std::vector<std::u16string_view> SplitSections(std::u16string_view code) {
  // An unclosed quote or bracket runs to the end. Marks that own the next character skip it, along
  // with the loop's own step. So 0;"a;b";@ gives three sections, and a trailing ';' gives an empty
  // last one.
  std::vector<std::u16string_view> sections;
  std::size_t start = 0;
  for (std::size_t i = 0; i < code.size(); ++i) {
    const char16_t ch = code[i];
    if (ch == u'"') {
      const std::size_t close = code.find(u'"', i + 1);
      i = close == std::u16string_view::npos ? code.size() : close;
    } else if (ch == u'[') {
      const std::size_t close = code.find(u']', i + 1);
      i = close == std::u16string_view::npos ? code.size() : close;
    } else if (ch == u'\\' || ch == u'_' || ch == u'*') {
      ++i;
    } else if (ch == u';') {
      sections.push_back(code.substr(start, i - start));
      start = i + 1;
    }
  }
  sections.push_back(code.substr(std::min(start, code.size())));
  return sections;
}

class SectionParser {
 public:
  explicit SectionParser(std::u16string_view text) : text_(text) {}

  // Every branch of ReadToken moves pos_ forward by at least one, so the loop ends; a position
  // past the end simply stops it.
  FormatSection Parse() {
    while (pos_ < text_.size()) ReadToken();
    Classify();
    return std::move(section_);
  }

 private:
  void Add(Kind kind, std::u16string text = {}, int count = 0) {
    section_.tokens.push_back(FormatToken{kind, std::move(text), count});
  }

  // Adjacent literal text merges into one token, so a quoted "a" followed by b is the single
  // literal "ab".
  void AddLiteral(std::u16string_view text) {
    if (text.empty()) return;
    auto& tokens = section_.tokens;
    if (!tokens.empty() && tokens.back().kind == Kind::Literal) {
      tokens.back().text.append(text);
    } else {
      Add(Kind::Literal, std::u16string(text));
    }
  }

  // Moves past the closing character; with no closing character, the rest of the section is the
  // inner text.
  std::u16string_view ReadUpTo(char16_t close) {
    const std::size_t end = text_.find(close, pos_);
    const std::size_t stop = end == std::u16string_view::npos ? text_.size() : end;
    const std::u16string_view inner = text_.substr(pos_, stop - pos_);
    pos_ = std::min(text_.size(), stop + 1);
    return inner;
  }

  int ReadRun(char16_t letter) {
    int count = 0;
    while (pos_ < text_.size() && AsciiLower(text_[pos_]) == letter) {
      ++pos_;
      ++count;
    }
    return count;
  }

  // A backslash at the very end adds nothing. A letter that starts no known word, such as the G of
  // "Gen", is literal text.
  void ReadToken() {
    const char16_t ch = text_[pos_];
    const char16_t lower = AsciiLower(ch);
    if (ch == u'"') {
      ++pos_;
      AddLiteral(ReadUpTo(u'"'));
    } else if (ch == u'[') {
      ++pos_;
      ReadBracket(ReadUpTo(u']'));
    } else if (ch == u'\\') {
      AddLiteral(text_.substr(pos_ + 1, 1));
      pos_ += 2;
    } else if (ch == u'_') {
      AddLiteral(u" ");  // room the width of the next character: one blank
      pos_ += 2;
    } else if (ch == u'*') {
      pos_ += 2;  // a fill needs a column width; the text has none
    } else if (ch == u'0' || ch == u'#' || ch == u'?') {
      Add(Kind::Digit, std::u16string(1, ch));
      ++pos_;
    } else if (ch == u'.') {
      Add(Kind::DecimalPoint, u".");
      ++pos_;
    } else if (ch == u',') {
      Add(Kind::Comma, u",");
      ++pos_;
    } else if (ch == u'%') {
      Add(Kind::Percent, u"%");
      ++pos_;
    } else if (ch == u'E' && pos_ + 1 < text_.size() &&
               (text_[pos_ + 1] == u'+' || text_[pos_ + 1] == u'-')) {
      // Only the capital letter: Excel shows "e+" as text.
      Add(Kind::Exponent, std::u16string(text_.substr(pos_, 2)));
      pos_ += 2;
    } else if (ch == u'/') {
      Add(Kind::Slash, u"/");
      ++pos_;
    } else if (ch == u'@') {
      Add(Kind::TextPlaceholder);
      ++pos_;
    } else if (StartsWithNoCase(text_, pos_, u"general")) {
      Add(Kind::General);
      pos_ += 7;
    } else if (StartsWithNoCase(text_, pos_, u"am/pm")) {
      Add(Kind::AmPm, std::u16string(text_.substr(pos_, 5)));
      pos_ += 5;
    } else if (StartsWithNoCase(text_, pos_, u"a/p")) {
      Add(Kind::AmPm, std::u16string(text_.substr(pos_, 3)));
      pos_ += 3;
    } else if (lower == u'y' || lower == u'm' || lower == u'd' || lower == u'h' || lower == u's') {
      ReadDateRun(lower);
    } else {
      AddLiteral(text_.substr(pos_, 1));
      ++pos_;
    }
  }

  // The run's length is the count, so "yyyy" is a year of 4. The default branch is left only for
  // "s".
  void ReadDateRun(char16_t letter) {
    const int count = ReadRun(letter);
    switch (letter) {
      case u'y': Add(Kind::Year, {}, count); break;
      case u'm': Add(Kind::Month, {}, count); break;
      case u'd': Add(Kind::Day, {}, count); break;
      case u'h': Add(Kind::Hour, {}, count); break;
      default: Add(Kind::Second, {}, count); break;
    }
  }

  // A bracket of one letter repeated is elapsed time, so "[hh]" gives elapsed hours of 2. A
  // currency bracket with no "-" takes the rest as its symbol, because npos - 1 leaves the length
  // unbounded.
  void ReadBracket(std::u16string_view inner) {
    if (inner.empty()) return;
    const int length = static_cast<int>(inner.size());
    if (AllSameLetterNoCase(inner, u'h')) {
      Add(Kind::ElapsedHours, {}, length);
    } else if (AllSameLetterNoCase(inner, u'm')) {
      Add(Kind::ElapsedMinutes, {}, length);
    } else if (AllSameLetterNoCase(inner, u's')) {
      Add(Kind::ElapsedSeconds, {}, length);
    } else if (inner[0] == u'<' || inner[0] == u'>' || inner[0] == u'=') {
      ReadCondition(inner);
    } else if (inner[0] == u'$') {
      // [$€-407]: a currency symbol, then the locale it belongs to.
      const std::u16string_view symbol = inner.substr(1, inner.find(u'-') - 1);
      AddLiteral(symbol);
    }
    // Colours, locales and numeral systems change nothing in the text.
  }

  // Two-character operators come first; otherwise "<=5" would match "<" and then fail on "=5". The
  // rest must be ASCII. strtod takes the longest number and ignores what follows (">=100x" gives
  // 100), and a bracket with no number leaves no condition.
  void ReadCondition(std::u16string_view inner) {
    static constexpr struct {
      std::u16string_view text;
      CompareOp op;
    } kOps[] = {{u"<=", CompareOp::LessEqual}, {u">=", CompareOp::GreaterEqual},
                {u"<>", CompareOp::NotEqual},  {u"<", CompareOp::Less},
                {u">", CompareOp::Greater},    {u"=", CompareOp::Equal}};
    for (const auto& candidate : kOps) {
      if (inner.substr(0, candidate.text.size()) != candidate.text) continue;
      std::string number;
      for (char16_t ch : inner.substr(candidate.text.size())) {
        if (ch > 0x7F) return;
        number.push_back(static_cast<char>(ch));
      }
      char* end = nullptr;
      const double bound = std::strtod(number.c_str(), &end);
      if (end == number.c_str()) return;
      section_.condition = FormatCondition{candidate.op, bound};
      return;
    }
  }

  // Any single date or time token makes the whole section a date; digits are looked for only in
  // sections that are not dates.
  void Classify() {
    auto& tokens = section_.tokens;
    section_.isDate = std::any_of(tokens.begin(), tokens.end(),
                                  [](const FormatToken& t) { return IsDateTimeKind(t.kind); });
    section_.hasText = std::any_of(tokens.begin(), tokens.end(), [](const FormatToken& t) {
      return t.kind == Kind::TextPlaceholder;
    });
    if (section_.isDate) {
      ResolveMinutes();
      ReadSubSeconds();
      // Demotion comes last, because the sub-second step needs the point and digit tokens still
      // typed.
      DemoteNumberTokens();
      section_.twelveHour = std::any_of(tokens.begin(), tokens.end(),
                                        [](const FormatToken& t) { return t.kind == Kind::AmPm; });
    } else {
      section_.hasDigits = std::any_of(tokens.begin(), tokens.end(),
                                       [](const FormatToken& t) { return t.kind == Kind::Digit; });
    }
  }

  // "m" and "mm" mean minutes right after an hour or right before seconds;
  // everywhere else they mean the month.
  void ResolveMinutes() {
    auto& tokens = section_.tokens;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
      if (tokens[i].kind != Kind::Month || tokens[i].count > 2) continue;
      const Kind before = NeighbourKind(i, -1);
      const Kind after = NeighbourKind(i, +1);
      if (IsHourKind(before) || IsSecondKind(after)) tokens[i].kind = Kind::Minute;
    }
  }

  // Returns the nearest date or time kind in the direction of step, or Literal when there is none.
  Kind NeighbourKind(std::size_t index, int step) const {
    const auto& tokens = section_.tokens;
    for (auto i = static_cast<std::ptrdiff_t>(index) + step;
         i >= 0 && i < static_cast<std::ptrdiff_t>(tokens.size()); i += step) {
      const Kind kind = tokens[static_cast<std::size_t>(i)].kind;
      if (IsDateTimeKind(kind)) return kind;
    }
    return Kind::Literal;
  }

  // "ss.00": a point and zeros right after seconds are fractions of a second.
  void ReadSubSeconds() {
    auto& tokens = section_.tokens;
    for (std::size_t i = 1; i + 1 < tokens.size(); ++i) {
      if (tokens[i].kind != Kind::DecimalPoint || !IsSecondKind(tokens[i - 1].kind)) continue;
      std::size_t end = i + 1;
      while (end < tokens.size() && tokens[end].kind == Kind::Digit && tokens[end].text == u"0") {
        ++end;
      }
      const int digits = std::min(3, static_cast<int>(end - i - 1));
      if (digits == 0) continue;
      tokens.erase(tokens.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                   tokens.begin() + static_cast<std::ptrdiff_t>(end));
      tokens[i] = FormatToken{Kind::SubSecond, {}, digits};
      // The section keeps the finest digits of any sub-second token, and these set the rounding of
      // the whole moment.
      section_.subSecondDigits = std::max(section_.subSecondDigits, digits);
    }
  }

  // Inside a date, digits, points and bars are plain text.
  void DemoteNumberTokens() {
    std::vector<FormatToken> tokens;
    tokens.swap(section_.tokens);
    for (auto& token : tokens) {
      switch (token.kind) {
        case Kind::Digit: case Kind::DecimalPoint: case Kind::Comma: case Kind::Percent:
        case Kind::Exponent: case Kind::Slash: case Kind::Literal:
          AddLiteral(token.text);
          break;
        default:
          section_.tokens.push_back(std::move(token));
          break;
      }
    }
  }

  std::u16string_view text_;
  std::size_t pos_ = 0;
  FormatSection section_;
};

}  // namespace

// None always holds; Equal and NotEqual compare the doubles exactly.
bool FormatCondition::Holds(double value) const {
  switch (op) {
    case CompareOp::Less: return value < bound;
    case CompareOp::LessEqual: return value <= bound;
    case CompareOp::Greater: return value > bound;
    case CompareOp::GreaterEqual: return value >= bound;
    case CompareOp::Equal: return value == bound;
    case CompareOp::NotEqual: return value != bound;
    case CompareOp::None: return true;
  }
  return true;
}

// Always gives at least one section: an empty code gives one empty section.
std::vector<FormatSection> ParseFormatCode(std::u16string_view code) {
  std::vector<FormatSection> sections;
  for (const auto text : SplitSections(code)) sections.push_back(SectionParser(text).Parse());
  return sections;
}

// Only spaces are trimmed, and case is ignored: " General " is general, "General;0" is not, and an
// empty code counts as general.
bool IsGeneralCode(std::u16string_view code) {
  while (!code.empty() && code.front() == u' ') code.remove_prefix(1);
  while (!code.empty() && code.back() == u' ') code.remove_suffix(1);
  return code.empty() || (code.size() == 7 && StartsWithNoCase(code, 0, u"general"));
}

}  // namespace sheet

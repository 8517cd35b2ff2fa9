/*
 * Reads structured references out of formula text and writes them back in other forms. A Parser is
 * made for one reference: Run finds a list's name or a bare "[", ReadBrackets picks the form by
 * the first character inside, and ReadParts, ReadItem and ReadName collect items and columns, with
 * their places in the formula, into result_. Every failing step goes through Fail, which marks the
 * read Malformed and records where and why. The two rewriters feed ReadStructuredReference to
 * RewriteFormula as a callback that moves `pos` past each reference read and returns either new
 * text or the reference as written.
 */
#include "StructuredReference.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include "FormulaScanner.h"
#include "UpperCase.h"

namespace sheet {

namespace {

// Both ReadName's escape check and EscapedColumnName use this set, so names written here read back
// the same.
constexpr std::u16string_view kEscaped = u"'[]#";
// Any of these makes ColumnNeedsOwnBrackets true; a plain blank is left out.
constexpr std::u16string_view kSpecial = u"\t\n\r,:.[]#'\"{}$^&*+=-></";

// In the order a reference writes them.
constexpr std::array<std::pair<std::u16string_view, ListItem>, 5> kItems = {{
    {u"#All", kAllItem},
    {u"#Headers", kHeadersItem},
    {u"#Data", kDataItem},
    {u"#Totals", kTotalsItem},
    {u"#This Row", kThisRowItem},
}};

// The special items that may stand together in one reference.
constexpr std::array<unsigned, 8> kItemCombinations = {
    0, kAllItem, kDataItem, kHeadersItem, kTotalsItem, kThisRowItem,
    kHeadersItem | kDataItem, kDataItem | kTotalsItem};

// Only a space counts, so a tab or a line break is never skipped; both sit in kSpecial instead.
bool IsBlank(char16_t ch) { return ch == u' '; }

std::u16string_view Trimmed(std::u16string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Each method takes `at` by reference and leaves it past what it read, and on failure returns
// false once Fail has filled in the result.
class Parser {
 public:
  Parser(std::u16string_view text, std::size_t start) : text_(text), start_(start) {}

  StructuredRead Run() {
    std::size_t open = start_;
    if (start_ < text_.size() && IsNameStart(text_[start_])) {
      while (open < text_.size() && IsNameChar(text_[open])) ++open;
      // A name with no "[" straight after it returns outcome None rather than Malformed, so a
      // plain name is no reference.
      if (open >= text_.size() || text_[open] != u'[') return {};
      result_.reference.list = std::u16string(text_.substr(start_, open - start_));
    } else if (start_ >= text_.size() || text_[start_] != u'[') {
      return {};
    }
    result_.reference.start = start_;
    std::size_t at = open;
    // Every false path here has gone through Fail, so the result is Malformed and `end` stays 0; a
    // bad item combination is reported at the opening bracket.
    if (!ReadBrackets(at) || !CheckItems(open)) return std::move(result_);
    result_.reference.end = at;
    result_.outcome = StructuredRead::Outcome::Read;
    return std::move(result_);
  }

 private:
  bool Fail(std::size_t at, std::string why) {
    result_.outcome = StructuredRead::Outcome::Malformed;
    result_.problemAt = at;
    result_.problem = std::move(why);
    return false;
  }

  // A character past the end reads as '\0', so a look ahead needs no bounds check of its own.
  char16_t At(std::size_t at) const { return at < text_.size() ? text_[at] : u'\0'; }

  std::size_t SkipBlanks(std::size_t at) const {
    while (at < text_.size() && IsBlank(text_[at])) ++at;
    return at;
  }

  bool Expect(std::size_t& at, char16_t ch) {
    at = SkipBlanks(at);
    if (At(at) != ch) {
      return Fail(at, at >= text_.size() ? "a bracket of a structured reference is not closed"
                                         : "a structured reference has something out of place");
    }
    ++at;
    return true;
  }

  // The outer brackets, `at` on the "[".
  bool ReadBrackets(std::size_t& at) {
    // "[]" names nothing (items 0, which CheckItems allows); "[@]" is the current row alone;
    // "[@Qty]" is the current row plus a column.
    at = SkipBlanks(at + 1);
    switch (At(at)) {
      case u']':
        ++at;
        return true;
      case u'#':
        return ReadItem(at, u']') && Expect(at, u']');
      case u'@':
        AddItem(at, kThisRowItem);
        result_.reference.atSign = true;
        at = SkipBlanks(at + 1);
        if (At(at) == u']') {
          ++at;
          return true;
        }
        return ReadColumnRange(at, false) && Expect(at, u']');
      case u'[':
        return ReadParts(at) && Expect(at, u']');
      default:
        // Here `inner` is false, so "," and ":" are part of the name: "Sales[a:b]" names one
        // column "a:b".
        return ReadColumn(at, false) && Expect(at, u']');
    }
  }

  // "[#Headers],[#Data],[First]:[Last]": the items before the columns.
  bool ReadParts(std::size_t& at) {
    for (;;) {
      at = SkipBlanks(at);
      if (At(at) == u'[' && At(SkipBlanks(at + 1)) == u'#') {
        if (!result_.reference.columns.empty()) {
          return Fail(at, "the special items of a structured reference come before its columns");
        }
        at = SkipBlanks(at + 1);
        if (!ReadItem(at, u']') || !Expect(at, u']')) return false;
      } else {
        if (!result_.reference.columns.empty()) {
          return Fail(at, "a structured reference names one column or one range of columns");
        }
        if (!ReadColumnRange(at, true)) return false;
      }
      at = SkipBlanks(at);
      // With no comma the parts are over, and the caller's Expect demands the outer "]".
      if (At(at) != u',') return true;
      ++at;
    }
  }

  bool ReadColumnRange(std::size_t& at, bool inner) {
    if (!ReadColumn(at, inner)) return false;
    const std::size_t colon = SkipBlanks(at);
    // Only a colon makes a range; its second column is stored beside the first, so `columns` holds
    // one or two entries.
    if (At(colon) != u':') return true;
    at = SkipBlanks(colon + 1);
    return ReadColumn(at, inner);
  }

  // "#Data" up to the bracket that closes it.
  bool ReadItem(std::size_t& at, char16_t close) {
    // The word runs to the first closing character, trimmed and matched without regard to case, so
    // "[ #this row ]" reads as #This Row; `at` is left on that character for Expect.
    const std::size_t end = text_.find(close, at);
    if (end == std::u16string_view::npos) return Fail(at, "a bracket of a structured reference is not closed");
    const std::u16string_view word = Trimmed(text_.substr(at, end - at));
    for (const auto& [name, item] : kItems) {
      if (EqualIgnoringCase(word, name)) {
        AddItem(at, item);
        at = end;
        // AddItem reports a duplicate without returning it, so the outcome is checked here.
        return result_.outcome != StructuredRead::Outcome::Malformed;
      }
    }
    return Fail(at, "\"" + std::string(word.begin(), word.end()) + "\" is no special item of a list");
  }

  void AddItem(std::size_t at, ListItem item) {
    // The bit is set even after a duplicate; the outcome already marks the read as failed.
    if ((result_.reference.items & item) != 0) Fail(at, "a structured reference names a special item twice");
    result_.reference.items |= item;
  }

  // A column in brackets of its own, or (`inner` where other parts may
  // follow) a bare name.
  bool ReadColumn(std::size_t& at, bool inner) {
    at = SkipBlanks(at);
    if (At(at) == u'[') {
      at = SkipBlanks(at + 1);
      if (!ReadName(at, false, true)) return false;
      return Expect(at, u']');
    }
    return ReadName(at, inner, false);
  }

  // A column's name, up to the "]" (or, `inner`, a "," or ":") that ends it.
  bool ReadName(std::size_t& at, bool inner, bool ownBrackets) {
    const std::size_t begin = at;
    ColumnToken token;
    token.ownBrackets = ownBrackets;
    std::size_t lastNonBlank = begin;
    // A "'" is dropped and the next character is taken literally, so "[Unit '#]" gives the name
    // "Unit #".
    for (;; ++at) {
      if (at >= text_.size()) return Fail(at, "a bracket of a structured reference is not closed");
      const char16_t ch = text_[at];
      // Only bare inner names end at "," or ":"; a name in its own brackets ends only at "]".
      if (ch == u']' || (inner && (ch == u',' || ch == u':'))) break;
      if (ch == u'[' || ch == u'#') {
        return Fail(at, "a column name of a structured reference writes \"'\" before \"[\", \"]\", \"#\" and \"'\"");
      }
      if (ch == u'\'') {
        if (at + 1 >= text_.size() || kEscaped.find(text_[at + 1]) == std::u16string_view::npos) {
          return Fail(at, "a column name of a structured reference writes \"'\" only before \"[\", \"]\", \"#\" and \"'\"");
        }
        ++at;
      }
      token.name.push_back(text_[at]);
      if (!IsBlank(text_[at])) lastNonBlank = at + 1;
    }
    // start and end cover the name as written, escapes included and outer blanks left out; for a
    // name of blanks only, lastNonBlank stays at begin, and max keeps end from falling before
    // start.
    token.start = SkipBlanks(begin);
    token.end = std::max(lastNonBlank, token.start);
    const std::u16string_view name = Trimmed(token.name);
    if (name.empty()) return Fail(begin, "a structured reference names an empty column");
    token.name = std::u16string(name);
    result_.reference.columns.push_back(std::move(token));
    return true;
  }

  // The set must match exactly: #Headers with #Totals (4|8 = 12) is not listed and fails, while
  // columns are never counted here.
  bool CheckItems(std::size_t at) {
    for (const unsigned allowed : kItemCombinations) {
      if (result_.reference.items == allowed) return true;
    }
    return Fail(at, "a structured reference combines special items that do not go together");
  }

  std::u16string_view text_;
  std::size_t start_;
  StructuredRead result_;
};

}  // namespace

StructuredRead ReadStructuredReference(std::u16string_view formula, std::size_t pos) {
  return Parser(formula, pos).Run();
}

// "a]b" becomes "a']b".
std::u16string EscapedColumnName(std::u16string_view name) {
  std::u16string escaped;
  for (const char16_t ch : name) {
    if (kEscaped.find(ch) != std::u16string_view::npos) escaped.push_back(u'\'');
    escaped.push_back(ch);
  }
  return escaped;
}

bool ColumnNeedsOwnBrackets(std::u16string_view name) {
  return name.find_first_of(kSpecial) != std::u16string_view::npos;
}

namespace {

std::u16string Bracketed(std::u16string_view text) { return u"[" + std::u16string(text) + u"]"; }

// The reference written anew from what it names, in the file's form.
std::u16string FileForm(const StructuredReference& reference, std::u16string_view list) {
  std::vector<std::u16string> parts;
  for (const auto& [name, item] : kItems) {
    if ((reference.items & item) != 0) parts.push_back(Bracketed(name));
  }
  std::u16string columns;
  for (const ColumnToken& column : reference.columns) {
    if (!columns.empty()) columns += u":";
    columns += Bracketed(EscapedColumnName(column.name));
  }
  if (!columns.empty()) parts.push_back(columns);
  std::u16string written(list);
  if (parts.empty()) return written + u"[]";
  // A lone item, as in "Sales[#Data]", or a lone plain column, as in "Sales[Qty]", needs no second
  // pair of brackets; a name such as "a.b" does: "Sales[[a.b]]".
  if (parts.size() == 1 && reference.columns.empty()) return written + parts.front();
  if (parts.size() == 1 && reference.columns.size() == 1 && !ColumnNeedsOwnBrackets(reference.columns.front().name)) {
    return written + parts.front();
  }
  std::u16string inner;
  for (const std::u16string& part : parts) inner += (inner.empty() ? u"" : u",") + part;
  return written + Bracketed(inner);
}

}  // namespace

std::u16string StructuredReferencesInFileForm(std::u16string_view formula, std::u16string_view hostList) {
  return RewriteFormula(formula, [&](std::u16string_view text, std::size_t& pos) -> std::optional<std::u16string> {
    const StructuredRead read = ReadStructuredReference(text, pos);
    if (read.outcome != StructuredRead::Outcome::Read) return std::nullopt;
    const StructuredReference& reference = read.reference;
    pos = reference.end;
    const std::u16string_view list = reference.list.empty() ? hostList : std::u16string_view(reference.list);
    // A reference that names its list and has no "@" is kept exactly as written, and so is one
    // that has no list to name.
    if ((!reference.atSign && !reference.list.empty()) || list.empty()) {
      return std::u16string(text.substr(reference.start, reference.end - reference.start));
    }
    return FileForm(reference, list);
  });
}

std::u16string RenameListColumn(std::u16string_view formula, std::u16string_view hostList,
                                std::u16string_view list, std::u16string_view from, std::u16string_view to) {
  return RewriteFormula(formula, [&](std::u16string_view text, std::size_t& pos) -> std::optional<std::u16string> {
    const StructuredRead read = ReadStructuredReference(text, pos);
    // The callback returns nullopt when no reference was read, including malformed ones.
    if (read.outcome != StructuredRead::Outcome::Read) return std::nullopt;
    const StructuredReference& reference = read.reference;
    std::u16string written(text.substr(reference.start, reference.end - reference.start));
    pos = reference.end;
    const std::u16string_view named = reference.list.empty() ? hostList : std::u16string_view(reference.list);
    // A reference to another list, or one without a list's name in a formula outside any list, is
    // returned unchanged.
    if (named.empty() || !EqualIgnoringCase(named, list)) return written;
    // The walk goes from the last column to the first, so replacing the second end of a range does
    // not shift the offsets of the first.
    for (auto column = reference.columns.rbegin(); column != reference.columns.rend(); ++column) {
      if (!EqualIgnoringCase(column->name, from)) continue;
      std::u16string name = EscapedColumnName(to);
      // A bare name that would need its own brackets gets them: renaming Qty to "Unit.Qty" turns
      // "[@Qty]" into "[@[Unit.Qty]]".
      if (!column->ownBrackets && ColumnNeedsOwnBrackets(to)) name = u"[" + name + u"]";
      written.replace(column->start - reference.start, column->end - column->start, name);
    }
    return written;
  });
}

}  // namespace sheet

/*
 * Checks the syntax of a formula by recursive descent and gathers what it refers to, without
 * evaluating it. ReadFormula requires the leading "=" and hands the text to a Reader, whose
 * methods each consume one layer. Expression joins operands with infix operators, Operand takes
 * prefix and percent signs, and ReferenceExpression joins primaries with ":" and blank
 * intersection. Primary dispatches on the first character to texts, numbers, arrays, error values,
 * groups, names, calls, sheets and structured references. Each layer returns its operand's Kind,
 * or nullopt once Fail has recorded the first problem in the shared FormulaReading, which also
 * collects sheet names and structured references.
 */
#include "FormulaReader.h"

#include <array>
#include <functional>
#include <optional>

#include "FormulaR1C1.h"
#include "FormulaScanner.h"
#include "UpperCase.h"

namespace sheet {

namespace {

// Matched ignoring case by ErrorValue, inside and outside arrays; only "#REF!" among them counts
// as a reference.
constexpr std::array<std::u16string_view, 16> kErrorValues = {
    u"#NULL!",  u"#DIV/0!",  u"#VALUE!",   u"#REF!",     u"#NAME?",   u"#NUM!",
    u"#N/A",    u"#GETTING_DATA", u"#SPILL!", u"#CALC!", u"#FIELD!", u"#BLOCKED!",
    u"#CONNECT!", u"#BUSY!", u"#UNKNOWN!", u"#PYTHON!"};

// Parentheses deeper than any real formula has; a guard for the reader's
// own stack rather than a rule of Excel's.
constexpr int kMaxNesting = 1024;

bool IsAsciiDigit(char16_t ch) { return ch >= u'0' && ch <= u'9'; }
// Only space, line feed and carriage return separate tokens; a tab is not a blank here.
bool IsBlank(char16_t ch) { return ch == u' ' || ch == u'\n' || ch == u'\r'; }

std::string Narrow(std::u16string_view text) {
  std::string narrow;
  // Used for messages only: every non-ASCII character becomes '?'.
  for (const char16_t ch : text) narrow.push_back(ch < 0x80 ? static_cast<char>(ch) : '?');
  return narrow;
}

bool IsLogical(std::u16string_view word) {
  return EqualIgnoringCase(word, u"TRUE") || EqualIgnoringCase(word, u"FALSE");
}

// A quoted text without its quotes, the doubled quotes single.
std::u16string Unquoted(std::u16string_view quoted) {
  std::u16string text;
  const char16_t quote = quoted.front();
  // Skips the opening and closing quote. A quote inside is kept once and its twin skipped, so the
  // quoted text a""b gives a"b. It expects a closed quoted text that starts at its quote.
  for (std::size_t at = 1; at + 1 < quoted.size(); ++at) {
    text.push_back(quoted[at]);
    if (quoted[at] == quote) ++at;
  }
  return text;
}

// What an operand can stand for: only references (and what may give one:
// names, functions, #REF!) make ranges and intersections.
enum class Kind { Value, Reference };

// Holds the formula, the read position and the nesting counters for one reading. Run moves
// `reading_` out, so it is meant to be called once.
class Reader {
 public:
  explicit Reader(std::u16string_view formula) : text_(formula) {}

  FormulaReading Run() {
    // ReadFormula has checked that the text starts with "=", so reading begins at index 1.
    pos_ = 1;  // after the "="
    SkipBlanks();
    if (AtEnd()) {
      Fail(pos_, "the formula is empty");
    } else if (Expression()) {
      SkipBlanks();
      // An expression stops before ")", ",", ";" or "}", so one left over here had no opener, and
      // Unexpected names it.
      if (!AtEnd()) Unexpected();
    }
    return std::move(reading_);
  }

 private:
  bool AtEnd() const { return pos_ >= text_.size(); }
  char16_t At(std::size_t at) const { return at < text_.size() ? text_[at] : u'\0'; }
  char16_t Here() const { return At(pos_); }

  bool SkipBlanks() {
    const std::size_t start = pos_;
    while (!AtEnd() && IsBlank(Here())) ++pos_;
    return pos_ != start;
  }

  bool Fail(std::size_t at, std::string why) {
    // Only the first problem is kept, with its position, because callers may fail again while
    // unwinding. Returning false lets bool readers return Fail directly.
    if (reading_.ok) {
      reading_.ok = false;
      reading_.at = at;
      reading_.problem = std::move(why);
    }
    return false;
  }

  std::optional<Kind> Failed(std::size_t at, std::string why) {
    Fail(at, std::move(why));
    return std::nullopt;
  }

  bool Unexpected() {
    if (AtEnd()) return Fail(pos_, "the formula ends where an operand is expected");
    switch (Here()) {
      case u')': return Fail(pos_, "a parenthesis closes that was never opened");
      case u',': return Fail(pos_, "a comma stands outside parentheses and arrays");
      case u'}': return Fail(pos_, "a brace closes that was never opened");
      case u']': return Fail(pos_, "a bracket closes that was never opened");
      default: break;
    }
    return Fail(pos_, "\"" + Narrow(text_.substr(pos_, 1)) + "\" is out of place");
  }

  std::optional<Kind> UnexpectedOperand() {
    // For "=*2", the operand before "*" is missing and is reported at the operator.
    if (!AtEnd() && InfixLength() > 0) {
      return Failed(pos_, "an operand is missing before \"" + Narrow(text_.substr(pos_, InfixLength())) + "\"");
    }
    Unexpected();
    return std::nullopt;
  }

  // ---- expressions ----

  std::size_t InfixLength() const {
    const char16_t ch = Here();
    const char16_t next = At(pos_ + 1);
    // Two-character operators come first, so "<=" is one operator and not "<" followed by a
    // missing operand before "=".
    if ((ch == u'<' && (next == u'>' || next == u'=')) || (ch == u'>' && next == u'=')) return 2;
    // At returns '\0' past the end; the extra test keeps it from counting as an operator.
    return std::u16string_view(u"+-*/^&=<>").find(ch) != std::u16string_view::npos && ch != u'\0' ? 1 : 0;
  }

  static bool EndsExpression(char16_t ch) { return ch == u')' || ch == u',' || ch == u';' || ch == u'}'; }

  static bool StartsOperand(char16_t ch) {
    // Used only to recognise an intersection: a blank followed by one of these starts a second
    // operand.
    return ch == u'(' || ch == u'"' || ch == u'{' || ch == u'#' || ch == u'\'' || ch == u'[' || ch == u'$' ||
           ch == u'.' || IsAsciiDigit(ch) || IsNameStart(ch);
  }

  // Operands joined by arithmetic, text and comparison operators; it ends
  // before a ")", ",", ";" or "}", which its caller judges.
  std::optional<Kind> Expression() {
    std::optional<Kind> kind = Operand();
    if (!kind) return std::nullopt;
    for (;;) {
      SkipBlanks();
      if (AtEnd() || EndsExpression(Here())) return kind;
      const std::size_t length = InfixLength();
      // Neither an operator nor an end follows, as with "!" after "=1"; Unexpected names the
      // character.
      if (length == 0) {
        Unexpected();
        return std::nullopt;
      }
      const std::size_t at = pos_;
      pos_ += length;
      SkipBlanks();
      if (AtEnd()) return Failed(at, "an operator has no operand after it");
      if (!Operand()) return std::nullopt;
      // Any operator makes the whole a value, so "A1+B1" can no longer stand on either side of
      // ":".
      kind = Kind::Value;
    }
  }

  // Prefix signs, a reference expression, percent signs.
  std::optional<Kind> Operand() {
    bool signed_ = false;
    while (!AtEnd() && (Here() == u'+' || Here() == u'-' || Here() == u'@')) {
      // '@' leaves the kind alone, so "@A1" is still a reference; "+", "-" and a "%" below make a
      // value.
      signed_ = signed_ || Here() != u'@';
      ++pos_;
      SkipBlanks();
    }
    if (AtEnd()) return Failed(pos_, "the formula ends where an operand is expected");
    std::optional<Kind> kind = ReferenceExpression();
    if (!kind) return std::nullopt;
    for (;;) {
      const std::size_t before = pos_;
      SkipBlanks();
      if (Here() != u'%') {
        // Blanks are allowed before "%" ("A1 %"). When no "%" follows, the position goes back so
        // the blanks are left to the caller.
        pos_ = before;
        break;
      }
      ++pos_;
      signed_ = true;
    }
    return signed_ ? Kind::Value : *kind;
  }

  // Primaries joined by the range operator ":" and the intersection (a
  // blank), which bind before every other operator.
  std::optional<Kind> ReferenceExpression() {
    std::optional<Kind> kind = Primary();
    if (!kind) return std::nullopt;
    for (;;) {
      const std::size_t before = pos_;
      const bool blanks = SkipBlanks();
      const bool range = Here() == u':';
      // A ":" with blanks around it makes a range, and blanks followed by an operand start make an
      // intersection, as in "A1:B5 B2:C3". "=A1 +B1" is no intersection because "+" starts no
      // operand, so Expression reads it as an addition.
      if (!range && !(blanks && StartsOperand(Here()))) {
        pos_ = before;
        return kind;
      }
      // A range problem is reported at the colon, an intersection problem at the first blank.
      const std::size_t at = range ? pos_ : before;
      if (range) {
        ++pos_;
        SkipBlanks();
      }
      const std::optional<Kind> right = Primary();
      if (!right) return std::nullopt;
      // In "A1:3", the 3 reads as a number (a lone row is no reference), so the range fails. When
      // both sides are references the kind stays Reference.
      if (*kind != Kind::Reference || *right != Kind::Reference) {
        return Failed(at, range ? "a range needs a reference on either side of \":\""
                                : "only references intersect (a blank between two operands)");
      }
    }
  }

  std::optional<Kind> Primary() {
    if (AtEnd()) return Failed(pos_, "the formula ends where an operand is expected");
    const char16_t ch = Here();
    switch (ch) {
      case u'(': return Group();
      case u'"': return Text();
      case u'{': return Array();
      case u'#': return ErrorValue(false);
      case u'\'': return QuotedSheet();
      case u'[': return Bracketed();
      // ".5" is a number; a "." with no digit after it is not.
      case u'.': return IsAsciiDigit(At(pos_ + 1)) ? Number() : UnexpectedOperand();
      default: break;
    }
    if (ch == u'$' || IsAsciiDigit(ch) || IsNameStart(ch)) return Word();
    return UnexpectedOperand();
  }

  // ---- primaries ----

  std::optional<Kind> Nested(const std::function<std::optional<Kind>()>& read) {
    // Groups and function bodies share this depth.
    if (++nesting_ > kMaxNesting) return Failed(pos_, "the formula nests deeper than it can be read");
    std::optional<Kind> kind = read();
    --nesting_;
    return kind;
  }

  // "(...)", a union of references when commas part it.
  std::optional<Kind> Group() {
    const std::size_t open = pos_++;
    return Nested([&]() -> std::optional<Kind> {
      SkipBlanks();
      // Empty parentheses are an error here, unlike a call's "()".
      if (Here() == u')') return Failed(open, "parentheses that hold nothing");
      std::optional<Kind> kind = Expression();
      while (kind) {
        SkipBlanks();
        if (Here() == u')') {
          ++pos_;
          return kind;
        }
        if (AtEnd()) return Failed(open, "a parenthesis is not closed");
        if (Here() != u',') return UnexpectedOperand();
        ++pos_;
        SkipBlanks();
        if (!Expression()) return std::nullopt;
        // A comma makes a union, which is a reference whatever its parts, as in "(A1,B2:C3)".
        kind = Kind::Reference;
      }
      return kind;
    });
  }

  std::optional<Kind> Text() {
    const std::size_t end = QuotedEnd(text_, pos_);
    if (end == std::u16string_view::npos) return Failed(pos_, "a text in quotes is not closed");
    // The limit applies to the text with its quotes removed and doubled quotes counted once.
    if (Unquoted(text_.substr(pos_, end - pos_)).size() > kMaxFormulaTextConstant) {
      return Failed(pos_, "a text in a formula is longer than 255 characters");
    }
    // `end` lies just past the closing quote, since Unquoted drops the last character of the span
    // as that quote.
    pos_ = end;
    return Kind::Value;
  }

  std::optional<Kind> ErrorValue(bool afterSheet) {
    const std::size_t end = ErrorValueEnd(text_, pos_);
    const std::u16string_view word = text_.substr(pos_, end - pos_);
    for (const std::u16string_view error : kErrorValues) {
      if (!EqualIgnoringCase(word, error)) continue;
      const bool reference = error == u"#REF!";
      // After "Sheet1!" only #REF! is accepted. Any other error value ends the loop and fails like
      // an unknown word.
      if (afterSheet && !reference) break;
      pos_ = end;
      return reference ? Kind::Reference : Kind::Value;
    }
    return Failed(pos_, "\"" + Narrow(word) + "\" is no error value");
  }

  std::optional<Kind> Number() {
    const std::size_t end = NumberEnd(text_, pos_);
    const std::u16string_view digits = text_.substr(pos_, end - pos_);
    const std::size_t exponent = digits.find_first_of(u"eE");
    const std::u16string_view mantissa = digits.substr(0, exponent);
    // Two points in the mantissa ("1.2.3") or a name character right after the number ("12abc")
    // mean no number. The message quotes the whole name run.
    if (mantissa.find(u'.') != mantissa.rfind(u'.') || IsNameChar(At(end))) {
      return Failed(pos_, "\"" + Narrow(text_.substr(pos_, NameEnd(end) - pos_)) + "\" is no number");
    }
    pos_ = end;
    return Kind::Value;
  }

  // A reference, a number, a name or function, or what a sheet's name
  // before "!" introduces.
  std::optional<Kind> Word() {
    // A1 references are tried first, so "A1", "$B$2" and rows "2:5" are not taken as names or
    // numbers, while a plain "12" is a number.
    if (TakeA1Reference()) return Kind::Reference;
    if (IsAsciiDigit(Here())) return Number();
    if (Here() == u'$') return Failed(pos_, "\"$\" stands before no reference");
    const std::size_t start = pos_;
    const std::size_t end = NameEnd(start);
    const std::u16string_view word = text_.substr(start, end - start);
    // What follows the name decides. "(" makes a call, "[" a list's structured reference, "!" a
    // sheet name, and ":" possibly the first sheet of "Jan:Dec!". Any other ":" is left to
    // ReferenceExpression as a range.
    switch (At(end)) {
      case u'(':
      case u'[':
        return CallOrList(start, end);
      case u'!':
        AddSheet(word);
        pos_ = end + 1;
        return AfterSheet();
      case u':':
        if (ThreeDimensional(word, end)) return AfterSheet();
        break;
      default:
        break;
    }
    pos_ = end;
    // TRUE and FALSE are values only here; "TRUE(" or "TRUE!" were taken by the switch above.
    if (IsLogical(word)) return Kind::Value;
    SpillMark();
    return Kind::Reference;  // a name, which may stand for a reference
  }

  // "Jan:Dec!" before a reference: the sheets from one to the other.
  bool ThreeDimensional(std::u16string_view first, std::size_t colon) {
    // Needs a name after the colon and "!" after that name, so "Name:A1" stays a range.
    if (!IsNameStart(At(colon + 1))) return false;
    const std::size_t end = NameEnd(colon + 1);
    if (At(end) != u'!') return false;
    AddSheet(first);
    AddSheet(text_.substr(colon + 1, end - colon - 1));
    pos_ = end + 1;
    return true;
  }

  // "A1#", the range a formula spills into.
  void SpillMark() {
    // Not taken when a name character follows the "#".
    if (Here() == u'#' && !IsNameChar(At(pos_ + 1))) ++pos_;
  }

  std::optional<Kind> Function(std::u16string_view name) {
    // Counts calls open at once, apart from `nesting_`, which also counts parentheses.
    if (++functions_ > kMaxNestedFunctions) {
      return Failed(pos_, "functions nest deeper than 64 levels");
    }
    const std::size_t open = pos_++;
    std::optional<Kind> kind = Nested([&]() -> std::optional<Kind> {
      SkipBlanks();
      if (Here() == u')') {
        ++pos_;
        // A call yields a reference whatever the function, so its result may stand in a range;
        // "F()" included.
        return Kind::Reference;
      }
      int arguments = 0;
      for (;;) {
        SkipBlanks();
        // Empty arguments are allowed and counted: "IF(A1,,1)" has three, and so does "F(1,2,)".
        if (!AtEnd() && Here() != u',' && Here() != u')' && !Expression()) return std::nullopt;
        if (++arguments > kMaxFunctionArguments) {
          return Failed(open, "the function " + Narrow(name) + " is given more than 255 arguments");
        }
        SkipBlanks();
        if (Here() == u',') {
          ++pos_;
        } else if (Here() == u')') {
          ++pos_;
          return Kind::Reference;
        } else if (AtEnd()) {
          return Failed(open, "the parenthesis of " + Narrow(name) + " is not closed");
        } else {
          return UnexpectedOperand();
        }
      }
    });
    --functions_;
    return kind;
  }

  // "{1,2;3,4}": constants only, every row as long as the first.
  std::optional<Kind> Array() {
    const std::size_t open = pos_++;
    std::size_t width = 0;
    std::size_t columns = 0;
    bool firstRow = true;
    for (;;) {
      SkipBlanks();
      if (!ArrayConstant()) return std::nullopt;
      ++columns;
      SkipBlanks();
      const char16_t ch = Here();
      if (ch == u',') {
        ++pos_;
        continue;
      }
      if (ch != u';' && ch != u'}') {
        if (AtEnd()) return Failed(open, "a brace is not closed");
        return Failed(pos_, "an array holds constants only");
      }
      if (firstRow) {
        width = columns;
        firstRow = false;
      } else if (columns != width) {
        // In "{1,2;3}" the first row sets the width to 2; the second ends at "}" with 1 column and
        // fails there.
        return Failed(pos_, "the rows of an array differ in length");
      }
      columns = 0;
      ++pos_;
      // Arrays are values, never references.
      if (ch == u'}') return Kind::Value;
    }
  }

  bool ArrayConstant() {
    const char16_t ch = Here();
    if (ch == u'+' || ch == u'-') {
      ++pos_;
      // A sign binds only to a number: "-1" and "-.5" pass, while "-A1" fails.
      if (!IsAsciiDigit(Here()) && Here() != u'.') return Fail(pos_, "a sign in an array stands before a number");
      return Number().has_value();
    }
    if (IsAsciiDigit(ch) || (ch == u'.' && IsAsciiDigit(At(pos_ + 1)))) return Number().has_value();
    if (ch == u'"') return Text().has_value();
    // Any listed error value is allowed, #REF! included.
    if (ch == u'#') return ErrorValue(false).has_value();
    if (ch == u'{') return Fail(pos_, "an array cannot hold another array");
    if (IsNameStart(ch)) {
      const std::size_t end = NameEnd(pos_);
      const std::u16string_view word = text_.substr(pos_, end - pos_);
      // TRUE or FALSE only, and not a call such as "TRUE()"; other names fall through to the
      // failures below.
      if (IsLogical(word) && At(end) != u'(') {
        pos_ = end;
        return true;
      }
    }
    if (AtEnd()) return Fail(pos_, "a brace is not closed");
    // Reached for an empty place, as in "{1,,2}" or "{}".
    if (ch == u',' || ch == u';' || ch == u'}') return Fail(pos_, "an array has an empty place");
    return Fail(pos_, "an array holds constants only");
  }

  // "'My Sheet'!A1", "'Jan:Dec'!A1", "'[Book.xlsx]Sheet'!A1".
  std::optional<Kind> QuotedSheet() {
    const std::size_t end = QuotedEnd(text_, pos_);
    if (end == std::u16string_view::npos) return Failed(pos_, "a quoted sheet name is not closed");
    if (At(end) != u'!') return Failed(end, "a quoted sheet name is followed by \"!\" and a reference");
    const std::u16string name = Unquoted(text_.substr(pos_, end - pos_));
    if (name.empty()) return Failed(pos_, "a sheet name is empty");
    // A name holding "[" names another workbook, and its sheets are not recorded. Otherwise
    // "Jan:Dec" records both sheets, and a name without ":" is recorded whole, since substr to
    // npos takes all of it.
    if (name.find(u'[') == std::u16string::npos) {
      const std::size_t colon = name.find(u':');
      AddSheet(std::u16string_view(name).substr(0, colon));
      if (colon != std::u16string::npos) AddSheet(std::u16string_view(name).substr(colon + 1));
    }
    pos_ = end + 1;
    return AfterSheet();
  }

  // "[1]Sheet1!A1" and "[1]!Name" (another workbook), or a structured
  // reference without the list's name.
  std::optional<Kind> Bracketed() {
    const std::size_t end = BracketedEnd(text_, pos_);
    if (end == std::u16string_view::npos) return Failed(pos_, "a bracket is not closed");
    // Right after "]" there is neither "!" nor a name, so this is a structured reference such as
    // "[@Col]", read again from the "[".
    if (At(end) != u'!' && !IsNameStart(At(end))) return Structured(pos_);
    pos_ = end;
    if (Here() != u'!') {
      while (IsNameChar(Here()) || Here() == u':') ++pos_;
      if (Here() != u'!') return Failed(pos_, "a reference to another workbook names a sheet and \"!\"");
    }
    ++pos_;
    // Inside another workbook, sheets and structured references are not recorded; the outer
    // setting is restored afterwards.
    const bool outer = external_;
    external_ = true;
    std::optional<Kind> kind = AfterSheet();
    external_ = outer;
    return kind;
  }

  std::optional<Kind> Structured(std::size_t start) {
    StructuredRead read = ReadStructuredReference(text_, start);
    if (read.outcome == StructuredRead::Outcome::Malformed) return Failed(read.problemAt, read.problem);
    // None means no structured reference starts here, so the character is reported as out of
    // place.
    if (read.outcome == StructuredRead::Outcome::None) return UnexpectedOperand();
    pos_ = read.reference.end;
    if (!external_) reading_.structuredReferences.push_back(std::move(read.reference));
    return Kind::Reference;
  }

  // What follows a sheet's "!": a reference, #REF!, or a name of the sheet.
  std::optional<Kind> AfterSheet() {
    // A sheet-qualified name counts as a reference.
    if (TakeA1Reference()) return Kind::Reference;
    if (Here() == u'#') return ErrorValue(true);
    if (!IsNameStart(Here())) return Failed(pos_, "a reference must follow a sheet's \"!\"");
    const std::size_t end = NameEnd(pos_);
    if (At(end) == u'(' || At(end) == u'[') return CallOrList(pos_, end);
    pos_ = end;
    return Kind::Reference;
  }

  // The name from `start` to `end` calls a function ("(" follows) or names
  // a list ("[" follows).
  std::optional<Kind> CallOrList(std::size_t start, std::size_t end) {
    // A list's structured reference is read from the list's name itself, as in "Table1[Col]".
    if (At(end) == u'[') return Structured(start);
    pos_ = end;
    return Function(text_.substr(start, end - start));
  }

  // An A1 reference here, with the spill mark after it.
  bool TakeA1Reference() {
    // Works on a copy so that a failed read leaves `pos_` where it was.
    std::size_t at = pos_;
    if (!ReadA1Reference(text_, at)) return false;
    pos_ = at;
    SpillMark();
    return true;
  }

  std::size_t NameEnd(std::size_t from) const {
    while (IsNameChar(At(from))) ++from;
    return from;
  }

  void AddSheet(std::u16string_view name) {
    // Sheets named inside a reference to another workbook are not collected.
    if (!external_) reading_.sheets.emplace_back(name);
  }

  std::u16string_view text_;
  std::size_t pos_ = 0;
  // Function calls open at this point, checked against kMaxNestedFunctions.
  int functions_ = 0;
  // Groups and function bodies open at this point, checked against kMaxNesting.
  int nesting_ = 0;
  // True while reading what follows another workbook's "[...]".
  bool external_ = false;
  FormulaReading reading_;
};

}  // namespace

FormulaReading ReadFormula(std::u16string_view formula) {
  // Without a leading "=" nothing is read; only `ok` and `problem` are set.
  if (formula.empty() || formula.front() != u'=') {
    FormulaReading reading;
    reading.ok = false;
    reading.problem = "a formula begins with \"=\"";
    return reading;
  }
  return Reader(formula).Run();
}

}  // namespace sheet

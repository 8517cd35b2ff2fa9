// Walks a formula and hands every place where a reference may start to a
// parser, copying everything else as it is: string literals, quoted sheet
// names, error values, bracketed parts (structured and external references)
// and the names, functions and numbers that are no reference.  The pieces
// it tells apart are open to other readers of formulas too.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace sheet {

// Tries to read a reference at `pos`; on success gives its text's
// replacement and moves `pos` past it.  It is asked at every name, number,
// "$" and "[" outside strings and quoted names.
using ReferenceRewriter =
    std::function<std::optional<std::u16string>(std::u16string_view formula, std::size_t& pos)>;

// A formula is a text that starts with "="; any other text is returned as
// it is.
std::u16string RewriteFormula(std::u16string_view formula, const ReferenceRewriter& rewrite);

// A character that may begin a name or a function.
bool IsNameStart(char16_t ch);
// A character that may stand inside a name, a function or a reference.
bool IsNameChar(char16_t ch);

// Where the piece that begins at `pos` ends (the position after it), or
// npos when it is never closed:
// a string or quoted name ("..." or '...', the quote doubled inside);
std::size_t QuotedEnd(std::u16string_view text, std::size_t pos);
// a bracketed part, brackets nested, "'" escaping the character after it
// (as in the column names of structured references);
std::size_t BracketedEnd(std::u16string_view text, std::size_t pos);
// The end of an error value's letters ("#DIV/0!", "#N/A"), never npos.
std::size_t ErrorValueEnd(std::u16string_view text, std::size_t pos);
// The end of a number's digits, point and exponent ("1.5E+3"), never npos.
std::size_t NumberEnd(std::u16string_view text, std::size_t pos);

}  // namespace sheet

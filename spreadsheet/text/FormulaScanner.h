// Walks a formula and hands every place where a reference may start to a
// parser, copying everything else as it is: string literals, quoted sheet
// names, error values, bracketed parts (structured and external references)
// and the names, functions and numbers that are no reference.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace sheet {

// Tries to read a reference at `pos`; on success gives its text's
// replacement and moves `pos` past it.
using ReferenceRewriter =
    std::function<std::optional<std::u16string>(std::u16string_view formula, std::size_t& pos)>;

// A formula is a text that starts with "="; any other text is returned as
// it is.
std::u16string RewriteFormula(std::u16string_view formula, const ReferenceRewriter& rewrite);

// A character that may stand inside a name, a function or a reference.
bool IsNameChar(char16_t ch);

}  // namespace sheet

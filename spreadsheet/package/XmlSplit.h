// A large part read without the DOM of all of it: its text cut around the
// content of one element (a sheet's rows), so that the rest is parsed as a
// small document and the content piece by piece, each piece dropped once
// it is read.  The cut is made only where it is certain: UTF-8 text in
// which neither the content nor the text before it holds a comment, a
// CDATA section, a processing instruction past the declaration or (in the
// content) a namespace declaration; anything else is read whole.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace sheet {

struct SplitXml {
  std::string outer;          // the text without the element's content
  std::size_t elementAt = 0;  // where the element's start tag begins
  std::size_t contentAt = 0;  // where the content was cut out, in both texts
  std::string_view content;   // in the text that was cut
};

// The text cut around the content of the first element of that name (no
// prefix), or nothing when the cut is not certain or the element is empty.
std::optional<SplitXml> SplitAtElement(std::string_view text, std::string_view name);

// Where the piece of `content` that begins at `from` ends: just after the
// first `endTag` that ends at least `size` bytes on, else at the end.
std::size_t PieceEnd(std::string_view content, std::size_t from, std::string_view endTag, std::size_t size);

}  // namespace sheet

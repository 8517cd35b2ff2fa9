// The addresses of a worksheet's hyperlinks.  An external target lives in
// the sheet's relationships, and the hyperlink refers to it by id; a link
// to a place in the workbook has a location and no address.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace sheet {

class Workbook;
class Worksheet;

std::u16string HyperlinkAddress(Workbook& workbook, const Worksheet& worksheet, std::size_t index);
// Retargets the link's relationship (a relationship that other links share
// stays theirs: the link gets one of its own); the empty address leaves the
// link its location alone.
void SetHyperlinkAddress(Workbook& workbook, Worksheet& worksheet, std::size_t index,
                         std::u16string_view address);

}  // namespace sheet

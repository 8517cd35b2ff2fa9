// The formats that a workbook names by id alone.  Where the file format
// leaves the code to the reader's language (the currency, date and
// accounting ids), these are the en-US forms.
#include <array>

#include "NumberFormatter.h"

namespace sheet {

namespace {

constexpr std::array<std::u16string_view, 50> kBuiltinCodes = {
    u"General",                                    // 0
    u"0",                                          // 1
    u"0.00",                                       // 2
    u"#,##0",                                      // 3
    u"#,##0.00",                                   // 4
    u"$#,##0_);($#,##0)",                          // 5
    u"$#,##0_);[Red]($#,##0)",                     // 6
    u"$#,##0.00_);($#,##0.00)",                    // 7
    u"$#,##0.00_);[Red]($#,##0.00)",               // 8
    u"0%",                                         // 9
    u"0.00%",                                      // 10
    u"0.00E+00",                                   // 11
    u"# ?/?",                                      // 12
    u"# ?\?/??",  // 13 (the escape keeps "??/" from reading as a trigraph)
    u"m/d/yyyy",                                   // 14
    u"d-mmm-yy",                                   // 15
    u"d-mmm",                                      // 16
    u"mmm-yy",                                     // 17
    u"h:mm AM/PM",                                 // 18
    u"h:mm:ss AM/PM",                              // 19
    u"h:mm",                                       // 20
    u"h:mm:ss",                                    // 21
    u"m/d/yyyy h:mm",                              // 22
    {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {},  // 23..36: East Asian only
    u"#,##0_);(#,##0)",                            // 37
    u"#,##0_);[Red](#,##0)",                       // 38
    u"#,##0.00_);(#,##0.00)",                      // 39
    u"#,##0.00_);[Red](#,##0.00)",                 // 40
    u"_(* #,##0_);_(* \\(#,##0\\);_(* \"-\"_);_(@_)",                    // 41
    u"_(\"$\"* #,##0_);_(\"$\"* \\(#,##0\\);_(\"$\"* \"-\"_);_(@_)",     // 42
    u"_(* #,##0.00_);_(* \\(#,##0.00\\);_(* \"-\"??_);_(@_)",            // 43
    u"_(\"$\"* #,##0.00_);_(\"$\"* \\(#,##0.00\\);_(\"$\"* \"-\"??_);_(@_)",  // 44
    u"mm:ss",                                      // 45
    u"[h]:mm:ss",                                  // 46
    u"mm:ss.0",                                    // 47
    u"##0.0E+0",                                   // 48
    u"@",                                          // 49
};

}  // namespace

std::u16string BuiltinFormatCode(int numFmtId) {
  if (numFmtId < 0 || numFmtId >= static_cast<int>(kBuiltinCodes.size())) return {};
  return std::u16string(kBuiltinCodes[static_cast<std::size_t>(numFmtId)]);
}

}  // namespace sheet

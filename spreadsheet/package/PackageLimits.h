// Limits that no real workbook reaches.  A file beyond one of them is taken
// for a hostile one (a zip bomb, a nesting attack) and refused before it can
// take the process's memory or time.
#pragma once

#include <cstdint>

namespace sheet::limits {

inline constexpr std::uint64_t kMaxFileSize = 1ull << 30;         // the workbook file itself
inline constexpr std::uint64_t kMaxEntries = 10000;               // zip entries
inline constexpr std::uint64_t kMaxPartSize = 512ull << 20;       // one part, inflated
inline constexpr std::uint64_t kMaxTotalSize = 2ull << 30;        // all parts, inflated
// Deflate gives at most about 1:1030; real XML parts stay far below 1:200.
// The ratio is only judged for parts big enough to matter.
inline constexpr std::uint64_t kMaxCompressionRatio = 400;
inline constexpr std::uint64_t kRatioCheckFrom = 1ull << 20;
inline constexpr int kMaxXmlDepth = 256;

// The grid of a worksheet.
inline constexpr int kMaxRows = 1048576;
inline constexpr int kMaxColumns = 16384;
inline constexpr std::size_t kMaxCellText = 32767;
inline constexpr std::size_t kMaxFormulaText = 8192;

}  // namespace sheet::limits

// Types and codes that the engine shares with its callers: the bits of the
// search control word and of the formatting word, the per-file result
// codes, one match of a find pattern, and the formats of a table cell.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Search control word.
inline constexpr std::uint32_t sfCaseSensitive = 0x0001;
inline constexpr std::uint32_t sfWholeWord = 0x0004;
inline constexpr std::uint32_t sfWholeCell = 0x0008;
inline constexpr std::uint32_t sfSaveByMask = 0x0200;
inline constexpr std::uint32_t sfNoBackup = 0x0400;
inline constexpr std::uint32_t sfHyperlinks = 0x1000;
inline constexpr std::uint32_t sfFormulas = 0x2000;
inline constexpr std::uint32_t sfJustFind = 0x4000;

// Formatting word: the formats of the replace-with cell copied onto
// replaced text.
inline constexpr std::uint32_t ffHighlight = 0x01;
inline constexpr std::uint32_t ffFontName = 0x02;
inline constexpr std::uint32_t ffFontSize = 0x04;
inline constexpr std::uint32_t ffFontColor = 0x08;
inline constexpr std::uint32_t ffBold = 0x10;
inline constexpr std::uint32_t ffItalic = 0x20;
inline constexpr std::uint32_t ffUnderline = 0x40;

// Per-file result codes.
inline constexpr std::int32_t rcFailed = 1;
inline constexpr std::int32_t rcSuccess = 2;
inline constexpr std::int32_t rcUnchanged = 8;
inline constexpr std::int32_t rcNotSupported = 16;
inline constexpr std::int32_t rcProtected = 64;

// One match of a find pattern in a text: 1-based, inclusive positions.
struct TMatchPos {
  std::int32_t Start;
  std::int32_t End;
  friend bool operator==(const TMatchPos&, const TMatchPos&) = default;
};
using TMatchList = std::vector<TMatchPos>;

// The formats of one translation-table cell.
struct TFormating {
  std::int32_t InteriorColor = 0;
  std::int32_t Bold = 0;
  std::int32_t Italic = 0;
  std::int32_t FontColor = 0;
  double FontSize = 0;
  std::u16string FontName;
  std::int32_t Underline = 0;
};

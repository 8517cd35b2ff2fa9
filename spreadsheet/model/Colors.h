// Colours as the file stores them (an ARGB value, a theme slot with a tint,
// a palette index, "automatic") and their resolution to plain RGB.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include <pugixml.hpp>

namespace sheet {

// 0xRRGGBB.
using Rgb = std::uint32_t;

inline constexpr Rgb kBlack = 0x000000;
inline constexpr Rgb kWhite = 0xFFFFFF;

struct ColorSpec {
  enum class Kind { Automatic, Direct, Theme, Indexed };
  Kind kind = Kind::Automatic;
  std::uint32_t value = 0;  // RGB, theme slot or palette index
  double tint = 0;

  static ColorSpec FromRgb(Rgb rgb) { return {Kind::Direct, rgb, 0}; }
  friend bool operator==(const ColorSpec&, const ColorSpec&) = default;
};

ColorSpec ReadColor(const pugi::xml_node& element);
void WriteColor(pugi::xml_node element, const ColorSpec& color);

// Excel's integer for a colour: red + green * 256 + blue * 65536.
std::uint32_t ExcelColorFromRgb(Rgb rgb);
Rgb RgbFromExcelColor(std::uint32_t excelColor);

class Palette {
 public:
  Palette();
  // One of the twelve colours of the theme's colour scheme, numbered in
  // the scheme's own order (dk1, lt1, dk2, lt2, accent1..6, hlink,
  // folHlink).
  void SetThemeColor(std::size_t schemeIndex, Rgb rgb);
  // A workbook's own palette (<indexedColors>) in place of the default.
  void SetIndexedColors(const std::vector<Rgb>& colors);

  // `automatic` is what "automatic" means where the colour is used (the
  // window text for fonts, the window background for fills).
  Rgb Resolve(const ColorSpec& color, Rgb automatic) const;

 private:
  std::array<Rgb, 12> theme_;
  std::vector<Rgb> indexed_;
};

}  // namespace sheet

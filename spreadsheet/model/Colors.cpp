/*
 * Reads and writes colour elements' attributes as ColorSpec values, converts between 0xRRGGBB and
 * a red/blue-swapped integer, and resolves a spec to plain RGB through a Palette. A Palette starts
 * from the built-in twelve scheme colours and 64 indexed colours, and a workbook's own colours
 * replace them through SetThemeColor and SetIndexedColors before any Resolve. Resolve picks a base
 * colour by kind and then applies the tint in the hue/luminance/saturation model, going through
 * ToHls and FromHls.
 */
#include "Colors.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "NumberText.h"

namespace sheet {

namespace {

// The default palette of indexed colours 0 to 63.
constexpr std::array<Rgb, 64> kDefaultIndexed = {
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF,
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF,
    0x800000, 0x008000, 0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080,
    0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF, 0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF,
    0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000, 0x008080, 0x0000FF,
    0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99,
    0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696,
    0x003366, 0x339966, 0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333,
};
// Palette indexes 64 and 65 are the system's window text and background.
constexpr std::uint32_t kSystemForeground = 64;
constexpr std::uint32_t kSystemBackground = 65;

// The default Office theme's colour scheme.
constexpr std::array<Rgb, 12> kDefaultTheme = {
    0x000000, 0xFFFFFF, 0x44546A, 0xE7E6E6, 0x4472C4, 0xED7D31,
    0xA5A5A5, 0xFFC000, 0x5B9BD5, 0x70AD47, 0x0563C1, 0x954F72,
};

// The file's theme slots 0 to 3 name lt1, dk1, lt2, dk2 in that order,
// while the scheme lists dk1, lt1, dk2, lt2.
std::uint32_t SchemeIndexOfThemeSlot(std::uint32_t slot) {
  // The XOR swaps 0 with 1 and 2 with 3: slot 0 (lt1) becomes scheme index 1, and slot 3 (dk2)
  // becomes 2. Slots 4 and above (accents, hyperlinks) already share the scheme's numbering.
  if (slot < 4) return slot ^ 1u;
  return slot;
}

Rgb ParseArgb(std::string_view text) {
  // "FF336699" becomes "336699"; a text of any other length is parsed as it stands.
  if (text.size() == 8) text.remove_prefix(2);  // the alpha byte is not shown
  std::uint32_t value = 0;
  // When no hex digit is parsed, or the number overflows, from_chars leaves value at 0, so such a
  // colour comes out black.
  std::from_chars(text.data(), text.data() + text.size(), value, 16);
  // The mask keeps only the low 24 bits, for instance when a seven-digit text was parsed whole.
  return value & 0xFFFFFF;
}

// Tint moves the luminance towards black (negative) or white (positive),
// in the hue/luminance/saturation model.
struct Hls {
  double h, l, s;
};

Hls ToHls(Rgb rgb) {
  const double r = ((rgb >> 16) & 0xFF) / 255.0;
  const double g = ((rgb >> 8) & 0xFF) / 255.0;
  const double b = (rgb & 0xFF) / 255.0;
  const double max = std::max({r, g, b});
  const double min = std::min({r, g, b});
  // Lightness is the midpoint of the largest and smallest channel; a grey (max == min) keeps hue
  // and saturation 0.
  Hls hls{0, (max + min) / 2, 0};
  if (max == min) return hls;
  const double delta = max - min;
  hls.s = hls.l <= 0.5 ? delta / (max + min) : delta / (2 - max - min);
  // Hue is found by sextant: red dominant gives -1..1, green 1..3 and blue 3..5; dividing by 6 and
  // wrapping negatives gives 0..1. For example, 0xFF0000 gives h 0, l 0.5, s 1.
  if (max == r) {
    hls.h = (g - b) / delta;
  } else if (max == g) {
    hls.h = 2 + (b - r) / delta;
  } else {
    hls.h = 4 + (r - g) / delta;
  }
  hls.h /= 6;
  if (hls.h < 0) hls.h += 1;
  return hls;
}

// Samples one channel at `hue`, which is wrapped into 0..1. The value rises from m1 to m2 over the
// first sixth, holds m2 until one half, falls back to m1 by two thirds, and stays at m1 after
// that.
double HueToChannel(double m1, double m2, double hue) {
  if (hue < 0) hue += 1;
  if (hue > 1) hue -= 1;
  if (hue * 6 < 1) return m1 + (m2 - m1) * hue * 6;
  if (hue * 2 < 1) return m2;
  if (hue * 3 < 2) return m1 + (m2 - m1) * (2.0 / 3 - hue) * 6;
  return m1;
}

Rgb FromHls(const Hls& hls) {
  // Zero saturation is a grey: every channel equals the lightness.
  double r = hls.l, g = hls.l, b = hls.l;
  if (hls.s != 0) {
    const double m2 = hls.l <= 0.5 ? hls.l * (1 + hls.s) : hls.l + hls.s - hls.l * hls.s;
    const double m1 = 2 * hls.l - m2;
    // Red, green and blue are sampled a third of the hue circle apart.
    r = HueToChannel(m1, m2, hls.h + 1.0 / 3);
    g = HueToChannel(m1, m2, hls.h);
    b = HueToChannel(m1, m2, hls.h - 1.0 / 3);
  }
  auto channel = [](double v) {
    // The value is rounded and then clamped, so every channel stays within 0..255 before it is
    // shifted into place.
    return static_cast<Rgb>(std::clamp(std::lround(v * 255), 0L, 255L));
  };
  return channel(r) << 16 | channel(g) << 8 | channel(b);
}

Rgb ApplyTint(Rgb rgb, double tint) {
  // A zero tint returns the colour untouched, so the HLS round trip cannot shift it by rounding.
  if (tint == 0) return rgb;
  Hls hls = ToHls(rgb);
  // A negative tint scales lightness towards 0: tint -0.25 on l 0.8 gives 0.6. A positive tint
  // moves it towards 1: tint 0.4 on l 0.5 gives 0.5 * 0.6 + 0.4 = 0.7.
  hls.l = tint < 0 ? hls.l * (1 + tint) : hls.l * (1 - tint) + tint;
  return FromHls(hls);
}

}  // namespace

ColorSpec ReadColor(const pugi::xml_node& element) {
  ColorSpec color;
  // The tint is read whatever the kind, and it is 0 when the attribute is absent.
  color.tint = element.attribute("tint").as_double(0);
  // When several are present, rgb wins over theme and theme over indexed; with none of them the
  // spec stays Automatic.
  if (const pugi::xml_attribute rgb = element.attribute("rgb")) {
    color.kind = ColorSpec::Kind::Direct;
    color.value = ParseArgb(rgb.value());
  } else if (const pugi::xml_attribute theme = element.attribute("theme")) {
    color.kind = ColorSpec::Kind::Theme;
    color.value = theme.as_uint();
  } else if (const pugi::xml_attribute indexed = element.attribute("indexed")) {
    color.kind = ColorSpec::Kind::Indexed;
    color.value = indexed.as_uint();
  }
  return color;
}

void WriteColor(pugi::xml_node element, const ColorSpec& color) {
  switch (color.kind) {
    case ColorSpec::Kind::Automatic:
      // ReadColor reads this back as Automatic, because the element carries none of rgb, theme or
      // indexed.
      element.append_attribute("auto") = "1";
      break;
    case ColorSpec::Kind::Direct: {
      // The buffer holds "FF", six hex digits and the terminating null.
      char text[9];
      std::snprintf(text, sizeof text, "FF%06X", color.value & 0xFFFFFFu);
      element.append_attribute("rgb") = text;
      break;
    }
    case ColorSpec::Kind::Theme:
      element.append_attribute("theme") = color.value;
      break;
    case ColorSpec::Kind::Indexed:
      element.append_attribute("indexed") = color.value;
      break;
  }
  // The tint is written only when it is nonzero, which matches ReadColor's default of 0.
  if (color.tint != 0) element.append_attribute("tint") = NumberText(color.tint).c_str();
}

std::uint32_t ExcelColorFromRgb(Rgb rgb) {
  // Swaps the red and blue bytes: 0x336699 becomes 0x996633. The swap is its own inverse, which is
  // why RgbFromExcelColor reuses it.
  return ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
}

Rgb RgbFromExcelColor(std::uint32_t excelColor) { return ExcelColorFromRgb(excelColor); }

Palette::Palette() : theme_(kDefaultTheme), indexed_(kDefaultIndexed.begin(), kDefaultIndexed.end()) {}

void Palette::SetThemeColor(std::size_t schemeIndex, Rgb rgb) {
  // Scheme indexes of 12 or more are ignored.
  if (schemeIndex < theme_.size()) theme_[schemeIndex] = rgb;
}

void Palette::SetIndexedColors(const std::vector<Rgb>& colors) {
  // An empty list keeps the palette that is already there.
  if (!colors.empty()) indexed_ = colors;
}

Rgb Palette::Resolve(const ColorSpec& color, Rgb automatic) const {
  Rgb rgb = automatic;
  switch (color.kind) {
    case ColorSpec::Kind::Automatic:
      return automatic;
    case ColorSpec::Kind::Direct:
      rgb = color.value;
      break;
    case ColorSpec::Kind::Theme: {
      const std::uint32_t index = SchemeIndexOfThemeSlot(color.value);
      if (index < theme_.size()) rgb = theme_[index];
      break;
    }
    case ColorSpec::Kind::Indexed:
      if (color.value < indexed_.size()) {
        rgb = indexed_[color.value];
      } else if (color.value == kSystemForeground) {
        rgb = kBlack;
      } else if (color.value == kSystemBackground) {
        rgb = kWhite;
      }
      break;
  }
  // Every kind except Automatic is tinted, including the `automatic` fallback for an unknown theme
  // slot or palette index.
  return ApplyTint(rgb, color.tint);
}

}  // namespace sheet

/*
 * Reads a theme document's colour scheme into a palette: each of the twelve slots under
 * themeElements/clrScheme, in a fixed order, gives the palette index it is set at. A slot is read
 * from an srgbClr val or a sysClr lastClr. A slot that is absent, of another kind, or not six hex
 * digits leaves that index as it was.
 */
#include "Theme.h"

#include <array>
#include <charconv>
#include <string_view>

#include "package/XmlNodes.h"

namespace sheet {

namespace {

// The position is the palette index: dk1 is 0, accent1 is 4, folHlink is 11.
constexpr std::array<std::string_view, 12> kSchemeSlots = {
    "dk1", "lt1", "dk2", "lt2", "accent1", "accent2", "accent3", "accent4",
    "accent5", "accent6", "hlink", "folHlink",
};

bool ParseHex(std::string_view text, Rgb& rgb) {
  if (text.size() != 6) return false;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), rgb, 16);
  // All six digits must be consumed: "FF8000" gives 0xFF8000, while "FF80G0" stops early and
  // fails.
  return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

// A scheme colour is given as sRGB or as a system colour with the value it
// had when the file was saved.
bool ReadSlot(const pugi::xml_node& slot, Rgb& rgb) {
  if (const pugi::xml_node srgb = Child(slot, "srgbClr", Namespace::Drawing)) return ParseHex(srgb.attribute("val").value(), rgb);
  if (const pugi::xml_node system = Child(slot, "sysClr", Namespace::Drawing)) {
    return ParseHex(system.attribute("lastClr").value(), rgb);
  }
  return false;
}

}  // namespace

void ReadThemeColors(const pugi::xml_document& theme, Palette& palette) {
  const pugi::xml_node scheme = Child(Child(theme.document_element(), "themeElements", Namespace::Drawing), "clrScheme", Namespace::Drawing);
  for (std::size_t i = 0; i < kSchemeSlots.size(); ++i) {
    Rgb rgb = 0;
    if (const pugi::xml_node slot = Child(scheme, kSchemeSlots[i], Namespace::Drawing); slot && ReadSlot(slot, rgb)) {
      palette.SetThemeColor(i, rgb);
    }
  }
}

}  // namespace sheet

// A font as the file states it: the <font> of the styles and the <rPr> of
// a rich-text run hold the same properties (the run calls its name
// "rFont").  A property the element leaves out is unset.
#pragma once

#include <optional>
#include <string>

#include <pugixml.hpp>

#include "Colors.h"
#include "package/NamespaceScope.h"

namespace sheet {

enum class Underline { None, Single, Double, SingleAccounting, DoubleAccounting };

struct FontProps {
  std::optional<std::u16string> name;
  std::optional<int> charset;
  std::optional<int> family;
  std::optional<bool> bold;
  std::optional<bool> italic;
  std::optional<bool> strike;
  std::optional<bool> outline;
  std::optional<bool> shadow;
  std::optional<bool> condense;
  std::optional<bool> extend;
  std::optional<ColorSpec> color;
  std::optional<double> size;
  std::optional<Underline> underline;
  std::optional<std::string> vertAlign;
  std::optional<std::string> scheme;

  // Every property of `over` that is set replaces the one here.
  FontProps MergedWith(const FontProps& over) const;

  friend bool operator==(const FontProps&, const FontProps&) = default;
};

enum class FontElement { Styles, Run };

// `scope` holds the element.
FontProps ReadFont(const pugi::xml_node& element, const NamespaceScope& scope = NamespaceScope::ElementByElement());
// Writes the properties as children of `element`, in the order the schema
// gives for that kind of element.
void WriteFont(pugi::xml_node element, const FontProps& font, FontElement kind);

// What a font shows where a property is unset.
inline constexpr double kDefaultFontSize = 11;
inline constexpr const char16_t* kDefaultFontName = u"Calibri";

}  // namespace sheet

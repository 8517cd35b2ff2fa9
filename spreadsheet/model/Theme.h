// The colour scheme of a workbook's theme part.
#pragma once

#include <pugixml.hpp>

#include "Colors.h"

namespace sheet {

// Puts the theme's scheme colours into the palette; a colour the theme
// leaves out keeps the default.
void ReadThemeColors(const pugi::xml_document& theme, Palette& palette);

}  // namespace sheet

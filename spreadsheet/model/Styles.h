// The workbook's styles part as far as cells need it: number formats,
// fonts, fills and the cell formats (cellXfs) that combine them.  A change
// of a cell's format never edits a format in place, which other cells may
// share: it appends a font, fill or cell format (or reuses an equal one)
// and points the cell at it.  Differential formats and cell styles are
// left as they are.
#pragma once

#include <algorithm>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <pugixml.hpp>

#include "Colors.h"
#include "FontProps.h"

namespace sheet {

class Styles {
 public:
  // `xml` is the styles part; the theme's colours are already in `palette`.
  Styles(pugi::xml_document& xml, Palette palette);

  const Palette& Colors() const { return palette_; }

  // The font of a cell format as the file states it.
  const FontProps& FontOf(std::size_t xf) const;
  std::u16string NumberFormatOf(std::size_t xf) const;
  bool ShowsDate(std::size_t xf) const;
  // The cell format is "@": whatever is written stays text.
  bool ShowsText(std::size_t xf) const;
  // A text in the cell shows as it is (its number format has no text
  // section that adds to it).
  // Inline for the formats already weighed: the search asks it of nearly
  // every cell it signs.
  bool ShowsTextAsWritten(std::size_t xf) const {
    if (xf < traits_.size() && traits_[xf]) return traits_[xf]->textAsWritten;
    return TraitsOf(xf).textAsWritten;
  }
  // The cell's background; white without a fill.
  Rgb InteriorOf(std::size_t xf) const;

  // A cell format like `xf` but with `font` / a solid fill of `rgb`.
  std::size_t WithFont(std::size_t xf, const FontProps& font);
  std::size_t WithSolidFill(std::size_t xf, Rgb rgb);

  bool Changed() const { return changed_; }
  // The cell formats a cell may refer to (a list without any stands for
  // the default one).
  std::size_t CellFormatCount() const { return std::max<std::size_t>(cellFormats_.size(), 1); }

 private:
  struct Fill {
    std::string pattern;  // "none", "solid", a pattern's name, "gradient"
    ColorSpec foreground;
    ColorSpec background;
    bool hasBackground = false;
  };
  struct CellFormat {
    int numFmtId = 0;
    std::size_t fontId = 0;
    std::size_t fillId = 0;
  };

  void RefuseAlternativeEntries() const;
  void ReadNumberFormats();
  void ReadPalette();
  void ReadFonts();
  void ReadFills();
  void ReadCellFormats();
  // What a cell format's number format makes of a value, found once per
  // format: a search reads every cell through them.
  struct NumberFormatTraits {
    bool date = false;
    bool text = false;
    bool textAsWritten = false;
  };

  const CellFormat& FormatOf(std::size_t xf) const;
  NumberFormatTraits TraitsOf(std::size_t xf) const;
  pugi::xml_node Group(const char* group);
  std::size_t Intern(const char* group, const char* item, pugi::xml_node candidate,
                     std::map<std::string, std::size_t>& keys);
  pugi::xml_node DefaultCellFormat(pugi::xml_document& scratch);
  void RequireDefaultCellFormat();
  std::size_t WithCellFormat(std::size_t xf, const char* idAttribute, std::size_t id,
                             const char* applyAttribute);
  void IndexKeys(const char* group, const char* item, std::map<std::string, std::size_t>& keys);

  pugi::xml_node root_;
  Palette palette_;
  std::map<int, std::u16string> numberFormats_;
  std::vector<FontProps> fonts_;
  std::vector<Fill> fills_;
  std::vector<CellFormat> cellFormats_;
  std::vector<pugi::xml_node> cellFormatNodes_;
  // By cell format; formats are only ever appended, so what is known of
  // one stays true.
  mutable std::vector<std::optional<NumberFormatTraits>> traits_;
  std::map<std::string, std::size_t> fontKeys_;
  std::map<std::string, std::size_t> fillKeys_;
  std::map<std::string, std::size_t> cellFormatKeys_;
  // What WithSolidFill answered, by cell format and colour: a highlight is
  // set once for every match of a cell.
  std::map<std::pair<std::size_t, Rgb>, std::size_t> solidFillFormats_;
  bool keysIndexed_ = false;
  bool changed_ = false;
};

}  // namespace sheet

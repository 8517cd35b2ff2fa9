#include "Styles.h"

#include "SpreadsheetError.h"
#include "package/XmlDocument.h"
#include "package/XmlNodes.h"
#include "system/TextCodec.h"
#include "text/NumberFormatter.h"

namespace sheet {

namespace {

// The order of the stylesheet's children in the schema.
constexpr std::string_view kStylesheetOrder[] = {
    "numFmts", "fonts", "fills", "borders", "cellStyleXfs", "cellXfs",
    "cellStyles", "dxfs", "tableStyles", "colors", "extLst"};

constexpr const char* kGeneral = "General";

const FontProps& DefaultFont() {
  static const FontProps font = [] {
    FontProps f;
    f.name = kDefaultFontName;
    f.size = kDefaultFontSize;
    return f;
  }();
  return font;
}

std::size_t Index(const pugi::xml_node& xf, const char* name) {
  return static_cast<std::size_t>(xf.attribute(name).as_uint(0));
}

// The entries of a group are its elements of the item's name: an element
// of another namespace that a writer put among them is kept where it is,
// but is no entry, and numbering past it would point cells at the wrong
// one (or past the last).
std::size_t CountItems(const pugi::xml_node& group, const char* item) {
  std::size_t count = 0;
  for (pugi::xml_node child = Child(group, item); child; child = NextSibling(child, item)) ++count;
  return count;
}

void SetCount(pugi::xml_node group, const char* item) {
  const std::size_t count = CountItems(group, item);
  pugi::xml_attribute attribute = group.attribute("count");
  if (!attribute) attribute = group.append_attribute("count");
  attribute.set_value(static_cast<unsigned long long>(count));
}

}  // namespace

Styles::Styles(pugi::xml_document& xml, Palette palette)
    : root_(xml.document_element()), palette_(std::move(palette)) {
  RefuseAlternativeEntries();
  ReadNumberFormats();
  ReadPalette();
  ReadFonts();
  ReadFills();
  ReadCellFormats();
}

// Readers differ on how alternative content among the entries of a group
// counts (one reads its fallback, another passes over it), so the entries
// the application numbers new ones after cannot hold any.
void Styles::RefuseAlternativeEntries() const {
  for (const char* group : {"fonts", "fills", "cellXfs"}) {
    if (Child(Child(root_, group), "AlternateContent", Namespace::MarkupCompatibility)) {
      Fail(std::string("The file is not a valid workbook: its styles hold alternative content among the ") +
           group + ", whose entries the application numbers");
    }
  }
}

void Styles::ReadNumberFormats() {
  const pugi::xml_node group = Child(root_, "numFmts");
  for (pugi::xml_node format = Child(group, "numFmt"); format; format = NextSibling(format, "numFmt")) {
    numberFormats_[format.attribute("numFmtId").as_int()] =
        win::Utf8ToUtf16(format.attribute("formatCode").value());
  }
}

void Styles::ReadPalette() {
  const pugi::xml_node indexed = Child(Child(root_, "colors"), "indexedColors");
  std::vector<Rgb> colors;
  for (pugi::xml_node color = Child(indexed, "rgbColor"); color; color = NextSibling(color, "rgbColor")) {
    colors.push_back(ReadColor(color).value);
  }
  palette_.SetIndexedColors(colors);
}

void Styles::ReadFonts() {
  const pugi::xml_node group = Child(root_, "fonts");
  for (pugi::xml_node font = Child(group, "font"); font; font = NextSibling(font, "font")) {
    fonts_.push_back(ReadFont(font));
  }
}

void Styles::ReadFills() {
  const pugi::xml_node group = Child(root_, "fills");
  for (pugi::xml_node fill = Child(group, "fill"); fill; fill = NextSibling(fill, "fill")) {
    Fill read;
    if (const pugi::xml_node pattern = Child(fill, "patternFill")) {
      read.pattern = pattern.attribute("patternType").as_string("none");
      if (const pugi::xml_node fg = Child(pattern, "fgColor")) read.foreground = ReadColor(fg);
      if (const pugi::xml_node bg = Child(pattern, "bgColor")) {
        read.background = ReadColor(bg);
        read.hasBackground = true;
      }
    } else if (Child(fill, "gradientFill")) {
      read.pattern = "gradient";
    } else {
      read.pattern = "none";
    }
    fills_.push_back(read);
  }
}

// A format that refers past the fonts or fills reads as the first of them
// until an entry is appended there, and then as that entry: the file is
// refused rather than read one way and written another.
void Styles::ReadCellFormats() {
  const pugi::xml_node group = Child(root_, "cellXfs");
  for (pugi::xml_node xf = Child(group, "xf"); xf; xf = NextSibling(xf, "xf")) {
    const CellFormat format{xf.attribute("numFmtId").as_int(0), Index(xf, "fontId"), Index(xf, "fillId")};
    if (format.fontId >= std::max<std::size_t>(fonts_.size(), 1) ||
        format.fillId >= std::max<std::size_t>(fills_.size(), 1)) {
      Fail("The file is not a valid workbook: the cell format " + std::to_string(cellFormats_.size()) +
           " of its styles refers to a font or fill that does not exist");
    }
    cellFormats_.push_back(format);
    cellFormatNodes_.push_back(xf);
  }
}

const Styles::CellFormat& Styles::FormatOf(std::size_t xf) const {
  static const CellFormat kDefault;
  if (xf < cellFormats_.size()) return cellFormats_[xf];
  return cellFormats_.empty() ? kDefault : cellFormats_.front();
}

const FontProps& Styles::FontOf(std::size_t xf) const {
  const std::size_t font = FormatOf(xf).fontId;
  if (font < fonts_.size()) return fonts_[font];
  return fonts_.empty() ? DefaultFont() : fonts_.front();
}

std::u16string Styles::NumberFormatOf(std::size_t xf) const {
  const int id = FormatOf(xf).numFmtId;
  const auto custom = numberFormats_.find(id);
  if (custom != numberFormats_.end()) return custom->second;
  std::u16string builtin = BuiltinFormatCode(id);
  return builtin.empty() ? win::Utf8ToUtf16(kGeneral) : builtin;
}

Styles::NumberFormatTraits Styles::TraitsOf(std::size_t xf) const {
  // An index beyond the formats stands for the first one until a format is
  // appended there, so only the formats themselves are remembered.
  if (xf < cellFormats_.size()) {
    if (traits_.size() < cellFormats_.size()) traits_.resize(cellFormats_.size());
    if (traits_[xf]) return *traits_[xf];
  }
  const std::u16string code = NumberFormatOf(xf);
  const NumberFormatTraits traits{IsDateFormat(code), code == u"@", sheet::ShowsTextAsWritten(code)};
  if (xf < cellFormats_.size()) traits_[xf] = traits;
  return traits;
}

bool Styles::ShowsDate(std::size_t xf) const { return TraitsOf(xf).date; }

bool Styles::ShowsText(std::size_t xf) const { return TraitsOf(xf).text; }


Rgb Styles::InteriorOf(std::size_t xf) const {
  const std::size_t id = FormatOf(xf).fillId;
  if (id >= fills_.size()) return kWhite;
  const Fill& fill = fills_[id];
  if (fill.pattern == "solid") return palette_.Resolve(fill.foreground, kBlack);
  if (fill.pattern == "none" || fill.pattern == "gradient" || !fill.hasBackground) return kWhite;
  return palette_.Resolve(fill.background, kWhite);
}

void Styles::IndexKeys(const char* group, const char* item, std::map<std::string, std::size_t>& keys) {
  std::size_t index = 0;
  const pugi::xml_node parent = Child(root_, group);
  for (pugi::xml_node child = Child(parent, item); child; child = NextSibling(child, item)) {
    keys.emplace(SerializeXml(child), index++);
  }
}

pugi::xml_node Styles::Group(const char* group) { return RequireChildInOrder(root_, group, kStylesheetOrder); }

// The index of an entry equal to `candidate` (an `item` named with the
// group's prefix) in the group, appending a copy when there is none.
std::size_t Styles::Intern(const char* group, const char* item, pugi::xml_node candidate,
                           std::map<std::string, std::size_t>& keys) {
  if (!keysIndexed_) {
    IndexKeys("fonts", "font", fontKeys_);
    IndexKeys("fills", "fill", fillKeys_);
    IndexKeys("cellXfs", "xf", cellFormatKeys_);
    keysIndexed_ = true;
  }
  std::string key = SerializeXml(candidate);
  const auto found = keys.find(key);
  if (found != keys.end()) return found->second;

  pugi::xml_node parent = Group(group);
  const std::size_t index = CountItems(parent, item);
  parent.append_copy(candidate);
  SetCount(parent, item);
  keys.emplace(std::move(key), index);
  changed_ = true;
  return index;
}

pugi::xml_node Styles::DefaultCellFormat(pugi::xml_document& scratch) {
  pugi::xml_node candidate = scratch.append_child(NameWithPrefixOf(Group("cellXfs"), "xf").c_str());
  for (const char* name : {"numFmtId", "fontId", "fillId", "borderId", "xfId"}) {
    candidate.append_attribute(name) = 0;
  }
  return candidate;
}

// Cells without a format read as the default one; a list that holds none
// gets it first, so that they keep reading so once formats are appended.
void Styles::RequireDefaultCellFormat() {
  if (!cellFormats_.empty()) return;
  pugi::xml_document scratch;
  Intern("cellXfs", "xf", DefaultCellFormat(scratch), cellFormatKeys_);
  cellFormats_.push_back(CellFormat{});
  cellFormatNodes_.push_back(Child(root_, "cellXfs").last_child());
}

std::size_t Styles::WithCellFormat(std::size_t xf, const char* idAttribute, std::size_t id,
                                   const char* applyAttribute) {
  RequireDefaultCellFormat();
  pugi::xml_document scratch;
  pugi::xml_node candidate =
      xf < cellFormatNodes_.size() ? scratch.append_copy(cellFormatNodes_[xf]) : DefaultCellFormat(scratch);
  auto set = [&](const char* name, const char* value) {
    pugi::xml_attribute attribute = candidate.attribute(name);
    if (!attribute) attribute = candidate.append_attribute(name);
    attribute.set_value(value);
  };
  set(idAttribute, std::to_string(id).c_str());
  set(applyAttribute, "1");

  const std::size_t index = Intern("cellXfs", "xf", candidate, cellFormatKeys_);
  if (index == cellFormats_.size()) {
    CellFormat format = FormatOf(xf);
    if (std::string_view(idAttribute) == "fontId") format.fontId = id;
    if (std::string_view(idAttribute) == "fillId") format.fillId = id;
    cellFormats_.push_back(format);
    pugi::xml_node group = Child(root_, "cellXfs");
    cellFormatNodes_.push_back(group.last_child());
  }
  return index;
}

std::size_t Styles::WithFont(std::size_t xf, const FontProps& font) {
  pugi::xml_document scratch;
  pugi::xml_node candidate = scratch.append_child(NameWithPrefixOf(Group("fonts"), "font").c_str());
  WriteFont(candidate, font, FontElement::Styles);
  const std::size_t id = Intern("fonts", "font", candidate, fontKeys_);
  if (id == fonts_.size()) fonts_.push_back(font);
  return WithCellFormat(xf, "fontId", id, "applyFont");
}

std::size_t Styles::WithSolidFill(std::size_t xf, Rgb rgb) {
  const auto known = solidFillFormats_.find({xf, rgb});
  if (known != solidFillFormats_.end()) return known->second;
  pugi::xml_document scratch;
  pugi::xml_node candidate = scratch.append_child(NameWithPrefixOf(Group("fills"), "fill").c_str());
  pugi::xml_node pattern = AppendElement(candidate, "patternFill");
  pattern.append_attribute("patternType") = "solid";
  WriteColor(AppendElement(pattern, "fgColor"), ColorSpec::FromRgb(rgb));
  AppendElement(pattern, "bgColor").append_attribute("indexed") = 64;
  const std::size_t id = Intern("fills", "fill", candidate, fillKeys_);
  if (id == fills_.size()) {
    fills_.push_back(Fill{"solid", ColorSpec::FromRgb(rgb), ColorSpec{ColorSpec::Kind::Indexed, 64, 0}, true});
  }
  const std::size_t format = WithCellFormat(xf, "fillId", id, "applyFill");
  solidFillFormats_.emplace(std::pair{xf, rgb}, format);
  return format;
}

}  // namespace sheet

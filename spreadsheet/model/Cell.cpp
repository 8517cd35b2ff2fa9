#include "Cell.h"

#include <cmath>
#include <cstdio>

#include "EditableRuns.h"
#include "FormulaEntry.h"
#include "ListColumns.h"
#include "ListIndex.h"
#include "NumberText.h"
#include "SharedStrings.h"
#include "SheetSchema.h"
#include "SpreadsheetError.h"
#include "StringEscapes.h"
#include "Styles.h"
#include "Workbook.h"
#include "Worksheet.h"
#include "package/PackageLimits.h"
#include "package/XmlNodes.h"
#include "system/TextCodec.h"
#include "text/FormulaR1C1.h"
#include "text/StructuredReference.h"
#include "text/NumberFormatter.h"

namespace sheet {

namespace {

std::string_view TypeOf(const pugi::xml_node& node) { return node.attribute("t").value(); }

// The formula bar's form of a number: up to 15 significant digits, "." as
// the decimal point, scientific only far from 1.
std::u16string FormulaNumberText(double value) {
  char buffer[40];
  const double magnitude = std::fabs(value);
  if (magnitude != 0 && (magnitude < 1e-9 || magnitude >= 1e15)) {
    std::snprintf(buffer, sizeof buffer, "%.14E", value);
    std::string text = buffer;
    const std::size_t e = text.find('E');
    std::string mantissa = text.substr(0, e);
    while (mantissa.back() == '0') mantissa.pop_back();
    if (mantissa.back() == '.') mantissa.pop_back();
    std::string exponent = text.substr(e + 1);
    const char sign = exponent[0];
    exponent.erase(0, 1);
    while (exponent.size() > 2 && exponent[0] == '0') exponent.erase(0, 1);
    text = mantissa + "E" + sign + exponent;
    return win::Utf8ToUtf16(text);
  }
  const int digitsBeforePoint = magnitude < 1 ? 1 : static_cast<int>(std::floor(std::log10(magnitude))) + 1;
  std::snprintf(buffer, sizeof buffer, "%.*f", std::max(0, 15 - digitsBeforePoint), value);
  std::string text = buffer;
  if (text.find('.') != std::string::npos) {
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
  }
  if (text == "-0") text = "0";
  return win::Utf8ToUtf16(text);
}

// A plain decimal number ("-12.5", "1e3"): what the file format itself
// writes, without blanks, grouping or the locale's separator.
std::optional<double> PlainNumber(std::u16string_view text) {
  std::string ascii;
  for (char16_t ch : text) {
    const bool allowed = (ch >= u'0' && ch <= u'9') || ch == u'+' || ch == u'-' || ch == u'.' ||
                         ch == u'e' || ch == u'E';
    if (!allowed) return std::nullopt;
    ascii.push_back(static_cast<char>(ch));
  }
  return ParseNumberText(ascii);
}

void RemoveContent(pugi::xml_node node, const NamespaceScope& scope) {
  for (pugi::xml_node child = node.first_child(); child;) {
    const pugi::xml_node next = child.next_sibling();
    if (scope.Is(child, "f") || scope.Is(child, "v") || scope.Is(child, "is")) node.remove_child(child);
    child = next;
  }
  // Cell and value metadata describe the content that is gone.
  for (const char* name : {"t", "cm", "vm"}) node.remove_attribute(name);
}

// A cell without a stated style has the first format.
std::size_t FormatIndexOf(const CompactCell& compact) {
  return compact.style == CompactCell::kNoStyle ? 0 : compact.style;
}

pugi::xml_node AddContentElement(pugi::xml_node node, std::string_view name) {
  return InsertElementInOrder(node, name, kCellOrder);
}

}  // namespace

Cell::Cell(Workbook& workbook, Worksheet& worksheet, CellPos pos)
    : workbook_(workbook), worksheet_(worksheet), pos_(pos) {}

Cell::Cell(Workbook& workbook, Worksheet& worksheet, CellPos pos, pugi::xml_node node)
    : workbook_(workbook), worksheet_(worksheet), pos_(pos), node_(node) {}

Cell Cell::HeldCompactly(Workbook& workbook, Worksheet& worksheet, CellPos pos, std::uint32_t slot) {
  Cell cell(workbook, worksheet, pos);
  cell.compactSlot_ = slot;
  cell.compactLooked_ = true;
  return cell;
}

pugi::xml_node Cell::Node() const {
  if (node_) return node_;
  if (copy_) return copy_->first_child();
  node_ = worksheet_.FindCell(pos_);
  if (!node_ && Compact()) {
    copy_ = std::make_shared<pugi::xml_document>();
    return worksheet_.CopyCompactCell(pos_, *copy_);
  }
  return node_;
}

pugi::xml_node Cell::RequireNode() {
  if (!node_) {
    node_ = worksheet_.RequireCell(pos_);
    copy_.reset();
  }
  return node_;
}

// Forgotten before the change, so that a write that fails half-way leaves
// the search to read the cell as it then is.
pugi::xml_node Cell::NodeToChange() {
  pugi::xml_node node = RequireNode();
  worksheet_.ForgetSearchTexts(pos_);
  return node;
}

const CompactCell* Cell::Compact() const {
  if (node_ || copy_) return nullptr;
  if (!compactLooked_) {
    compactSlot_ = worksheet_.CompactSlotAt(pos_);
    compactLooked_ = true;
  }
  return compactSlot_ ? worksheet_.CompactCellOfSlot(*compactSlot_) : nullptr;
}

bool Cell::Exists() const { return Compact() || Node(); }

std::size_t Cell::StyleIndex() const {
  if (const CompactCell* compact = Compact()) return FormatIndexOf(*compact);
  return Node().attribute("s").as_uint(0);
}

void Cell::SetStyleIndex(std::size_t xf) {
  pugi::xml_node node = NodeToChange();
  pugi::xml_attribute s = node.attribute("s");
  if (!s) s = node.append_attribute("s");
  s.set_value(static_cast<unsigned long long>(xf));
}

bool Cell::HasStyle() const {
  if (const CompactCell* compact = Compact()) return compact->style != CompactCell::kNoStyle;
  return Node().attribute("s");
}

void Cell::MoveStyleLast() {
  if (!Exists()) return;
  pugi::xml_node node = RequireNode();
  const pugi::xml_attribute s = node.attribute("s");
  if (!s || s == node.last_attribute()) return;
  const std::string value = s.value();
  node.remove_attribute(s);
  node.append_attribute("s") = value.c_str();
}

// The plain forms are read from a compact cell itself; the others from a
// copy of its element.
std::optional<CellValue> Cell::CompactValue() const {
  const CompactCell* compact = Compact();
  if (!compact || compact->form == CompactCell::Form::Element) return std::nullopt;
  CellValue value;
  if (compact->form == CompactCell::Form::Empty) return value;
  if (std::optional<std::u16string> text = CompactString(*compact)) {
    value.kind = CellValue::Kind::Text;
    value.text = std::move(*text);
    return value;
  }
  if (compact->form != CompactCell::Form::Value) return std::nullopt;
  const std::string_view type = compact->TypeName();
  const std::string_view raw = worksheet_.CompactText(*compact);
  if ((type != "" && type != "n") || raw.empty()) return std::nullopt;
  return NumberValue(type, raw);
}

std::optional<std::u16string> Cell::CompactString(const CompactCell& compact) const {
  std::u16string text;
  if (!AppendCompactString(compact, text)) return std::nullopt;
  return text;
}

// Every cell the search walks comes here: the type is told by its number
// where that will do, without measuring its name.
bool Cell::AppendCompactString(const CompactCell& compact, std::u16string& out) const {
  switch (compact.form) {
    case CompactCell::Form::Inline:
    case CompactCell::Form::InlinePreserved:
      if (!compact.IsInlineString()) return false;
      AppendXmlText(worksheet_.CompactText(compact), out);
      return true;
    case CompactCell::Form::Value:
      if (!compact.IsSharedString()) return false;
      workbook_.Strings().AppendTextAt(compact.value, out);
      return true;
    case CompactCell::Form::Element:
    case CompactCell::Form::Empty:
      return false;
  }
  return false;
}

CellValue Cell::NumberValue(std::string_view type, std::string_view raw) const {
  double number = 0;
  bool parsed = false;
  if (type == "d") {
    parsed = SerialFromIsoDate(raw, workbook_.Date1904(), number);
  } else if (const auto plain = ParseNumberText(raw)) {
    number = *plain;
    parsed = true;
  }
  if (!parsed) {
    Fail("The cell " + CellPosText(pos_) + " holds a malformed number (\"" + std::string(raw) + "\")");
  }
  CellValue value;
  value.kind = CellValue::Kind::Number;
  value.number = number;
  value.shownAsDate = type == "d" || workbook_.StyleSheet().ShowsDate(StyleIndex());
  return value;
}

CellValue Cell::Value() const {
  if (std::optional<CellValue> compact = CompactValue()) return std::move(*compact);
  CellValue value;
  const pugi::xml_node node = Node();
  const std::string_view type = TypeOf(node);
  if (type == "inlineStr") {
    if (const pugi::xml_node is = worksheet_.Scope().Child(node, "is")) {
      value.kind = CellValue::Kind::Text;
      value.text = ReadText(is, worksheet_.Scope());
    }
    return value;
  }
  const pugi::xml_node v = worksheet_.Scope().Child(node, "v");
  const std::string_view raw = v.child_value();
  // openpyxl writes an empty value beside a formula it could not calculate.
  if (!v || (raw.empty() && type != "s" && type != "str")) return value;
  if (type == "s") {
    value.kind = CellValue::Kind::Text;
    value.text = workbook_.Strings().TextAt(v.text().as_ullong());
  } else if (type == "str") {
    value.kind = CellValue::Kind::Text;
    value.text = FromXmlText(v.child_value());
  } else if (type == "b") {
    value.kind = CellValue::Kind::Boolean;
    value.boolean = raw == "1" || raw == "true";
  } else if (type == "e") {
    value.kind = CellValue::Kind::Error;
    value.text = win::Utf8ToUtf16(raw);
    value.errorNumber = ErrorNumberOf(value.text);
  } else {
    return NumberValue(type, raw);
  }
  return value;
}

// The text of a string held compactly under a format that shows text as
// written is the string itself: the search reads nearly every cell so, and
// making its value and looking at its format again cost as much as the
// string.
bool Cell::AppendCompactPlainText(std::u16string& out) const {
  const CompactCell* compact = Compact();
  return compact && workbook_.StyleSheet().ShowsTextAsWritten(StyleIndex()) && AppendCompactString(*compact, out);
}

std::u16string Cell::Text() const {
  std::u16string plain;
  if (AppendCompactPlainText(plain)) return plain;
  return FormattedText();
}

void Cell::AppendText(std::u16string& out) const {
  if (!AppendCompactPlainText(out)) out += FormattedText();
}

// The first search of a sheet signs nearly every cell so: the compact cell
// is looked up once and its format read from it.
std::optional<SignedText> Cell::PlainTextSignature() const {
  const CompactCell* compact = Compact();
  if (!compact || (compact->form != CompactCell::Form::Inline && compact->form != CompactCell::Form::InlinePreserved) ||
      !compact->IsInlineString() ||
      !workbook_.StyleSheet().ShowsTextAsWritten(FormatIndexOf(*compact))) {
    return std::nullopt;
  }
  const std::string_view bytes = worksheet_.CompactText(*compact);
  const std::optional<std::uint64_t> signature = AsciiSignature(bytes);
  // No other ASCII unit shares the underscore's bit but a control character.
  if (!signature || (*signature & SignatureBit(u'_')) != 0) return std::nullopt;
  return SignedText{*signature, bytes.size(), bytes};
}

std::u16string Cell::FormattedText() const {
  CellValue value = Value();
  switch (value.kind) {
    case CellValue::Kind::Empty:
      return {};
    case CellValue::Kind::Number:
      return FormatNumber(value.number, workbook_.StyleSheet().NumberFormatOf(StyleIndex()),
                          workbook_.Date1904());
    case CellValue::Kind::Text:
      if (workbook_.StyleSheet().ShowsTextAsWritten(StyleIndex())) return std::move(value.text);
      return FormatText(value.text, workbook_.StyleSheet().NumberFormatOf(StyleIndex()));
    case CellValue::Kind::Boolean:
      return value.boolean ? u"TRUE" : u"FALSE";
    case CellValue::Kind::Error:
      return value.text;
  }
  return {};
}

// The A1 formula of a cell, without "=": its own, its shared group's moved
// to it, or the array formula it is part of.
std::u16string Cell::FormulaText(const pugi::xml_node& node) const {
  const pugi::xml_node f = worksheet_.Scope().Child(node, "f");
  const std::string_view type = f.attribute("t").value();
  if (type == "shared") {
    const Worksheet::SharedFormula* shared = worksheet_.SharedFormulaOf(node);
    if (!shared) {
      Fail("The cell " + CellPosText(pos_) + " belongs to a shared formula whose formula is missing");
    }
    if (shared->master == pos_) return shared->formula;
    std::u16string moved = ShiftA1Formula(u"=" + shared->formula, pos_.row - shared->master.row,
                                          pos_.column - shared->master.column);
    return moved.starts_with(u'=') ? moved.substr(1) : moved;
  }
  return win::Utf8ToUtf16(f.child_value());
}

std::u16string Cell::Formula(FormulaStyle style) const {
  // A compact cell holds no formula.
  const pugi::xml_node node = Compact() ? pugi::xml_node() : Node();
  CellPos at = pos_;
  std::u16string a1;
  if (worksheet_.Scope().Child(node, "f")) {
    a1 = FormulaText(node);
  } else if (const Worksheet::ArrayFormula* array = ArrayFormulaOfCell()) {
    Cell master(workbook_, worksheet_, array->master);
    at = array->master;
    a1 = master.FormulaText(master.Node());
  } else {
    const CellValue value = Value();
    switch (value.kind) {
      case CellValue::Kind::Empty: return {};
      case CellValue::Kind::Number: return FormulaNumberText(value.number);
      case CellValue::Kind::Text: return value.text;
      case CellValue::Kind::Boolean: return value.boolean ? u"TRUE" : u"FALSE";
      case CellValue::Kind::Error: return value.text;
    }
  }
  const std::u16string formula = u"=" + a1;
  return style == FormulaStyle::R1C1 ? FormulaA1ToR1C1(formula, at.row, at.column) : formula;
}

void Cell::RequireWritable() const {
  if (worksheet_.ProtectContents()) {
    Fail("The cell " + CellPosText(pos_) +
         " is on a protected sheet; its protection must be removed before it can be changed");
  }
}

// Part of an array formula cannot change alone (a one-cell array formula
// is the cell's own formula).  An empty cell inside one is part of it too.
void Cell::CheckArrayFormula() const {
  if (ArrayFormulaOfCell()) Fail("You can't change part of an array.");
}

const Worksheet::ArrayFormula* Cell::ArrayFormulaOfCell() const {
  if (Exists()) return worksheet_.ArrayFormulaAt(pos_);
  return worksheet_.ArrayFormulaCovering(pos_);
}

// Everything that can refuse a write is decided here, before the cell
// changes, so that a refused write leaves the cell as it was.
Cell::Content Cell::ContentOf(std::u16string_view text, FormulaStyle style) {
  const char* property = style == FormulaStyle::R1C1 ? "FormulaR1C1" : "Formula";
  const bool keepsText = workbook_.StyleSheet().ShowsText(StyleIndex());
  const bool formula = !keepsText && text.size() > 1 && text.front() == u'=';
  if (const auto header = workbook_.Lists().HeaderAt(worksheet_, pos_)) {
    // A list's header is its column's name: text, never empty, unique.
    if (formula) {
      Fail(std::string("Unable to set the ") + property +
           " property of the Range class: the header cell of a list holds text, not a formula");
    }
    Content content{Content::Kind::Text, UniqueColumnName(*header->list, header->column, text), 0, *header, {}};
    CheckTextLength(content.Text());
    return content;
  }
  if (formula) {
    std::u16string a1 =
        style == FormulaStyle::R1C1 ? FormulaR1C1ToA1(text, pos_.row, pos_.column) : std::u16string(text);
    if (a1.size() - 1 > limits::kMaxFormulaText) {
      Fail("The formula is longer than " + std::to_string(limits::kMaxFormulaText) + " characters");
    }
    CheckFormulaEntry(workbook_, worksheet_, pos_, a1, property);
    const List* host = workbook_.Lists().Holding(worksheet_, pos_);
    const std::u16string stored = StructuredReferencesInFileForm(a1, host ? std::u16string_view(host->name) : u"");
    return Content{Content::Kind::Formula, stored.substr(1), 0, std::nullopt, {}};
  }
  CheckTextLength(text);
  if (!keepsText) {
    if (const auto number = PlainNumber(text)) return Content{Content::Kind::Number, {}, *number, std::nullopt, {}};
  }
  return Content{text.empty() ? Content::Kind::Empty : Content::Kind::Text, {}, 0, std::nullopt, text};
}

void Cell::CheckTextLength(std::u16string_view text) {
  if (text.size() > limits::kMaxCellText) {
    Fail("The text is longer than the " + std::to_string(limits::kMaxCellText) + " characters a cell can hold");
  }
}

void Cell::SetFormula(std::u16string_view text, FormulaStyle style) {
  workbook_.StoreOpenRuns();
  RequireWritable();
  if (!Exists() && text.empty()) return;
  CheckArrayFormula();
  const bool compact = Compact() != nullptr;
  if (!compact) RequireNode();  // a new cell takes its row's or column's format, which decides what text becomes
  const Content content = ContentOf(text, style);
  bool formulaTouched = false;
  if (compact && content.kind != Content::Kind::Formula && !content.header) {
    WriteCompactContent(content);
  } else {
    pugi::xml_node node = NodeToChange();
    worksheet_.ExpandSharedFormula(node);
    const bool hadFormula = worksheet_.Scope().Child(node, "f");
    WriteContent(node, content);
    formulaTouched = hadFormula || worksheet_.Scope().Child(node, "f");
  }
  // The text is made only for a link to show: most sheets have none.
  if (worksheet_.HyperlinkCount() > 0) {
    worksheet_.SetHyperlinkDisplay(pos_, content.kind == Content::Kind::Formula ? std::nullopt
                                                                               : std::optional<std::u16string>(Text()));
  }
  if (content.header && content.Text() != content.header->list->ColumnName(content.header->column)) {
    workbook_.RenameListColumn(*content.header->list, content.header->column, content.made);
  }
  workbook_.NoteCellChanged(worksheet_, formulaTouched);
}

void Cell::WriteCompactContent(const Content& content) {
  const std::optional<std::size_t> index =
      content.kind == Content::Kind::Text ? std::optional(workbook_.AddPlainString(content.Text())) : std::nullopt;
  copy_.reset();
  worksheet_.ChangeCompactCell(pos_, [&](CompactCell& cell, std::string& values) {
    if (index) {
      SetCompactSharedString(cell, *index);
    } else if (content.kind == Content::Kind::Number) {
      SetCompactNumber(cell, NumberText(content.number), values);
    } else {
      ClearCompactValue(cell);
    }
  });
}

// A one-cell array formula written whole stays an array formula, as Excel
// keeps it: what it computes does not change with the text.
void Cell::WriteContent(pugi::xml_node node, const Content& content) {
  const pugi::xml_node oldFormula = worksheet_.Scope().Child(node, "f");
  const bool array = std::string_view(oldFormula.attribute("t").value()) == "array";
  const std::string metadata = node.attribute("cm").value();
  RemoveContent(node, worksheet_.Scope());
  switch (content.kind) {
    case Content::Kind::Empty:
      return;
    case Content::Kind::Formula: {
      pugi::xml_node formula = AddContentElement(node, "f");
      if (array) {
        formula.append_attribute("t") = "array";
        formula.append_attribute("ref") = CellPosText(pos_).c_str();
        if (!metadata.empty()) node.append_attribute("cm") = metadata.c_str();
      }
      formula.text().set(win::Utf16ToUtf8(content.made).c_str());
      return;
    }
    case Content::Kind::Number:
      AddContentElement(node, "v").text().set(NumberText(content.number).c_str());
      return;
    case Content::Kind::Text:
      break;
  }
  const std::size_t index = workbook_.AddPlainString(content.Text());
  node.append_attribute("t") = "s";
  AddContentElement(node, "v").text().set(static_cast<unsigned long long>(index));
}

// A compact cell holds no formula, and its content is the one child its
// form names: the element's rules below, read off the form.
std::optional<RichString> Cell::CompactStringContent(const CompactCell& compact) const {
  const std::string_view type = compact.TypeName();
  switch (compact.form) {
    case CompactCell::Form::Inline:
    case CompactCell::Form::InlinePreserved:
      if (type != "inlineStr") return std::nullopt;
      return RichString::Plain(FromXmlText(worksheet_.CompactText(compact)));
    case CompactCell::Form::Value:
      if (type == "s") return workbook_.Strings().At(compact.value);
      if (type == "str") return RichString::Plain(FromXmlText(worksheet_.CompactText(compact)));
      return std::nullopt;
    case CompactCell::Form::Element:
    case CompactCell::Form::Empty:
      return std::nullopt;
  }
  return std::nullopt;
}

// Copying a compact cell into an element to read it cost more than the
// rest of a font read together.
std::optional<RichString> Cell::StringContent() const {
  if (const EditableRuns* open = workbook_.OpenRuns(worksheet_, pos_)) return open->ToRichString();
  if (const CompactCell* compact = Compact()) return CompactStringContent(*compact);
  const pugi::xml_node node = Node();
  const NamespaceScope& scope = worksheet_.Scope();
  if (scope.Child(node, "f")) return std::nullopt;
  const std::string_view type = TypeOf(node);
  if (type == "inlineStr") {
    if (const pugi::xml_node is = scope.Child(node, "is")) return ReadRichString(is, scope);
    return std::nullopt;
  }
  if (type == "s") {
    if (const pugi::xml_node v = scope.Child(node, "v")) return workbook_.Strings().At(v.text().as_ullong());
  }
  if (type == "str") {
    if (const pugi::xml_node v = scope.Child(node, "v")) return RichString::Plain(FromXmlText(v.child_value()));
  }
  return std::nullopt;
}

// Of a compact cell only a shared string can be rich, and the table keeps
// its runs.
const RichString* Cell::RichContent(std::optional<RichString>& held) const {
  const CompactCell* compact = workbook_.OpenRuns(worksheet_, pos_) ? nullptr : Compact();
  if (compact) {
    const bool shared = compact->form == CompactCell::Form::Value && compact->IsSharedString();
    return shared ? workbook_.Strings().RichAt(compact->value) : nullptr;
  }
  held = StringContent();
  return held && held->IsRich() ? &*held : nullptr;
}

void Cell::StoreString(RichString text) {
  workbook_.StoreOpenRuns();
  pugi::xml_node node = NodeToChange();
  const NamespaceScope& scope = worksheet_.Scope();
  if (TypeOf(node) == "inlineStr") {
    RewriteRuns(scope.Child(node, "is"), text, scope);
  } else {
    const pugi::xml_node old = scope.Child(node, "v");
    const bool shared = old && TypeOf(node) == "s";
    const std::size_t oldIndex = static_cast<std::size_t>(old.text().as_ullong());
    const std::size_t index = workbook_.AddString(std::move(text));
    if (shared) workbook_.KeepStringChildren(oldIndex, index);
    RemoveContent(node, scope);
    node.append_attribute("t") = "s";
    AddContentElement(node, "v").text().set(static_cast<unsigned long long>(index));
  }
}

void Cell::NoteFormatChanged() {
  worksheet_.MarkContentChanged();
  workbook_.NoteShownChange();
}

Rgb Cell::Interior() const { return workbook_.StyleSheet().InteriorOf(StyleIndex()); }

void Cell::SetInterior(Rgb rgb) {
  RequireWritable();
  SetStyleIndex(workbook_.StyleSheet().WithSolidFill(StyleIndex(), rgb));
  NoteFormatChanged();
}

}  // namespace sheet

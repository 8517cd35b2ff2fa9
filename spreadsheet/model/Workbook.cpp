#include "Workbook.h"

#include <pugixml.hpp>

#include "BlankWorkbook.h"
#include "Cell.h"
#include "ChartCaches.h"
#include "EditableRuns.h"
#include "ListColumns.h"
#include "ListIndex.h"
#include "PartRoles.h"
#include "SharedStrings.h"
#include "SpreadsheetError.h"
#include "Styles.h"
#include "Theme.h"
#include "Worksheet.h"
#include "package/ContentTypes.h"
#include "package/FileFormat.h"
#include "package/NamespaceScope.h"
#include "package/Package.h"
#include "package/PartName.h"
#include "package/Relationships.h"
#include "package/XmlDocument.h"
#include "package/XmlNodes.h"
#include "package/XmlSplit.h"
#include "system/TextCodec.h"
#include "system/Trace.h"
#include "text/StructuredReference.h"
#include "text/UpperCase.h"

namespace sheet {

namespace {

constexpr std::string_view kWorkbookOrder[] = {
    "fileVersion", "fileSharing", "workbookPr", "workbookProtection", "bookViews", "sheets",
    "functionGroups", "externalReferences", "definedNames", "calcPr", "oleSize",
    "customWorkbookViews", "pivotCaches", "smartTagPr", "smartTagTypes", "webPublishing",
    "fileRecoveryPr", "webPublishObjects", "extLst"};

constexpr std::string_view kSharedStringsType =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml";
constexpr std::string_view kStylesType =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml";

[[noreturn]] void NotAWorkbook(const std::string& why) {
  Fail("The file is not a valid workbook: " + why);
}

// The main part of a spreadsheet package, in all its flavours (workbook,
// macro-enabled, template, add-in).
bool IsSpreadsheetMainType(std::string_view type) {
  return type.find("spreadsheetml.sheet.main+xml") != std::string_view::npos ||
         type.find("spreadsheetml.template.main+xml") != std::string_view::npos ||
         type.find("ms-excel.sheet.macroEnabled.main+xml") != std::string_view::npos ||
         type.find("ms-excel.template.macroEnabled.main+xml") != std::string_view::npos ||
         type.find("ms-excel.addin.macroEnabled.main+xml") != std::string_view::npos;
}

// A part whose cells refer to the shared strings: a worksheet, or a part
// the application reads for nothing else, with its cells.
struct StringUser {
  Worksheet* worksheet = nullptr;
  std::string part;
  NamespaceScope scope;  // of a part without a worksheet
  std::vector<pugi::xml_node> cells;
};

// Excel's macro sheets are related by types of Microsoft's own, outside the
// standard's relationship types.
bool IsMacroSheet(const Relationship& relationship) {
  constexpr std::string_view kBase = "http://schemas.microsoft.com/office/2006/relationships/";
  const std::string_view type = relationship.type;
  if (!type.starts_with(kBase)) return false;
  const std::string_view kind = type.substr(kBase.size());
  return kind == "xlMacrosheet" || kind == "xlIntlMacrosheet";
}

// Macro sheets hold cells as worksheets do, and the revision logs of a
// shared workbook the cells whose changes they record (old and new).
std::vector<StringUser> StringUsers(Package& package, const std::string& mainPart,
                                    const std::vector<Worksheet*>& worksheets) {
  std::vector<StringUser> users;
  for (Worksheet* worksheet : worksheets) users.push_back(StringUser{worksheet, {}, {}, {}});
  const auto add = [&](const std::string& part, const auto& collect) {
    if (!package.Has(part)) return;
    const pugi::xml_node root = package.Xml(part).document_element();
    StringUser user{nullptr, package.StoredName(part), NamespaceScope(root), {}};
    collect(root, user.scope, user.cells);
    if (!user.cells.empty()) users.push_back(std::move(user));
  };
  const auto sheetCells = [](const pugi::xml_node& root, const NamespaceScope& scope,
                             std::vector<pugi::xml_node>& cells) {
    for (pugi::xml_node row = scope.Child(scope.Child(root, "sheetData"), "row"); row;
         row = scope.NextSibling(row, "row")) {
      for (pugi::xml_node cell = scope.Child(row, "c"); cell; cell = scope.NextSibling(cell, "c")) {
        cells.push_back(cell);
      }
    }
  };
  const auto recordedCells = [](const pugi::xml_node& root, const NamespaceScope& scope,
                                std::vector<pugi::xml_node>& cells) {
    std::vector<pugi::xml_node> pending{root};
    while (!pending.empty()) {
      const pugi::xml_node node = pending.back();
      pending.pop_back();
      for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element) continue;
        if (scope.Is(child, "nc") || scope.Is(child, "oc")) {
          cells.push_back(child);
        } else {
          pending.push_back(child);
        }
      }
    }
  };
  Relationships& relationships = package.RelationshipsOf(mainPart);
  for (const Relationship& relationship : relationships.All()) {
    if (relationship.external) continue;
    if (IsMacroSheet(relationship)) {
      add(relationships.PartOf(relationship), sheetCells);
    } else if (relationship.IsOfKind("revisionHeaders")) {
      const std::string headers = relationships.PartOf(relationship);
      Relationships& logs = package.RelationshipsOf(headers);
      for (const Relationship& log : logs.All()) {
        if (!log.external && log.IsOfKind("revisionLog")) add(logs.PartOf(log), recordedCells);
      }
    }
  }
  return users;
}

// Every reference to a shared string below `count`: the string's index, a
// setter of another index in its place, and the part it stands in.
template <typename Visit>
void ForEachStringReference(std::vector<StringUser>& users, std::size_t count, const Visit& visit) {
  const auto reference = [&](const pugi::xml_node& cell, StringUser& user) {
    if (std::string_view(cell.attribute("t").value()) != "s") return;
    const NamespaceScope& scope = user.worksheet ? user.worksheet->Scope() : user.scope;
    const pugi::xml_node value = scope.Child(cell, "v");
    const unsigned long long index = value.text().as_ullong(~0ull);
    const auto set = [value](std::size_t renumbered) { value.text().set(static_cast<unsigned long long>(renumbered)); };
    if (value && index < count) visit(static_cast<std::size_t>(index), set, user);
  };
  for (StringUser& user : users) {
    if (user.worksheet) {
      user.worksheet->ForEachCell([&](CellPos, const pugi::xml_node& cell) { reference(cell, user); });
      user.worksheet->ForEachCompactSharedString([&](std::uint32_t& index) {
        const auto set = [&index](std::size_t renumbered) { index = static_cast<std::uint32_t>(renumbered); };
        if (index < count) visit(static_cast<std::size_t>(index), set, user);
      });
    } else {
      for (const pugi::xml_node& cell : user.cells) reference(cell, user);
    }
  }
}

void SetAttribute(pugi::xml_node node, const char* name, const char* value) {
  pugi::xml_attribute attribute = node.attribute(name);
  if (!attribute) attribute = node.append_attribute(name);
  attribute.set_value(value);
}

}  // namespace

struct Workbook::OpenCellRuns {
  Worksheet* worksheet;
  CellPos pos;
  EditableRuns runs;
  bool styledAtLastChange = false;
};

Workbook::Workbook(std::shared_ptr<const std::string> bytes) {
  RequireZipPackage(*bytes);
  package_ = std::make_unique<Package>(std::move(bytes));
  ReadMainPart();
  PartRoles roles(*package_, mainPart_);
  ReadStyles();
  ReadSharedStrings();
  ReadSheets(roles);
}

Workbook::~Workbook() = default;

std::unique_ptr<Workbook> Workbook::CreateBlank() {
  auto workbook = std::make_unique<Workbook>(std::make_shared<const std::string>(BlankWorkbookPackage()));
  workbook->storedFormat_.reset();
  return workbook;
}

pugi::xml_node Workbook::Root() const { return package_->Xml(mainPart_).document_element(); }

void Workbook::ReadMainPart() {
  const auto main = package_->RelationshipsOf("").FirstOfKind("officeDocument");
  if (!main) NotAWorkbook("the package names no main part");
  mainPart_ = package_->StoredName(package_->RelationshipsOf("").PartOf(*main));
  if (!package_->Has(mainPart_)) NotAWorkbook("its main part \"" + mainPart_ + "\" is missing");
  const std::string type = package_->Types().TypeOf(mainPart_);
  if (!IsSpreadsheetMainType(type)) {
    NotAWorkbook("the package is no spreadsheet (its main part is of the type \"" + type + "\")");
  }
  const pugi::xml_node root = Root();
  if (!Is(root, "workbook")) NotAWorkbook("its main part holds no workbook element");
  date1904_ = BoolAttribute(Child(root, "workbookPr"), "date1904", false);
  activeTab_ = Child(Child(root, "bookViews"), "workbookView").attribute("activeTab").as_uint(0);
}

void Workbook::ReadStyles() {
  Palette palette;
  Relationships& relationships = package_->RelationshipsOf(mainPart_);
  if (const auto theme = relationships.FirstOfKind("theme")) {
    const std::string part = relationships.PartOf(*theme);
    if (package_->Has(part)) ReadThemeColors(package_->Xml(part), palette);
  }
  pugi::xml_document* xml = nullptr;
  // A styles relationship to a missing part keeps its place: the part is
  // made there when the workbook first needs it.
  if (const auto styles = relationships.FirstOfKind("styles")) {
    stylesPart_ = relationships.PartOf(*styles);
    if (package_->Has(stylesPart_)) xml = &package_->Xml(stylesPart_);
  }
  if (!xml) {
    defaultStyles_ = ParseXml(DefaultStylesXml(std::string(NamespaceUriOf(Root()))), "styles");
    xml = defaultStyles_.get();
  }
  styles_ = std::make_unique<Styles>(*xml, std::move(palette));
}

void Workbook::ReadSharedStrings() {
  Relationships& relationships = package_->RelationshipsOf(mainPart_);
  pugi::xml_document* xml = nullptr;
  if (const auto strings = relationships.FirstOfKind("sharedStrings")) {
    stringsPart_ = relationships.PartOf(*strings);
    if (package_->Has(stringsPart_)) xml = &package_->Xml(stringsPart_);
  }
  strings_ = std::make_unique<SharedStrings>(xml);
  if (xml) WriteStringsThroughTable();
}

// The table holds appended entries without elements and writes them itself.
void Workbook::WriteStringsThroughTable() {
  package_->WriteChildrenWith(stringsPart_, package_->Xml(stringsPart_).document_element(),
                              [strings = strings_.get()](pugi::xml_writer& out) { strings->WriteItems(out); });
}

void Workbook::ReadSheets(PartRoles& roles) {
  Relationships& relationships = package_->RelationshipsOf(mainPart_);
  const pugi::xml_node list = Child(Root(), "sheets");
  for (pugi::xml_node entry = Child(list, "sheet"); entry; entry = NextSibling(entry, "sheet")) {
    Sheet sheet{win::Utf8ToUtf16(entry.attribute("name").value()), nullptr};
    const std::string id = RelationshipIdAttribute(entry).value();
    const auto relationship = relationships.ById(id);
    if (!relationship) {
      NotAWorkbook("the sheet \"" + win::Utf16ToUtf8(sheet.name) + "\" has no part");
    }
    if (relationship->IsOfKind("worksheet")) {
      roles.ClaimSheet(relationships, *relationship);
      const std::string part = relationships.PartOf(*relationship);
      roles.CheckSheetRelationships(part);
      const std::string_view state = entry.attribute("state").value();
      sheet.worksheet = ReadWorksheet(part, sheet.name, !state.empty() && state != "visible");
      hasFormulas_ = hasFormulas_ || sheet.worksheet->HasFormulas();
    }
    sheets_.push_back(std::move(sheet));
  }
  if (sheets_.empty()) NotAWorkbook("it has no sheets");
  if (activeTab_ >= sheets_.size()) activeTab_ = 0;
  loadedActiveTab_ = activeTab_;
}

// A sheet is read from its text in pieces where the text allows it (see
// XmlSplit.h), so that the DOM of all its cells never exists at once; the
// sheet then writes its rows itself.  A sheet whose pieces cannot be read
// is read whole, which says what is wrong with it.
std::unique_ptr<Worksheet> Workbook::ReadWorksheet(const std::string& part, const std::u16string& name, bool hidden) {
  const std::string stored = package_->StoredName(part);
  if (const std::optional<std::string> text = package_->UnparsedText(part)) {
    if (auto worksheet = ReadWorksheetInPieces(part, *text, name, hidden)) return worksheet;
    package_->AdoptXml(part, ParseXml(*text, stored));
  }
  return std::make_unique<Worksheet>(package_->Xml(part), stored, name, hidden, strings_->Count(),
                                     styles_->CellFormatCount());
}

std::unique_ptr<Worksheet> Workbook::ReadWorksheetInPieces(const std::string& part, std::string_view text,
                                                           const std::u16string& name, bool hidden) {
  const std::optional<SplitXml> split = SplitAtElement(text, "sheetData");
  if (!split) return nullptr;
  try {
    const std::string stored = package_->StoredName(part);
    pugi::xml_document& outer = package_->AdoptXml(part, ParseXml(split->outer, stored));
    const pugi::xml_node data = Child(outer.document_element(), "sheetData");
    // The element cut must be the sheet's own.
    if (!data || data.first_child() || data.offset_debug() != static_cast<std::ptrdiff_t>(split->elementAt + 1)) {
      return nullptr;
    }
    auto worksheet = std::make_unique<Worksheet>(outer, stored, name, hidden, strings_->Count(),
                                                 styles_->CellFormatCount(), split->content);
    package_->WriteChildrenWith(part, data, [sheet = worksheet.get()](pugi::xml_writer& out) { sheet->WriteRows(out); });
    return worksheet;
  } catch (const Worksheet::RowsUnreadable&) {
    return nullptr;
  } catch (const ole::AutomationError&) {
    return nullptr;
  }
}

bool Workbook::HasSheetNamed(std::u16string_view name) const {
  for (const Sheet& sheet : sheets_) {
    if (EqualIgnoringCase(sheet.name, name)) return true;
  }
  return false;
}

Worksheet* Workbook::SheetAtTab(std::size_t tab) const {
  return tab < sheets_.size() ? sheets_[tab].worksheet.get() : nullptr;
}

std::size_t Workbook::TabOf(const Worksheet& worksheet) const {
  for (std::size_t tab = 0; tab < sheets_.size(); ++tab) {
    if (sheets_[tab].worksheet.get() == &worksheet) return tab;
  }
  return 0;
}

std::size_t Workbook::WorksheetCount() const {
  std::size_t count = 0;
  for (const Sheet& sheet : sheets_) {
    if (sheet.worksheet) ++count;
  }
  return count;
}

Worksheet& Workbook::WorksheetAt(std::size_t index) const {
  for (const Sheet& sheet : sheets_) {
    if (!sheet.worksheet) continue;
    if (index-- == 0) return *sheet.worksheet;
  }
  Fail(ole::DISP_E_BADINDEX, "Subscript out of range");
}

pugi::xml_node Workbook::RequireBookView() {
  pugi::xml_node views = RequireChildInOrder(Root(), "bookViews", kWorkbookOrder);
  if (pugi::xml_node view = Child(views, "workbookView")) return view;
  return AppendElement(views, "workbookView");
}

void Workbook::Activate(const Worksheet& worksheet) {
  const std::size_t tab = TabOf(worksheet);
  if (tab == activeTab_) return;
  activeTab_ = tab;
  SetAttribute(RequireBookView(), "activeTab", std::to_string(tab).c_str());
  // Activating a sheet selects its tab alone.
  for (const Sheet& sheet : sheets_) {
    if (sheet.worksheet) sheet.worksheet->View().SetTabSelected(sheet.worksheet.get() == &worksheet);
  }
  NoteShownChange();
}

Relationships& Workbook::RelationshipsOf(const Worksheet& worksheet) {
  return package_->RelationshipsOf(worksheet.Part());
}

// A new part never takes the name of one the package holds already.
void Workbook::RequireStringsPart() {
  if (strings_->HasPart()) return;
  const bool related = !stringsPart_.empty();
  if (!related) stringsPart_ = package_->FreePartName(FolderOf(mainPart_), "sharedStrings", ".xml");
  // A new part declares the workbook's namespace as its default, whatever
  // prefix the workbook part gives it.
  const std::string ns(NamespaceUriOf(Root()));
  pugi::xml_document& xml = package_->AddXmlPart(
      stringsPart_, ParseXml(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?><sst xmlns=")" +
                               ns + R"(" count="0" uniqueCount="0"/>)",
                           stringsPart_));
  if (!related) package_->RelationshipsOf(mainPart_).Add("sharedStrings", TargetFor(mainPart_, stringsPart_), false);
  package_->Types().SetOverride(stringsPart_, kSharedStringsType);
  strings_->BindPart(&xml);
  WriteStringsThroughTable();
}

EditableRuns* Workbook::OpenRuns(const Worksheet& worksheet, CellPos pos) {
  if (!openRuns_ || openRuns_->worksheet != &worksheet || openRuns_->pos != pos) return nullptr;
  return &openRuns_->runs;
}

EditableRuns& Workbook::OpenRunsOf(Worksheet& worksheet, CellPos pos, const RichString& text) {
  StoreOpenRuns();
  openRuns_ = std::make_unique<OpenCellRuns>(OpenCellRuns{&worksheet, pos, EditableRuns(text)});
  return openRuns_->runs;
}

void Workbook::NoteOpenRunsChanged(bool cellStyled) {
  if (openRuns_) openRuns_->styledAtLastChange = cellStyled;
}

// Taken out first: storing adds a string, which would store them again.  A
// store that fails keeps them open.  A style the cell took after their last
// change (a fill) stays after its type, where it stood when every change
// stored the string.
void Workbook::StoreOpenRuns() {
  if (!openRuns_) return;
  std::unique_ptr<OpenCellRuns> open = std::move(openRuns_);
  try {
    Cell cell(*this, *open->worksheet, open->pos);
    cell.StoreString(open->runs.ToRichString());
    if (!open->styledAtLastChange) cell.MoveStyleLast();
  } catch (...) {
    if (!openRuns_) openRuns_ = std::move(open);
    throw;
  }
}

std::size_t Workbook::AddString(RichString text) {
  StoreOpenRuns();
  RequireStringsPart();
  return strings_->Add(std::move(text));
}

void Workbook::KeepStringChildren(std::size_t from, std::size_t to) { strings_->KeepOtherChildren(from, to); }

std::size_t Workbook::AddPlainString(std::u16string_view text) {
  StoreOpenRuns();
  RequireStringsPart();
  return strings_->AddPlain(text);
}

void Workbook::NoteCellChanged(Worksheet& worksheet, bool formulaTouched) {
  worksheet.MarkContentChanged();
  contentChanged_ = true;
  formulasChanged_ = formulasChanged_ || formulaTouched;
  hasFormulas_ = hasFormulas_ || formulaTouched;
  NoteShownChange();
}

// Only the strings that cells still use are written, renumbered in their
// order, as Excel writes the table: a text that a write replaced must not
// stay in the file.  Every part whose cells refer to the table follows the
// new numbers.
void Workbook::CompactStrings() {
  if (!strings_->HasPart() || (!contentChanged_ && !strings_->Changed())) return;
  std::vector<Worksheet*> worksheets;
  for (const Sheet& sheet : sheets_) {
    if (sheet.worksheet) worksheets.push_back(sheet.worksheet.get());
  }
  std::vector<StringUser> users = StringUsers(*package_, mainPart_, worksheets);
  const std::size_t count = strings_->Count();
  std::vector<bool> used(count, false);
  std::size_t references = 0;
  ForEachStringReference(users, count, [&](std::size_t index, const auto&, StringUser&) {
    used[index] = true;
    ++references;
  });
  const bool appended = strings_->Changed();
  const std::vector<std::size_t> renumbered = strings_->Compact(used);
  const bool dropped = strings_->Count() != count;
  if (dropped) {
    ForEachStringReference(users, count, [&](std::size_t index, const auto& set, StringUser& user) {
      if (renumbered[index] == index) return;
      set(renumbered[index]);
      if (user.worksheet) {
        user.worksheet->MarkContentChanged();
      } else {
        package_->MarkChanged(user.part);
      }
    });
  }
  if (strings_->SetReferenceCount(references) || appended || dropped) package_->MarkChanged(stringsPart_);
}

void Workbook::RequireStylesPart() {
  if (!defaultStyles_) {
    package_->MarkChanged(stylesPart_);
    return;
  }
  const bool related = !stylesPart_.empty();
  if (!related) stylesPart_ = package_->FreePartName(FolderOf(mainPart_), "styles", ".xml");
  package_->AddXmlPart(stylesPart_, std::move(defaultStyles_));
  if (!related) package_->RelationshipsOf(mainPart_).Add("styles", TargetFor(mainPart_, stylesPart_), false);
  package_->Types().SetOverride(stylesPart_, kStylesType);
}

// The chain lists formula cells in calculation order; once formulas change
// it is stale, and the application that opens the file rebuilds it.
void Workbook::DropCalcChain() {
  Relationships& relationships = package_->RelationshipsOf(mainPart_);
  while (const auto chain = relationships.FirstOfKind("calcChain")) {
    const std::string part = relationships.PartOf(*chain);
    if (package_->Has(part)) package_->Remove(part);
    relationships.Remove(chain->id);
  }
}

// There is no calculation here: formulas are written without a value and
// cached results of formulas that depend on changed cells are stale, so the
// next application that opens the file is told to calculate everything.
void Workbook::MarkFullCalcOnLoad() {
  if (calcFlagSet_) return;
  pugi::xml_node calc = RequireChildInOrder(Root(), "calcPr", kWorkbookOrder);
  SetAttribute(calc, "fullCalcOnLoad", "1");
  calcFlagSet_ = true;
}

ListIndex& Workbook::Lists() {
  if (lists_) return *lists_;
  lists_ = std::make_unique<ListIndex>();
  for (const Sheet& sheet : sheets_) {
    if (!sheet.worksheet) continue;
    Relationships& relationships = RelationshipsOf(*sheet.worksheet);
    for (const Relationship& relationship : relationships.All()) {
      if (relationship.external || !relationship.IsOfKind("table")) continue;
      // A list part that cannot be read is one no write can keep right
      // either; the cells around it are written as any others.
      try {
        const std::string part = relationships.PartOf(relationship);
        if (package_->Has(part)) lists_->Add(*sheet.worksheet, part, package_->Xml(part).document_element());
      } catch (const ole::AutomationError&) {
        win::TraceDroppedError("Workbook::Lists");
      }
    }
  }
  return *lists_;
}

void Workbook::RenameListColumn(List& list, std::size_t column, const std::u16string& name) {
  ListIndex& lists = Lists();
  const std::u16string old = list.ColumnName(column);
  list.SetColumnName(column, name);
  package_->MarkChanged(list.part);
  const auto renamed = [&](std::u16string_view formula, std::u16string_view host) -> std::optional<std::u16string> {
    const std::u16string written = u"=" + std::u16string(formula);
    std::u16string result = sheet::RenameListColumn(written, host, list.name, old, name);
    if (result == written) return std::nullopt;
    return result.substr(1);
  };
  const auto renameText = [&](pugi::xml_node node, std::u16string_view host) {
    const auto result = renamed(win::Utf8ToUtf16(node.child_value()), host);
    if (result) node.text().set(win::Utf16ToUtf8(*result).c_str());
    return result.has_value();
  };

  for (const Sheet& sheet : sheets_) {
    if (!sheet.worksheet) continue;
    const Worksheet& worksheet = *sheet.worksheet;
    const bool changed = sheet.worksheet->RewriteFormulas([&](CellPos pos, std::u16string_view formula) {
      const List* host = lists.Holding(worksheet, pos);
      return renamed(formula, host ? std::u16string_view(host->name) : std::u16string_view{});
    });
    contentChanged_ = contentChanged_ || changed;
  }
  bool namesChanged = false;
  for (pugi::xml_node defined = Child(Child(Root(), "definedNames"), "definedName"); defined;
       defined = NextSibling(defined, "definedName")) {
    namesChanged = renameText(defined, {}) || namesChanged;
  }
  if (namesChanged) package_->MarkChanged(mainPart_);
  for (List& other : lists.All()) {
    bool changed = false;
    for (const pugi::xml_node& tableColumn : other.columns) {
      for (const char* element : {"calculatedColumnFormula", "totalsRowFormula"}) {
        if (const pugi::xml_node formula = Child(tableColumn, element)) {
          changed = renameText(formula, other.name) || changed;
        }
      }
    }
    if (changed) package_->MarkChanged(other.part);
  }
}

// Writes keep every header cell and its column's name alike; a file that
// came with them apart gets names that follow the header cells, so that
// Excel keeps the list, and the formulas follow the names.
void Workbook::NameListColumnsAfterHeaders(Worksheet& worksheet) {
  for (List& list : Lists().All()) {
    if (list.sheet != &worksheet) continue;
    // A column's name is its header's text as stored, whatever its number
    // format shows.
    const auto headerText = [&](CellPos pos) {
      const Cell cell(*this, worksheet, pos);
      CellValue value = cell.Value();
      return value.kind == CellValue::Kind::Text ? std::move(value.text) : cell.Text();
    };
    for (const auto& [column, name] : ColumnsNamedOtherwise(list, headerText)) RenameListColumn(list, column, name);
  }
}

// The charts of every sheet (through the sheets' drawings).  A part that
// cannot be reached or read is left as the file has it.
void Workbook::RefreshChartCaches() {
  const CellTextOf textOf = [&](std::u16string_view name, CellPos pos) -> std::optional<std::u16string> {
    for (const Sheet& sheet : sheets_) {
      if (sheet.worksheet && EqualIgnoringCase(sheet.name, name)) return Cell(*this, *sheet.worksheet, pos).Text();
    }
    return std::nullopt;
  };
  const auto targets = [&](const std::string& part, std::string_view kind) {
    std::vector<std::string> parts;
    Relationships& relationships = package_->RelationshipsOf(part);
    for (const Relationship& relationship : relationships.All()) {
      if (relationship.external || !relationship.IsOfKind(kind)) continue;
      try {
        std::string target = relationships.PartOf(relationship);
        if (package_->Has(target)) parts.push_back(std::move(target));
      } catch (const ole::AutomationError&) {
        win::TraceDroppedError("Workbook::RefreshChartCaches: a part");
      }
    }
    return parts;
  };
  std::vector<std::string> sheetParts = targets(mainPart_, "worksheet");
  for (std::string& chartsheet : targets(mainPart_, "chartsheet")) sheetParts.push_back(std::move(chartsheet));
  for (const std::string& sheetPart : sheetParts) {
    for (const std::string& drawing : targets(sheetPart, "drawing")) {
      for (const std::string& chart : targets(drawing, "chart")) {
        try {
          if (RefreshChartTexts(package_->Xml(chart).document_element(), textOf)) package_->MarkChanged(chart);
        } catch (const ole::AutomationError&) {
          win::TraceDroppedError("Workbook::RefreshChartCaches: a chart");
        }
      }
    }
  }
}

std::string Workbook::Save() {
  StoreOpenRuns();
  // Before the parts are chosen: a column named anew renames references on
  // other sheets, renumbered strings change the sheets that use them, and
  // copies of cells' texts elsewhere go or follow the cells.
  for (const Sheet& sheet : sheets_) {
    if (sheet.worksheet && sheet.worksheet->ContentChanged()) NameListColumnsAfterHeaders(*sheet.worksheet);
  }
  if (contentChanged_) {
    for (const Sheet& sheet : sheets_) {
      if (sheet.worksheet) sheet.worksheet->DropTextResults();
    }
    RefreshChartCaches();
  }
  CompactStrings();
  if (styles_->Changed()) RequireStylesPart();
  for (const Sheet& sheet : sheets_) {
    if (!sheet.worksheet || !sheet.worksheet->NeedsWrite()) continue;
    sheet.worksheet->PrepareSave();
    package_->MarkChanged(sheet.worksheet->Part());
  }
  if (formulasChanged_) DropCalcChain();
  if (contentChanged_ && hasFormulas_) MarkFullCalcOnLoad();
  if (calcFlagSet_ || activeTab_ != loadedActiveTab_) package_->MarkChanged(mainPart_);
  return package_->Save();
}

}  // namespace sheet

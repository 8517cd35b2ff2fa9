#include "Workbook.h"

#include <pugixml.hpp>

#include "BlankWorkbook.h"
#include "Cell.h"
#include "EditableRuns.h"
#include "ListColumns.h"
#include "PartRoles.h"
#include "SharedStrings.h"
#include "SpreadsheetError.h"
#include "Styles.h"
#include "Theme.h"
#include "Worksheet.h"
#include "package/ContentTypes.h"
#include "package/FileFormat.h"
#include "package/Package.h"
#include "package/PartName.h"
#include "package/Relationships.h"
#include "package/XmlDocument.h"
#include "package/XmlNodes.h"
#include "system/TextCodec.h"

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
      sheet.worksheet = std::make_unique<Worksheet>(package_->Xml(part), package_->StoredName(part),
                                                    sheet.name, !state.empty() && state != "visible",
                                                    strings_->Count(), styles_->CellFormatCount());
      hasFormulas_ = hasFormulas_ || sheet.worksheet->HasFormulas();
    }
    sheets_.push_back(std::move(sheet));
  }
  if (sheets_.empty()) NotAWorkbook("it has no sheets");
  if (activeTab_ >= sheets_.size()) activeTab_ = 0;
  loadedActiveTab_ = activeTab_;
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

// Appended strings that no cell uses any more (a cell rewritten twice) are
// dropped, and the cells of the rewritten sheets renumbered; only those
// sheets can refer to appended strings.
void Workbook::CompactStrings() {
  if (!strings_->Changed()) return;
  const std::size_t original = strings_->OriginalCount();
  std::vector<bool> used(strings_->Count() - original, false);
  std::vector<std::pair<const Worksheet*, pugi::xml_node>> appendedUsers;
  std::size_t references = 0;
  for (const Sheet& sheet : sheets_) {
    if (!sheet.worksheet) continue;
    if (!sheet.worksheet->ContentChanged()) {
      references += sheet.worksheet->LoadedStringReferences();
      continue;
    }
    sheet.worksheet->ForEachCell([&](CellPos, const pugi::xml_node& cell) {
      if (std::string_view(cell.attribute("t").value()) != "s") return;
      ++references;
      const std::size_t index = sheet.worksheet->Scope().Child(cell, "v").text().as_ullong(0);
      if (index < original || index - original >= used.size()) return;
      used[index - original] = true;
      appendedUsers.emplace_back(sheet.worksheet.get(), cell);
    });
  }
  const std::vector<std::size_t> renumbered = strings_->Compact(used);
  for (const auto& [worksheet, cell] : appendedUsers) {
    pugi::xml_text value = worksheet->Scope().Child(cell, "v").text();
    value.set(static_cast<unsigned long long>(renumbered[value.as_ullong() - original]));
  }
  strings_->SetReferenceCount(references);
  package_->MarkChanged(stringsPart_);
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

// A changed header cell renames its list's column, as it does in Excel,
// which would otherwise take the file for damaged and drop the list.
void Workbook::NameListColumnsAfterHeaders(Worksheet& worksheet) {
  Relationships& relationships = RelationshipsOf(worksheet);
  for (const Relationship& relationship : relationships.All()) {
    if (relationship.external || !relationship.IsOfKind("table")) continue;
    const std::string part = relationships.PartOf(relationship);
    if (!package_->Has(part)) continue;
    const auto headerText = [&](CellPos pos) { return Cell(*this, worksheet, pos).Text(); };
    if (NameColumnsAfterHeaders(package_->Xml(part).document_element(), headerText)) {
      package_->MarkChanged(part);
    }
  }
}

std::string Workbook::Save() {
  StoreOpenRuns();
  CompactStrings();
  if (styles_->Changed()) RequireStylesPart();
  for (const Sheet& sheet : sheets_) {
    if (!sheet.worksheet || !sheet.worksheet->NeedsWrite()) continue;
    if (sheet.worksheet->ContentChanged()) NameListColumnsAfterHeaders(*sheet.worksheet);
    sheet.worksheet->PrepareSave();
    package_->MarkChanged(sheet.worksheet->Part());
  }
  if (formulasChanged_) DropCalcChain();
  if (contentChanged_ && hasFormulas_) MarkFullCalcOnLoad();
  if (calcFlagSet_ || activeTab_ != loadedActiveTab_) package_->MarkChanged(mainPart_);
  return package_->Save();
}

}  // namespace sheet

/*
 * Reads the first sheet view's tab flag, active cell and selection into a state kept in three
 * copies: the one being edited, the one read from the file, and the one last written to the part.
 * Most edits change only the state, but SetTabSelected writes its attribute at once. WriteBack
 * puts the active cell and selection into the XML only when they differ from what was last
 * written.
 */
#include "SheetView.h"

#include <algorithm>

#include "SheetSchema.h"
#include "package/XmlNodes.h"

namespace sheet {

SheetView::SheetView(pugi::xml_node worksheet) : worksheet_(worksheet) {
  Read();
  loaded_ = state_;
  written_ = state_;
}

pugi::xml_node SheetView::View() const {
  return Child(Child(worksheet_, "sheetViews"), "sheetView");
}

pugi::xml_node SheetView::RequireView() {
  if (pugi::xml_node view = View()) return view;
  pugi::xml_node views = RequireChildInOrder(worksheet_, "sheetViews", kWorksheetOrder);
  pugi::xml_node view = AppendElement(views, "sheetView");
  view.append_attribute("workbookViewId") = 0;
  return view;
}

// The selection of the active pane: with split or frozen panes each pane
// has its own, named after the pane.
pugi::xml_node SheetView::Selection(pugi::xml_node view) const {
  const std::string_view activePane = Child(view, "pane").attribute("activePane").value();
  pugi::xml_node first;
  for (pugi::xml_node selection = Child(view, "selection"); selection;
       selection = NextSibling(selection, "selection")) {
    const std::string_view pane = selection.attribute("pane").value();
    if (pane == activePane || (activePane.empty() && pane == "topLeft")) return selection;
    if (!first) first = selection;
  }
  // With no active pane named, the top-left pane's selection is used, else the first selection.
  // With an active pane named, only that pane's own selection counts, and none is found when it
  // lacks one.
  return activePane.empty() ? first : pugi::xml_node{};
}

void SheetView::Read() {
  const pugi::xml_node view = View();
  state_.tabSelected = BoolAttribute(view, "tabSelected", false);
  const pugi::xml_node selection = Selection(view);
  // An unreadable active cell leaves the state's default position.
  if (const auto active = ParseCellPos(selection.attribute("activeCell").value())) {
    state_.activeCell = *active;
  }
  const auto areas = ParseAreaList(selection.attribute("sqref").value());
  if (areas && !areas->empty()) {
    state_.selection = *areas;
  } else {
    // Without a readable, non-empty selection, the active cell alone is selected.
    state_.selection = {CellArea{state_.activeCell, state_.activeCell}};
  }
}

void SheetView::WriteSelection() {
  pugi::xml_node view = RequireView();
  pugi::xml_node selection = Selection(view);
  if (!selection) {
    selection = InsertElementInOrder(view, "selection", kSheetViewOrder);
    const std::string_view activePane = Child(view, "pane").attribute("activePane").value();
    // A selection made for a split or frozen view names the active pane, so that Selection finds
    // it again.
    if (!activePane.empty()) selection.append_attribute("pane") = std::string(activePane).c_str();
  }
  auto set = [&](const char* name, const std::string& value) {
    pugi::xml_attribute attribute = selection.attribute(name);
    if (!attribute) attribute = selection.append_attribute(name);
    attribute.set_value(value.c_str());
  };
  std::string sqref;
  for (const CellArea& area : state_.selection) {
    if (!sqref.empty()) sqref.push_back(' ');
    sqref += AreaText(area);
  }
  set("activeCell", CellPosText(state_.activeCell));
  set("sqref", sqref);
}

void SheetView::WriteBack() {
  // The comparison is against the last write, not the file. A view that was written and then moved
  // back to its loaded state is written again.
  if (state_.activeCell == written_.activeCell && state_.selection == written_.selection) return;
  WriteSelection();
  written_ = state_;
}

void SheetView::Activate(CellPos cell) {
  const bool inside = std::any_of(state_.selection.begin(), state_.selection.end(),
                                  [&](const CellArea& area) { return area.Contains(cell); });
  // With B2:C3 selected, activating C3 keeps that area as the selection, while activating D4 makes
  // D4 alone the selection.
  if (!inside) state_.selection = {CellArea{cell, cell}};
  state_.activeCell = cell;
}

void SheetView::Select(CellPos cell) {
  state_.selection = {CellArea{cell, cell}};
  state_.activeCell = cell;
}

void SheetView::SetSelection(std::vector<CellArea> areas, CellPos active) {
  const bool inside =
      std::any_of(areas.begin(), areas.end(), [&](const CellArea& area) { return area.Contains(active); });
  if (!inside) areas = {CellArea{active, active}};
  state_.selection = std::move(areas);
  state_.activeCell = active;
}

void SheetView::SetTabSelected(bool selected) {
  // The tab flag is written at once rather than by WriteBack. Clearing it removes the attribute
  // instead of writing 0.
  if (state_.tabSelected == selected) return;
  state_.tabSelected = selected;
  pugi::xml_node view = RequireView();
  pugi::xml_attribute attribute = view.attribute("tabSelected");
  if (selected) {
    if (!attribute) attribute = view.append_attribute("tabSelected");
    attribute.set_value("1");
  } else if (attribute) {
    view.remove_attribute(attribute);
  }
}

}  // namespace sheet

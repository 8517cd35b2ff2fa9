// The view of a worksheet that the file keeps: whether its tab is selected,
// its active cell and its selection (of the first window, in its active
// pane).  Saves compare it with the view the file was read with, so a view
// that ends where it began leaves the part untouched.
#pragma once

#include <string>
#include <vector>

#include <pugixml.hpp>

#include "CellRange.h"

namespace sheet {

class SheetView {
 public:
  explicit SheetView(pugi::xml_node worksheet);

  CellPos ActiveCell() const { return state_.activeCell; }
  // Excel's rule: a cell inside the selection becomes the active cell and
  // the selection stays; any other cell becomes the selection as well.
  void Activate(CellPos cell);
  void Select(CellPos cell);
  // A selection of areas, as a user makes it in a view; the active cell is
  // one of its cells (else the selection becomes the active cell alone).
  void SetSelection(std::vector<CellArea> areas, CellPos active);
  const std::vector<CellArea>& SelectedAreas() const { return state_.selection; }
  void SetTabSelected(bool selected);

  bool Changed() const { return state_ != loaded_; }
  // Writes the active cell and selection into the part when they differ
  // from what it holds; before a save, since the search moves the active
  // cell at every cell it visits.
  void WriteBack();

 private:
  struct State {
    bool tabSelected = false;
    CellPos activeCell;
    std::vector<CellArea> selection;
    friend bool operator==(const State&, const State&) = default;
  };

  pugi::xml_node View() const;
  pugi::xml_node RequireView();
  pugi::xml_node Selection(pugi::xml_node view) const;
  void Read();
  void WriteSelection();

  pugi::xml_node worksheet_;
  State state_;
  State loaded_;
  State written_;  // as the part holds it
};

}  // namespace sheet

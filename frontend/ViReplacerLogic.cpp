/*
 * Keeps the main window's rules that need no drawing. It turns the search controls into bits of a
 * control word and reads them back. It maps run states, result codes and version numbers to
 * translated texts through Translator(). It works out the path column's width from the room the
 * other parts of the group take. Each function stands alone and works only from its arguments,
 * apart from the translator's texts.
 */
#include "ViReplacerLogic.h"

#include "GridCellPainter.h"
#include "TextIds.h"
#include "tables.h"
#include "translator.h"

namespace {

// Both search-in bits, cleared together so that a choice of values leaves neither bit set.
constexpr std::int32_t kSearchBits = sfHyperlinks | sfFormulas;

// Sets the bit when on is true and clears it otherwise; every other bit of the word stays as it
// was.
std::int32_t WithBit(std::int32_t word, std::uint32_t bit, bool on) {
  const auto mask = static_cast<std::int32_t>(bit);
  return on ? (word | mask) : (word & ~mask);
}

bool Has(std::int32_t word, std::uint32_t bit) { return (static_cast<std::uint32_t>(word) & bit) != 0; }

// The year name of a major version, or null for one without a name.
const char* VersionYear(std::int32_t version) {
  switch (version) {
    case 8: return "97";
    case 9: return "2000";
    case 10: return "2002";
    case 11: return "2003";
    case 12: return "2007";
    case 14: return "2010";
    default: return nullptr;
  }
}

}  // namespace

std::int32_t CollectSearchWord(std::int32_t Word, const TSearchControls& Controls) {
  // Clearing both bits first matters: a change from formulas to hyperlinks would otherwise leave
  // both bits set, and reading the word back would show that as values.
  Word &= ~kSearchBits;
  if (Controls.SearchIn == siFormulas) Word |= static_cast<std::int32_t>(sfFormulas);
  if (Controls.SearchIn == siHyperlinks) Word |= static_cast<std::int32_t>(sfHyperlinks);
  Word = WithBit(Word, sfCaseSensitive, Controls.CaseSensitive);
  Word = WithBit(Word, sfWholeWord, Controls.WholeWord);
  Word = WithBit(Word, sfWholeCell, Controls.WholeCell);
  Word = WithBit(Word, sfJustFind, Controls.JustFind);
  return Word;
}

TSearchControls SearchControlsFromWord(std::int32_t Word) {
  // Hyperlinks alone give 2 and formulas alone give 1. Both bits give 3 and no bits give 0, and
  // either of these falls to values.
  const int k = (Has(Word, sfHyperlinks) ? 2 : 0) + (Has(Word, sfFormulas) ? 1 : 0);
  TSearchControls controls;
  controls.SearchIn = k == 1 ? siFormulas : k == 2 ? siHyperlinks : siValues;
  controls.CaseSensitive = Has(Word, sfCaseSensitive);
  controls.WholeWord = Has(Word, sfWholeWord);
  controls.JustFind = Has(Word, sfJustFind);
  controls.WholeCell = Has(Word, sfWholeCell);
  return controls;
}

bool StartAndEditEnabled(const std::string& TablePath, bool RunGoesOn) {
  return !TablePath.empty() && !RunGoesOn;
}

std::int64_t CountedSize(std::int64_t Size) { return Size < 0 ? 0 : Size; }

std::int32_t EndOfRunTextId(TReplacerState State) {
  switch (State) {
    case rsAborted: return txtOperationAborted;
    case rsCompleted: return txtOperationCompleted;
    case rsTableOpenError: return txtTableOpenError;
    case rsExcelStartError: return txtExcelStartError;
    // A table that failed its check shows the request to choose a table, not an error text.
    case rsTableCheckError: return txtChooseTable;
    case rsRunning: break;
  }
  // A run that ended by a failure that escaped it: the worker marks such a
  // run aborted, so this stands only for a state no run should end in.
  return txtOperationAborted;
}

std::string ExcelVersionLabel(std::int32_t Version) {
  // Version 0 means no spreadsheet program was found. A number that has no year name, such as 13,
  // gives the "latest" text.
  if (Version == 0) return Translator().GetText(txtExcelNotDetected);
  const char* year = VersionYear(Version);
  if (year == nullptr) return Translator().GetText(txtLatestExcelDetected);
  std::string label = Translator().GetText(txtExcelDetected);
  // Version 12 puts "2007" in place of the first "%s". A translated text without "%s" is returned
  // as it stands.
  const std::size_t placeholder = label.find("%s");
  if (placeholder != std::string::npos) label.replace(placeholder, 2, year);
  return label;
}

std::string FileStatusText(std::int32_t ResultCode, std::int32_t StepCode) {
  switch (ResultCode) {
    case rcFailed: {
      std::string text = Translator().GetText(txtFailed);
      // A step code of 5 gives the failed text plus "_5" and then the red marker. A step code of
      // zero adds no suffix.
      if (StepCode != 0) text += "_" + std::to_string(StepCode);
      return text + kRedMarker;
    }
    case rcSuccess: return std::string(Translator().GetText(txtSuccessful)) + kGreenMarker;
    case rcUnchanged: return Translator().GetText(txtUnchanged);
    case rcNotSupported: return std::string(Translator().GetText(txtNotSupported)) + kRedMarker;
    case rcProtected: return std::string(Translator().GetText(txtProtected)) + kRedMarker;
    // An unknown result code leaves the status cell empty.
    default: return {};
  }
}

int PathColumnWidth(const TPathColumnRoom& Room) {
  const int reserve = Room.ScrollBarWidth + 4 * Room.EdgeWidth + Room.OtherColumnsWidth +
                      Room.GridLineWidth * Room.ColumnCount;
  // When the reserve reaches or passes the group's width, the column keeps its current width
  // rather than going to zero or below.
  return reserve < Room.GroupWidth ? Room.GroupWidth - reserve : Room.CurrentWidth;
}

bool ForwardsToHost(win::WPARAM Command) {
  return Command == win::SC_MINIMIZE || Command == win::SC_RESTORE;
}

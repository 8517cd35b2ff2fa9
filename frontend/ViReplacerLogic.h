// The main window's rules that need no pixels: the search control word and
// the controls that show it, which buttons a run leaves enabled, the texts
// of a run's end, of a file's status and of the spreadsheet's version, the
// width of the path column, and which system commands reach the host.
#pragma once

#include <cstdint>
#include <string>

#include "PerformReplace.h"
#include "system/Messages.h"

// Window title; also the caption of the window's message boxes.
inline constexpr const char* kViewReplacerTitle = "Fennick for MS Excel V2.5";

// The search choices of the window.
enum TSearchIn : int { siValues = 0, siFormulas = 1, siHyperlinks = 2 };

struct TSearchControls {
  int SearchIn = siValues;
  bool CaseSensitive = false;
  bool WholeWord = false;
  bool WholeCell = false;
  bool JustFind = false;
};

// The word with the controls' bits put in; every other bit stays.
std::int32_t CollectSearchWord(std::int32_t Word, const TSearchControls& Controls);
// The controls as a word sets them: both search bits at once mean values.
TSearchControls SearchControlsFromWord(std::int32_t Word);

// Start and Edit: a table path, and no run going on.
bool StartAndEditEnabled(const std::string& TablePath, bool RunGoesOn);

// A size as the totals count it: one that could not be read (-1) adds
// nothing, though its row shows it.
std::int64_t CountedSize(std::int64_t Size);

// The status line's text id at a run's end.
std::int32_t EndOfRunTextId(TReplacerState State);

// The version label: "not detected", a year name, or "the latest".  The
// year name takes the place of the first "%s" of the text; any other "%"
// in a translated text is shown as it stands.
std::string ExcelVersionLabel(std::int32_t Version);

// The status cell of a file result: its text with the colour marker.
std::string FileStatusText(std::int32_t ResultCode, std::int32_t StepCode);

// The path column's width after a resize: the room the other columns,
// the scroll bar and the edges leave, or its width as it is when they
// already fill the group.
struct TPathColumnRoom {
  int GroupWidth;
  int ScrollBarWidth;
  int EdgeWidth;
  int OtherColumnsWidth;
  int GridLineWidth;
  int ColumnCount;
  int CurrentWidth;
};
int PathColumnWidth(const TPathColumnRoom& Room);

// Minimise and restore, compared as whole values, go on to the host.
bool ForwardsToHost(win::WPARAM Command);

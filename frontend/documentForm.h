// The table editor as the main window sees it: opened modally in one of
// three modes, shown again when the main window is restored after the
// editor was minimised, and freed when the plug-in's window closes.
#pragma once

#include <cstdint>

enum TTableEditorMode : std::uint8_t { emNew = 0, emEdit = 1, emShowError = 2 };
struct TTableCell { std::int32_t Row = 0; std::int32_t Col = 0; };
// Opens the table editor modally; returns when it closes or is minimised.
void OpenTableEditor(TTableEditorMode Mode, const TTableCell* Cell, std::int32_t ErrorKind);
// The main window was restored: an editor that was minimised (still opened) is shown again
// modally, and in emNew mode its saved table becomes the main window's table.
void ShowTableEditorAgain();
// StartPlugin's end: frees the editor window, discarding what it holds.
void FreeTableEditor();
// The library's load: the editor's English default texts (ids 243 to 248).
void RegisterEditorTexts();

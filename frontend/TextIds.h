// The ids of the plug-in's texts in the string table that the code fetches
// by name.  The main window's and the options dialog's captions are
// numbered from a base instead, in the order their TranslateCaptions
// puts them on the controls.
#pragma once

#include <cstdint>

enum TTextId : std::int32_t {
  // The main window's states, results, grids and messages.
  txtNameHeader = 208,
  txtUnchanged = 209,
  txtFailed = 210,
  txtSuccessful = 211,
  txtNotSupported = 213,
  txtProtected = 214,
  txtOperationCompleted = 215,
  txtOperationAborted = 216,
  txtTableOpenError = 217,
  txtExcelStartError = 218,
  txtChooseTable = 219,
  txtTableMissing = 220,
  txtAbortQuestion = 221,
  txtCheckingTable = 222,
  txtAllFiles = 227,
  txtAllUnchanged = 228,
  txtAllSuccessful = 229,
  txtAllFailed = 230,
  txtNumberOfFiles = 231,
  txtSizeBefore = 232,
  txtSizeAfter = 233,
  txtChangedSize = 234,
  txtAmount = 235,
  txtStatus = 236,
  txtExcelNotDetected = 237,
  txtExcelDetected = 238,
  txtLatestExcelDetected = 239,
  // The table editor's explanations of a faulty cell and its save question.
  txtCellColours = 243,
  txtCellSizes = 244,
  txtCellUnderline = 245,
  txtCorrectCell = 246,
  txtFormatWholeCell = 247,
  txtSaveQuestion = 248,
};

// The base of the main window's captions, and of the options dialog's.
inline constexpr std::int32_t kMainWindowTextBase = 300;
inline constexpr std::int32_t kOptionTextBase = 340;

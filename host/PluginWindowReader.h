// What a plug-in's window shows, found as a person finds it: the window on
// screen with a Start button, its status line, its row for a file.  Only
// object names and the widgets' own texts are used; nothing of the
// plug-in's code is reached.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

class QAbstractButton;
class QWidget;

namespace host {

inline constexpr char kStartButtonName[] = "btnStart";
inline constexpr char kStatusLineName[] = "pnlFilesComment";
inline constexpr char kResultGridName[] = "sgInfo";

// The visible top-level window that holds the Start button; nullptr when
// none is shown.
QWidget* FindPluginWindow();
QAbstractButton* StartButton(QWidget* window);

// The text of the status line; empty when there is none.
std::string StatusLineText(QWidget* window);

struct ShownResult {
  std::optional<std::int64_t> matches;  // the grid's amount column
  std::string status;                   // its status column, without colour marks
};
// The result grid's row for the file (the last row whose first column is
// the path); nothing when the grid cannot be read or has no such row.
std::optional<ShownResult> ShownResultFor(QWidget* window, const std::string& path);

// The widget's own text: a label's, a button's, or that of the first label
// inside it.
std::string ShownText(const QWidget* widget);

}  // namespace host

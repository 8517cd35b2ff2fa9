/*
 * Reads a plug-in's window through Qt alone. FindPluginWindow takes the first visible top-level
 * widget that holds a button named kStartButtonName. The other functions look up children by
 * object name and return their texts with control characters removed. GridCells hides how the
 * result grid is built, reading either an item view's model or a widget's invokable Rows and
 * CellText methods, and ShownResultFor uses it to find a file's row.
 */
#include "PluginWindowReader.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QWidget>

namespace host {

namespace {

// The grid's columns, as the plug-in lays them out.
constexpr int kNameColumn = 0;
constexpr int kAmountColumn = 4;
constexpr int kStatusColumn = 5;

std::string Utf8(const QString& text) { return text.toStdString(); }

// Colour marks and other control characters are no part of what is read.
std::string WithoutControls(const QString& text) {
  QString kept;
  for (const QChar ch : text) {
    // Null characters and other control characters are dropped before trimming, so a colour-marked
    // "OK" reads as "OK".
    if (!ch.isNull() && ch.category() != QChar::Other_Control) kept += ch;
  }
  return Utf8(kept.trimmed());
}

// "1 234" as the grid writes amounts; nothing for "?" or an empty cell.
std::optional<std::int64_t> AmountOf(const QString& text) {
  // Spaces and control characters are skipped and digits kept, so "1 234" gives 1234. A "?" stops
  // the scan at once, and an empty cell leaves no digits, which toLongLong rejects.
  QString digits;
  for (const QChar ch : text) {
    if (ch.isDigit()) {
      digits += ch;
    } else if (!ch.isSpace() && ch.category() != QChar::Other_Control) {
      return std::nullopt;
    }
  }
  bool ok = false;
  const qlonglong value = digits.toLongLong(&ok);
  return ok ? std::optional<std::int64_t>(value) : std::nullopt;
}

// The grid's cells, however the plug-in built its grid: an item view, or a
// widget that answers Rows() and CellText(column, row) through Qt's
// meta-object system.
class GridCells {
 public:
  explicit GridCells(QWidget* grid) : grid_(grid) {
    // Only an item view sets model_; any other widget, or no widget, is read through the
    // meta-object path.
    if (const auto* view = qobject_cast<const QAbstractItemView*>(grid)) model_ = view->model();
  }

  bool Readable() const {
    // The model needs at least six columns, so that the status column exists.
    if (model_ != nullptr) return model_->columnCount() > kStatusColumn;
    return grid_ != nullptr && grid_->metaObject()->indexOfMethod("CellText(int,int)") >= 0 &&
           grid_->metaObject()->indexOfMethod("Rows()") >= 0;
  }

  int Rows() const {
    if (model_ != nullptr) return model_->rowCount();
    int rows = 0;
    // If the call fails, rows stays 0 and the grid reads as empty.
    QMetaObject::invokeMethod(grid_, "Rows", Qt::DirectConnection, Q_RETURN_ARG(int, rows));
    return rows;
  }

  QString Text(int column, int row) const {
    // The model takes row before column, the reverse of CellText's order.
    if (model_ != nullptr) return model_->data(model_->index(row, column), Qt::DisplayRole).toString();
    QString text;
    QMetaObject::invokeMethod(grid_, "CellText", Qt::DirectConnection, Q_RETURN_ARG(QString, text),
                              Q_ARG(int, column), Q_ARG(int, row));
    return text;
  }

 private:
  QWidget* grid_;
  const QAbstractItemModel* model_ = nullptr;
};

}  // namespace

QWidget* FindPluginWindow() {
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (!window->isVisible()) continue;
    if (StartButton(window) != nullptr) return window;
  }
  return nullptr;
}

QAbstractButton* StartButton(QWidget* window) {
  return window != nullptr ? window->findChild<QAbstractButton*>(kStartButtonName) : nullptr;
}

std::string ShownText(const QWidget* widget) {
  if (widget == nullptr) return {};
  // A label, a button and a line edit are tried in turn before any label inside the widget.
  if (const auto* label = qobject_cast<const QLabel*>(widget)) return WithoutControls(label->text());
  if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) return WithoutControls(button->text());
  if (const auto* edit = qobject_cast<const QLineEdit*>(widget)) return WithoutControls(edit->text());
  if (const auto* label = widget->findChild<const QLabel*>()) return WithoutControls(label->text());
  return {};
}

std::string StatusLineText(QWidget* window) {
  if (window == nullptr) return {};
  return ShownText(window->findChild<QWidget*>(kStatusLineName));
}

std::optional<ShownResult> ShownResultFor(QWidget* window, const std::string& path) {
  const GridCells grid(window != nullptr ? window->findChild<QWidget*>(kResultGridName) : nullptr);
  if (!grid.Readable()) return std::nullopt;
  const QString wanted = QString::fromStdString(path);
  // Searching from the last row up returns the newest row when a path appears more than once.
  for (int row = grid.Rows() - 1; row >= 0; --row) {
    if (grid.Text(kNameColumn, row) != wanted) continue;
    return ShownResult{AmountOf(grid.Text(kAmountColumn, row)), WithoutControls(grid.Text(kStatusColumn, row))};
  }
  return std::nullopt;
}

}  // namespace host

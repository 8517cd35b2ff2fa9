#include "PluginWindowReader.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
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
    if (!ch.isNull() && ch.category() != QChar::Other_Control) kept += ch;
  }
  return Utf8(kept.trimmed());
}

// "1 234" as the grid writes amounts; nothing for "?" or an empty cell.
std::optional<std::int64_t> AmountOf(const QString& text) {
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

QString Cell(const QAbstractItemModel& model, int row, int column) {
  return model.data(model.index(row, column), Qt::DisplayRole).toString();
}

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
  const auto* grid = window != nullptr ? window->findChild<QAbstractItemView*>(kResultGridName) : nullptr;
  const QAbstractItemModel* model = grid != nullptr ? grid->model() : nullptr;
  if (model == nullptr || model->columnCount() <= kStatusColumn) return std::nullopt;
  const QString wanted = QString::fromStdString(path);
  for (int row = model->rowCount() - 1; row >= 0; --row) {
    if (Cell(*model, row, kNameColumn) != wanted) continue;
    return ShownResult{AmountOf(Cell(*model, row, kAmountColumn)),
                       WithoutControls(Cell(*model, row, kStatusColumn))};
  }
  return std::nullopt;
}

}  // namespace host

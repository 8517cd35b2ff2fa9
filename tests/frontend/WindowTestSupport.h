// Helpers of the window tests: message boxes and file dialogs answered by
// code as soon as they are shown, event loops run until a condition holds,
// and screenshots saved into the build folder.
#pragma once

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QMessageBox>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include <cstdlib>
#include <functional>
#include <string>

#include "RunEvents.h"

namespace window_testing {

using frontend_testing::RunEventsUntil;

// Answers the next message box with a button, looking again at every pass
// of the event loop until one is shown.  Made before the call that shows it.
class MessageBoxAnswer {
 public:
  explicit MessageBoxAnswer(QMessageBox::StandardButton button) : button_(button) {
    QObject::connect(&look_, &QTimer::timeout, [this] { Look(); });
    look_.start(0);
  }
  bool Answered() const { return answered_; }
  std::string Text() const { return text_; }
  std::string Title() const { return title_; }
  QMessageBox::Icon Icon() const { return icon_; }

 private:
  void Look() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr || box->button(button_) == nullptr) return;
    look_.stop();
    text_ = box->text().toStdString();
    title_ = box->windowTitle().toStdString();
    icon_ = box->icon();
    answered_ = true;
    box->button(button_)->click();
  }

  QMessageBox::StandardButton button_;
  QTimer look_;
  bool answered_ = false;
  std::string text_;
  std::string title_;
  QMessageBox::Icon icon_ = QMessageBox::NoIcon;
};

// Saves the window's picture as <build dir>/screenshots/<name>.png.
inline bool SaveScreenshot(QWidget& window, const std::string& name) {
  const char* build = std::getenv("FENNICK_BINARY_DIR");
  const QString folder = QString::fromUtf8(build != nullptr ? build : ".") + QStringLiteral("/screenshots");
  QDir().mkpath(folder);
  return window.grab().save(folder + QLatin1Char('/') + QString::fromStdString(name) + QStringLiteral(".png"));
}

}  // namespace window_testing

#include "UnattendedRun.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QWidget>

#include <cstdio>

#include "HostResults.h"
#include "PluginWindowReader.h"

namespace host {

namespace {

// Short enough that nobody waits on it, long enough to cost nothing.
constexpr int kWatchIntervalMs = 20;

QMessageBox* ShownMessageBox() {
  if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) return box;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* box = qobject_cast<QMessageBox*>(widget); box != nullptr && box->isVisible()) return box;
  }
  return nullptr;
}

// The answer that changes the least: "No" to a question (save? abort?),
// else the box's own way out.
QAbstractButton* LeastAnswer(QMessageBox& box) {
  if (QAbstractButton* no = box.button(QMessageBox::No)) return no;
  if (QAbstractButton* escape = box.escapeButton()) return escape;
  if (QAbstractButton* fallback = box.defaultButton()) return fallback;
  const QList<QAbstractButton*> buttons = box.buttons();
  return buttons.isEmpty() ? nullptr : buttons.front();
}

void Later(QObject* context, std::function<void()> step) {
  QMetaObject::invokeMethod(context, std::move(step), Qt::QueuedConnection);
}

}  // namespace

UnattendedRun::UnattendedRun(OrvantaWindow& window, const PluginLibrary& plugin,
                             std::string screenshotFolder)
    : window_(window), plugin_(plugin), screenshotFolder_(std::move(screenshotFolder)) {
  watch_.setInterval(kWatchIntervalMs);
  connect(&watch_, &QTimer::timeout, this, &UnattendedRun::Watch);
}

HostExitCode UnattendedRun::Execute() {
  SessionEvents events;
  events.handedOut = [this](std::size_t file) { OnHandedOut(file); };
  events.result = [this](std::size_t file) { OnResult(file); };
  events.noFilesLeft = [this] { noFilesLeft_ = true; };
  events.tableCheckFailed = [this] { tableCheckFailed_ = true; };
  watch_.start();
  window_.RunPlugin(plugin_, events);
  watch_.stop();
  SaveScreenshot(&window_, "orvanta-host-window.png");
  return Finish();
}

void UnattendedRun::Watch() {
  QWidget* pluginWindow = FindPluginWindow();
  if (!pressed_) {
    if (pluginWindow != nullptr) PressStart(pluginWindow);
    return;
  }
  if (AnswerMessageBox()) return;
  if (pluginWindow != nullptr) WatchRun(pluginWindow);
}

void UnattendedRun::PressStart(QWidget* pluginWindow) {
  pressed_ = true;
  QAbstractButton* start = StartButton(pluginWindow);
  if (!start->isEnabled()) {
    Fail(kExitNotStarted, "the plug-in's Start button is disabled; its window says: " +
                              StatusLineText(pluginWindow));
    Close(pluginWindow);
    return;
  }
  // Pressed from the event loop, not from here: the plug-in may answer the
  // press with a modal box, and this watch must keep running meanwhile.
  Later(start, [this, start, pluginWindow] {
    start->click();
    statusSeen_ = StatusLineText(pluginWindow);
    startReturned_ = true;
  });
}

bool UnattendedRun::AnswerMessageBox() {
  QMessageBox* box = ShownMessageBox();
  if (box == nullptr) return false;
  const std::string text = box->text().toStdString();
  if (tableCheckFailed_ || closing_) {
    // A question on the way out (save the table?): the least answer.
  } else if (!startReturned_) {
    Fail(kExitNotStarted, "the plug-in answered Start with: " + text);
  } else {
    std::fprintf(stderr, "orvanta: the plug-in asked \"%s\" during its run; answered it the least way\n",
                 text.c_str());
  }
  if (QAbstractButton* answer = LeastAnswer(*box)) {
    Later(answer, [answer] { answer->click(); });
  }
  return true;
}

void UnattendedRun::WatchRun(QWidget* pluginWindow) {
  if (closing_) return;
  // The check may fail while Start is still being handled.
  if (tableCheckFailed_) {
    Fail(kExitTableCheck, "the plug-in's translation table failed its check");
    CloseWhenAlone(pluginWindow);
    return;
  }
  if (!startReturned_) return;
  if (failure_ != kExitDone) {  // Start was refused
    Close(pluginWindow);
    return;
  }
  if (noFilesLeft_) {
    Close(pluginWindow);
    return;
  }
  const std::string status = StatusLineText(pluginWindow);
  if (status != statusSeen_) {
    Fail(kExitNoResult, "the plug-in ended its run; its window says: " + status);
    Close(pluginWindow);
  }
}

// After a failed table check the plug-in opens its table editor over its
// window: that goes first, then the window.
void UnattendedRun::CloseWhenAlone(QWidget* pluginWindow) {
  QWidget* modal = QApplication::activeModalWidget();
  if (modal != nullptr && modal != pluginWindow && modal != &window_) {
    Later(modal, [modal] { modal->close(); });
    return;
  }
  Close(pluginWindow);
}

void UnattendedRun::Fail(HostExitCode code, const std::string& why) {
  if (failure_ != kExitDone) return;
  failure_ = code;
  why_ = why;
}

void UnattendedRun::Close(QWidget* pluginWindow) {
  if (closing_) return;
  closing_ = true;
  Later(pluginWindow, [pluginWindow] { pluginWindow->close(); });
}

void UnattendedRun::OnHandedOut(std::size_t) {
  statusSeen_ = StatusLineText(FindPluginWindow());
}

// The window during the run, taken again at each result: the last picture
// shows every result while the run is still going.
void UnattendedRun::OnResult(std::size_t) { SaveScreenshot(FindPluginWindow(), "orvanta-plugin-window.png"); }

void UnattendedRun::SaveScreenshot(QWidget* widget, const std::string& name) const {
  if (screenshotFolder_.empty() || widget == nullptr) return;
  QDir().mkpath(QString::fromStdString(screenshotFolder_));
  const QString path = QString::fromStdString(screenshotFolder_ + "/" + name);
  if (!widget->grab().save(path)) {
    std::fprintf(stderr, "orvanta: cannot save %s\n", path.toStdString().c_str());
  }
}

HostExitCode UnattendedRun::Finish() {
  const HostFileList& files = window_.Files();
  bool everyResult = true;
  for (const std::size_t index : files.RunFiles()) {
    const HostFile& file = files.Files()[index];
    std::printf("%s\n", ResultLine(file).c_str());
    const bool skippedFolder = file.folder && file.state == FileState::PassedOver;
    if (file.state != FileState::Done && !skippedFolder) everyResult = false;
  }
  std::fflush(stdout);
  if (failure_ == kExitDone && !pressed_) Fail(kExitNotStarted, "the plug-in's window never showed");
  if (failure_ == kExitDone && !everyResult) Fail(kExitNoResult, "the run ended before every file got a result");
  if (failure_ != kExitDone) std::fprintf(stderr, "orvanta: %s\n", why_.c_str());
  return failure_;
}

}  // namespace host

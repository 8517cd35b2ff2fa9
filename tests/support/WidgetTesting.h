// What window tests share: an application on Qt's offscreen platform, a
// modal window driven from inside its own loop, and screenshots saved into
// the build folder for a person to look at.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QTimer>
#include <QWidget>

#include <cstdlib>
#include <functional>
#include <ostream>
#include <string>

// Texts in failure messages as texts, not as arrays of units.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

class WidgetTest : public ::testing::Test {
 protected:
  struct OffscreenPlatform {
    OffscreenPlatform() { qputenv("QT_QPA_PLATFORM", "offscreen"); }
  };

  static inline int argc = 1;
  static inline char programName[] = "widget_test";
  static inline char* argv[] = {programName, nullptr};
  OffscreenPlatform platform;
  QApplication app{argc, argv};
};

// Shows the dialog modally and lets `user` act on it from within the modal
// loop, as a person would once it is up.  A dialog that the actions leave
// open is a failure, and is closed so the test goes on.
inline int RunModal(QDialog& dialog, const std::function<void()>& user) {
  QTimer::singleShot(0, &dialog, [&dialog, &user] {
    user();
    if (dialog.isVisible()) {
      ADD_FAILURE() << "the dialog stayed open";
      dialog.reject();
    }
  });
  return dialog.exec();
}

// <build dir>/screenshots/<name>.png
inline void SaveScreenshot(QWidget& widget, const std::string& fileName) {
  const char* binaryDir = std::getenv("FENNICK_BINARY_DIR");
  const QString folder = QString::fromUtf8(binaryDir != nullptr ? binaryDir : ".") + "/screenshots";
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString path = folder + "/" + QString::fromStdString(fileName) + ".png";
  EXPECT_TRUE(widget.grab().save(path, "PNG")) << path.toStdString();
}

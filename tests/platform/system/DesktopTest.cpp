// The shell and the bell in a GUI application, on Qt's offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>

#include <cstdlib>
#include <string>
#include <vector>

#include "HostTestSupport.h"
#include "system/Shell.h"
#include "system/Sound.h"

namespace {

using hosttest::ScopedEnvironment;

class DesktopTest : public ::testing::Test {
 protected:
  static inline int argc = 1;
  static inline char name[] = "desktop_test";
  static inline char* argv[] = {name, nullptr};
  ScopedEnvironment platform{"QT_QPA_PLATFORM", "offscreen"};
  QApplication app{argc, argv};
};

TEST_F(DesktopTest, MessageBeepRingsTheBell) { EXPECT_TRUE(win::MessageBeep()); }

// Desktop services that cannot open it (the offscreen platform has none)
// leave the document to xdg-open.
TEST_F(DesktopTest, OpenReachesTheDocumentThroughTheDesktopOrXdgOpen) {
  fixtures::TempFolder scratch;
  std::filesystem::create_directories(scratch / "bin");
  hosttest::WriteArgumentRecorder(scratch / "bin/xdg-open");
  ScopedEnvironment record("RECORD_FILE", scratch / "record");
  ScopedEnvironment path("PATH", scratch / "bin" + ":/usr/bin:/bin");
  const std::string document = scratch / "help.chm";
  hosttest::WriteFile(document, "help");
  EXPECT_GT(win::ShellExecute("open", document), 32);
  EXPECT_EQ(hosttest::AwaitLines(scratch / "record"), (std::vector<std::string>{document}));
}

}  // namespace

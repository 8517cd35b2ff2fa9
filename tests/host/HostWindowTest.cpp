// The host's window offscreen: files dropped on it, the Plugins menu, the
// minimise and restore that a plug-in forwards to its handle.
#include <QAbstractButton>
#include <QApplication>
#include <QTimer>
#include <QDropEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QStatusBar>
#include <QTreeWidget>
#include <QUrl>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "FileFixtures.h"
#include "OrvantaWindow.h"
#include "PluginWindowReader.h"
#include "WidgetTesting.h"
#include "system/Messages.h"

namespace {

namespace fs = std::filesystem;
using namespace host;

// Each test has an application of its own (WidgetTest's): one kept in a
// static outlives the platform at exit, and its input devices crash there.
class HostWindowTest : public WidgetTest {
 protected:
  HostWindowTest() : settings_(folder_ / "ovt.ini") {
    ::setenv("ORVANTA_REGISTRY", (folder_ / "registry").c_str(), 1);
    // Member initialisers run in declaration order, so folder_ already exists when settings_ is
    // built on its ovt.ini path.
    fs::copy_file(std::string(HOST_TEST_PLUGINS) + "/HostTestPlugin.plgn", folder_ / "Test.plgn");
    // Discover runs after the copy so that Test.plgn is found, and before the window is built,
    // since the window is given the catalog.
    catalog_.Discover(folder_.Path());
    window_ = std::make_unique<OrvantaWindow>(catalog_, settings_, "german");
  }
  // Unsetting the registry variable keeps this test's folder from reaching any later test in the
  // same process.
  ~HostWindowTest() override { ::unsetenv("ORVANTA_REGISTRY"); }

  // Looks the list up by object name; the tests dereference the result without a null check.
  QTreeWidget* List() const { return window_->findChild<QTreeWidget*>("lvFiles"); }

  fixtures::TempFolder folder_;
  HostSettings settings_;
  PluginCatalog catalog_;
  // Held by pointer so HandleDiesWithTheWindow can destroy the window early; as the last member it
  // is also destroyed first, before the catalog and settings it was built from.
  std::unique_ptr<OrvantaWindow> window_;
};

TEST_F(HostWindowTest, DroppedFilesJoinTheListOnce) {
  fixtures::WriteBytes(folder_ / "a.xlsx", "abc");
  fixtures::WriteBytes(folder_ / "b.xlsx", "abcdef");
  window_->show();
  QMimeData data;
  // Two local files and one remote URL; only the local ones are expected in the list.
  data.setUrls({QUrl::fromLocalFile(QString::fromStdString(folder_ / "a.xlsx")),
                QUrl::fromLocalFile(QString::fromStdString(folder_ / "b.xlsx")),
                QUrl("https://example.com/c.xlsx")});
  // Both events are aimed at the centre of the list's viewport.
  const QPoint inside = List()->viewport()->rect().center();
  QDragEnterEvent enter(inside, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(window_.get(), &enter);
  // The drag must be accepted on entry, or the drop that follows would not count as one.
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(inside), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(window_.get(), &drop);
  // The same data is dropped a second time so the test can check that no file is listed twice.
  QDropEvent again(QPointF(inside), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(window_.get(), &again);

  // Three URLs over two drops give 2 files: the https URL is left out, and the second drop adds
  // nothing.
  ASSERT_EQ(window_->Files().Size(), 2u);
  ASSERT_EQ(List()->topLevelItemCount(), 2);
  EXPECT_EQ(List()->topLevelItem(0)->text(0).toStdString(), "a.xlsx");
  EXPECT_EQ(List()->topLevelItem(0)->text(1).toStdString(), folder_.Path());
  // Column 2 holds the size in bytes: b.xlsx was written as "abcdef", which is 6 bytes.
  EXPECT_EQ(List()->topLevelItem(1)->text(2).toStdString(), "6");
  SaveScreenshot(*window_, "orvanta-window-list");
}

TEST_F(HostWindowTest, PluginsMenuOffersEachPluginByTitle) {
  const auto* menu = window_->findChild<QMenu*>("mnuPlugins");
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(menu->actions().size(), 1);
  EXPECT_EQ(menu->actions()[0]->text().toStdString(), "Host Test Plugin");
  EXPECT_TRUE(menu->actions()[0]->isEnabled());

  // With an empty catalog the menu still holds one action, but it is disabled.
  PluginCatalog empty;
  OrvantaWindow bare(empty, settings_, "");
  const auto* none = bare.findChild<QMenu*>("mnuPlugins");
  ASSERT_EQ(none->actions().size(), 1);
  EXPECT_FALSE(none->actions()[0]->isEnabled());
}

TEST_F(HostWindowTest, TheStatusBarNamesTheLibrariesThatWereSkipped) {
  // Broken.plgn is the first 4096 bytes of the good library, which is the length the expected
  // message reports.
  fixtures::WriteBytes(folder_ / "Broken.plgn",
                       fixtures::ReadBytes(folder_ / "Test.plgn").substr(0, 4096));
  PluginCatalog catalog;
  catalog.Discover(folder_.Path());
  OrvantaWindow window(catalog, settings_, "");
  window.show();
  QApplication::processEvents();  // the status bar's layout, for the picture
  const std::string shown = window.statusBar()->currentMessage().toStdString();
  // Checking rfind at position 0 is a prefix test, so the text after the byte count may vary.
  EXPECT_EQ(shown.rfind("Skipped: Broken.plgn (not a library for this machine: cut short: 4096 bytes", 0), 0u)
      << shown;
  const auto* menu = window.findChild<QMenu*>("mnuPlugins");
  // The cut-short file adds no menu entry; only the good plug-in is offered.
  ASSERT_EQ(menu->actions().size(), 1);
  EXPECT_EQ(menu->actions()[0]->text().toStdString(), "Host Test Plugin");
  SaveScreenshot(window, "orvanta-window-skipped-plugin");
}

TEST_F(HostWindowTest, ForwardedMinimiseAndRestoreActOnTheWindow) {
  window_->show();
  // The handle must be a live window before any system command is sent through it.
  ASSERT_TRUE(win::IsWindow(window_->Handle()));
  win::SendMessage(window_->Handle(), win::WM_SYSCOMMAND, win::SC_MINIMIZE, 0);
  EXPECT_TRUE(window_->isMinimized());
  win::SendMessage(window_->Handle(), win::WM_SYSCOMMAND, win::SC_RESTORE, 0);
  EXPECT_FALSE(window_->isMinimized());
  // Other commands are not the host's to act on.
  win::SendMessage(window_->Handle(), win::WM_SYSCOMMAND, win::SC_CLOSE, 0);
  EXPECT_TRUE(window_->isVisible());
}

// A person's run: one file selected, the plug-in chosen in the menu, Start
// pressed, the window closed once it says the run is complete.
TEST_F(HostWindowTest, PluginChosenInTheMenuRunsOverTheSelectedFilesOnly) {
  ::unsetenv("FENNICK_TEST_PLUGIN_MODE");
  // "cat cat cat" is 11 bytes with three "cat" words, which matches the "11" and "3" expected in
  // the row afterwards.
  for (const char* name : {"a.txt", "b.txt", "c.txt"}) fixtures::WriteBytes(folder_ / name, "cat cat cat");
  window_->AddFiles({folder_ / "a.txt", folder_ / "b.txt", folder_ / "c.txt"});
  window_->show();
  // Only row 1 (b.txt) is selected, so only b.txt may change.
  List()->topLevelItem(1)->setSelected(true);

  // The timer plays the user. Its ticks come while trigger() below has not yet returned, which is
  // why pressed can be true once trigger() returns.
  QTimer person;
  bool pressed = false;
  // Starts true and is ANDed on every tick that finds the plug-in window, so one tick with the
  // menu bar disabled leaves it false.
  bool menusDuringRun = true;
  QObject::connect(&person, &QTimer::timeout, [&] {
    QWidget* plugin = FindPluginWindow();
    // Until the plug-in window appears there is nothing to do, and the next tick tries again.
    if (plugin == nullptr) return;
    menusDuringRun = menusDuringRun && window_->menuBar()->isEnabled();
    if (!pressed) {
      pressed = true;
      // The click is queued with zero delay, so it runs from the event loop and not inside this
      // timeout handler.
      QTimer::singleShot(0, StartButton(plugin), &QAbstractButton::click);
    } else if (StatusLineText(plugin) == "Operation completed!") {
      plugin->close();
    }
  });
  person.start(10);
  window_->findChild<QMenu*>("mnuPlugins")->actions()[0]->trigger();
  person.stop();

  ASSERT_TRUE(pressed);
  EXPECT_FALSE(menusDuringRun);  // no second run, no list changes meanwhile
  // Rows 0 and 2 were not selected and keep their Listed state.
  EXPECT_EQ(window_->Files().Files()[0].state, FileState::Listed);
  EXPECT_EQ(window_->Files().Files()[2].state, FileState::Listed);
  EXPECT_EQ(fixtures::ReadBytes(folder_ / "b.txt"), "dog dog dog");
  EXPECT_EQ(fixtures::ReadBytes(folder_ / "a.txt"), "cat cat cat");
  const QTreeWidgetItem* row = List()->topLevelItem(1);
  EXPECT_EQ(row->text(3).toStdString(), "successful");
  // Column 4 reads "11", the byte length of the file's text; column 5 reads "3", the number of
  // "cat" words it held.
  EXPECT_EQ(row->text(4).toStdString(), "11");
  EXPECT_EQ(row->text(5).toStdString(), "3");
  EXPECT_EQ(List()->topLevelItem(0)->text(3).toStdString(), "");
  // The Plugins menu is enabled again once the run has ended.
  EXPECT_TRUE(window_->findChild<QMenu*>("mnuPlugins")->isEnabled());
  SaveScreenshot(*window_, "orvanta-window-after-run");
}

TEST_F(HostWindowTest, HandleDiesWithTheWindow) {
  // The handle is copied before reset(), because the window that owns it is destroyed next.
  const win::HWND handle = window_->Handle();
  window_.reset();
  EXPECT_FALSE(win::IsWindow(handle));
}

}  // namespace

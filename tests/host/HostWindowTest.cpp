// The host's window offscreen: files dropped on it, the Plugins menu, the
// minimise and restore that a plug-in forwards to its handle.
#include <QApplication>
#include <QDropEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QTreeWidget>
#include <QUrl>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "FileFixtures.h"
#include "OrvantaWindow.h"
#include "system/Messages.h"

namespace {

namespace fs = std::filesystem;
using namespace host;

QApplication& Application() {
  static int argc = 1;
  static char name[] = "host_parts_test";
  static char* argv[] = {name, nullptr};
  static QApplication application(argc, argv);
  return application;
}

void SaveScreenshot(QWidget& widget, const std::string& name) {
  const char* build = std::getenv("FENNICK_BINARY_DIR");
  if (build == nullptr) return;
  const std::string folder = std::string(build) + "/screenshots";
  fs::create_directories(folder);
  widget.grab().save(QString::fromStdString(folder + "/" + name));
}

class HostWindowTest : public ::testing::Test {
 protected:
  HostWindowTest() : settings_(folder_ / "ovt.ini") {
    ::setenv("ORVANTA_REGISTRY", (folder_ / "registry").c_str(), 1);
    fs::copy_file(std::string(HOST_TEST_PLUGINS) + "/HostTestPlugin.plgn", folder_ / "Test.plgn");
    catalog_.Discover(folder_.Path());
    window_ = std::make_unique<OrvantaWindow>(catalog_, settings_, "german");
  }
  ~HostWindowTest() override { ::unsetenv("ORVANTA_REGISTRY"); }

  QTreeWidget* List() const { return window_->findChild<QTreeWidget*>("lvFiles"); }

  QApplication& application_ = Application();
  fixtures::TempFolder folder_;
  HostSettings settings_;
  PluginCatalog catalog_;
  std::unique_ptr<OrvantaWindow> window_;
};

TEST_F(HostWindowTest, DroppedFilesJoinTheListOnce) {
  fixtures::WriteBytes(folder_ / "a.xlsx", "abc");
  fixtures::WriteBytes(folder_ / "b.xlsx", "abcdef");
  window_->show();
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(QString::fromStdString(folder_ / "a.xlsx")),
                QUrl::fromLocalFile(QString::fromStdString(folder_ / "b.xlsx")),
                QUrl("https://example.com/c.xlsx")});
  const QPoint inside = List()->viewport()->rect().center();
  QDragEnterEvent enter(inside, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(window_.get(), &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(inside), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(window_.get(), &drop);
  QDropEvent again(QPointF(inside), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(window_.get(), &again);

  ASSERT_EQ(window_->Files().Size(), 2u);
  ASSERT_EQ(List()->topLevelItemCount(), 2);
  EXPECT_EQ(List()->topLevelItem(0)->text(0).toStdString(), "a.xlsx");
  EXPECT_EQ(List()->topLevelItem(0)->text(1).toStdString(), folder_.Path());
  EXPECT_EQ(List()->topLevelItem(1)->text(2).toStdString(), "6");
  SaveScreenshot(*window_, "orvanta-window-list.png");
}

TEST_F(HostWindowTest, PluginsMenuOffersEachPluginByTitle) {
  const auto* menu = window_->findChild<QMenu*>("mnuPlugins");
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(menu->actions().size(), 1);
  EXPECT_EQ(menu->actions()[0]->text().toStdString(), "Host Test Plugin");
  EXPECT_TRUE(menu->actions()[0]->isEnabled());

  PluginCatalog empty;
  OrvantaWindow bare(empty, settings_, "");
  const auto* none = bare.findChild<QMenu*>("mnuPlugins");
  ASSERT_EQ(none->actions().size(), 1);
  EXPECT_FALSE(none->actions()[0]->isEnabled());
}

TEST_F(HostWindowTest, ForwardedMinimiseAndRestoreActOnTheWindow) {
  window_->show();
  ASSERT_TRUE(win::IsWindow(window_->Handle()));
  win::SendMessage(window_->Handle(), win::WM_SYSCOMMAND, win::SC_MINIMIZE, 0);
  EXPECT_TRUE(window_->isMinimized());
  win::SendMessage(window_->Handle(), win::WM_SYSCOMMAND, win::SC_RESTORE, 0);
  EXPECT_FALSE(window_->isMinimized());
  // Other commands are not the host's to act on.
  win::SendMessage(window_->Handle(), win::WM_SYSCOMMAND, win::SC_CLOSE, 0);
  EXPECT_TRUE(window_->isVisible());
}

TEST_F(HostWindowTest, HandleDiesWithTheWindow) {
  const win::HWND handle = window_->Handle();
  window_.reset();
  EXPECT_FALSE(win::IsWindow(handle));
}

}  // namespace

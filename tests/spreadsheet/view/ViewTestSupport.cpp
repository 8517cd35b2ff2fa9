/*
 * Backs the embedded-sheet view tests with one QApplication made before any test and destroyed
 * after all, on the offscreen platform unless QT_QPA_PLATFORM is already set. Free helpers build
 * paths under FENNICK_BINARY_DIR (or the working folder), save screenshots, answer modal dialogs
 * and let pending events run. EmbeddedSheetTest shows a window with a menu bar above an OLE
 * container and reads views, menus and cells back through that container.
 */
#include "ViewTestSupport.h"

#include <QAction>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace view_testing {

namespace {

class QtEnvironment final : public ::testing::Environment {
 public:
  void SetUp() override {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    application_ = std::make_unique<QApplication>(argc_, argv_);
  }
  void TearDown() override { application_.reset(); }

 private:
  // Static because QApplication keeps references to argc and argv for its whole life.
  static inline int argc_ = 1;
  static inline char name_[] = "view_test";
  static inline char* argv_[] = {name_, nullptr};
  std::unique_ptr<QApplication> application_;
};

// Registered during static initialization, so the environment is set up before the first test
// runs; gtest owns it.
[[maybe_unused]] ::testing::Environment* const kQtEnvironment =
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);

std::string BinaryDir() {
  const char* dir = std::getenv("FENNICK_BINARY_DIR");
  return dir ? dir : ".";
}

}  // namespace

std::string SpreadsheetFixture(const std::string& name) {
  return BinaryDir() + "/tests/fixtures/spreadsheet/" + name;
}

void Screenshot(QWidget& widget, const std::string& name) {
  const std::string folder = BinaryDir() + "/screenshots";
  std::filesystem::create_directories(folder);
  EXPECT_TRUE(widget.grab().save(QString::fromStdString(folder + "/" + name + ".png"))) << name;
}

void AnswerNextModal(std::function<void(QWidget* dialog)> answer) {
  // Posted before the modal call, so it runs inside the dialog's own loop;
  // it waits for the dialog in case something else runs first.
  auto poll = std::make_shared<std::function<void()>>();
  *poll = [answer = std::move(answer), poll] {
    if (QWidget* dialog = QApplication::activeModalWidget()) {
      answer(dialog);
      *poll = nullptr;
      return;
    }
    // No modal dialog yet, so the check is posted again for a later loop pass; the captured shared
    // pointer keeps poll alive until answering clears it.
    QTimer::singleShot(0, [poll] {
      if (*poll) (*poll)();
    });
  };
  QTimer::singleShot(0, [poll] {
    if (*poll) (*poll)();
  });
}

void Settle() {
  // Three passes, so events posted while earlier events ran get their turn too.
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

EmbeddedSheetTest::EmbeddedSheetTest() : menuBar_(new QMenuBar(&window_)), container_(new vcl::TOleContainer(&window_)) {
  auto* layout = new QVBoxLayout(&window_);
  layout->setMenuBar(menuBar_);
  layout->addWidget(container_);
  window_.resize(688, 446);
  window_.show();
}

// Runs while container_ still exists; window_ deletes its children only after this body, as a
// member.
EmbeddedSheetTest::~EmbeddedSheetTest() { container_->DestroyObject(); }

QWidget* EmbeddedSheetTest::View() const { return container_->findChild<QWidget*>("InPlaceView"); }

QTableView* EmbeddedSheetTest::Grid() const { return container_->findChild<QTableView*>("Grid"); }

QStringList EmbeddedSheetTest::MenuTitles() const {
  QStringList titles;
  for (const QAction* action : menuBar_->actions()) titles << action->text();
  return titles;
}

ole::Variant EmbeddedSheetTest::Cell(int row, int column) const {
  return container_->OleObject().Get("Application").Get("Cells").Get(
      "Item", {ole::Variant(std::int32_t{row}), ole::Variant(std::int32_t{column})});
}

}  // namespace view_testing

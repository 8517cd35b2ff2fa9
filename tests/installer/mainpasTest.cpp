/*
 * Drives the installer wizard form TfrmInstall inside one offscreen Qt application by clicking its
 * buttons, finding its controls by object name and reading its wizard step, page text and the
 * registry values it writes. WizardTest gives each test fresh folders and a new shown form, and
 * sends every message box through MessageBoxAnswerer, which records the box in `boxes` and returns
 * `answer`. Copy tests register a host version first, click Next to reach step 2, then pump events
 * until step 3 or until the form hides. Two parameterized suites cover the host version check and
 * both answers to the quit question while the copy runs.
 */
#include "mainpas.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "InstallerTestSupport.h"
#include "PluginInfo.h"
#include "TPaintBox.h"
#include "system/ErrorText.h"

namespace {

using namespace installer_test;

// One QApplication serves the whole test binary; argc and argv are statics because QApplication
// keeps references to them for its lifetime.
QApplication& Application() {
  static int argc = 1;
  static char name[] = "mainpas_test";
  static char* argv[] = {name, nullptr};
  // The platform is chosen when the QApplication is built, so it has to be set before that; a
  // platform already given in the environment is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication application(argc, argv);
  return application;
}

// One message box as the answerer received it, kept so that tests can check its icon, title, text
// and buttons afterwards.
struct SeenBox {
  QMessageBox::Icon icon;
  QString title;
  QString text;
  QMessageBox::StandardButtons buttons;
};

class WizardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Widgets need the QApplication to exist before the form is built.
    Application();
    ASSERT_TRUE(folders.Valid());
    // These are cleared before the form is made because building the form fills PluginFiles: the
    // welcome test expects 8 entries, and leftovers from an earlier test would push that past 8.
    PluginFiles.clear();
    HostDir.clear();
    // Every box is seen here and answered with `answer`, unless a test
    // shows it for real.
    MessageBoxAnswerer = [this](QMessageBox::Icon icon, const QString& title, const QString& text,
                                QMessageBox::StandardButtons buttons) {
      // The box is recorded before the hook runs, so an onBox hook already finds it in `boxes`.
      boxes.push_back({icon, title, text, buttons});
      if (onBox) onBox();
      return answer;
    };
    // The answerer is installed first so that boxes shown while the form is built are recorded
    // too; show() is needed because a child control reports isVisible() as false while its window
    // is hidden.
    form = std::make_unique<TfrmInstall>();
    form->show();
  }

  void TearDown() override {
    // The form is destroyed while the recorder is still in place, and only then is the answerer,
    // which captures this fixture, removed.
    form.reset();
    MessageBoxAnswerer = nullptr;
  }

  template <typename T>
  T* Control(const char* name) const {
    // A missing name is reported as a non-fatal failure carrying that name, and the null pointer
    // is returned.
    T* control = form->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(control, nullptr) << name;
    return control;
  }
  QPushButton* Next() const { return Control<QPushButton>("btnNext"); }
  QPushButton* Cancel() const { return Control<QPushButton>("btnCancel"); }
  TPaintBox* PaintBox() const { return Control<TPaintBox>("pb"); }

  // Serves the copy thread's reports until the condition holds.
  static bool WaitUntil(const std::function<bool()>& condition) {
    // Each pass runs at most 10 ms of queued events, which is how reports posted by the copy
    // thread reach the form; after 30 s the wait gives up and returns false.
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
      if (clock.elapsed() > 30000) return false;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
  }

  bool WaitForFinishPage() {
    // A hidden form also ends the wait, because an error box or a close ends the wizard without
    // ever reaching step 3.
    return WaitUntil([this] { return form->WizardStep() == 3 || !form->isVisible(); });
  }

  void Screenshot(const char* page) const {
    const QString folder = QString::fromStdString(BinaryDir() + "/screenshots");
    QDir().mkpath(folder);
    // The form is grabbed offscreen into screenshots/setwick_<page>.png under the build folder.
    form->grab().save(folder + "/setwick_" + page + ".png");
  }

  // The path is the host folder and the file name joined with one "/".
  std::string Installed(const std::string& name) const { return folders.Host() + "/" + name; }
  bool AnyInstalled() const {
    for (const std::string& name : InstalledNames()) {
      if (std::filesystem::exists(Installed(name))) return true;
    }
    return false;
  }

  // Folder set for this test; it supplies the host folder and the registry store folder.
  InstallerFolders folders;
  std::unique_ptr<TfrmInstall> form;
  std::vector<SeenBox> boxes;
  // The answer given to every recorded box; a test sets it before the box appears.
  QMessageBox::StandardButton answer = QMessageBox::Ok;
  // Optional hook run on each recorded box after it has been stored.
  std::function<void()> onBox;
};

TEST_F(WizardTest, WelcomePageShowsTheTitleCentredAndOffersNextAndCancel) {
  EXPECT_EQ(form->windowTitle(), "Install");
  EXPECT_EQ(form->size(), QSize(492, 325));
  EXPECT_EQ(form->WizardStep(), 0);
  EXPECT_STREQ(form->PageText(),
               "Welcome to the \"Fennick for MS Excel V2.5\" Setup program. This program will "
               "install \"Fennick for MS Excel V2.5\" on your computer. Click Next to continue or "
               "Cancel to quit from Setup program.");
  EXPECT_EQ(PaintBox()->Tag, 22);
  EXPECT_EQ(Next()->text(), "&Next");
  EXPECT_TRUE(Next()->isEnabled());
  EXPECT_TRUE(Cancel()->isEnabled());
  for (const char* hidden : {"Label2", "Label3", "gbxProgress", "btnDownLoad", "btnHomePage"}) {
    EXPECT_FALSE(Control<QWidget>(hidden)->isVisible()) << hidden;
  }
  auto* caption = Control<QLabel>("lblCaption");
  auto* image = Control<QLabel>("imgLabel");
  EXPECT_EQ(caption->text(), "Fennick for MS Excel V2.5 Install ");
  // The 32 px image, an 8 px gap and the caption are centred together in the 492 px form: a
  // caption 200 px wide gives an image x of (492-32-200-8)/2 = 126 and a caption x of 126+40 =
  // 166.
  EXPECT_EQ(image->x(), (492 - 32 - caption->width() - 8) / 2);
  EXPECT_EQ(caption->x(), image->x() + 32 + 8);
  EXPECT_EQ(PluginFiles.size(), 8u);
  Screenshot("welcome");
}

// The form's places; the labels size themselves to their texts.
void ExpectTheFormsPlaces(const TfrmInstall& form, const char* page) {
  // Geometries are relative to each control's parent: gProgress sits inside gbxProgress, and pb
  // sits inside pnlProgress.
  const std::vector<std::pair<const char*, QRect>> places = {
      {"pnlMain", {0, 0, 492, 290}},        {"pnlProgress", {8, 56, 476, 224}},
      {"pb", {1, 1, 474, 160}},             {"gbxProgress", {9, 160, 457, 49}},
      {"gProgress", {8, 20, 441, 20}},      {"btnDownLoad", {40, 184, 185, 25}},
      {"btnHomePage", {248, 184, 185, 25}}, {"btnNext", {320, 297, 75, 25}},
      {"btnCancel", {408, 297, 75, 25}},
  };
  for (const auto& [name, place] : places) {
    const auto* control = form.findChild<QWidget*>(QString::fromLatin1(name));
    ASSERT_NE(control, nullptr) << name;
    EXPECT_EQ(control->geometry(), place) << page << ": " << name;
  }
  // Only positions are checked for the labels, since their sizes follow their texts.
  EXPECT_EQ(form.findChild<QLabel*>("Label2")->pos(), QPoint(128, 4)) << page;
  EXPECT_EQ(form.findChild<QLabel*>("Label3")->pos(), QPoint(226, 14)) << page;
  EXPECT_EQ(form.findChild<QLabel*>("lblCaption")->y(), 20) << page;
  EXPECT_EQ(form.findChild<QLabel*>("imgLabel")->y(), 16) << page;
}

TEST_F(WizardTest, EveryControlKeepsTheFormsPlaceOnTheWayToTheRequirementsPage) {
  ExpectTheFormsPlaces(*form, "welcome");
  // No host is registered here, so Next goes straight to the requirements page (step 3).
  Next()->click();
  ASSERT_EQ(form->WizardStep(), 3);
  ExpectTheFormsPlaces(*form, "requirements");
}

TEST_F(WizardTest, EveryControlKeepsTheFormsPlaceThroughTheCopy) {
  // With version 2.0 registered, Next starts the copy (step 2), and the places are checked on the
  // copy page and again on the finish page.
  RegisterHost(folders.Host(), 2, 0);
  Next()->click();
  ASSERT_EQ(form->WizardStep(), 2);
  ExpectTheFormsPlaces(*form, "copy");
  ASSERT_TRUE(WaitForFinishPage());
  ExpectTheFormsPlaces(*form, "finish");
}

// One host setup: `what` labels the case, `registerHost` writes the registry before Next is
// clicked, and `passes` says whether Next should reach the copy.
struct HostCase {
  const char* what;
  std::function<void(const std::string& host)> registerHost;
  bool passes;
};

// Lets gtest print a case by its label in failure messages.
std::ostream& operator<<(std::ostream& out, const HostCase& host) { return out << host.what; }

class HostCheckTest : public WizardTest, public ::testing::WithParamInterface<HostCase> {};

TEST_P(HostCheckTest, NextLeadsToTheCopyOnlyForAHostOf153OrLater) {
  GetParam().registerHost(folders.Host());
  Next()->click();
  // A passing host leads to the copy page with its progress box; a failing one leads to the
  // requirements page with nothing copied. In neither case is a box shown.
  if (GetParam().passes) {
    EXPECT_EQ(form->WizardStep(), 2);
    EXPECT_TRUE(Control<QGroupBox>("gbxProgress")->isVisible());
  } else {
    EXPECT_EQ(form->WizardStep(), 3);
    EXPECT_TRUE(Control<QLabel>("Label2")->isVisible());
    EXPECT_FALSE(AnyInstalled());
  }
  EXPECT_TRUE(boxes.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Versions, HostCheckTest,
    ::testing::Values(
        HostCase{"no host", [](const std::string&) {}, false},
        HostCase{"1.52", [](const std::string& h) { RegisterHost(h, 1, 52); }, false},
        HostCase{"1.53", [](const std::string& h) { RegisterHost(h, 1, 53); }, true},
        HostCase{"1.100, minor compared as a number",
                 [](const std::string& h) { RegisterHost(h, 1, 100); }, true},
        HostCase{"2.0", [](const std::string& h) { RegisterHost(h, 2, 0); }, true},
        HostCase{"0.99", [](const std::string& h) { RegisterHost(h, 0, 99); }, false},
        HostCase{"3.x without VersionLo",
                 [](const std::string& h) {
                   // The host folder is given, but the version key holds only VersionHi.
                   SetString(kUninstallKey, "SourceDirectory", h);
                   SetNumber(kVersionKey, "VersionHi", 3);
                 },
                 false},
        HostCase{"VersionHi not a number",
                 [](const std::string& h) {
                   RegisterHost(h, 2, 0);
                   // VersionHi is overwritten with a string, so a version of the right value but
                   // the wrong type must fail.
                   SetString(kVersionKey, "VersionHi", "2");
                 },
                 false},
        HostCase{"no version key",
                 [](const std::string& h) { SetString(kUninstallKey, "SourceDirectory", h); },
                 false},
        HostCase{"2.0 without SourceDirectory",
                 [](const std::string& h) {
                   RegisterHost(h, 2, 0);
                   // An empty host folder fails even with a supported version.
                   SetString(kUninstallKey, "SourceDirectory", "");
                 },
                 false}),
    [](const ::testing::TestParamInfo<HostCase>& tested) {
      // Cases are named by index because the labels contain spaces and dots, which gtest names do
      // not allow.
      return "Case" + std::to_string(tested.index);
    });

TEST_F(WizardTest, RequirementsPageOffersTheDownloadAndFinishCloses) {
  Next()->click();
  EXPECT_EQ(form->WizardStep(), 3);
  for (const char* shown : {"Label2", "Label3", "btnDownLoad", "btnHomePage"}) {
    EXPECT_TRUE(Control<QWidget>(shown)->isVisible()) << shown;
  }
  EXPECT_EQ(Control<QLabel>("Label2")->text(), "Warning!");
  EXPECT_EQ(Control<QLabel>("Label3")->text(), "Installation aborted!!!");
  EXPECT_EQ(Control<QPushButton>("btnDownLoad")->text(), "Download \"Orvanta\"");
  EXPECT_EQ(Control<QPushButton>("btnHomePage")->text(), "Quarnel homepage");
  // Focus starts on the download button.
  EXPECT_EQ(form->focusWidget(), Control<QWidget>("btnDownLoad"));
  EXPECT_FALSE(Control<QWidget>("gbxProgress")->isVisible());
  EXPECT_EQ(PaintBox()->Tag, 38);
  EXPECT_EQ(PaintBox()->FontColor, QColor(Qt::blue));
  EXPECT_TRUE(std::string(form->PageText()).starts_with("  \"Fennick for MS Excel V2.5\" is a plugin"));
  EXPECT_EQ(Next()->text(), "Finish");
  EXPECT_TRUE(Next()->isEnabled());
  EXPECT_FALSE(Cancel()->isEnabled());
  Screenshot("requirements");

  // Finish on this page only closes the form: no question is asked and nothing is registered.
  Next()->click();
  EXPECT_FALSE(form->isVisible());
  EXPECT_TRUE(boxes.empty());  // no question on this page
  EXPECT_FALSE(form->Registered());
  EXPECT_FALSE(PluginValue("SourceFile1"));
}

TEST_F(WizardTest, CopyThenFinishInstallsTheEightFilesAndRegistersThePlugin) {
  RegisterHost(folders.Host(), 2, 0);
  Next()->click();
  EXPECT_EQ(form->WizardStep(), 2);
  EXPECT_STREQ(form->PageText(), "Files copy to selected disk.");
  EXPECT_TRUE(Control<QGroupBox>("gbxProgress")->isVisible());
  EXPECT_EQ(Control<QGroupBox>("gbxProgress")->title(), "Copy files progress");
  EXPECT_FALSE(Next()->isEnabled());
  EXPECT_TRUE(Cancel()->isEnabled());
  Screenshot("copy");

  ASSERT_TRUE(WaitForFinishPage());
  EXPECT_EQ(form->WizardStep(), 3);
  EXPECT_TRUE(form->CopyDone());
  EXPECT_FALSE(Control<QGroupBox>("gbxProgress")->isVisible());
  EXPECT_EQ(Control<QProgressBar>("gProgress")->value(), 100);
  EXPECT_EQ(Next()->text(), "Finish");
  EXPECT_TRUE(Next()->isEnabled());
  EXPECT_EQ(form->focusWidget(), Next());
  EXPECT_FALSE(Cancel()->isEnabled());
  EXPECT_TRUE(std::string(form->PageText()).starts_with("Setup has finished installing"));
  Screenshot("finish");
  // Nothing is registered before Finish.
  EXPECT_FALSE(PluginValue("SourceFile1"));

  Next()->click();
  EXPECT_FALSE(form->isVisible());
  EXPECT_TRUE(form->Registered());
  EXPECT_TRUE(boxes.empty());
  // SourceFile n names the nth entry of InstalledNames, so n runs from 1 to 8 and indexes n - 1.
  for (std::size_t n = 1; n <= 8; ++n) {
    const std::string& name = InstalledNames()[n - 1];
    EXPECT_EQ(fixtures::ReadBytes(Installed(name)), fixtures::ReadBytes(BuiltFile(name))) << name;
    const auto value = PluginValue("SourceFile" + std::to_string(n));
    ASSERT_TRUE(value) << n;
    EXPECT_EQ(value->type, win::REG_SZ);
    EXPECT_EQ(value->text, Installed(name));
  }
  EXPECT_EQ(PluginValue("pluginName")->text, "Fennick for MS Excel V2.5");
  EXPECT_EQ(PluginValue("VersionPlgnHi")->type, win::REG_DWORD);
  EXPECT_EQ(PluginValue("VersionPlgnHi")->number, 2u);
  EXPECT_EQ(PluginValue("VersionPlgnLo")->number, 5u);
  std::vector<std::string> names;
  // The enumeration order is checked as well: the eight SourceFile values, then the name, then the
  // two version numbers.
  win::RegEnumValueNames(win::HKEY_LOCAL_MACHINE, installer_test::kPluginKey, names);
  EXPECT_EQ(names, (std::vector<std::string>{"SourceFile1", "SourceFile2", "SourceFile3",
                                             "SourceFile4", "SourceFile5", "SourceFile6",
                                             "SourceFile7", "SourceFile8", "pluginName",
                                             "VersionPlgnHi", "VersionPlgnLo"}));
}

TEST_F(WizardTest, AHostFolderEndingInASeparatorGivesDoubledSeparators) {
  // The host folder and the file name are joined with a plain "/", so a folder already ending in
  // "/" gives a doubled separator in the registered path.
  RegisterHost(folders.Host() + "/", 2, 0);
  Next()->click();
  ASSERT_TRUE(WaitForFinishPage());
  Next()->click();
  EXPECT_EQ(PluginValue("SourceFile1")->text, folders.Host() + "//FNForMsExcel.plgn");
  EXPECT_TRUE(std::filesystem::exists(Installed("FNForMsExcel.plgn")));
}

TEST_F(WizardTest, AReadOnlyPluginLibraryEndsTheInstallerWithTheAdministratorsNotice) {
  RegisterHost(folders.Host(), 2, 0);
  fixtures::WriteBytes(Installed("FNForMsExcel.plgn"), "old");
  ::chmod(Installed("FNForMsExcel.plgn").c_str(), 0444);
  Next()->click();
  // After the notice the form closes with no close question; the old library is kept, no later
  // file is written and nothing is registered.
  ASSERT_EQ(boxes.size(), 1u);  // the notice, and no close question after it
  EXPECT_EQ(boxes[0].icon, QMessageBox::Information);
  EXPECT_EQ(boxes[0].title, "Install");
  EXPECT_EQ(boxes[0].text, "Please launch the setup program with administrator's rights.");
  EXPECT_EQ(boxes[0].buttons, QMessageBox::Ok);
  EXPECT_FALSE(form->isVisible());
  EXPECT_EQ(fixtures::ReadBytes(Installed("FNForMsExcel.plgn")), "old");
  EXPECT_FALSE(std::filesystem::exists(Installed("Fennick_Excel.chm")));
  EXPECT_FALSE(PluginValue("SourceFile1"));
}

TEST_F(WizardTest, AccessTestCreatesAMissingLibraryEmpty) {
  // HostDir is set directly, so the access test runs without going through the wizard.
  HostDir = folders.Host();
  EXPECT_FALSE(form->IsTargetAccessDenied());
  EXPECT_TRUE(std::filesystem::exists(Installed("FNForMsExcel.plgn")));
  // The missing library is created with size 0 and the test reports no denial.
  EXPECT_EQ(std::filesystem::file_size(Installed("FNForMsExcel.plgn")), 0u);
}

TEST_F(WizardTest, AccessTestLeavesOtherFailuresToTheCopy) {
  // The folder does not exist, so opening the library fails for a reason other than access.
  HostDir = folders.Host() + "/missing folder";
  EXPECT_FALSE(form->IsTargetAccessDenied());  // code 3 is not a denial
}

TEST_F(WizardTest, ALibraryHeldByAnotherProgramFailsTheCopyWithTheSystemsText) {
  RegisterHost(folders.Host(), 2, 0);
  fixtures::WriteBytes(Installed("FNForMsExcel.plgn"), "old");
  const ChildHoldingFile holder(Installed("FNForMsExcel.plgn"), 0);
  ASSERT_TRUE(holder.Holding());
  Next()->click();
  // A file held by another process is not treated as a denial, so the wizard enters the copy and
  // the failure comes from there.
  EXPECT_EQ(form->WizardStep(), 2);  // not a denial: the copy meets it
  ASSERT_TRUE(WaitUntil([this] { return !form->isVisible(); }));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].icon, QMessageBox::Warning);
  // The warning carries the platform's text for a sharing violation, and then the form closes
  // without registering anything.
  EXPECT_EQ(boxes[0].title, "CREATE FILE: Error ");
  EXPECT_EQ(boxes[0].text,
            QString::fromStdString(win::SysErrorMessage(win::ERROR_SHARING_VIOLATION)));
  EXPECT_FALSE(form->Registered());
  EXPECT_FALSE(PluginValue("SourceFile1"));
}

TEST_F(WizardTest, CancelAsksAndOnlyYesCloses) {
  // No keeps the form open on the welcome page; Yes on the title-bar close hides it.
  answer = QMessageBox::No;
  Cancel()->click();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].icon, QMessageBox::Question);
  EXPECT_EQ(boxes[0].title, "Confirmation");
  EXPECT_EQ(boxes[0].text, "Are you sure you want to quit?");
  EXPECT_EQ(boxes[0].buttons, QMessageBox::Yes | QMessageBox::No);
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(form->WizardStep(), 0);

  answer = QMessageBox::Yes;
  form->close();  // the title-bar button asks the same
  EXPECT_EQ(boxes.size(), 2u);
  EXPECT_FALSE(form->isVisible());
}

TEST_F(WizardTest, YesDuringTheCopyStopsItAndRegistersNothing) {
  RegisterHost(folders.Host(), 2, 0);
  answer = QMessageBox::Yes;
  Next()->click();
  // The thread waits for the main thread to take its first report; the
  // close comes before that.
  Cancel()->click();
  EXPECT_FALSE(form->isVisible());
  // The copy records kCopyStopped and ends, the partly written library is removed, and nothing is
  // registered.
  EXPECT_EQ(form->Operations().FResultCode, kCopyStopped);
  EXPECT_TRUE(form->Operations().Finished());
  // The library being written was deleted; nothing after it was written.
  EXPECT_FALSE(AnyInstalled());
  EXPECT_FALSE(form->Registered());
  EXPECT_FALSE(PluginValue("SourceFile1"));
}

// The parameter is the button pressed in the real quit question.
class QuestionDuringCopyTest : public WizardTest,
                               public ::testing::WithParamInterface<QMessageBox::StandardButton> {};

TEST_P(QuestionDuringCopyTest, ACopyThatEndsWhileTheQuestionIsOpenBringsUpTheFinishPageBehindIt) {
  RegisterHost(folders.Host(), 2, 0);
  Next()->click();
  // The question is shown for real: its own loop serves the copy meanwhile.
  MessageBoxAnswerer = nullptr;
  bool finishedBehind = false;
  // The zero-delay timer fires inside the box's loop; WaitForFinishPage pumps the copy's reports
  // there until the finish page comes up behind the box, and then the chosen button is pressed.
  QTimer::singleShot(0, [this, &finishedBehind] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), "Are you sure you want to quit?");
    finishedBehind = WaitForFinishPage() && form->isVisible() && form->WizardStep() == 3;
    box->button(GetParam())->click();
  });
  form->close();
  EXPECT_TRUE(finishedBehind);
  for (const std::string& name : InstalledNames()) {
    EXPECT_EQ(fixtures::ReadBytes(Installed(name)), fixtures::ReadBytes(BuiltFile(name))) << name;
  }
  // Either way the files stay; Yes closes the form without registering, while No leaves the finish
  // page, whose Finish still registers.
  if (GetParam() == QMessageBox::Yes) {
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(PluginValue("SourceFile1"));
  } else {
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(Next()->text(), "Finish");
    Next()->click();
    EXPECT_TRUE(form->Registered());
  }
}

INSTANTIATE_TEST_SUITE_P(Answers, QuestionDuringCopyTest,
                         ::testing::Values(QMessageBox::Yes, QMessageBox::No));

TEST_F(WizardTest, ClosingTheFinishPageKeepsTheFilesAndRegistersNothing) {
  RegisterHost(folders.Host(), 2, 0);
  Next()->click();
  ASSERT_TRUE(WaitForFinishPage());
  form->close();
  EXPECT_FALSE(form->isVisible());
  // A close from the finish page asks no question and keeps the copied files, but nothing is
  // registered.
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(fixtures::ReadBytes(Installed("FNForMsExcel.plgn")), fixtures::ReadBytes(BuiltFile("FNForMsExcel.plgn")));
  EXPECT_FALSE(PluginValue("SourceFile1"));
}

// Every .reg file in the store folder is made read-only or writable again, so registry writes fail
// or succeed; other files are left alone.
void SetStoreWritable(const std::string& registry, bool writable) {
  for (const auto& entry : std::filesystem::directory_iterator(registry)) {
    if (entry.path().extension() == ".reg") {
      ::chmod(entry.path().c_str(), writable ? 0644 : 0444);
    }
  }
}

TEST_F(WizardTest, ARefusedRegistryWriteIsShownAndFinishCanBePressedAgain) {
  RegisterHost(folders.Host(), 2, 0);
  Next()->click();
  ASSERT_TRUE(WaitForFinishPage());
  SetStoreWritable(folders.Registry(), false);
  Next()->click();
  // The refusal names the first value written, and the wizard stays on the finish page.
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].icon, QMessageBox::Critical);
  EXPECT_EQ(boxes[0].title, "Install");
  EXPECT_EQ(boxes[0].text, "Failed to set data for 'SourceFile1'");
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(form->WizardStep(), 3);

  SetStoreWritable(folders.Registry(), true);
  // Once the store is writable again, a second Finish completes the registration through
  // SourceFile8 and closes the form.
  Next()->click();
  EXPECT_FALSE(form->isVisible());
  EXPECT_EQ(PluginValue("SourceFile8")->text, Installed("fennick_excel_german.lnm"));
}

TEST_F(WizardTest, AHostFolderThatIsNoTextIsShownAndTheWizardStaysOnTheWelcomePage) {
  // The host folder is stored as a number instead of text.
  SetNumber(kUninstallKey, "SourceDirectory", 7);
  SetNumber(kVersionKey, "VersionHi", 2);
  SetNumber(kVersionKey, "VersionLo", 0);
  Next()->click();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Invalid data type for 'SourceDirectory'");
  EXPECT_TRUE(form->isVisible());
  // The wizard stays on the welcome page with its Next text unchanged.
  EXPECT_EQ(form->WizardStep(), 0);
  EXPECT_EQ(Next()->text(), "&Next");
}

TEST_F(WizardTest, SystemErrorTextsComeFromThePlatformWithTheirPrefix) {
  std::string text;
  // With false, only the text is filled in and no box is shown.
  form->ShowSystemError(false, win::ERROR_ACCESS_DENIED, "Title", "", text);
  EXPECT_EQ(text, win::SysErrorMessage(win::ERROR_ACCESS_DENIED));
  EXPECT_TRUE(boxes.empty());
  // With true, the box shows the prefix, a CRLF and the platform text; an arbitrary code still
  // gets the platform's text.
  form->ShowSystemError(true, 123456, "Title", "Prefix", text);
  EXPECT_EQ(text, win::SysErrorMessage(123456));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].title, "Title");
  EXPECT_EQ(boxes[0].text, QString::fromStdString("Prefix\r\n" + text));
}

TEST(HostVersion, MinorVersionIsComparedAsANumber) {
  // Any major version above 1 passes whatever its minor, even -1; major 1 needs a minor of at
  // least 53, so 1.530 passes; major 0 or below fails.
  EXPECT_FALSE(IsHostVersionSupported(1, 52));
  EXPECT_TRUE(IsHostVersionSupported(1, 53));
  EXPECT_TRUE(IsHostVersionSupported(1, 530));
  EXPECT_TRUE(IsHostVersionSupported(2, -1));
  EXPECT_FALSE(IsHostVersionSupported(0, 99));
  EXPECT_FALSE(IsHostVersionSupported(-2, 99));
}

}  // namespace

/*
 * Runs the host's main window: the file list, the Plugins menu built from the catalog, and the
 * Language menu. Files come in through the dialog or by drag and drop and are kept in a
 * HostFileList, from which ShowList and ShowFile redraw the rows. Choosing a plug-in calls
 * RunPlugin. RunPlugin starts a run over the selection and gives a PluginSession events that
 * redraw a file when it is handed out or gets its result. It then reports the outcome in the
 * status bar once the session returns. While a run lasts, running_ locks the menu bar and refuses
 * drops.
 */
#include "OrvantaWindow.h"

#include <QActionGroup>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QHeaderView>
#include <QMenuBar>
#include <QMimeData>
#include <QStatusBar>
#include <QUrl>

#include <algorithm>
#include <filesystem>
#include <utility>
#include <system_error>

#include "HostResults.h"
#include "PluginWindowReader.h"
#include "ui_OrvantaWindow.h"

namespace host {

namespace {

// The column indices of lvFiles, in the order RowTexts returns its texts.
enum Column : int { kName, kFolder, kSize, kResult, kSizeAfter, kMatches };

QString Text(const std::string& text) { return QString::fromStdString(text); }

std::string SizeText(std::int64_t size) { return size < 0 ? std::string() : std::to_string(size); }

// What the list shows in each column for a file.
std::vector<std::string> RowTexts(const HostFile& file) {
  const SplitPath split = SplitForPlugin(file.path);
  std::int64_t size = file.sizeBefore;
  // Before handout, the size is read from disk each time the row is drawn. After handout, the size
  // taken at handout is shown.
  if (file.state == FileState::Listed || file.state == FileState::Waiting) {
    std::error_code error;
    const auto current = std::filesystem::file_size(file.path, error);
    size = error ? -1 : static_cast<std::int64_t>(current);
  }
  const bool done = file.state == FileState::Done;
  const bool sized = done && (file.flags & kFlagSizeReported) != 0;
  // The size-after column stays empty unless the result reported a size, and matches show only for
  // a file that is Done.
  return {split.name,
          split.folder.empty() ? "/" : split.folder,
          SizeText(size),
          StateWords(file),
          sized ? SizeText(file.newSize) : std::string(),
          done && file.matches ? std::to_string(*file.matches) : std::string()};
}

// A title with "&" would lose it to the menu's accelerator.
QString MenuText(const std::string& title) { return Text(title).replace('&', "&&"); }

// Only local-file URLs are kept, so a drop of web links alone yields nothing and is refused.
std::vector<std::string> LocalFiles(const QMimeData* data) {
  std::vector<std::string> paths;
  if (data == nullptr || !data->hasUrls()) return paths;
  for (const QUrl& url : data->urls()) {
    if (url.isLocalFile()) paths.push_back(url.toLocalFile().toStdString());
  }
  return paths;
}

}  // namespace

OrvantaWindow::OrvantaWindow(const PluginCatalog& catalog, HostSettings& settings,
                             std::string language, QWidget* parent)
    : QMainWindow(parent), ui_(std::make_unique<Ui::OrvantaWindow>()), catalog_(catalog),
      settings_(settings), language_(std::move(language)),
      handle_([this](win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
        return HandleMessage(message, wParam, lParam);
      }) {
  ui_->setupUi(this);
  QHeaderView* header = ui_->lvFiles->header();
  header->setStretchLastSection(false);
  // Only the folder column stretches; the others get fixed starting widths.
  header->setSectionResizeMode(kFolder, QHeaderView::Stretch);
  for (const auto& [column, width] : {std::pair{kName, 170}, {kSize, 70}, {kResult, 200},
                                      {kSizeAfter, 80}, {kMatches, 70}}) {
    ui_->lvFiles->setColumnWidth(column, width);
  }
  connect(ui_->actAddFiles, &QAction::triggered, this, &OrvantaWindow::AddFilesFromDialog);
  connect(ui_->actRemoveFiles, &QAction::triggered, this, &OrvantaWindow::RemoveSelectedFiles);
  connect(ui_->actClearList, &QAction::triggered, this, &OrvantaWindow::ClearList);
  connect(ui_->actExit, &QAction::triggered, this, &QWidget::close);
  // Because the action is added to the window itself, its shortcut works while the menu is closed.
  addAction(ui_->actRemoveFiles);
  FillPluginsMenu();
  FillLanguageMenu();
  ShowIgnoredPlugins();
}

OrvantaWindow::~OrvantaWindow() = default;

void OrvantaWindow::FillPluginsMenu() {
  QMenu* menu = ui_->mnuPlugins;
  menu->clear();
  if (catalog_.Plugins().empty()) {
    menu->addAction(tr("(no plug-ins found)"))->setEnabled(false);
    return;
  }
  for (const auto& plugin : catalog_.Plugins()) {
    QAction* action = menu->addAction(MenuText(plugin->Title()));
    action->setToolTip(Text(plugin->Path()));
    const PluginLibrary* library = plugin.get();
    // Each action captures its own library, so a menu entry runs the plug-in it names.
    connect(action, &QAction::triggered, this, [this, library] { RunPlugin(*library); });
  }
}

// A library that was passed over is named at once, or the user would only
// see a plug-in missing from the menu.
void OrvantaWindow::ShowIgnoredPlugins() {
  QStringList skipped;
  for (const IgnoredLibrary& ignored : catalog_.Ignored()) {
    skipped.append(tr("%1 (%2)").arg(Text(std::filesystem::path(ignored.path).filename().string()),
                                     Text(ignored.reason)));
  }
  if (!skipped.isEmpty()) statusBar()->showMessage(tr("Skipped: %1").arg(skipped.join(QStringLiteral("; "))));
}

void OrvantaWindow::FillLanguageMenu() {
  std::vector<std::string> languages = LanguagesInFolder(HostFolder());
  // A language from the command line or the settings whose file is not in the folder is still
  // offered. So the checked entry is always in the menu.
  if (!language_.empty() && std::find(languages.begin(), languages.end(), language_) == languages.end()) {
    languages.push_back(language_);
  }
  // The group belongs to the window and keeps its actions exclusive, so only one language is
  // checked at a time.
  auto* group = new QActionGroup(this);
  const auto add = [&](const QString& text, const std::string& language) {
    QAction* action = ui_->mnuLanguage->addAction(text);
    action->setCheckable(true);
    action->setChecked(language == language_);
    group->addAction(action);
    connect(action, &QAction::triggered, this, [this, language] { ChooseLanguage(language); });
  };
  add(tr("English (the plug-ins' own texts)"), std::string());
  for (const std::string& language : languages) add(Text(language), language);
}

void OrvantaWindow::ChooseLanguage(const std::string& language) {
  language_ = language;
  // language_ changes even when saving fails, so the choice still holds for this session.
  if (!settings_.SaveLanguage(language)) {
    statusBar()->showMessage(tr("The language cannot be saved in %1").arg(Text(settings_.File())));
  }
}

void OrvantaWindow::AddFiles(const std::vector<std::string>& paths) {
  // Paths already listed are skipped by Add.
  for (const std::string& path : paths) files_.Add(path);
  ShowList();
}

void OrvantaWindow::AddFilesFromDialog() {
  const QStringList chosen = QFileDialog::getOpenFileNames(
      this, tr("Add files"), QString(), tr("Workbooks (*.xls *.xlsx);;All files (*)"));
  std::vector<std::string> paths;
  for (const QString& path : chosen) paths.push_back(path.toStdString());
  AddFiles(paths);
}

void OrvantaWindow::RemoveSelectedFiles() {
  files_.Remove(SelectedFiles());
  ShowList();
}

void OrvantaWindow::ClearList() {
  files_.Clear();
  ShowList();
}

void OrvantaWindow::ShowList() {
  // The row count is first matched to the list. Every row is then rewritten, so deleting surplus
  // items from the top leaves no stale text.
  QTreeWidget* list = ui_->lvFiles;
  while (list->topLevelItemCount() > static_cast<int>(files_.Size())) delete list->takeTopLevelItem(0);
  while (list->topLevelItemCount() < static_cast<int>(files_.Size())) list->addTopLevelItem(new QTreeWidgetItem);
  for (std::size_t index = 0; index < files_.Size(); ++index) ShowFile(index);
}

void OrvantaWindow::ShowFile(std::size_t index) {
  QTreeWidgetItem* item = ui_->lvFiles->topLevelItem(static_cast<int>(index));
  // Rows come from ShowList; an index that has no row yet is ignored.
  if (item == nullptr) return;
  const std::vector<std::string> texts = RowTexts(files_.Files()[index]);
  for (int column = 0; column < static_cast<int>(texts.size()); ++column) {
    item->setText(column, Text(texts[static_cast<std::size_t>(column)]));
  }
  for (const int column : {kSize, kSizeAfter, kMatches}) {
    item->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
  }
  const HostFile& file = files_.Files()[index];
  item->setToolTip(kName, Text(file.path));
  // The flags cannot tell "unchanged" from "not supported"; the plug-in's
  // own words can.
  item->setToolTip(kResult, file.shownStatus.empty() ? QString() : tr("The plug-in says: %1").arg(Text(file.shownStatus)));
}

std::vector<std::size_t> OrvantaWindow::SelectedFiles() const {
  std::vector<std::size_t> chosen;
  for (QTreeWidgetItem* item : ui_->lvFiles->selectedItems()) {
    const int index = ui_->lvFiles->indexOfTopLevelItem(item);
    // Only top-level items count; an item that is not found gives -1 and is skipped.
    if (index >= 0) chosen.push_back(static_cast<std::size_t>(index));
  }
  return chosen;
}

// The record carries no count of matches; the plug-in's own grid shows it,
// and its row for the file is filled before the record is posted.
void OrvantaWindow::TakeShownResult(std::size_t index) {
  const std::optional<ShownResult> shown = ShownResultFor(FindPluginWindow(), files_.Files()[index].path);
  // When the plug-in's window or its row cannot be read, the file keeps the empty matches and
  // status that BeginRun gave it.
  if (shown) files_.SetShown(index, shown->matches, shown->status);
}

bool OrvantaWindow::RunPlugin(const PluginLibrary& plugin, const SessionEvents& also) {
  // The list is the run's until the plug-in returns: no second run, no
  // files added or removed meanwhile.
  if (running_) return false;
  running_ = true;
  menuBar()->setEnabled(false);
  // With nothing selected, BeginRun takes every file.
  files_.BeginRun(SelectedFiles());
  ShowList();
  SessionEvents events;
  // Each event redraws the row first and then passes on to the caller's handler, if one is set.
  events.handedOut = [this, also](std::size_t index) {
    ShowFile(index);
    if (also.handedOut) also.handedOut(index);
  };
  events.result = [this, also](std::size_t index) {
    TakeShownResult(index);
    ShowFile(index);
    if (also.result) also.result(index);
  };
  events.noFilesLeft = [also] {
    if (also.noFilesLeft) also.noFilesLeft();
  };
  events.tableCheckFailed = [this, also] {
    statusBar()->showMessage(tr("The plug-in's translation table failed its check."));
    if (also.tableCheckFailed) also.tableCheckFailed();
  };
  PluginSession session(files_, events);
  statusBar()->showMessage(tr("%1 is running").arg(Text(plugin.Title())));
  // Control comes back here when the session's Run returns; only then are the menu and drops
  // unlocked.
  const bool started = session.Run(plugin, Handle(), language_, settings_.File());
  running_ = false;
  menuBar()->setEnabled(true);
  ShowList();
  ReportRun(plugin, session);
  return started;
}

void OrvantaWindow::ReportRun(const PluginLibrary& plugin, const PluginSession& session) {
  if (session.TableCheckFailed()) return;  // its message stays
  int results = 0;
  // Counts the run's files that reached Done. With 5 files in the run and 3 results, the message
  // reads "<title>: 3 of 5 files got a result".
  for (const std::size_t index : files_.RunFiles()) {
    if (files_.Files()[index].state == FileState::Done) ++results;
  }
  statusBar()->showMessage(tr("%1: %2 of %3 files got a result")
                               .arg(Text(plugin.Title()))
                               .arg(results)
                               .arg(files_.RunFiles().size()));
}

void OrvantaWindow::dragEnterEvent(QDragEnterEvent* event) {
  // No drop is offered during a run, just as the menu bar is disabled.
  if (!running_ && !LocalFiles(event->mimeData()).empty()) event->acceptProposedAction();
}

void OrvantaWindow::dropEvent(QDropEvent* event) {
  const std::vector<std::string> paths = LocalFiles(event->mimeData());
  // The same checks are repeated here, so a drop is refused whenever dragEnterEvent would refuse
  // it.
  if (running_ || paths.empty()) return;
  AddFiles(paths);
  event->acceptProposedAction();
}

win::LRESULT OrvantaWindow::HandleMessage(win::UINT message, win::WPARAM wParam, win::LPARAM) {
  if (message != win::WM_SYSCOMMAND) return 0;
  // The low four bits of a system command are the system's own.
  switch (wParam & 0xFFF0u) {
    case win::SC_MINIMIZE:
      showMinimized();
      break;
    case win::SC_RESTORE:
      showNormal();
      break;
    default:
      break;
  }
  // Every message returns 0, whether it was handled or not.
  return 0;
}

}  // namespace host

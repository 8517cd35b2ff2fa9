// orvanta: the host program.  Lists files, offers its plug-ins, runs one
// over the files; or runs one unattended; or registers itself.
#include <QApplication>
#include <QTimer>
#include <QtGlobal>

#include <cstdio>
#include <string>
#include <vector>

#include "HostCommandLine.h"
#include "HostRegistration.h"
#include "HostSettings.h"
#include "OrvantaWindow.h"
#include "PluginCatalog.h"
#include "UnattendedRun.h"
#include "vcl/TRegistry.h"

namespace {

using namespace host;

// Registration failures arrive as vcl::ERegistryException; the message goes to standard error and
// the program ends with kExitRegistration, otherwise the version and folder are printed and
// kExitDone is answered.
int Register() {
  const std::string folder = HostFolder();
  try {
    RegisterHost(folder);
  } catch (const vcl::ERegistryException& error) {
    std::fprintf(stderr, "orvanta: the registration failed: %s\n", error.what());
    return kExitRegistration;
  }
  std::printf("Orvanta %d.%d registered in %s\n", kHostVersionHi, kHostVersionLo, folder.c_str());
  return kExitDone;
}

void ReportIgnored(const PluginCatalog& catalog) {
  for (const IgnoredLibrary& ignored : catalog.Ignored()) {
    std::fprintf(stderr, "orvanta: ignored %s: %s\n", ignored.path.c_str(), ignored.reason.c_str());
  }
}

void ReportNoSuchPlugin(const PluginCatalog& catalog, const std::string& title) {
  std::fprintf(stderr, "orvanta: no plug-in is titled \"%s\"; found:", title.c_str());
  // With an empty catalog the line reads "found: none" rather than stopping at the colon.
  if (catalog.Plugins().empty()) std::fprintf(stderr, " none");
  for (const auto& plugin : catalog.Plugins()) std::fprintf(stderr, " \"%s\"", plugin->Title().c_str());
  std::fprintf(stderr, "\n");
}

// Qt's offscreen platform says at every window that it cannot pass size
// hints on; an unattended run's output should show only what matters.
QtMessageHandler defaultHandler = nullptr;
void QuietOffscreen(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  // Only this exact warning text is dropped; every other message, of any type, goes on to the
  // handler Qt had before.
  if (type == QtWarningMsg && message == QLatin1String("This plugin does not support propagateSizeHints()")) return;
  defaultHandler(type, context, message);
}

int Run(int argc, char** argv, const HostCommandLine& line) {
  // The filter goes in before QApplication is built, so warnings from the platform's start-up
  // already pass through it; defaultHandler must hold the previous handler before any message
  // arrives, because QuietOffscreen calls it without a check.
  defaultHandler = qInstallMessageHandler(QuietOffscreen);
  QApplication application(argc, argv);
  HostSettings settings(line.settingsFile.empty() ? HostSettings::DefaultFile() : line.settingsFile);
  const std::string language = line.language ? *line.language : settings.Language();

  PluginCatalog catalog;
  catalog.Discover(HostFolder());
  ReportIgnored(catalog);

  const PluginLibrary* plugin = nullptr;
  // An unknown title ends the program with kExitNoPlugin before any window is made.
  if (line.runPlugin) {
    plugin = catalog.FindByTitle(*line.runPlugin);
    if (plugin == nullptr) {
      ReportNoSuchPlugin(catalog, *line.runPlugin);
      return kExitNoPlugin;
    }
  }

  OrvantaWindow window(catalog, settings, language);
  window.AddFiles(line.files);
  window.show();
  // With no plug-in named, the window simply stays open for a person to use.
  if (plugin == nullptr) return QApplication::exec();

  if (!line.unattended) {
    // The zero-delay timer defers RunPlugin until the event loop runs, so the window is shown
    // before the plug-in starts.
    QTimer::singleShot(0, &window, [&window, plugin] { window.RunPlugin(*plugin); });
    return QApplication::exec();
  }
  UnattendedRun run(window, *plugin, line.screenshotFolder);
  int code = kExitDone;
  // Execute runs from inside the event loop; its answer is stored in code before quit lets exec
  // return, and code, not exec's result, becomes the exit code.
  QTimer::singleShot(0, &window, [&] {
    code = run.Execute();
    QApplication::quit();
  });
  QApplication::exec();
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  std::string error;
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  const std::optional<HostCommandLine> line = ParseHostCommandLine(arguments, error);
  if (!line) {
    // A line that does not parse prints the parser's error followed by the usage text.
    std::fprintf(stderr, "orvanta: %s\n%s", error.c_str(), HostUsage().c_str());
    return kExitUsage;
  }
  if (line->help) {
    std::printf("%s", HostUsage().c_str());
    return kExitDone;
  }
  // Help is checked first, and registration never builds a QApplication or a window.
  if (line->registerHost) return Register();
  return Run(argc, argv, *line);
}

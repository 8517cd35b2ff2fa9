#include "Shell.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QThread>
#include <QUrl>

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

extern char** environ;

namespace win {

namespace {

// Windows answers a module handle for success; any value above 32 will do.
constexpr HINSTANCE kStarted = 42;

bool IsVerb(const QString& verb, const char* name) {
  return verb.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

// Only the kinds of address a document or a web page is opened by; any
// other text is taken as a file name.
bool IsAddress(const QUrl& url) {
  static const QStringList schemes{"http", "https", "ftp", "mailto", "file"};
  return url.isValid() && schemes.contains(url.scheme());
}

HINSTANCE MissingFileCode(const QFileInfo& file) {
  return file.absoluteDir().exists() ? SE_ERR_FNF : SE_ERR_PNF;
}

bool StartDetached(const QString& program, const QStringList& arguments) {
  return QProcess::startDetached(program, arguments);
}

// The desktop's services exist only in a GUI application, and only on its
// own thread; elsewhere xdg-open stands in for them.
bool OpenThroughDesktop(const QUrl& url) {
  const auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  if (app == nullptr || app->thread() != QThread::currentThread()) return false;
  return QDesktopServices::openUrl(url);
}

bool OpenThroughXdgOpen(const QString& target) {
  const QString xdgOpen = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
  return !xdgOpen.isEmpty() && StartDetached(xdgOpen, {target});
}

HINSTANCE Open(const QString& file) {
  const QUrl address(file, QUrl::StrictMode);
  QUrl url;
  QString target;
  if (IsAddress(address) && !address.isLocalFile()) {
    url = address;
    target = address.toString(QUrl::FullyEncoded);
  } else {
    // An absolute path also keeps a name that begins with "-" from being
    // read as an option of xdg-open.
    const QFileInfo document(address.isLocalFile() ? address.toLocalFile() : file);
    if (!document.exists()) return MissingFileCode(document);
    target = document.absoluteFilePath();
    url = QUrl::fromLocalFile(target);
  }
  if (OpenThroughDesktop(url) || OpenThroughXdgOpen(target)) return kStarted;
  return SE_ERR_NOASSOC;
}

QString ElevationCommand() {
  const char* command = std::getenv("ORVANTA_ELEVATE");
  return command != nullptr && command[0] != '\0' ? QString::fromLocal8Bit(command)
                                                  : QStringLiteral("pkexec");
}

// The elevation command's arguments for the program; a result at or
// below 32 when there is no such program to start.
HINSTANCE ElevationArguments(const QString& file, const QString& parameters, QStringList& arguments) {
  const QFileInfo program(file);
  if (!program.exists()) return MissingFileCode(program);
  if (!program.isFile() || !program.isExecutable()) return SE_ERR_NOASSOC;
  // The absolute path comes first: the elevation command takes it as the
  // program, never as an option of its own.
  arguments = QStringList{program.absoluteFilePath()};
  arguments += QProcess::splitCommand(parameters);
  return kStarted;
}

HINSTANCE RunElevated(const QString& file, const QString& parameters) {
  QStringList arguments;
  if (const HINSTANCE refused = ElevationArguments(file, parameters, arguments); refused <= 32) {
    return refused;
  }
  if (!StartDetached(ElevationCommand(), arguments)) return SE_ERR_ACCESSDENIED;
  return kStarted;
}

pid_t SpawnChild(const QString& command, const QStringList& arguments) {
  std::vector<std::string> words{command.toStdString()};
  for (const QString& argument : arguments) words.push_back(argument.toStdString());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  return pid;
}

}  // namespace

std::optional<int> ElevatedProcess::ExitCode() {
  if (!exitCode_ && pid_ > 0) Reap(WNOHANG);
  return exitCode_;
}

int ElevatedProcess::WaitForExit() {
  while (!exitCode_ && pid_ > 0 && !Reap(0)) {
  }
  return exitCode_.value_or(-1);
}

bool ElevatedProcess::Reap(int options) {
  int status = 0;
  const pid_t done = ::waitpid(pid_, &status, options);
  if (done < 0 && errno == EINTR) return false;
  if (done < 0) {
    // Reaped elsewhere: its end is known, its code not.
    exitCode_ = -1;
    return true;
  }
  if (done != pid_) return false;
  exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return true;
}

HINSTANCE ShellExecuteElevated(const std::string& file, const std::string& parameters,
                               ElevatedProcess& process) {
  QStringList arguments;
  const HINSTANCE checked = ElevationArguments(QString::fromStdString(file),
                                               QString::fromStdString(parameters), arguments);
  if (checked <= 32) return checked;
  process.pid_ = SpawnChild(ElevationCommand(), arguments);
  return process.pid_ > 0 ? kStarted : SE_ERR_ACCESSDENIED;
}

HINSTANCE ShellExecute(const std::string& verb, const std::string& file,
                       const std::string& parameters) {
  const QString verbText = QString::fromStdString(verb);
  const QString fileText = QString::fromStdString(file);
  if (fileText.isEmpty()) return SE_ERR_FNF;
  if (verbText.isEmpty() || IsVerb(verbText, "open")) return Open(fileText);
  if (IsVerb(verbText, "runas")) return RunElevated(fileText, QString::fromStdString(parameters));
  return SE_ERR_NOASSOC;
}

}  // namespace win

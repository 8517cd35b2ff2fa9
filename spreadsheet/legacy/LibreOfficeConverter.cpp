/*
 * Converts workbooks between .xls and .xlsx bytes through a LibreOffice instance, which a helper
 * drives over the HelperProcess line protocol. For each conversion, the input is written to a
 * private temporary folder, a convert request names both files as URLs, the helper answers ok or
 * an error, and the result file is read back, after which both files are removed. One mutex covers
 * a whole conversion, so only one request is ever open on the helper. The helper starts on first
 * use and is restarted when found dead. A timeout, a lost helper or an unexpected answer kills it
 * at once, and every start gets a fresh profile folder.
 */
#include "LibreOfficeConverter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>

#include "FileUrl.h"
#include "HelperProcess.h"
#include "HelperScript.h"
#include "SpreadsheetError.h"
#include "package/FileIo.h"
#include "system/SpecialFolders.h"

namespace sheet {

namespace {

constexpr const char* kPython = "/usr/bin/python3";
constexpr const char* kInstallHint =
    "install the Debian packages libreoffice-calc-nogui and python3-uno";
constexpr std::chrono::milliseconds kStopGrace{15000};

// Whole seconds, truncated, for messages: 1500 ms reads as 1.
long long Seconds(std::chrono::milliseconds limit) {
  return std::chrono::duration_cast<std::chrono::seconds>(limit).count();
}

bool IsExecutableFile(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

std::string FindOnPath(const std::string& program) {
  const char* variable = std::getenv("PATH");
  // An unset or empty PATH falls back to /usr/bin:/bin.
  const std::string search = variable != nullptr && *variable != '\0' ? variable : "/usr/bin:/bin";
  std::size_t begin = 0;
  // The <= also visits an empty entry after a trailing colon: for "a:" it checks "a", then skips
  // the empty entry, and stops when begin reaches 3.
  while (begin <= search.size()) {
    std::size_t end = search.find(':', begin);
    if (end == std::string::npos) end = search.size();
    const std::string folder = search.substr(begin, end - begin);
    // A relative entry would make the program depend on the current folder.
    if (!folder.empty() && folder.front() == '/' && IsExecutableFile(folder + "/" + program)) {
      return folder + "/" + program;
    }
    begin = end + 1;
  }
  return {};
}

// The office program itself beside the soffice launcher that the PATH
// names, so that it is our helper's child (and dies with it); the launcher
// when there is none beside it.
std::string LocateOffice() {
  const std::string launcher = FindOnPath("soffice");
  if (launcher.empty()) return {};
  char resolved[PATH_MAX];
  // realpath follows symbolic links, so a launcher linked from elsewhere leads to the folder where
  // the real files are; if it cannot be resolved, the launcher found on the PATH is used.
  if (::realpath(launcher.c_str(), resolved) == nullptr) return launcher;
  const std::string program = std::filesystem::path(resolved).parent_path() / "soffice.bin";
  return IsExecutableFile(program) ? program : launcher;
}

std::string RandomName() {
  std::random_device random;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string name = "fennick-";
  // Each call to random_device gives one of 32 hex digits; the name is passed to the helper as its
  // last argument.
  for (int k = 0; k < 32; ++k) name.push_back(kHex[random() % 16]);
  return name;
}

void WritePrivateFile(const std::string& path, std::string_view bytes) {
  // O_EXCL and O_NOFOLLOW refuse any existing file or symbolic link at the path, and 0600 limits
  // the file to its owner.
  const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (descriptor < 0) Fail("A temporary file for LibreOffice cannot be created: " + std::string(std::strerror(errno)));
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(descriptor, bytes.data() + written, bytes.size() - written);
    // Interrupted writes retry and partial writes continue from where they stopped; any other
    // failure closes the descriptor and throws.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int error = errno;
      ::close(descriptor);
      Fail("A temporary file for LibreOffice cannot be written: " + std::string(std::strerror(error)));
    }
    written += static_cast<std::size_t>(n);
  }
  ::close(descriptor);
}

// The files of one conversion go when it ends, whichever way.
class ConversionFiles {
 public:
  ConversionFiles(std::string source, std::string target)
      : source_(std::move(source)), target_(std::move(target)) {}
  // Unlink results are ignored, so a result file the helper never wrote costs nothing.
  ~ConversionFiles() {
    ::unlink(source_.c_str());
    ::unlink(target_.c_str());
  }
  ConversionFiles(const ConversionFiles&) = delete;
  ConversionFiles& operator=(const ConversionFiles&) = delete;
  const std::string& Source() const { return source_; }
  const std::string& Target() const { return target_; }

 private:
  std::string source_;
  std::string target_;
};

}  // namespace

LibreOfficeConverter::LibreOfficeConverter(ConverterOptions options) : options_(std::move(options)) {}

LibreOfficeConverter::~LibreOfficeConverter() {
  // The helper is stopped with its full grace first, so no LibreOffice process writes into the
  // folder while it is removed.
  StopHelper();
  if (!folder_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
}

std::shared_ptr<LibreOfficeConverter> LibreOfficeConverter::Shared() {
  // Function-local statics: one converter is shared while any caller holds it. After the last
  // holder lets go, the next call builds a new one.
  static std::mutex mutex;
  static std::weak_ptr<LibreOfficeConverter> shared;
  const std::lock_guard<std::mutex> lock(mutex);
  std::shared_ptr<LibreOfficeConverter> converter = shared.lock();
  if (!converter) {
    converter = std::make_shared<LibreOfficeConverter>();
    shared = converter;
  }
  return converter;
}

int LibreOfficeConverter::Starts() const {
  // The same mutex as Convert, so the count is not read while a launch changes it.
  const std::lock_guard<std::mutex> lock(mutex_);
  return starts_;
}

std::shared_ptr<const std::string> LibreOfficeConverter::ToPackage(const std::string& legacyBytes) {
  return Convert(legacyBytes, "xlsx", "source.xls", "result.xlsx");
}

std::shared_ptr<const std::string> LibreOfficeConverter::ToLegacy(const std::string& packageBytes) {
  return Convert(packageBytes, "xls", "source.xlsx", "result.xls");
}

const std::string& LibreOfficeConverter::Folder() {
  if (!folder_.empty()) return folder_;
  // mkdtemp fills in the XXXXXX in place and creates the folder with mode 0700; it is made once
  // and reused for the converter's life.
  std::string pattern = win::GetTempPath() + "fennick-libreoffice-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) {
    Fail("A private folder for LibreOffice cannot be created in \"" + win::GetTempPath() +
         "\": " + std::strerror(errno));
  }
  folder_ = pattern;
  return folder_;
}

void LibreOfficeConverter::StopHelper(bool atOnce) {
  // atOnce gives no grace: End still closes the input, kills the group and reaps the helper, just
  // without waiting.
  if (helper_) helper_->End(atOnce ? std::chrono::milliseconds(0) : kStopGrace);
  helper_.reset();
  if (!profile_.empty()) {
    std::error_code ignored;
    // The profile is removed only after the helper is gone, so nothing is still writing into it.
    std::filesystem::remove_all(profile_, ignored);
    profile_.clear();
  }
}

void LibreOfficeConverter::Launch() {
  const std::string office = LocateOffice();
  if (office.empty()) {
    Fail("Reading and writing legacy binary workbooks (.xls) needs LibreOffice, which is not "
         "installed (no soffice program on the PATH); " + std::string(kInstallHint));
  }
  // options_.helper, when set, replaces the built-in Python command and its script.
  std::vector<std::string> command = options_.helper;
  if (command.empty()) {
    if (!IsExecutableFile(kPython)) {
      Fail("Reading and writing legacy binary workbooks (.xls) needs Debian's Python (" +
           std::string(kPython) + "), which is not installed; " + kInstallHint);
    }
    const std::string script = Folder() + "/libreoffice_helper.py";
    // The script is written only if it is not already in the folder, so later starts reuse it.
    if (::access(script.c_str(), F_OK) != 0) WritePrivateFile(script, LibreOfficeHelperScript());
    // Python's -I runs the script in isolated mode, without user site packages or PYTHON
    // environment variables.
    command = {kPython, "-I", script};
  }
  // The profile is named after the coming start: the first launch uses profile-1 and a restart
  // uses profile-2.
  profile_ = Folder() + "/profile-" + std::to_string(starts_ + 1);
  command.insert(command.end(), {office, FileUrlOf(profile_), RandomName()});

  std::string error;
  helper_ = HelperProcess::Start(command, error);
  if (!helper_) Fail("LibreOffice cannot be started: " + error);
  // A start is counted as soon as the process runs, even if it never reports ready.
  ++starts_;
  std::string answer;
  // The helper must write the line ready within startLimit before any request is sent.
  switch (helper_->ReadLine(answer, HelperProcess::Clock::now() + options_.startLimit)) {
    case HelperProcess::Read::Line:
      if (answer == "ready") return;
      break;
    case HelperProcess::Read::TimedOut:
      // Fail throws, so this case never falls through into the next.
      StopHelper(true);
      Fail("LibreOffice did not start within " + std::to_string(Seconds(options_.startLimit)) +
           " seconds");
    case HelperProcess::Read::Ended:
      answer = "its helper ended before it was ready";
      break;
  }
  // Any other line, or a helper that ended, lands here; the helper is stopped with its grace and
  // the reason is reported, so "error no module" reads as "no module".
  StopHelper();
  if (answer.starts_with("error ")) answer.erase(0, 6);
  Fail("LibreOffice cannot be started: " + answer + " (" + kInstallHint + ")");
}

// A helper that died while it waited (killed from outside, say) is
// replaced before the request, so only a file that itself ends LibreOffice
// fails.
void LibreOfficeConverter::EnsureRunning() {
  // A live helper is kept; otherwise any remains are cleared and a new one is launched.
  if (helper_ && helper_->Alive()) return;
  StopHelper();
  Launch();
}

std::shared_ptr<const std::string> LibreOfficeConverter::Convert(const std::string& bytes, const char* kind,
                                                                 const char* sourceName,
                                                                 const char* targetName) {
  const std::lock_guard<std::mutex> lock(mutex_);
  EnsureRunning();
  // The number keeps the files of successive conversions apart: the third .xls conversion uses
  // 3-source.xls and 3-result.xlsx.
  const std::string number = std::to_string(++conversions_) + "-";
  // Both files are removed when this scope ends, by return or by throw, and before the mutex is
  // released.
  const ConversionFiles files(Folder() + "/" + number + sourceName, Folder() + "/" + number + targetName);
  WritePrivateFile(files.Source(), bytes);
  const std::string request =
      std::string("convert ") + kind + " " + FileUrlOf(files.Source()) + " " + FileUrlOf(files.Target()) + "\n";
  std::string answer;
  HelperProcess::Read read = HelperProcess::Read::Ended;
  // A failed send leaves read at Ended and is handled like a helper that stopped answering.
  if (helper_->Send(request)) {
    read = helper_->ReadLine(answer, HelperProcess::Clock::now() + options_.conversionLimit);
  }
  switch (read) {
    case HelperProcess::Read::Line:
      break;
    case HelperProcess::Read::TimedOut:
      StopHelper(true);
      Fail("LibreOffice did not convert the workbook within " +
           std::to_string(Seconds(options_.conversionLimit)) +
           " seconds; it was stopped and starts again for the next workbook");
    case HelperProcess::Read::Ended:
      StopHelper(true);
      Fail("LibreOffice ended while it converted the workbook");
  }
  if (answer.starts_with("error ")) {
    // An error answer about one workbook keeps a helper that is still alive for the next one; only
    // a dead helper is cleared.
    if (!helper_->Alive()) StopHelper();
    Fail("LibreOffice could not convert the workbook: " + answer.substr(6));
  }
  if (answer != "ok") {
    // Any other answer puts the two sides out of step, so the helper is killed and the next
    // conversion starts a fresh one.
    StopHelper(true);
    Fail("LibreOffice's helper gave an answer it should not give: " + answer);
  }
  try {
    return ReadWholeFile(files.Target());
  } catch (const ole::AutomationError&) {
    // Any automation error from reading the result is replaced by one saying that no workbook was
    // written.
    Fail("LibreOffice reported a conversion but wrote no workbook");
  }
}

}  // namespace sheet

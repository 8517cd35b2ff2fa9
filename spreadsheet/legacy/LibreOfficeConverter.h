// LibreOffice as the application's reader and writer of legacy binary
// workbooks (.xls).  One headless LibreOffice, driven through UNO by a
// small Python helper of ours over a socket, serves every conversion; it
// is started at the first legacy file, not before, and started again only
// when it hung or died.  Everything it reads and writes lies in a private
// folder (mode 0700) under the temporary folder, with a LibreOffice user
// profile of its own that also holds LibreOffice's own temporary files, so
// a LibreOffice that the user runs is never touched, no name of the user's
// files ever reaches it, and nothing of it stays once it has ended.
#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace sheet {

class HelperProcess;

struct ConverterOptions {
  std::chrono::milliseconds startLimit{std::chrono::minutes(2)};
  std::chrono::milliseconds conversionLimit{std::chrono::minutes(5)};
  // The helper program and its first arguments; empty for Debian's Python
  // running our own helper.  The soffice program, the profile's URL and the
  // socket's name follow them.
  std::vector<std::string> helper;
};

class LibreOfficeConverter {
 public:
  explicit LibreOfficeConverter(ConverterOptions options = {});
  // Ends LibreOffice and removes the private folder.
  ~LibreOfficeConverter();
  LibreOfficeConverter(const LibreOfficeConverter&) = delete;
  LibreOfficeConverter& operator=(const LibreOfficeConverter&) = delete;

  // The converter of the process, shared by the application instances that
  // need one; it ends when the last of them lets it go.
  static std::shared_ptr<LibreOfficeConverter> Shared();

  // A legacy workbook as an Office Open XML package, and back ("MS Excel
  // 97").  Each raises an automation error that says what went wrong:
  // LibreOffice missing, not started, hung (it is then stopped) or unable
  // to read the workbook.  Calls from several threads take turns.
  std::shared_ptr<const std::string> ToPackage(const std::string& legacyBytes);
  std::shared_ptr<const std::string> ToLegacy(const std::string& packageBytes);

  // How often LibreOffice was started.
  int Starts() const;

 private:
  std::shared_ptr<const std::string> Convert(const std::string& bytes, const char* kind,
                                             const char* sourceName, const char* targetName);
  void EnsureRunning();
  void Launch();
  // Ends the helper, giving LibreOffice time to close unless it is stuck.
  void StopHelper(bool atOnce = false);
  const std::string& Folder();

  ConverterOptions options_;
  mutable std::mutex mutex_;
  std::string folder_;
  std::string profile_;
  std::unique_ptr<HelperProcess> helper_;
  int starts_ = 0;
  unsigned conversions_ = 0;
};

}  // namespace sheet

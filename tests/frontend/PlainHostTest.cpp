// The plug-in in a host that is no Qt program: StartPlugin brings an
// application object for each call, shows its window and returns once the
// window is closed, twice in one process.
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "EngineTestSupport.h"
#include "vcl/TIniFile.h"

namespace {

std::string ProgramFolder() {
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  return self.substr(0, self.rfind('/'));
}

struct Outcome {
  int exitCode = -1;  // -1 when the program did not exit normally (an abort)
  std::vector<std::string> lines;
};

Outcome RunPlainHost(const std::string& settings) {
  const std::string command = "timeout 120 '" + ProgramFolder() + "/plain_host' '" + ProgramFolder() +
                              "/FNForMsExcel.plgn' '" + settings + "'";
  Outcome outcome;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return outcome;
  char line[1024];
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    std::string text(line);
    text.erase(text.find_last_not_of("\r\n") + 1);
    outcome.lines.push_back(text);
  }
  const int status = ::pclose(pipe);
  if (WIFEXITED(status)) outcome.exitCode = WEXITSTATUS(status);
  return outcome;
}

class PlainHostTest : public engine_testing::SpreadsheetTest {};

TEST_F(PlainHostTest, StartPluginShowsItsWindowAndReturnsTwice) {
  const std::string settings = folder_ / "host.ini";
  const Outcome outcome = RunPlainHost(settings);
  std::string output;
  for (const std::string& line : outcome.lines) output += line + "\n";
  ASSERT_EQ(outcome.exitCode, 0) << output;
  EXPECT_EQ(outcome.lines, (std::vector<std::string>{"magic 23 info 2 title Fennick for MS Excel", "settings 1",
                                                     "call 1 closed 1 started 0", "call 2 closed 1 started 0"}))
      << output;
  // Each call went through its window to the save at its end.
  EXPECT_EQ(vcl::TIniFile(settings).ReadString("Fennick_MS_EXCEL", "MaskForName", ""), "[N].[E]");
}

}  // namespace

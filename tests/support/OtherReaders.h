// Readers of workbooks that are not ours, for checking what our writer
// produced: openpyxl and LibreOffice run over a file by the inspection
// scripts of tests/fixtures/spreadsheet, one fact a line (the scripts say
// which facts).
#pragma once

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace fixtures {

// The text quoted for the shell.
inline std::string ShellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (const char ch : text) {
    if (ch == '\'') {
      quoted += "'\\''";
    } else {
      quoted.push_back(ch);
    }
  }
  return quoted + "'";
}

// The lines that a command prints (stdout); the test fails when it fails.
inline std::vector<std::string> RunLines(const std::string& command) {
  std::vector<std::string> lines;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) {
    ADD_FAILURE() << "cannot run " << command;
    return lines;
  }
  std::string line;
  for (int ch; (ch = std::fgetc(pipe)) != EOF;) {
    if (ch == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line.push_back(static_cast<char>(ch));
    }
  }
  if (!line.empty()) lines.push_back(line);
  const int status = ::pclose(pipe);
  EXPECT_EQ(status, 0) << command;
  return lines;
}

// A script of tests/fixtures/spreadsheet in the source tree.
inline std::string SpreadsheetFixtureScript(const std::string& name) {
  const char* source = std::getenv("FENNICK_SOURCE_DIR");
  return std::string(source != nullptr ? source : "") + "/tests/fixtures/spreadsheet/" + name;
}

// A script run over a file with Debian's Python, which has openpyxl.
inline std::vector<std::string> ScriptLines(const std::string& script, const std::string& path) {
  return RunLines("/usr/bin/python3 " + ShellQuoted(script) + " " + ShellQuoted(path));
}

inline std::vector<std::string> OpenpyxlFacts(const std::string& path) {
  return ScriptLines(SpreadsheetFixtureScript("inspect_openpyxl.py"), path);
}

inline std::vector<std::string> LibreOfficeFacts(const std::string& path) {
  return ScriptLines(SpreadsheetFixtureScript("inspect_libreoffice.py"), path);
}

// check_output.py over a workbook: what Excel would repair in it (a list's
// header cell apart from its column), a run that keeps the theme's font
// under another typeface, unused shared strings, and each of `words` found
// in a part of the package; one problem a line, none when all is well.
inline std::vector<std::string> OutputProblems(const std::string& path, const std::vector<std::string>& words = {}) {
  std::string command = "/usr/bin/python3 " + ShellQuoted(SpreadsheetFixtureScript("check_output.py")) + " " +
                        ShellQuoted(path);
  for (const std::string& word : words) command += " " + ShellQuoted(word);
  return RunLines(command);
}

// The cells of LibreOffice's facts whose formulas it could not evaluate:
// "SHEET!A1 TEXT" for every formula cell that shows #NAME? or Err:nnn.
inline std::vector<std::string> FormulaErrors(const std::vector<std::string>& libreOfficeFacts) {
  std::vector<std::string> errors;
  for (const std::string& fact : libreOfficeFacts) {
    if (fact.rfind("text ", 0) != 0) continue;
    const std::size_t blank = fact.find(' ', 5);
    if (blank == std::string::npos) continue;
    const std::string cell = fact.substr(5, blank - 5);
    const std::string text = fact.substr(blank + 1);
    if (text.rfind("#NAME?", 0) != 0 && text.rfind("Err:", 0) != 0) continue;
    for (const std::string& other : libreOfficeFacts) {
      if (other.rfind("formula " + cell + " ", 0) == 0) errors.push_back(cell + " " + text);
    }
  }
  return errors;
}

// The facts of several files (of different names) that one LibreOffice
// read, by file.
inline std::map<std::string, std::vector<std::string>> LibreOfficeFactsOfEach(
    const std::vector<std::string>& paths) {
  std::string command = "/usr/bin/python3 " + ShellQuoted(SpreadsheetFixtureScript("inspect_libreoffice.py"));
  for (const std::string& path : paths) command += " " + ShellQuoted(path);
  std::map<std::string, std::vector<std::string>> facts;
  std::vector<std::string>* current = paths.size() == 1 ? &facts[paths.front()] : nullptr;
  for (const std::string& line : RunLines(command)) {
    if (paths.size() > 1 && line.starts_with("file ")) {
      current = &facts[line.substr(5)];
    } else if (current) {
      current->push_back(line);
    }
  }
  return facts;
}

// One part of a package as text, or "missing" (dump_part.py).
inline std::string PackagePart(const std::string& path, const std::string& part) {
  std::string text;
  for (const std::string& line : RunLines("/usr/bin/python3 " + ShellQuoted(SpreadsheetFixtureScript("dump_part.py")) +
                                          " " + ShellQuoted(path) + " " + ShellQuoted(part))) {
    text += line + "\n";
  }
  if (!text.empty()) text.pop_back();
  return text;
}

// The text runs of every string cell as the package's XML states them
// (list_runs.py): for cells of more runs than LibreOffice keeps apart.
inline std::vector<std::string> ListedRuns(const std::string& path) {
  return ScriptLines(SpreadsheetFixtureScript("list_runs.py"), path);
}

}  // namespace fixtures

// The compiled help file that the installer carries: a CHM that a reader
// other than its compiler opens, holding every page of its sources whole,
// with no link to a page it lacks, and one that the desktop opens with a
// viewer.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "InstallerTestSupport.h"

namespace {

using namespace installer_test;

std::string HelpFile() { return BuiltFile("Fennick_Excel.chm"); }
std::string HelpSources() { return SourceDir() + "/resources/help"; }

// What a command prints; its exit status in *status.
std::string Output(const std::string& command, int* status = nullptr) {
  std::string output;
  if (FILE* pipe = ::popen((command + " 2>&1").c_str(), "r")) {
    char chunk[512];
    while (const std::size_t n = std::fread(chunk, 1, sizeof chunk, pipe)) output.append(chunk, n);
    const int result = ::pclose(pipe);
    if (status != nullptr) *status = result;
  }
  return output;
}

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

// The pages and stylesheets a page links to: the values of its href and
// value attributes that name a file of the help itself.
std::vector<std::string> LinkedFiles(const std::string& page) {
  std::vector<std::string> files;
  for (const std::string attribute : {"href=\"", "value=\""}) {
    for (std::size_t at = page.find(attribute); at != std::string::npos;
         at = page.find(attribute, at + 1)) {
      const std::size_t start = at + attribute.size();
      const std::string target = page.substr(start, page.find('"', start) - start);
      const bool local = target.find_first_of(":#") == std::string::npos;
      if (local && (target.ends_with(".html") || target.ends_with(".css"))) files.push_back(target);
    }
  }
  return files;
}

// The pages the project names in its [FILES] section.
std::vector<std::string> ProjectPages() {
  std::ifstream project(HelpSources() + "/Fennick_Excel.hhp");
  std::vector<std::string> pages;
  bool inFiles = false;
  for (std::string line; std::getline(project, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.starts_with("[")) {
      inFiles = line == "[FILES]";
    } else if (inFiles && !line.empty()) {
      pages.push_back(line);
    }
  }
  return pages;
}

TEST(HelpFile, HasTheCompiledHelpHeader) {
  const std::string bytes = fixtures::ReadBytes(HelpFile());
  ASSERT_GE(bytes.size(), 0x60u);
  EXPECT_EQ(bytes.substr(0, 4), "ITSF");
  EXPECT_EQ(bytes.substr(4, 4), std::string("\x03\x00\x00\x00", 4));  // version 3
  // The directory's header follows the file's header.
  const auto headerLength = static_cast<unsigned char>(bytes[8]);
  EXPECT_GE(headerLength, 0x58u);
  EXPECT_NE(bytes.find("ITSP"), std::string::npos);
}

TEST(HelpFile, AReaderListsEveryPageOfTheProject) {
  int status = -1;
  const std::string listing = Output("enum_chmLib " + Quoted(HelpFile()), &status);
  ASSERT_EQ(status, 0) << listing;
  const std::vector<std::string> pages = ProjectPages();
  ASSERT_GE(pages.size(), 8u);
  for (const std::string& page : pages) {
    EXPECT_NE(listing.find("\t/" + page + "\n"), std::string::npos) << page << "\n" << listing;
  }
  for (const char* index : {"/contents.hhc", "/index.hhk", "/#SYSTEM"}) {
    EXPECT_NE(listing.find(index), std::string::npos) << index;
  }
}

TEST(HelpFile, PagesComeOutWholeAndLinkOnlyToPagesItHolds) {
  fixtures::TempFolder out;
  ASSERT_TRUE(out.Valid());
  int status = -1;
  const std::string log =
      Output("extract_chmLib " + Quoted(HelpFile()) + " " + Quoted(out.Path()), &status);
  ASSERT_EQ(status, 0) << log;
  const std::vector<std::string> pages = ProjectPages();
  ASSERT_GE(pages.size(), 8u);
  const std::set<std::string> held(pages.begin(), pages.end());
  std::size_t links = 0;
  for (const std::string& page : pages) {
    const std::string extracted = fixtures::ReadBytes(out / page);
    EXPECT_EQ(extracted, fixtures::ReadBytes(HelpSources() + "/" + page)) << page;
    for (const std::string& target : LinkedFiles(extracted)) {
      EXPECT_EQ(held.count(target), 1u) << page << " links to " << target;
      ++links;
    }
  }
  EXPECT_GT(links, pages.size());  // every page links to the stylesheet and others
  for (const std::string& target : LinkedFiles(fixtures::ReadBytes(out / "contents.hhc"))) {
    EXPECT_EQ(held.count(target), 1u) << "the contents name " << target;
  }
}

TEST(HelpFile, TheDesktopOpensItWithAnInstalledViewer) {
  const std::string type = Output("xdg-mime query filetype " + Quoted(HelpFile()));
  EXPECT_EQ(type, "application/vnd.ms-htmlhelp\n");
  std::string desktop = Output("xdg-mime query default application/vnd.ms-htmlhelp");
  while (!desktop.empty() && desktop.back() == '\n') desktop.pop_back();
  ASSERT_FALSE(desktop.empty());
  const std::string entry = "/usr/share/applications/" + desktop;
  std::ifstream file(entry);
  ASSERT_TRUE(file) << entry;
  std::string program;
  for (std::string line; std::getline(file, line);) {
    if (line.starts_with("Exec=")) program = line.substr(5, line.find(' ') - 5);
  }
  ASSERT_FALSE(program.empty());
  int status = -1;
  Output("command -v " + Quoted(program), &status);
  EXPECT_EQ(status, 0) << program << " is not installed";
}

}  // namespace

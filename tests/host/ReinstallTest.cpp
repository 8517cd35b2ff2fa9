// Setwick installing over an older plug-in beside the host, when things go
// wrong: the installer killed at points of its copy, a disk that fills, a
// link under a target name, a host that has the old library loaded; and
// the host over damaged plug-in files.  The older plug-in is the test
// plug-in under the real library's name.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "FileFixtures.h"
#include "HostProgram.h"
#include "system/Registry.h"

namespace {

namespace fs = std::filesystem;
using namespace host_testing;

constexpr const char* kUninstallKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Orvanta";
constexpr const char* kVersionKey = "Software\\Quarnel\\orvnt\\MainProgram";
constexpr const char* kPluginKey = "Software\\Quarnel\\OrVNt\\Plugins\\FNMsExcel";
constexpr const char* kLibrary = "FNForMsExcel.plgn";
constexpr const char* kGerman = "fennick_excel_german.lnm";
constexpr const char* kOldGerman = "old German texts\n";
// The exit code of the host when no plug-in has the title it was given:
// it got as far as loading every plug-in of its folder.
constexpr int kHostFoundNoSuchPlugin = 3;

std::string NewLibrary() { return fixtures::ReadBytes(BinaryFolder() + "/" + kLibrary); }
std::string OldLibrary() { return fixtures::ReadBytes(TestPluginFolder() + "/HostTestPlugin.plgn"); }

void SetString(const char* key, const std::string& name, const std::string& text) {
  win::RegistryValue value;
  value.type = win::REG_SZ;
  value.text = text;
  win::RegSetValue(win::HKEY_LOCAL_MACHINE, key, name, value);
}

void SetNumber(const char* key, const std::string& name, win::DWORD number) {
  win::RegistryValue value;
  value.type = win::REG_DWORD;
  value.number = number;
  win::RegSetValue(win::HKEY_LOCAL_MACHINE, key, name, value);
}

std::optional<std::string> PluginString(const std::string& name) {
  win::RegistryValue value;
  if (win::RegQueryValue(win::HKEY_LOCAL_MACHINE, kPluginKey, name, value) != win::ERROR_SUCCESS) {
    return std::nullopt;
  }
  return value.text;
}

std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  return names;
}

bool AnyTemporaryIn(const std::string& folder) {
  for (const std::string& name : Names(folder)) {
    if (name.ends_with(".fennick-tmp")) return true;
  }
  return false;
}

class ReinstallTest : public ::testing::Test {
 protected:
  ReinstallTest() {
    fs::create_directories(temp_ / "Program Files");
    // The registry of this test, for the test's own reads and writes.
    ::setenv("ORVANTA_REGISTRY", std::string(temp_ / "registry").c_str(), 1);
  }
  ~ReinstallTest() override { ::unsetenv("ORVANTA_REGISTRY"); }

  Environment Variables(const Environment& more = {}) const {
    Environment all = {{"ORVANTA_REGISTRY", temp_ / "registry"},
                       {"ORVANTA_PROGRAM_FILES", temp_ / "Program Files"},
                       {"XDG_CONFIG_HOME", temp_ / "config"}};
    all.insert(all.end(), more.begin(), more.end());
    return all;
  }

  // What an earlier version left in folder: its library, its German texts
  // and a registration that names them, beside a host of version 2.0.
  void InstallOlderVersion(const std::string& folder) const {
    SetString(kUninstallKey, "SourceDirectory", folder);
    SetNumber(kVersionKey, "VersionHi", 2);
    SetNumber(kVersionKey, "VersionLo", 0);
    fs::copy_file(TestPluginFolder() + "/HostTestPlugin.plgn", folder + "/" + kLibrary,
                  fs::copy_options::overwrite_existing);
    fixtures::WriteBytes(folder + "/" + kGerman, kOldGerman);
    SetString(kPluginKey, "SourceFile1", folder + "/" + kLibrary);
    SetString(kPluginKey, "SourceFile8", folder + "/" + kGerman);
    SetString(kPluginKey, "pluginName", "Fennick for MS Excel V2.4");
  }

  HostRun Setwick(const Environment& more = {}) const {
    return RunProgram(BinaryFolder() + "/Setwick", {"--unattended"}, Variables(more));
  }

  // Every file that the registration names is there.
  static void ExpectRegistrationConsistent() {
    for (int n = 1; n <= 8; ++n) {
      const auto file = PluginString("SourceFile" + std::to_string(n));
      if (file) {
        EXPECT_TRUE(fs::is_regular_file(*file)) << "SourceFile" << n << " = " << *file;
      }
    }
    EXPECT_TRUE(PluginString("SourceFile1"));
  }

  // The host, started over the folder, loads what lies there and gets as
  // far as looking for a plug-in; the titles it found are in its errors.
  HostRun StartHost() const {
    return RunProgram(host_.Program(), {"--run-plugin", "No Such Plugin"}, Variables());
  }

  fixtures::TempFolder temp_;
  HostFolder host_{temp_ / "host"};
};

struct KillPoint {
  const char* name;
  bool libraryReplaced;  // the library had its new name when the kill came
};

// A killed installer leaves the old library or the whole new one, never a
// part of one, and the host starts over whatever it left.  The next run
// clears the killed run's temporary file and installs.
TEST_F(ReinstallTest, AnInstallerKilledDuringTheCopyLeavesTheOldOrTheWholeNewFile) {
  const std::vector<KillPoint> points = {
      {"copy-chunk", false},    // after the library's first chunk
      {"copy-written", false},  // the library whole, not yet under its name
      {"save-rename", true},    // the library renamed, its folder not yet synced
  };
  for (const KillPoint& point : points) {
    SCOPED_TRACE(point.name);
    InstallOlderVersion(host_.Path());
    const HostRun killed = Setwick({{"ORVANTA_STOP_AT", point.name}});
    EXPECT_EQ(killed.exitCode, -1) << "not killed: " << killed.errors;

    const std::string library = fixtures::ReadBytes(host_.Path() + "/" + kLibrary);
    EXPECT_EQ(library, point.libraryReplaced ? NewLibrary() : OldLibrary());
    EXPECT_EQ(fixtures::ReadBytes(host_.Path() + "/" + kGerman), kOldGerman);
    ExpectRegistrationConsistent();
    EXPECT_EQ(PluginString("pluginName"), "Fennick for MS Excel V2.4");

    const HostRun host = StartHost();
    EXPECT_EQ(host.exitCode, kHostFoundNoSuchPlugin) << host.errors;
    EXPECT_NE(host.errors.find(point.libraryReplaced ? "\"Fennick for MS Excel\"" : "\"Host Test Plugin\""),
              std::string::npos)
        << host.errors;

    const HostRun again = Setwick();
    EXPECT_EQ(again.exitCode, 0) << again.errors;
    EXPECT_EQ(fixtures::ReadBytes(host_.Path() + "/" + kLibrary), NewLibrary());
    EXPECT_FALSE(AnyTemporaryIn(host_.Path()));
  }
}

TEST_F(ReinstallTest, AReinstallOntoAFullDiskKeepsTheOldPluginAndItsRegistration) {
  // Room for the old files and some, not all, of the new library.
  const std::size_t room = 2u << 20;
  const fixtures::SmallDisk disk(temp_ / "small disk", OldLibrary().size() + room);
  if (!disk.Mounted()) GTEST_SKIP() << "no tmpfs can be mounted here (needs root)";
  const std::string folder = disk.Path();
  ASSERT_GT(NewLibrary().size(), room);
  InstallOlderVersion(folder);

  const HostRun run = Setwick();
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.errors.find("WRITE TO FILE: Error "), std::string::npos) << run.errors;
  EXPECT_NE(run.errors.find("disk is full"), std::string::npos) << run.errors;
  EXPECT_EQ(fixtures::ReadBytes(folder + "/" + kLibrary), OldLibrary());
  EXPECT_EQ(fixtures::ReadBytes(folder + "/" + kGerman), kOldGerman);
  EXPECT_EQ((std::vector<std::string>{kLibrary, kGerman}), [&] {
    std::vector<std::string> names = Names(folder);
    std::sort(names.begin(), names.end());
    return names;
  }());
  ExpectRegistrationConsistent();
  EXPECT_EQ(PluginString("SourceFile1"), folder + "/" + kLibrary);
  EXPECT_EQ(PluginString("pluginName"), "Fennick for MS Excel V2.4");
}

// Links under two target names, one to a file outside the host's folder
// and one to nothing: both are replaced by the files, and nothing outside
// is written or created.
TEST_F(ReinstallTest, LinksUnderTargetNamesAreReplacedAndWhatTheyPointAtIsUntouched) {
  InstallOlderVersion(host_.Path());
  const std::string outside = temp_ / "outside";
  fs::create_directories(outside);
  fixtures::WriteBytes(outside + "/settings.txt", "someone else's file\n");
  fs::remove(host_.Path() + "/" + kGerman);
  fs::create_symlink(outside + "/settings.txt", host_.Path() + "/" + kGerman);
  fs::remove(host_.Path() + "/" + kLibrary);
  fs::create_symlink(outside + "/library.plgn", host_.Path() + "/" + kLibrary);

  const HostRun run = Setwick();
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_EQ(fixtures::ReadBytes(outside + "/settings.txt"), "someone else's file\n");
  EXPECT_EQ(Names(outside), std::vector<std::string>{"settings.txt"});
  for (const char* name : {kLibrary, kGerman}) {
    EXPECT_FALSE(fs::is_symlink(host_.Path() + "/" + name)) << name;
  }
  EXPECT_EQ(fixtures::ReadBytes(host_.Path() + "/" + kLibrary), NewLibrary());
  EXPECT_EQ(fixtures::ReadBytes(host_.Path() + "/" + kGerman),
            fixtures::ReadBytes(std::string(std::getenv("FENNICK_SOURCE_DIR")) + "/resources/lang/" + kGerman));
}

// One mapping of a file in a process, from /proc/PID/maps.
struct Mapping {
  std::string range;  // "start-end", the name under /proc/PID/map_files
  std::uint64_t start = 0;
  std::uint64_t size = 0;
  bool executable = false;
  std::uint64_t offset = 0;
  std::uint64_t inode = 0;
};

std::vector<Mapping> MappingsOf(int pid, const std::string& path) {
  std::vector<Mapping> found;
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  for (std::string line; std::getline(maps, line);) {
    std::istringstream fields(line);
    std::string range, permissions, offset, device, inode, name;
    fields >> range >> permissions >> offset >> device >> inode;
    std::getline(fields >> std::ws, name);
    if (name != path && name != path + " (deleted)") continue;
    const std::size_t dash = range.find('-');
    Mapping mapping;
    mapping.range = range;
    mapping.start = std::stoull(range.substr(0, dash), nullptr, 16);
    mapping.size = std::stoull(range.substr(dash + 1), nullptr, 16) - mapping.start;
    mapping.executable = permissions.find('x') != std::string::npos;
    mapping.offset = std::stoull(offset, nullptr, 16);
    mapping.inode = std::stoull(inode);
    found.push_back(mapping);
  }
  return found;
}

// The bytes a process sees in its memory through one of its mappings.
std::string MappedMemory(int pid, const Mapping& mapping) {
  std::ifstream memory("/proc/" + std::to_string(pid) + "/mem", std::ios::binary);
  memory.seekg(static_cast<std::streamoff>(mapping.start));
  std::string bytes(mapping.size, '\0');
  memory.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<std::size_t>(memory.gcount()));
  return bytes;
}

TEST_F(ReinstallTest, AHostWithTheOldLibraryLoadedKeepsItsMappingWhileSetwickReplacesIt) {
  InstallOlderVersion(host_.Path());
  const std::string library = host_.Path() + "/" + kLibrary;
  const std::string old = OldLibrary();
  struct stat before {};
  ASSERT_EQ(::stat(library.c_str(), &before), 0);

  RunningProgram host(host_.Program(), {}, Variables());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (MappingsOf(host.Pid(), library).empty() && host.Running() &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  const std::vector<Mapping> loaded = MappingsOf(host.Pid(), library);
  ASSERT_FALSE(loaded.empty()) << "the host did not load the old library";

  const HostRun run = Setwick();
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_EQ(fixtures::ReadBytes(library), NewLibrary());
  struct stat after {};
  ASSERT_EQ(::stat(library.c_str(), &after), 0);
  EXPECT_NE(after.st_ino, before.st_ino);

  EXPECT_TRUE(host.Running());
  const std::vector<Mapping> still = MappingsOf(host.Pid(), library);
  // The loader may still split a mapping as it protects what it relocated.
  ASSERT_GE(still.size(), loaded.size());
  int codeMappings = 0;
  for (const Mapping& mapping : still) {
    SCOPED_TRACE(mapping.range);
    // Still the old file, which lives on while it is mapped, whole.
    EXPECT_EQ(mapping.inode, before.st_ino);
    EXPECT_EQ(fixtures::ReadBytes("/proc/" + std::to_string(host.Pid()) + "/map_files/" + mapping.range), old);
    // The code as the host runs it is the old file's; data pages differ
    // from the file by the loader's relocations.
    if (!mapping.executable) continue;
    ++codeMappings;
    const std::string seen = MappedMemory(host.Pid(), mapping);
    ASSERT_EQ(seen.size(), mapping.size);
    // The last page may reach past the file's end.
    const std::string expected = old.substr(mapping.offset, seen.size());
    EXPECT_TRUE(seen.compare(0, expected.size(), expected) == 0);
  }
  EXPECT_GT(codeMappings, 0);
}

// Damaged files under the plug-in extension beside a good plug-in: the
// library cut short as a killed copy left it, an empty one, a text.  The
// host starts, names each with its reason, and offers the good one.
TEST_F(ReinstallTest, TheHostSkipsDamagedPluginFilesAndOffersTheGoodOne) {
  fixtures::WriteBytes(host_.Path() + "/" + kLibrary, NewLibrary().substr(0, 131072));
  fixtures::WriteBytes(host_.Path() + "/Empty.plgn", "");
  fixtures::WriteBytes(host_.Path() + "/Notes.plgn", "These are no machine instructions.\n");
  host_.Put(TestPluginFolder() + "/HostTestPlugin.plgn", "Good.plgn");

  const HostRun host = StartHost();
  EXPECT_EQ(host.exitCode, kHostFoundNoSuchPlugin) << host.errors;
  EXPECT_NE(host.errors.find("found: \"Host Test Plugin\"\n"), std::string::npos) << host.errors;
  for (const std::string& line :
       {"ignored " + host_.Path() + "/" + kLibrary + ": not a library for this machine: cut short: 131072 bytes",
        "ignored " + host_.Path() + "/Empty.plgn: not a library for this machine: empty (0 bytes)",
        "ignored " + host_.Path() + "/Notes.plgn: not a library for this machine: not an ELF file"}) {
    EXPECT_NE(host.errors.find(line), std::string::npos) << line << "\n" << host.errors;
  }

  // The same check stands before a run asked for by title.
  const HostRun named = RunProgram(host_.Program(), {"--run-plugin", "Fennick for MS Excel"}, Variables());
  EXPECT_EQ(named.exitCode, kHostFoundNoSuchPlugin) << named.errors;
}

}  // namespace

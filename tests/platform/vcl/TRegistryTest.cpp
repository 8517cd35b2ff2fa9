/*
 * Checks the registry wrapper against a store that the fixture's environment variable points into
 * the test's own temporary folder. A TRegistry works on one root key at a time and at most one
 * open key, and reads and writes apply to that key. A failed open shows as a false return; failed
 * reads and writes throw ERegistryException with a message naming the value. Some tests seed or
 * inspect the store directly through the win:: functions, to see what TRegistry wrote or how it
 * treats a value of the wrong type.
 */
#include "vcl/TRegistry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "FileFixtures.h"
#include "HostTestSupport.h"

namespace {

using vcl::ERegistryException;
using vcl::TRegistry;
using win::HKEY_CURRENT_USER;
using win::HKEY_LOCAL_MACHINE;

constexpr const char* kUninstallKey = R"(Software\Microsoft\Windows\CurrentVersion\Uninstall\Orvanta)";
constexpr const char* kPluginKey = R"(Software\Quarnel\OrVNt\Plugins\FNMsExcel)";

// Returns the message of the ERegistryException the call throws, or '<no exception>', so a missing
// throw fails the comparison visibly; other exceptions pass through.
std::string MessageOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const ERegistryException& e) {
    return e.what();
  }
  return "<no exception>";
}

class TRegistryTest : public ::testing::Test {
 protected:
  fixtures::TempFolder temp;
  // Member order matters here: temp exists before env points the store into it, and env is set
  // before reg is built.
  hosttest::ScopedEnvironment env{"ORVANTA_REGISTRY", (temp / "registry")};
  TRegistry reg;
};

// With no key open, ReadString gives an empty string and ValueExists gives false, but a write
// throws.
TEST_F(TRegistryTest, StartsOnTheCurrentUserWithNoKeyOpen) {
  EXPECT_EQ(reg.RootKey(), HKEY_CURRENT_USER);
  EXPECT_FALSE(reg.HasOpenKey());
  EXPECT_EQ(reg.ReadString("anything"), "");
  EXPECT_FALSE(reg.ValueExists("anything"));
  EXPECT_EQ(MessageOf([&] { reg.WriteString("pluginName", "x"); }),
            "Failed to set data for 'pluginName'");
}

// Writing under the machine root and reading back through a second object with the path and value
// name in other cases shows that names match regardless of case.
TEST_F(TRegistryTest, WritesTheRegistrationTheWayTheInstallerDoes) {
  reg.SetRootKey(HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(reg.OpenKey(kPluginKey, true));
  reg.WriteString("SourceFile1", "/opt/Orvanta/FNForMsExcel.plgn");
  reg.WriteString("pluginName", "Fennick for MS Excel V2.5");
  reg.WriteInteger("VersionPlgnHi", 2);
  reg.WriteInteger("VersionPlgnLo", 5);
  reg.CloseKey();

  TRegistry reader;
  reader.SetRootKey(HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(reader.OpenKeyReadOnly(R"(software\quarnel\orvnt\plugins\fnmsexcel)"));
  EXPECT_EQ(reader.ReadString("SOURCEFILE1"), "/opt/Orvanta/FNForMsExcel.plgn");
  EXPECT_EQ(reader.ReadString("pluginName"), "Fennick for MS Excel V2.5");
  EXPECT_EQ(reader.ReadInteger("VersionPlgnHi"), 2);
  EXPECT_EQ(reader.ReadInteger("VersionPlgnLo"), 5);
  EXPECT_TRUE(reader.ValueExists("VersionPlgnLo"));
  EXPECT_FALSE(reader.ValueExists("SourceFile9"));
  // It went to the machine's store, not the user's.
  TRegistry user;
  EXPECT_FALSE(user.KeyExists(kPluginKey));
}

// Values seeded directly: reading a DWORD as a string or a string as an integer throws the
// invalid-type message. A missing integer throws, while a missing string reads as empty. Writing
// to a key opened read-only throws and keeps the old value, and after CloseKey even an existing
// value fails to read.
TEST_F(TRegistryTest, ReadsFailByTheComponentLibrarysRules) {
  ASSERT_EQ(win::RegSetValue(HKEY_LOCAL_MACHINE, kUninstallKey, "SourceDirectory",
                             {win::REG_DWORD, {}, 7}),
            win::ERROR_SUCCESS);
  ASSERT_EQ(win::RegSetValue(HKEY_LOCAL_MACHINE, kUninstallKey, "Text", {win::REG_SZ, "abc", 0}),
            win::ERROR_SUCCESS);
  reg.SetRootKey(HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(reg.OpenKeyReadOnly(kUninstallKey));
  EXPECT_EQ(MessageOf([&] { reg.ReadString("SourceDirectory"); }),
            "Invalid data type for 'SourceDirectory'");
  EXPECT_EQ(MessageOf([&] { reg.ReadInteger("Text"); }), "Invalid data type for 'Text'");
  EXPECT_EQ(MessageOf([&] { reg.ReadInteger("VersionLo"); }), "Failed to get data for 'VersionLo'");
  EXPECT_EQ(reg.ReadString("Missing"), "");
  EXPECT_EQ(MessageOf([&] { reg.WriteString("Text", "new"); }), "Failed to set data for 'Text'");
  EXPECT_EQ(reg.ReadString("Text"), "abc");
  reg.CloseKey();
  EXPECT_EQ(MessageOf([&] { reg.ReadInteger("Text"); }), "Failed to get data for 'Text'");
}

// Opening a missing key fails both read-only and without create, and leaves no key open.
TEST_F(TRegistryTest, MissingKeysDoNotOpen) {
  reg.SetRootKey(HKEY_LOCAL_MACHINE);
  EXPECT_FALSE(reg.OpenKeyReadOnly(kUninstallKey));
  EXPECT_FALSE(reg.OpenKey(kUninstallKey, false));
  EXPECT_FALSE(reg.HasOpenKey());
  EXPECT_FALSE(reg.KeyExists(kUninstallKey));
}

// A path without a leading backslash is taken below the open key and one with it from the root, so
// after two relative opens the current path is their join.
TEST_F(TRegistryTest, RelativeAndAbsoluteKeyPaths) {
  reg.SetRootKey(HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(reg.OpenKey(R"(Software\Quarnel)", true));
  ASSERT_TRUE(reg.OpenKey(R"(OrVNt\Plugins)", true));  // below the open key
  EXPECT_EQ(reg.CurrentPath(), R"(Software\Quarnel\OrVNt\Plugins)");
  EXPECT_TRUE(reg.KeyExists(R"(\Software\Quarnel)"));
  EXPECT_FALSE(reg.KeyExists(R"(Software\Quarnel)"));  // relative: ...\Plugins\Software\Quarnel
  ASSERT_TRUE(reg.OpenKey(R"(\Software)", false));
  EXPECT_EQ(reg.CurrentPath(), "Software");
  // A failed open keeps the key that was open.
  EXPECT_FALSE(reg.OpenKey("Missing", false));
  EXPECT_EQ(reg.CurrentPath(), "Software");
}

// Changing the root closes the open key and clears the current path.
TEST_F(TRegistryTest, AnotherRootClosesTheOpenKey) {
  ASSERT_TRUE(reg.OpenKey("Key", true));
  reg.SetRootKey(HKEY_LOCAL_MACHINE);
  EXPECT_FALSE(reg.HasOpenKey());
  EXPECT_EQ(reg.CurrentPath(), "");
}

// DeleteKey removes the key and every key below it but not its parent, and returns false once the
// key is gone.
TEST_F(TRegistryTest, DeleteKeyRemovesTheSubtree) {
  ASSERT_TRUE(reg.OpenKey(R"(A\B\C)", true));
  reg.WriteInteger("v", 1);
  reg.CloseKey();
  EXPECT_TRUE(reg.DeleteKey(R"(A\B)"));
  EXPECT_FALSE(reg.KeyExists(R"(A\B\C)"));
  EXPECT_TRUE(reg.KeyExists("A"));
  EXPECT_FALSE(reg.DeleteKey(R"(A\B)"));
}

// The machine store's file is made read-only. Creating a new key then fails, and so does opening
// an existing key for writing with create allowed, which leaves no key open for the write that
// follows. Opening the key without create succeeds, yet its writes still fail.
TEST_F(TRegistryTest, StoreThatRefusesWritesFailsTheOpenAndTheWrite) {
  ASSERT_EQ(win::RegCreateKey(HKEY_LOCAL_MACHINE, kPluginKey), win::ERROR_SUCCESS);
  ASSERT_EQ(::chmod((temp / "registry/HKEY_LOCAL_MACHINE.reg").c_str(), 0444), 0);
  reg.SetRootKey(HKEY_LOCAL_MACHINE);
  EXPECT_FALSE(reg.OpenKey(R"(Software\Quarnel\OrVNt\Plugins\Other)", true));
  EXPECT_FALSE(reg.OpenKey(kPluginKey, true));  // existing, but not writable
  EXPECT_EQ(MessageOf([&] { reg.WriteString("SourceFile1", "x"); }),
            "Failed to set data for 'SourceFile1'");
  ASSERT_TRUE(reg.OpenKey(kPluginKey, false));
  EXPECT_EQ(MessageOf([&] { reg.WriteInteger("VersionPlgnHi", 2); }),
            "Failed to set data for 'VersionPlgnHi'");
}

// A negative integer is stored as its 32-bit unsigned pattern, -2 as 0xFFFFFFFE, and reads back as
// -2.
TEST_F(TRegistryTest, NegativeIntegersRoundTrip) {
  ASSERT_TRUE(reg.OpenKey("Numbers", true));
  reg.WriteInteger("n", -2);
  EXPECT_EQ(reg.ReadInteger("n"), -2);
  win::RegistryValue value;
  ASSERT_EQ(win::RegQueryValue(HKEY_CURRENT_USER, "Numbers", "n", value), win::ERROR_SUCCESS);
  EXPECT_EQ(value.number, 0xFFFFFFFEu);
}

}  // namespace

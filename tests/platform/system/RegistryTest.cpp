/*
 * Tests a registry kept in regedit4-style text files, one per root, inside a folder taken from an
 * environment variable. The fixture gives each test a fresh temporary folder and points the
 * variable at it. StoreFile gives the path of a root's file, so tests can write or inspect it
 * directly, and QueryText reduces a lookup to one comparable string. The tests cover the file
 * format and round trip, case-insensitive keys, deletion, damaged or hostile store files, refused
 * file kinds and sizes, permissions, and concurrent writers in threads and processes.
 */
#include "system/Registry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <thread>
#include <vector>

#include "FileFixtures.h"
#include "HostTestSupport.h"

namespace {

using namespace win;
using fixtures::ReadBytes;
using fixtures::WriteBytes;

// Each helper fills only the field its type uses and leaves the other empty or zero, so the round
// trip can compare all three fields exactly.
RegistryValue Text(std::string text) { return RegistryValue{REG_SZ, std::move(text), 0}; }
RegistryValue Number(DWORD number) { return RegistryValue{REG_DWORD, {}, number}; }

class RegistryTest : public ::testing::Test {
 protected:
  fixtures::TempFolder temp;
  std::string folder = (temp / "registry");
  // Declared after folder, so it is initialised from the finished path.
  hosttest::ScopedEnvironment env{"ORVANTA_REGISTRY", folder};

  std::string StoreFile(const char* root) const { return folder + "/" + root + ".reg"; }

  // Any error gives "<missing>" and a non-text value gives its type number; later tests expect
  // "<type 4>" for values made with Number.
  static std::string QueryText(RegistryRoot root, std::string_view key, std::string_view name) {
    RegistryValue value;
    if (RegQueryValue(root, key, name, value) != ERROR_SUCCESS) return "<missing>";
    return value.type == REG_SZ ? value.text : "<type " + std::to_string(value.type) + ">";
  }
};

TEST_F(RegistryTest, FolderComesFromTheEnvironmentElseTheSystemPlace) {
  EXPECT_EQ(RegistryFolder(), folder);
  // A trailing slash is dropped, and an empty variable counts as unset, which falls back to the
  // fixed system folder.
  hosttest::ScopedEnvironment trailing("ORVANTA_REGISTRY", folder + "/");
  EXPECT_EQ(RegistryFolder(), folder);
  hosttest::ScopedEnvironment empty("ORVANTA_REGISTRY", "");
  EXPECT_EQ(RegistryFolder(), "/var/lib/orvanta/registry");
}

TEST_F(RegistryTest, MissingStoreReadsAsEmpty) {
  RegistryValue value;
  std::vector<std::string> names;
  // No store file exists yet. A key or value reports ERROR_FILE_NOT_FOUND, but listing the root's
  // own subkeys succeeds with an empty list.
  EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, "Software"));
  EXPECT_EQ(RegQueryValue(HKEY_LOCAL_MACHINE, "Software", "x", value), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegEnumSubKeys(HKEY_LOCAL_MACHINE, "Software", names), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegEnumSubKeys(HKEY_LOCAL_MACHINE, "", names), ERROR_SUCCESS);
  EXPECT_TRUE(names.empty());
}

TEST_F(RegistryTest, ValuesSurviveTheRoundTripThroughTheFile) {
  // Covers backslashes, quotes, empty text, non-ASCII text, line breaks inside a value, the
  // default value with an empty name, a name holding quotes and a backslash, and both ends of a
  // number's range.
  const std::vector<std::pair<std::string, RegistryValue>> values = {
      {"Plain", Text("Fennick for MS Excel V2.5")},
      {"Path", Text(R"(C:\Program Files\Orvanta\)")},
      {"Quotes", Text(R"(say "hi" \" and \\)")},
      {"Empty", Text("")},
      {"Unicode", Text("Ünïcödé – 表")},
      {"Lines", Text("first\r\nsecond\nthird")},
      {"", Text("the default")},
      {R"(name with "quotes" and \)", Text("v")},
      {"Small", Number(10)},
      {"Large", Number(0xFFFFFFFFu)},
  };
  for (const auto& [name, value] : values) {
    ASSERT_EQ(RegSetValue(HKEY_LOCAL_MACHINE, R"(Software\Quarnel\OrVNt)", name, value),
              ERROR_SUCCESS)
        << name;
  }
  for (const auto& [name, expected] : values) {
    RegistryValue value;
    ASSERT_EQ(RegQueryValue(HKEY_LOCAL_MACHINE, R"(Software\Quarnel\OrVNt)", name, value),
              ERROR_SUCCESS)
        << name;
    EXPECT_EQ(value.type, expected.type) << name;
    EXPECT_EQ(value.text, expected.text) << name;
    EXPECT_EQ(value.number, expected.number) << name;
  }
  std::vector<std::string> names;
  ASSERT_EQ(RegEnumValueNames(HKEY_LOCAL_MACHINE, R"(Software\Quarnel\OrVNt)", names),
            ERROR_SUCCESS);
  ASSERT_EQ(names.size(), values.size());
  // Value names come back in the order they were first set.
  for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(names[i], values[i].first);
}

TEST_F(RegistryTest, StoreIsWrittenInTheRegedit4Format) {
  ASSERT_EQ(RegSetValue(HKEY_LOCAL_MACHINE, R"(Software\Quarnel)", "Name", Text(R"(a\b"c)")),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetValue(HKEY_LOCAL_MACHINE, R"(Software\Quarnel)", "", Text("default")),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetValue(HKEY_LOCAL_MACHINE, R"(Software\Quarnel)", "Count", Number(10)),
            ERROR_SUCCESS);
  // The parent key gets its own empty section before the child. Backslash and quote in text are
  // escaped, the default value is written as @, a number is written as eight lowercase hex digits
  // (10 becomes 0000000a), and each section ends with a blank line.
  EXPECT_EQ(ReadBytes(StoreFile("HKEY_LOCAL_MACHINE")),
            "REGEDIT4\n\n"
            "[HKEY_LOCAL_MACHINE\\Software]\n\n"
            "[HKEY_LOCAL_MACHINE\\Software\\Quarnel]\n"
            "\"Name\"=\"a\\\\b\\\"c\"\n"
            "@=\"default\"\n"
            "\"Count\"=dword:0000000a\n\n");
}

TEST_F(RegistryTest, EachRootHasItsOwnStore) {
  // Two roots get the same key and value name, yet each answers its own text, and the third root
  // never sees the key.
  ASSERT_EQ(RegSetValue(HKEY_CLASSES_ROOT, "Key", "v", Text("classes")), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValue(HKEY_CURRENT_USER, "Key", "v", Text("user")), ERROR_SUCCESS);
  EXPECT_EQ(QueryText(HKEY_CLASSES_ROOT, "Key", "v"), "classes");
  EXPECT_EQ(QueryText(HKEY_CURRENT_USER, "Key", "v"), "user");
  EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, "Key"));
  EXPECT_NE(ReadBytes(StoreFile("HKEY_CLASSES_ROOT")).find("[HKEY_CLASSES_ROOT\\Key]"),
            std::string::npos);
}

TEST_F(RegistryTest, KeysAndValueNamesIgnoreCaseAndKeepTheirFirstSpelling) {
  ASSERT_EQ(RegSetValue(HKEY_LOCAL_MACHINE, R"(Software\Quarnel\OrVNt\Plugins)", "SourceFile1",
                        Text("one")),
            ERROR_SUCCESS);
  // Lookups match in any case; a write under another spelling replaces the value, and listings
  // keep the spelling first used.
  EXPECT_EQ(QueryText(HKEY_LOCAL_MACHINE, R"(SOFTWARE\quarnel\orvnt\PLUGINS)", "sourcefile1"),
            "one");
  ASSERT_EQ(RegSetValue(HKEY_LOCAL_MACHINE, R"(software\QUARNEL\orvnt\plugins)", "SOURCEFILE1",
                        Text("two")),
            ERROR_SUCCESS);
  EXPECT_EQ(QueryText(HKEY_LOCAL_MACHINE, R"(Software\Quarnel\OrVNt\Plugins)", "SourceFile1"),
            "two");
  std::vector<std::string> names;
  ASSERT_EQ(RegEnumSubKeys(HKEY_LOCAL_MACHINE, R"(software\quarnel)", names), ERROR_SUCCESS);
  EXPECT_EQ(names, std::vector<std::string>{"OrVNt"});
  ASSERT_EQ(RegEnumValueNames(HKEY_LOCAL_MACHINE, R"(Software\Quarnel\OrVNt\Plugins)", names),
            ERROR_SUCCESS);
  EXPECT_EQ(names, std::vector<std::string>{"SourceFile1"});
  // Case mapping reaches beyond ASCII.
  ASSERT_EQ(RegCreateKey(HKEY_CURRENT_USER, "Ärger"), ERROR_SUCCESS);
  EXPECT_TRUE(RegKeyExists(HKEY_CURRENT_USER, "äRGER"));
}

TEST_F(RegistryTest, CreatingAKeyCreatesEveryKeyAboveIt) {
  ASSERT_EQ(RegCreateKey(HKEY_LOCAL_MACHINE, R"(A\B\C)"), ERROR_SUCCESS);
  EXPECT_TRUE(RegKeyExists(HKEY_LOCAL_MACHINE, "A"));
  EXPECT_TRUE(RegKeyExists(HKEY_LOCAL_MACHINE, R"(A\B)"));
  // Leading and trailing backslashes in a path are ignored.
  EXPECT_TRUE(RegKeyExists(HKEY_LOCAL_MACHINE, R"(\A\B\C\)"));
  // Only keys on the created path exist; C under A was never made.
  EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, R"(A\C)"));
  // An empty key survives the store's rewrite.
  ASSERT_EQ(RegSetValue(HKEY_LOCAL_MACHINE, "Other", "v", Number(1)), ERROR_SUCCESS);
  EXPECT_TRUE(RegKeyExists(HKEY_LOCAL_MACHINE, R"(A\B\C)"));
}

TEST_F(RegistryTest, DeletingRemovesValuesAndWholeSubtrees) {
  ASSERT_EQ(RegSetValue(HKEY_LOCAL_MACHINE, R"(A\B\C)", "v", Number(1)), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValue(HKEY_LOCAL_MACHINE, R"(A\B)", "w", Number(2)), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValue(HKEY_LOCAL_MACHINE, R"(A\D)", "x", Number(3)), ERROR_SUCCESS);

  // Deletion matches names in any case. A second delete of the same value, or a delete under a
  // missing key, reports ERROR_FILE_NOT_FOUND.
  EXPECT_EQ(RegDeleteValue(HKEY_LOCAL_MACHINE, R"(a\b)", "W"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValue(HKEY_LOCAL_MACHINE, R"(A\B)", "w"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteValue(HKEY_LOCAL_MACHINE, R"(A\Missing)", "w"), ERROR_FILE_NOT_FOUND);

  // Deleting A\B takes C along but leaves the sibling A\D and its value.
  EXPECT_EQ(RegDeleteKeyTree(HKEY_LOCAL_MACHINE, R"(a\B)"), ERROR_SUCCESS);
  EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, R"(A\B\C)"));
  EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, R"(A\B)"));
  EXPECT_EQ(QueryText(HKEY_LOCAL_MACHINE, R"(A\D)", "x"), "<type 4>");
  EXPECT_EQ(RegDeleteKeyTree(HKEY_LOCAL_MACHINE, R"(A\B)"), ERROR_FILE_NOT_FOUND);
  // The root itself cannot be deleted.
  EXPECT_EQ(RegDeleteKeyTree(HKEY_LOCAL_MACHINE, ""), ERROR_ACCESS_DENIED);
}

TEST_F(RegistryTest, RefusesWhatTheStoreCouldNotHold) {
  // A newline in a name or key would break the line format, and type 7 is not one the store
  // accepts. Each is refused, and none of the failed calls creates the key.
  EXPECT_EQ(RegSetValue(HKEY_LOCAL_MACHINE, "Key", "two\nlines", Text("v")),
            ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegCreateKey(HKEY_LOCAL_MACHINE, "Bad\nKey"), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegSetValue(HKEY_LOCAL_MACHINE, "Key", "v", RegistryValue{7, "x", 0}),
            ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, "Key"));
}

TEST_F(RegistryTest, HandWrittenStoreIsRead) {
  ASSERT_EQ(RegCreateKey(HKEY_LOCAL_MACHINE, "Probe"), ERROR_SUCCESS);  // makes the folder
  // Hand-written text with CRLF line ends, a comment line, keys in another case, spaces around the
  // equals sign, and an unpadded dword.
  WriteBytes(StoreFile("HKEY_LOCAL_MACHINE"),
                "REGEDIT4\r\n\r\n"
                "; written by hand\r\n"
                "[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Orvanta]\r\n"
                "\"SourceDirectory\"=\"/opt/Orvanta\"\r\n"
                "[hkey_local_machine\\software\\Quarnel\\orvnt\\MainProgram]\r\n"
                "  \"VersionHi\" = dword:1\r\n"
                "\"VersionLo\"=dword:00000035\r\n");
  EXPECT_EQ(QueryText(HKEY_LOCAL_MACHINE,
                      R"(Software\Microsoft\Windows\CurrentVersion\Uninstall\Orvanta)",
                      "SourceDirectory"),
            "/opt/Orvanta");
  RegistryValue value;
  ASSERT_EQ(RegQueryValue(HKEY_LOCAL_MACHINE, R"(Software\Quarnel\orvnt\MainProgram)", "VersionHi",
                          value),
            ERROR_SUCCESS);
  EXPECT_EQ(value.number, 1u);
  ASSERT_EQ(RegQueryValue(HKEY_LOCAL_MACHINE, R"(Software\Quarnel\orvnt\MainProgram)", "VersionLo",
                          value),
            ERROR_SUCCESS);
  // dword values are hexadecimal: 00000035 is 3 * 16 + 5 = 53.
  EXPECT_EQ(value.number, 53u);
  // Keys named only on the way to another key exist too.
  EXPECT_TRUE(RegKeyExists(HKEY_LOCAL_MACHINE, R"(Software\Microsoft\Windows)"));
}

TEST_F(RegistryTest, DamagedLinesReadAsAbsentAndDoNotStopTheRest) {
  ASSERT_EQ(RegCreateKey(HKEY_LOCAL_MACHINE, "Probe"), ERROR_SUCCESS);
  // Each unreadable line is skipped on its own: a value before any key, broken quoting, trailing
  // text, bad or over-long numbers, hex types, a name without quotes, a delete marker, an unclosed
  // key line with the value under it, another root's section, and raw bytes. The NUL byte is added
  // as a separate string because a literal would end at it.
  WriteBytes(StoreFile("HKEY_LOCAL_MACHINE"),
                std::string("REGEDIT4\n"
                            "\"Orphan\"=\"before any key\"\n"
                            "[HKEY_LOCAL_MACHINE\\Good]\n"
                            "\"Fine\"=\"yes\"\n"
                            "\"Unterminated=\"no\n"
                            "\"Trailing\"=\"x\" junk\n"
                            "\"BadNumber\"=dword:zz\n"
                            "\"TooLong\"=dword:123456789\n"
                            "\"Binary\"=hex:01,02\n"
                            "\"BadHex\"=hex(1):4g,00\n"
                            "NoQuotes=\"x\"\n"
                            "\"Deleted\"=-\n"
                            "[HKEY_LOCAL_MACHINE\\Good\n"
                            "\"AfterBrokenKey\"=\"still Good\"\n"
                            "[HKEY_CURRENT_USER\\Elsewhere]\n"
                            "\"Foreign\"=\"not this root\"\n"
                            "\x01\x02\xff\xfe garbage ") +
                    std::string(1, '\0') +
                    "bytes\n"
                    "[HKEY_LOCAL_MACHINE\\Good]\n"
                    "\"Later\"=dword:00000002\n");
  std::vector<std::string> names;
  ASSERT_EQ(RegEnumValueNames(HKEY_LOCAL_MACHINE, "Good", names), ERROR_SUCCESS);
  // Only Fine and the Later value under the reopened Good section are read.
  EXPECT_EQ(names, (std::vector<std::string>{"Fine", "Later"}));
  EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, "Elsewhere"));
  // A write keeps what could be read.
  ASSERT_EQ(RegSetValue(HKEY_LOCAL_MACHINE, "Good", "New", Text("n")), ERROR_SUCCESS);
  // The rewrite keeps what was readable and adds the new value.
  EXPECT_EQ(QueryText(HKEY_LOCAL_MACHINE, "Good", "Fine"), "yes");
  EXPECT_EQ(QueryText(HKEY_LOCAL_MACHINE, "Good", "New"), "n");
}

// What the store cannot read is no reason to drop it: another program may
// own those lines.  They come back as they stood, in their places.
TEST_F(RegistryTest, DamagedLinesComeBackInPlaceOnEveryWrite) {
  ASSERT_EQ(RegCreateKey(HKEY_LOCAL_MACHINE, "Probe"), ERROR_SUCCESS);
  WriteBytes(StoreFile("HKEY_LOCAL_MACHINE"),
             "REGEDIT4\r\n"
             "; note by hand\r\n"
             "[HKEY_LOCAL_MACHINE\\Good]\r\n"
             "\"Fine\"=\"yes\"\r\n"
             "  \"Bad\"=dword:zz  \r\n"
             "[HKEY_LOCAL_MACHINE\\Good\r\n"
             "\"Under\"=\"a broken key\"\r\n"
             "[HKEY_CURRENT_USER\\Foreign]\r\n"
             "\"Other\"=dword:1\r\n"
             "[HKEY_LOCAL_MACHINE\\Good\\Child]\r\n"
             "\"c\"=dword:1\r\n");
  // A write through a lowercase key keeps the first spelling, Good.
  ASSERT_EQ(RegSetValue(HKEY_LOCAL_MACHINE, "good", "New", Text("n")), ERROR_SUCCESS);
  // The unclosed key line, the value under it and the foreign section with its value form one
  // damaged run.
  const std::string damaged =
      "[HKEY_LOCAL_MACHINE\\Good\r\n"
      "\"Under\"=\"a broken key\"\r\n"
      "[HKEY_CURRENT_USER\\Foreign]\r\n"
      "\"Other\"=dword:1\r\n";
  const std::string rewritten = ReadBytes(StoreFile("HKEY_LOCAL_MACHINE"));
  // In the rewrite, readable lines are rewritten with LF, and dword:1 is padded to 00000001. The
  // comment and the bad value keep their CR and spaces exactly. The new value goes after Good's
  // readable lines and before the damaged run, which stays ahead of the child section.
  EXPECT_EQ(rewritten,
            "REGEDIT4\n\n"
            "; note by hand\r\n\n"
            "[HKEY_LOCAL_MACHINE\\Good]\n"
            "\"Fine\"=\"yes\"\n"
            "  \"Bad\"=dword:zz  \r\n"
            "\"New\"=\"n\"\n" +
                damaged +
                "\n"
                "[HKEY_LOCAL_MACHINE\\Good\\Child]\n"
                "\"c\"=dword:00000001\n\n");
  // Reading the rewritten store gives what the first one gave, and the
  // values under the damaged key line stay out of every key.
  std::vector<std::string> names;
  ASSERT_EQ(RegEnumValueNames(HKEY_LOCAL_MACHINE, "Good", names), ERROR_SUCCESS);
  EXPECT_EQ(names, (std::vector<std::string>{"Fine", "New"}));
  EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, "Foreign"));
  ASSERT_EQ(RegSetValue(HKEY_LOCAL_MACHINE, "Good", "New", Text("m")), ERROR_SUCCESS);
  // A second write changes only the value's text, so the rewrite is stable.
  EXPECT_EQ(ReadBytes(StoreFile("HKEY_LOCAL_MACHINE")),
            std::string(rewritten).replace(rewritten.find("\"n\""), 3, "\"m\""));
  // Deleting the key they followed does not take them along.
  ASSERT_EQ(RegDeleteKeyTree(HKEY_LOCAL_MACHINE, "Good"), ERROR_SUCCESS);
  // Only the header, the comment and the damaged run remain.
  EXPECT_EQ(ReadBytes(StoreFile("HKEY_LOCAL_MACHINE")),
            "REGEDIT4\n\n"
            "; note by hand\r\n\n" +
                damaged + "\n");
  // When Good is created again, the damaged run stays in the file and out of Good's values.
  ASSERT_EQ(RegSetValue(HKEY_LOCAL_MACHINE, "Good", "Back", Number(1)), ERROR_SUCCESS);
  EXPECT_NE(ReadBytes(StoreFile("HKEY_LOCAL_MACHINE")).find(damaged), std::string::npos);
  ASSERT_EQ(RegEnumValueNames(HKEY_LOCAL_MACHINE, "Good", names), ERROR_SUCCESS);
  EXPECT_EQ(names, std::vector<std::string>{"Back"});
}

// A key nested a million levels deep is a damaged line like any other.
TEST_F(RegistryTest, AbsurdlyDeepKeyIsKeptButNotRead) {
  ASSERT_EQ(RegCreateKey(HKEY_LOCAL_MACHINE, "Probe"), ERROR_SUCCESS);
  std::string deepPath;
  // A million "\k" segments make a path of two million characters.
  for (int i = 0; i < 1000000; ++i) deepPath += "\\k";
  const std::string deepLine = "[HKEY_LOCAL_MACHINE" + deepPath + "]";
  WriteBytes(StoreFile("HKEY_LOCAL_MACHINE"),
             "REGEDIT4\n\n" + deepLine + "\n\"v\"=dword:1\n[HKEY_LOCAL_MACHINE\\Kept]\n\"w\"=dword:2\n");
  // Neither the deep key nor its value is read, but the key after them still is.
  EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, "k"));
  EXPECT_TRUE(RegKeyExists(HKEY_LOCAL_MACHINE, "Kept"));
  ASSERT_EQ(RegSetValue(HKEY_LOCAL_MACHINE, "Kept", "x", Number(3)), ERROR_SUCCESS);
  const std::string rewritten = ReadBytes(StoreFile("HKEY_LOCAL_MACHINE"));
  // The rewrite keeps the deep line and its value word for word.
  EXPECT_NE(rewritten.find(deepLine + "\n\"v\"=dword:1\n"), std::string::npos);
  EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, "k"));

  // Through the interface the depth is bounded too, at the system's 512.
  std::string path512;
  // 512 segments, with a trailing backslash, are accepted; adding one more segment is refused and
  // creates nothing.
  for (int i = 0; i < 512; ++i) path512 += "d\\";
  EXPECT_EQ(RegSetValue(HKEY_CURRENT_USER, path512, "v", Number(1)), ERROR_SUCCESS);
  EXPECT_EQ(QueryText(HKEY_CURRENT_USER, path512, "v"), "<type 4>");
  EXPECT_EQ(RegCreateKey(HKEY_CURRENT_USER, path512 + "d"), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(RegKeyExists(HKEY_CURRENT_USER, path512 + "d"));
}

TEST_F(RegistryTest, TwentyThousandSiblingKeysAllRead) {
  ASSERT_EQ(RegCreateKey(HKEY_LOCAL_MACHINE, "Probe"), ERROR_SUCCESS);
  std::string text = "REGEDIT4\n\n";
  // 20000 sections in one file. Index 12345 must be Key12345, so listing keeps file order, and
  // Key19999's value is 19999 % 10 = 9.
  for (int i = 0; i < 20000; ++i) {
    text += "[HKEY_LOCAL_MACHINE\\Many\\Key" + std::to_string(i) + "]\n\"n\"=dword:" +
            std::to_string(i % 10) + "\n\n";
  }
  WriteBytes(StoreFile("HKEY_LOCAL_MACHINE"), text);
  std::vector<std::string> names;
  ASSERT_EQ(RegEnumSubKeys(HKEY_LOCAL_MACHINE, "many", names), ERROR_SUCCESS);
  ASSERT_EQ(names.size(), 20000u);
  EXPECT_EQ(names[12345], "Key12345");
  RegistryValue value;
  ASSERT_EQ(RegQueryValue(HKEY_LOCAL_MACHINE, R"(MANY\KEY19999)", "N", value), ERROR_SUCCESS);
  EXPECT_EQ(value.number, 9u);
  // Deleting one key among thousands leaves the others in place.
  ASSERT_EQ(RegDeleteKeyTree(HKEY_LOCAL_MACHINE, R"(Many\Key5)"), ERROR_SUCCESS);
  EXPECT_TRUE(RegKeyExists(HKEY_LOCAL_MACHINE, R"(Many\Key19999)"));
  EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, R"(Many\Key5)"));
}

// Only a regular file is a store; anything else is refused at once,
// without waiting and without reading on for ever, and never replaced.
TEST_F(RegistryTest, StoreThatIsNoRegularFileIsRefused) {
  ASSERT_EQ(RegCreateKey(HKEY_CURRENT_USER, "Probe"), ERROR_SUCCESS);
  const std::string store = StoreFile("HKEY_LOCAL_MACHINE");
  // A FIFO in the store's place could block an open for reading. It must be refused at once and
  // left as a FIFO.
  ASSERT_EQ(::mkfifo(store.c_str(), 0644), 0);
  RegistryValue value;
  EXPECT_EQ(RegQueryValue(HKEY_LOCAL_MACHINE, "Key", "v", value), ERROR_INVALID_DATA);
  EXPECT_EQ(RegSetValue(HKEY_LOCAL_MACHINE, "Key", "v", Number(1)), ERROR_INVALID_DATA);
  struct stat st {};
  ASSERT_EQ(::lstat(store.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  ASSERT_EQ(::unlink(store.c_str()), 0);

  // A link to /dev/zero would read without end, so it is refused as well.
  ASSERT_EQ(::symlink("/dev/zero", store.c_str()), 0);
  EXPECT_EQ(RegQueryValue(HKEY_LOCAL_MACHINE, "Key", "v", value), ERROR_INVALID_DATA);
  EXPECT_EQ(RegSetValue(HKEY_LOCAL_MACHINE, "Key", "v", Number(1)), ERROR_INVALID_DATA);
  ASSERT_EQ(::unlink(store.c_str()), 0);

  // A link to a regular store still serves.
  const std::string real = temp / "real.reg";
  WriteBytes(real, "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Key]\n\"v\"=\"linked\"\n");
  ASSERT_EQ(::symlink(real.c_str(), store.c_str()), 0);
  EXPECT_EQ(QueryText(HKEY_LOCAL_MACHINE, "Key", "v"), "linked");
}

TEST_F(RegistryTest, StoreBeyondTheSizeLimitIsRefusedAndLeftAlone) {
  ASSERT_EQ(RegSetValue(HKEY_LOCAL_MACHINE, "Key", "v", Number(1)), ERROR_SUCCESS);
  const std::string store = StoreFile("HKEY_LOCAL_MACHINE");
  // One byte over 64 MiB: (64 << 20) + 1 = 67108865.
  constexpr off_t kHuge = (64 << 20) + 1;
  ASSERT_EQ(::truncate(store.c_str(), kHuge), 0);  // sparse: no disk is used
  RegistryValue value;
  // Reads and writes are both refused, and the unchanged size shows the file was not rewritten.
  EXPECT_EQ(RegQueryValue(HKEY_LOCAL_MACHINE, "Key", "v", value), ERROR_INVALID_DATA);
  EXPECT_EQ(RegSetValue(HKEY_LOCAL_MACHINE, "Key", "v", Number(2)), ERROR_INVALID_DATA);
  struct stat st {};
  ASSERT_EQ(::stat(store.c_str(), &st), 0);
  EXPECT_EQ(st.st_size, kHuge);
}

TEST_F(RegistryTest, StoreOfRandomBytesReadsAsEmpty) {
  ASSERT_EQ(RegCreateKey(HKEY_LOCAL_MACHINE, "Probe"), ERROR_SUCCESS);
  std::string noise;
  // A fixed seed gives the same noise on every run; each byte is bits 16 to 23 of the state.
  unsigned state = 12345;
  for (int i = 0; i < 100000; ++i) {
    state = state * 1103515245u + 12345u;
    noise.push_back(static_cast<char>(state >> 16));
  }
  WriteBytes(StoreFile("HKEY_LOCAL_MACHINE"), noise);
  std::vector<std::string> names;
  // Noise reads as an empty store, and a write over it succeeds.
  EXPECT_EQ(RegEnumSubKeys(HKEY_LOCAL_MACHINE, "", names), ERROR_SUCCESS);
  EXPECT_EQ(RegSetValue(HKEY_LOCAL_MACHINE, "Key", "v", Number(1)), ERROR_SUCCESS);
  EXPECT_EQ(QueryText(HKEY_LOCAL_MACHINE, "Key", "v"), "<type 4>");
}

TEST_F(RegistryTest, ReadOnlyStoreFileRefusesWritesEvenForRoot) {
  ASSERT_EQ(RegSetValue(HKEY_LOCAL_MACHINE, "Key", "v", Number(1)), ERROR_SUCCESS);
  const std::string before = ReadBytes(StoreFile("HKEY_LOCAL_MACHINE"));
  // Writes must fail with ERROR_ACCESS_DENIED even when the test runs as root, who could write the
  // file whatever its mode. The file stays byte for byte the same.
  ASSERT_EQ(::chmod(StoreFile("HKEY_LOCAL_MACHINE").c_str(), 0444), 0);
  EXPECT_EQ(RegSetValue(HKEY_LOCAL_MACHINE, "Key", "v", Number(2)), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegCreateKey(HKEY_LOCAL_MACHINE, "Key"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteKeyTree(HKEY_LOCAL_MACHINE, "Key"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(ReadBytes(StoreFile("HKEY_LOCAL_MACHINE")), before);
  // Reading is not affected, nor are the other roots.
  EXPECT_EQ(QueryText(HKEY_LOCAL_MACHINE, "Key", "v"), "<type 4>");
  EXPECT_EQ(RegSetValue(HKEY_CURRENT_USER, "Key", "v", Number(2)), ERROR_SUCCESS);
}

TEST_F(RegistryTest, StoreThatTheUserMayNotWriteRefusesWrites) {
  ASSERT_EQ(RegSetValue(HKEY_LOCAL_MACHINE, "Key", "v", Number(1)), ERROR_SUCCESS);
  // The folder and the stores are root's; the lock file exists or not.
  const int existing = fixtures::RunAsNobody([] {
    RegistryValue value;
    if (RegQueryValue(HKEY_LOCAL_MACHINE, "Key", "v", value) != ERROR_SUCCESS) return 1;
    if (RegSetValue(HKEY_LOCAL_MACHINE, "Key", "v", Number(2)) != ERROR_ACCESS_DENIED) return 2;
    if (RegSetValue(HKEY_CURRENT_USER, "New", "v", Number(2)) != ERROR_ACCESS_DENIED) return 3;
    return 0;
  });
  EXPECT_EQ(existing, 0);
  // With the lock file gone, nobody cannot create it in root's folder, and the write must still
  // end in ERROR_ACCESS_DENIED.
  ASSERT_EQ(::unlink((folder + "/registry.lock").c_str()), 0);
  const int withoutLock = fixtures::RunAsNobody([] {
    return RegSetValue(HKEY_LOCAL_MACHINE, "Key", "v", Number(3)) == ERROR_ACCESS_DENIED ? 0 : 1;
  });
  EXPECT_EQ(withoutLock, 0);
  // The first value, 1, is still there after both denied writes.
  EXPECT_EQ(QueryText(HKEY_LOCAL_MACHINE, "Key", "v"), "<type 4>");
  RegistryValue value;
  ASSERT_EQ(RegQueryValue(HKEY_LOCAL_MACHINE, "Key", "v", value), ERROR_SUCCESS);
  EXPECT_EQ(value.number, 1u);
}

TEST_F(RegistryTest, StoreThatTheUserMayNotReadAnswersAccessDenied) {
  ASSERT_EQ(RegSetValue(HKEY_LOCAL_MACHINE, "Key", "v", Number(1)), ERROR_SUCCESS);
  // Mode 0600 makes the root-owned store unreadable to nobody. That read must answer
  // ERROR_ACCESS_DENIED rather than report the value missing.
  ASSERT_EQ(::chmod(StoreFile("HKEY_LOCAL_MACHINE").c_str(), 0600), 0);
  const int result = fixtures::RunAsNobody([] {
    RegistryValue value;
    return RegQueryValue(HKEY_LOCAL_MACHINE, "Key", "v", value) == ERROR_ACCESS_DENIED ? 0 : 1;
  });
  EXPECT_EQ(result, 0);
}

TEST_F(RegistryTest, ConcurrentWritersInTwoProcessesLoseNoUpdate) {
  constexpr int kPerWriter = 60;
  ASSERT_EQ(RegCreateKey(HKEY_LOCAL_MACHINE, "Shared"), ERROR_SUCCESS);
  // Each writer adds 60 distinct names that begin with its own tag.
  auto writer = [](char tag) {
    return [tag] {
      for (int i = 0; i < kPerWriter; ++i) {
        const std::string name = std::string(1, tag) + std::to_string(i);
        if (RegSetValue(HKEY_LOCAL_MACHINE, "Shared", name, Number(static_cast<DWORD>(i))) !=
            ERROR_SUCCESS) {
          return 1;
        }
      }
      return 0;
    };
  };
  // A reader that watches the count of values: the store is replaced whole,
  // so the count it sees never goes down and every read succeeds.
  auto reader = [] {
    std::size_t seen = 0;
    for (int i = 0; i < 400; ++i) {
      std::vector<std::string> names;
      if (RegEnumValueNames(HKEY_LOCAL_MACHINE, "Shared", names) != ERROR_SUCCESS) return 1;
      if (names.size() < seen) return 2;
      seen = names.size();
    }
    return 0;
  };
  // All three run at once; they are forked from this one thread, since a
  // fork beside another thread may copy a lock that thread holds.
  const pid_t a = fixtures::StartChild(writer('a'));
  const pid_t b = fixtures::StartChild(writer('b'));
  const pid_t r = fixtures::StartChild(reader);
  EXPECT_EQ(fixtures::WaitForChild(a), 0);
  EXPECT_EQ(fixtures::WaitForChild(b), 0);
  EXPECT_EQ(fixtures::WaitForChild(r), 0);
  std::vector<std::string> names;
  ASSERT_EQ(RegEnumValueNames(HKEY_LOCAL_MACHINE, "Shared", names), ERROR_SUCCESS);
  // 2 * 60 = 120 values show that no update of either writer was lost.
  EXPECT_EQ(names.size(), 2u * kPerWriter);
}

TEST_F(RegistryTest, ConcurrentWritersInOneProcessLoseNoUpdate) {
  constexpr int kPerThread = 40;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // Four threads each add 40 names to one key. The results of the single writes are not checked;
    // only the final count is.
    threads.emplace_back([t] {
      for (int i = 0; i < kPerThread; ++i) {
        RegSetValue(HKEY_CURRENT_USER, "Threads", "t" + std::to_string(t) + "_" + std::to_string(i),
                    Number(1));
      }
    });
  }
  for (auto& thread : threads) thread.join();
  std::vector<std::string> names;
  ASSERT_EQ(RegEnumValueNames(HKEY_CURRENT_USER, "Threads", names), ERROR_SUCCESS);
  // 4 * 40 = 160 values must all be present.
  EXPECT_EQ(names.size(), 4u * kPerThread);
}

}  // namespace

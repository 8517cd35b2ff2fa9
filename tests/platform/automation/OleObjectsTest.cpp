/*
 * Tests of creating automation objects by ProgID and of the class registry behind it, each against
 * a fresh registry redirected through ORVANTA_REGISTRY into the test's temporary folder. The
 * fixture registers the test server's counter class under a plain and a versioned ProgID. Tests
 * then write further keys with SetClassText or the registration calls and check the HRESULTs they
 * get back. Members are built in declaration order, so the folder exists before the variable names
 * a path in it, and the COM scope ends before the variable is restored.
 */
#include "automation/OleObjects.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <thread>

#include "FileFixtures.h"
#include "HostTestSupport.h"
#include "AutomationTestSupport.h"
#include "automation/ComInit.h"
#include "automation/ServerRegistration.h"
#include "system/Registry.h"

namespace {

using namespace ole;
using testing_support::AutomationErrorOf;

// The test server answers the first three ids with a counter, with no object and with an
// exception; the fourth it does not serve.
constexpr const char* kCounterClass = "{6D1C2E4A-0B7F-4C39-9A51-2F8E0C7D3B10}";
constexpr const char* kNullObjectClass = "{6D1C2E4A-0B7F-4C39-9A51-2F8E0C7D3B11}";
constexpr const char* kThrowingClass = "{6D1C2E4A-0B7F-4C39-9A51-2F8E0C7D3B12}";
constexpr const char* kUnservedClass = "{6D1C2E4A-0B7F-4C39-9A51-2F8E0C7D3B1F}";

// Writes the unnamed value of a key below HKEY_CLASSES_ROOT; a failed ASSERT ends only this
// helper, not the calling test.
void SetClassText(const std::string& key, const std::string& text) {
  ASSERT_EQ(win::RegSetValue(win::HKEY_CLASSES_ROOT, key, "", {win::REG_SZ, text, 0}),
            win::ERROR_SUCCESS);
}

class OleObjectsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(RegisterServerClass({"Fennick.TestCounter", "Fennick.TestCounter.3", kCounterClass,
                                   TEST_SERVER_PATH}),
              S_OK);
  }

  // A class served by `serverPath`, registered under `progId`.
  static void RegisterClass(const std::string& progId, const std::string& clsid,
                            const std::string& serverPath) {
    // ProgID to class id, then class id to server path: the two links a creation follows.
    SetClassText(progId + "\\CLSID", clsid);
    SetClassText("CLSID\\" + clsid + "\\InprocServer32", serverPath);
  }

  fixtures::TempFolder temp;
  hosttest::ScopedEnvironment env{"ORVANTA_REGISTRY", (temp / "registry")};
  ComScope com;
};

TEST_F(OleObjectsTest, CreatesAnObjectOfTheRegisteredServer) {
  Variant counter = CreateOleObject("Fennick.TestCounter");
  ASSERT_TRUE(counter.IsDispatch());
  counter.Put("Value", Variant(std::int32_t{40}));
  EXPECT_EQ(counter.Call("Add", {Variant(std::int32_t{2})}).ToInt32(), 42);
  // The lower-case name reaches the same property, since the server compares member names without
  // regard to case.
  EXPECT_EQ(counter.Get("value").ToInt32(), 42);
}

TEST_F(OleObjectsTest, EveryCreationIsANewObjectOfTheOneLoadedServer) {
  Variant first = CreateOleObject("Fennick.TestCounter");
  Variant second = CreateOleObject("fennick.testcounter.3");  // the versioned ProgID, any case
  first.Put("Value", Variant(std::int32_t{7}));
  // The second object's value stays 0 after the first is set, so each creation is a distinct
  // object.
  EXPECT_EQ(second.Get("Value").ToInt32(), 0);
  // The server's own count goes on: the library was not loaded afresh.
  EXPECT_EQ(second.Get("Serial").ToInt32(), first.Get("Serial").ToInt32() + 1);
  // Dropping the first object does not reset the count: the third serial follows the second's.
  first = Variant();
  Variant third = CreateOleObject("Fennick.TestCounter");
  EXPECT_EQ(third.Get("Serial").ToInt32(), second.Get("Serial").ToInt32() + 1);
}

TEST_F(OleObjectsTest, ObjectServesOnlyTheThreadThatMadeIt) {
  Variant counter = CreateOleObject("Fennick.TestCounter");
  HRESULT fromOtherThread = S_OK;
  std::thread([&] { fromOtherThread = AutomationErrorOf([&] { counter.Get("Value"); }); }).join();
  EXPECT_EQ(fromOtherThread, RPC_E_WRONG_THREAD);
  // The refused call left the object working on its own thread.
  EXPECT_EQ(counter.Get("Value").ToInt32(), 0);
}

TEST_F(OleObjectsTest, ThreadWithoutInitialisationCannotCreate) {
  HRESULT result = S_OK;
  // The fixture's ComScope covers only the test's own thread.
  std::thread([&] { result = AutomationErrorOf([] { CreateOleObject("Fennick.TestCounter"); }); }).join();
  EXPECT_EQ(result, CO_E_NOTINITIALIZED);
  std::thread([&] {
    // With a scope of its own the worker may create; the object is dropped inside the lambda, on
    // that same thread.
    ComScope threadCom;
    result = AutomationErrorOf([] { CreateOleObject("Fennick.TestCounter"); });
  }).join();
  EXPECT_EQ(result, S_OK);
}

TEST_F(OleObjectsTest, ClassIdAndProgIdLookups) {
  std::string clsid;
  // ProgIDs match in any case; the reverse lookup answers the versioned ProgID registered in
  // SetUp.
  EXPECT_EQ(CLSIDFromProgID("FENNICK.TESTCOUNTER", clsid), S_OK);
  EXPECT_EQ(clsid, kCounterClass);
  std::u16string progId;
  EXPECT_EQ(ProgIDFromCLSID(kCounterClass, progId), S_OK);
  EXPECT_EQ(progId, u"Fennick.TestCounter.3");

  // An unknown or empty ProgID is an invalid class string, a well-formed but absent class id is
  // unregistered, and text of another shape is an invalid class string again.
  EXPECT_EQ(CLSIDFromProgID("Fennick.Missing", clsid), CO_E_CLASSSTRING);
  EXPECT_EQ(CLSIDFromProgID("", clsid), CO_E_CLASSSTRING);
  EXPECT_EQ(ProgIDFromCLSID(kUnservedClass, progId), REGDB_E_CLASSNOTREG);
  EXPECT_EQ(ProgIDFromCLSID("not a class id", progId), CO_E_CLASSSTRING);
}

TEST_F(OleObjectsTest, ProgIdCannotReachAnotherKey) {
  // The class key exists and holds a text under "CLSID"-like names, but a
  // ProgID with a backslash must not be taken as a path to it.
  SetClassText(std::string("CLSID\\") + kCounterClass + "\\CLSID", kCounterClass);
  std::string clsid;
  // Were the ProgID used as a key path, it would find the CLSID text written above.
  EXPECT_EQ(CLSIDFromProgID(std::string("CLSID\\") + kCounterClass, clsid), CO_E_CLASSSTRING);
  EXPECT_EQ(AutomationErrorOf([] { CreateOleObject(std::string("CLSID\\") + kCounterClass); }),
            CO_E_CLASSSTRING);
}

TEST_F(OleObjectsTest, MalformedClassIdOfAProgIdIsAnInvalidClassString) {
  // The ProgID leads to a text with a path-like tail, which must be refused as a class id rather
  // than followed.
  SetClassText("Fennick.Broken\\CLSID", "{6D1C2E4A}\\..\\Other");
  EXPECT_EQ(AutomationErrorOf([] { CreateOleObject("Fennick.Broken"); }), CO_E_CLASSSTRING);
}

TEST_F(OleObjectsTest, CreationFailuresByCause) {
  const std::string garbage = (temp / "garbage.so");
  fixtures::WriteBytes(garbage, "this is no shared library");
  const std::string shared = (temp / "shared.so");
  std::filesystem::copy_file(TEST_SERVER_PATH, shared);
  // A world-writable copy of the real server, which the Writable row expects to be refused.
  ASSERT_EQ(::chmod(shared.c_str(), 0777), 0);

  struct Case {
    const char* progId;
    const char* clsid;
    std::string server;  // empty: no InprocServer32
    HRESULT expected;
  };
  // A relative name and a folder count as not found, a file that does not load or lacks the entry
  // point as an error in the library, a server answering S_OK with no object as E_NOINTERFACE, and
  // one that throws as E_FAIL.
  const Case cases[] = {
      {"Fennick.Unknown", nullptr, {}, CO_E_CLASSSTRING},
      {"Fennick.NoServer", "{00000000-0000-0000-0000-0000000000A1}", {}, REGDB_E_CLASSNOTREG},
      {"Fennick.MissingFile", "{00000000-0000-0000-0000-0000000000A2}", (temp / "none.so"),
       CO_E_DLLNOTFOUND},
      {"Fennick.Relative", "{00000000-0000-0000-0000-0000000000A3}", "libTestAutomationServer.so",
       CO_E_DLLNOTFOUND},
      {"Fennick.Folder", "{00000000-0000-0000-0000-0000000000A4}", temp.Path(), CO_E_DLLNOTFOUND},
      {"Fennick.Garbage", "{00000000-0000-0000-0000-0000000000A5}", garbage, CO_E_ERRORINDLL},
      {"Fennick.NoEntry", "{00000000-0000-0000-0000-0000000000A6}", LIBRARY_WITHOUT_ENTRY_PATH,
       CO_E_ERRORINDLL},
      {"Fennick.Writable", "{00000000-0000-0000-0000-0000000000A7}", shared, E_ACCESSDENIED},
      {"Fennick.Unserved", kUnservedClass, TEST_SERVER_PATH, CLASS_E_CLASSNOTAVAILABLE},
      {"Fennick.NullObject", kNullObjectClass, TEST_SERVER_PATH, E_NOINTERFACE},
      {"Fennick.Throwing", kThrowingClass, TEST_SERVER_PATH, E_FAIL},
  };
  for (const Case& c : cases) {
    // Rows without a class id leave their ProgID unregistered.
    if (c.clsid) SetClassText(std::string(c.progId) + "\\CLSID", c.clsid);
    if (!c.server.empty()) {
      SetClassText(std::string("CLSID\\") + c.clsid + "\\InprocServer32", c.server);
    }
    EXPECT_EQ(AutomationErrorOf([&] { CreateOleObject(c.progId); }), c.expected) << c.progId;
  }
}

TEST_F(OleObjectsTest, UnregisteringMakesTheClassUnknown) {
  // A second class, with an empty versioned ProgID, shows that unregistering touches only the
  // counter.
  ASSERT_EQ(RegisterServerClass({"Fennick.Other", "", kNullObjectClass, TEST_SERVER_PATH}), S_OK);
  ASSERT_EQ(UnregisterServerClass("Fennick.TestCounter"), S_OK);
  EXPECT_EQ(AutomationErrorOf([] { CreateOleObject("Fennick.TestCounter"); }), CO_E_CLASSSTRING);
  EXPECT_EQ(AutomationErrorOf([] { CreateOleObject("Fennick.TestCounter.3"); }), CO_E_CLASSSTRING);
  std::u16string progId;
  EXPECT_EQ(ProgIDFromCLSID(kCounterClass, progId), REGDB_E_CLASSNOTREG);
  // The whole class key goes, not only the ProgIDs.
  EXPECT_FALSE(win::RegKeyExists(win::HKEY_CLASSES_ROOT, std::string("CLSID\\") + kCounterClass));
  // Another class stays, and unregistering twice is no failure.
  EXPECT_EQ(ProgIDFromCLSID(kNullObjectClass, progId), S_OK);
  EXPECT_EQ(progId, u"Fennick.Other");
  EXPECT_EQ(UnregisterServerClass("Fennick.TestCounter"), S_OK);
}

TEST_F(OleObjectsTest, UnregisteringLeavesAVersionedProgIdOfAnotherClass) {
  // The class names a versioned ProgID that was since given to another class.
  SetClassText("Fennick.TestCounter.3\\CLSID", kNullObjectClass);
  // A ProgID is removed only while it still names the class being removed.
  ASSERT_EQ(UnregisterServerClass("Fennick.TestCounter"), S_OK);
  std::string clsid;
  EXPECT_EQ(CLSIDFromProgID("Fennick.TestCounter.3", clsid), S_OK);
  EXPECT_EQ(clsid, kNullObjectClass);
}

TEST_F(OleObjectsTest, AFilesClassComesFromItsExtension) {
  ASSERT_EQ(RegisterFileExtension(".cnt", "Fennick.TestCounter.3"), S_OK);
  struct Case {
    const char* fileName;
    HRESULT expected;
  };
  for (const Case& c : {Case{"/data/tally.cnt", S_OK}, Case{"/data/Tally.CNT", S_OK},
                        Case{"/data.cnt/tally", MK_E_INVALIDEXTENSION}, Case{"/data/tally.", MK_E_INVALIDEXTENSION},
                        Case{"/data/tally.txt", MK_E_INVALIDEXTENSION}, Case{"tally.cnt", S_OK}}) {
    std::string clsid;
    EXPECT_EQ(GetClassFile(c.fileName, clsid), c.expected) << c.fileName;
    if (c.expected == S_OK) {
      EXPECT_EQ(clsid, kCounterClass) << c.fileName;
    }
  }
  // An extension that names a class nobody registered has no class either.
  SetClassText(".gone", "Fennick.Gone");
  std::string clsid;
  // The extension names a ProgID that has no CLSID key.
  EXPECT_EQ(GetClassFile("/data/a.gone", clsid), MK_E_INVALIDEXTENSION);
}

TEST_F(OleObjectsTest, UnregisteringAnExtensionLeavesOneOfAnotherClass) {
  ASSERT_EQ(RegisterFileExtension(".cnt", "Fennick.TestCounter.3"), S_OK);
  ASSERT_EQ(RegisterFileExtension(".oth", "Fennick.Other"), S_OK);
  // The extension names another ProgID, so it is kept.
  EXPECT_EQ(UnregisterFileExtension(".oth", "Fennick.TestCounter.3"), S_OK);
  EXPECT_TRUE(win::RegKeyExists(win::HKEY_CLASSES_ROOT, ".oth"));
  // Extension and ProgID both match in any case.
  EXPECT_EQ(UnregisterFileExtension(".CNT", "fennick.testcounter.3"), S_OK);
  EXPECT_FALSE(win::RegKeyExists(win::HKEY_CLASSES_ROOT, ".cnt"));
  EXPECT_EQ(UnregisterFileExtension(".cnt", "Fennick.TestCounter.3"), S_OK);
  // An extension must start with a dot and hold no backslash.
  EXPECT_EQ(RegisterFileExtension("cnt", "Fennick.TestCounter.3"), E_INVALIDARG);
  EXPECT_EQ(RegisterFileExtension(".a\\b", "Fennick.TestCounter.3"), E_INVALIDARG);
}

TEST_F(OleObjectsTest, RegistrationRefusesMalformedEntries) {
  EXPECT_EQ(RegisterServerClass({"", "", kCounterClass, TEST_SERVER_PATH}), E_INVALIDARG);
  EXPECT_EQ(RegisterServerClass({"A\\B", "", kCounterClass, TEST_SERVER_PATH}), E_INVALIDARG);
  EXPECT_EQ(RegisterServerClass({"A", "A.1\\x", kCounterClass, TEST_SERVER_PATH}), E_INVALIDARG);
  EXPECT_EQ(RegisterServerClass({"A", "", "{1234}", TEST_SERVER_PATH}), E_INVALIDARG);
  EXPECT_EQ(RegisterServerClass({"A", "", kCounterClass, "relative.so"}), E_INVALIDARG);
  // A refused registration writes nothing, not even the ProgID key.
  EXPECT_FALSE(win::RegKeyExists(win::HKEY_CLASSES_ROOT, "A"));
}

TEST_F(OleObjectsTest, RegistrationInAStoreThatRefusesWrites) {
  const std::string store = (temp / "registry/HKEY_CLASSES_ROOT.reg");
  // A read-only store file: registration and unregistration are refused, while creation, which
  // only reads, still works.
  ASSERT_EQ(::chmod(store.c_str(), 0444), 0);
  EXPECT_EQ(RegisterServerClass({"Fennick.New", "", kUnservedClass, TEST_SERVER_PATH}),
            E_ACCESSDENIED);
  EXPECT_EQ(UnregisterServerClass("Fennick.TestCounter"), E_ACCESSDENIED);
  EXPECT_NO_THROW(CreateOleObject("Fennick.TestCounter"));
}

TEST_F(OleObjectsTest, StoreThatCannotBeReadAnswersReadRegDb) {
  // 0600 leaves the store readable by its owner only, not by the child running as nobody.
  ASSERT_EQ(::chmod((temp / "registry/HKEY_CLASSES_ROOT.reg").c_str(), 0600), 0);
  const int result = fixtures::RunAsNobody([] {
    std::u16string progId;
    // Each lookup has its own exit code, so the result shows which step failed.
    if (ProgIDFromCLSID(kCounterClass, progId) != REGDB_E_READREGDB) return 1;
    std::string clsid;
    if (CLSIDFromProgID("Fennick.TestCounter", clsid) != REGDB_E_READREGDB) return 2;
    // The child sets up COM only for the creation, which refuses to run without it.
    ComScope childCom;
    if (AutomationErrorOf([] { CreateOleObject("Fennick.TestCounter"); }) != REGDB_E_READREGDB) return 3;
    return 0;
  });
  EXPECT_EQ(result, 0);
}

TEST(ClassIdText, Shapes) {
  // A class id is braces around 8-4-4-4-12 hex digits of either case; a missing brace, a non-hex
  // digit, an extra digit or a backslash in place of a hyphen is refused.
  EXPECT_TRUE(IsClassIdText("{00024500-0000-0000-C000-000000000046}"));
  EXPECT_TRUE(IsClassIdText("{abcdef01-2345-6789-abcd-ef0123456789}"));
  EXPECT_FALSE(IsClassIdText("00024500-0000-0000-C000-000000000046"));
  EXPECT_FALSE(IsClassIdText("{00024500-0000-0000-C000-00000000004G}"));
  EXPECT_FALSE(IsClassIdText("{00024500-0000-0000-C000-0000000000466}"));
  EXPECT_FALSE(IsClassIdText("{00024500\\0000-0000-C000-000000000046}"));
  EXPECT_FALSE(IsClassIdText(""));
}

}  // namespace

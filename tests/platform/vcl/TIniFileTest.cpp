/*
 * Checks the profile-file reader and writer against bytes that the test writes beforehand and
 * reads back byte for byte after each write. Every read passes a default that comes back when the
 * key is not found. Every write must change only its own line, or append using the file's own line
 * breaks and encoding. Refused writes (read-only file, folder without rights, missing folder, file
 * held unshared, entries that would break the file's syntax) must raise EIniFileException and
 * leave the bytes as they were. The last test pins the integer parsing of TryStrToInt and
 * StrToIntDef on its own.
 */
#include "vcl/TIniFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "FileFixtures.h"
#include "system/FileApi.h"
#include "system/TextEncoding.h"
#include "vcl/SysUtils.h"

namespace {

using fixtures::ReadBytes;
using fixtures::WriteBytes;
using vcl::EIniFileException;
using vcl::TIniFile;

class TIniFileTest : public ::testing::Test {
 protected:
  // Each test gets its own folder, and path names one file in it that most tests fill with
  // WriteBytes before constructing a TIniFile.
  fixtures::TempFolder temp;
  std::string path = (temp / "ovt.ini");

  // Writes the given bytes, makes one WriteString through a short-lived TIniFile, and returns the
  // whole file, so a test compares every byte, including untouched lines and line breaks.
  std::string WriteAndRead(const std::string& before, const char* section, const char* ident,
                           const char* value) {
    WriteBytes(path, before);
    TIniFile(path).WriteString(section, ident, value);
    return ReadBytes(path);
  }
};

TEST_F(TIniFileTest, ReadsValuesByTheProfileRules) {
  // Each line tests one rule. Blanks around keys and values are dropped, one matching pair of
  // quotes is stripped, and only the first '=' splits. A line with no '=', a commented line, and a
  // line before any section are never found. The header with blanks inside its brackets and text
  // after them still names its section.
  WriteBytes(path,
                "; the host's own settings\n"
                "TopLevel=not in any section\n"
                "[Main]\n"
                "Plain=value\n"
                "  Spaced  =   padded value \t \n"
                "Empty=\n"
                "DoubleQuoted=\"  kept inside  \"\n"
                "SingleQuoted='single'\n"
                "Mismatched=\"open\n"
                "OnlyQuote=\"\n"
                "InnerQuotes=a \"b\" c\n"
                "Equals=a=b\n"
                "Twice=first\n"
                "Twice=second\n"
                "NoEquals\n"
                ";Commented=hidden\n"
                "CrLf=windows\r\n"
                " [ Fennick_MS_EXCEL ] trailing\n"
                "MaskForName=[N].[E]\n"
                "[main]\n"
                "Later=from the second section of that name\n"
                "Plain=not the first\n");
  const TIniFile ini(path);
  struct Case {
    const char* section;
    const char* ident;
    const char* expected;
  };
  // Section and key names match regardless of case. Of two equal keys the first wins, and a second
  // section of the same name is searched after the first, so Plain gives value while Later is
  // still found. Mismatched and OnlyQuote keep their lone quote because nothing pairs with it.
  const Case cases[] = {
      {"Main", "Plain", "value"},
      {"MAIN", "plain", "value"},
      {"Main", "Spaced", "padded value"},
      {"Main", " Spaced ", "padded value"},
      {"Main", "Empty", ""},
      {"Main", "DoubleQuoted", "  kept inside  "},
      {"Main", "SingleQuoted", "single"},
      {"Main", "Mismatched", "\"open"},
      {"Main", "OnlyQuote", "\""},
      {"Main", "InnerQuotes", "a \"b\" c"},
      {"Main", "Equals", "a=b"},
      {"Main", "Twice", "first"},
      {"Main", "NoEquals", "<default>"},
      {"Main", "Commented", "<default>"},
      {"Main", "CrLf", "windows"},
      {"Main", "TopLevel", "<default>"},
      {"fennick_ms_excel", "MaskForName", "[N].[E]"},
      {"Main", "Later", "from the second section of that name"},
      {"Missing", "Plain", "<default>"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ini.ReadString(c.section, c.ident, "<default>"), c.expected)
        << c.section << "/" << c.ident;
  }
}

// A missing file reads as absent for every key and is not created by reading. The string default
// loses its trailing blanks but keeps its leading ones, so '  default  ' comes back as '
// default'.
TEST_F(TIniFileTest, MissingFileGivesTheDefaultWithoutItsTrailingBlanks) {
  const TIniFile ini((temp / "missing.ini"));
  EXPECT_EQ(ini.ReadString("S", "K", "  default  "), "  default");
  EXPECT_EQ(ini.ReadInteger("S", "K", 17), 17);
  EXPECT_TRUE(ini.ReadBool("S", "K", true));
  EXPECT_FALSE(::access((temp / "missing.ini").c_str(), F_OK) == 0);
}

// The read buffer keeps 2047 bytes. A 3000-byte value comes back as its first 2047, a 2047-byte
// value comes back whole, and an overlong default is cut the same way. In Straddling the two-byte
// character would take bytes 2047 and 2048, so only the 2046 bytes before it are kept.
TEST_F(TIniFileTest, ValuesAreCutToTheReadBuffer) {
  const std::string longValue(3000, 'x');
  // A two-byte character across the cut is left out whole.
  const std::string straddling = std::string(2046, 'y') + "\xC3\xA4" + "zz";
  WriteBytes(path, "[S]\nLong=" + longValue + "\nStraddling=" + straddling +
                          "\nExact=" + std::string(2047, 'e') + "\n");
  const TIniFile ini(path);
  EXPECT_EQ(ini.ReadString("S", "Long", ""), std::string(2047, 'x'));
  EXPECT_EQ(ini.ReadString("S", "Straddling", ""), std::string(2046, 'y'));
  EXPECT_EQ(ini.ReadString("S", "Exact", ""), std::string(2047, 'e'));
  EXPECT_EQ(ini.ReadString("S", "Missing", longValue), std::string(2047, 'x'));
}

// The section and key are matched across case. The rewritten line keeps its leading blanks and the
// blank before '=' but loses everything after '=', including the blank there. Comments, the empty
// SoundFile and the TableFile of another section stay as they were.
TEST_F(TIniFileTest, WriteChangesOnlyItsOwnLine) {
  const std::string before =
      "; comment at the top\n"
      "[Host]\n"
      "Window=1,2,3\n"
      "\n"
      "[Fennick_MS_EXCEL]\n"
      "  TableFile = /old/table.xlsx\n"
      "; comment inside\n"
      "SoundFile=\n"
      "[Other]\n"
      "TableFile=untouched\n";
  EXPECT_EQ(WriteAndRead(before, "fennick_ms_excel", "TABLEFILE", "/new/table.xlsx"),
            "; comment at the top\n"
            "[Host]\n"
            "Window=1,2,3\n"
            "\n"
            "[Fennick_MS_EXCEL]\n"
            "  TableFile =/new/table.xlsx\n"
            "; comment inside\n"
            "SoundFile=\n"
            "[Other]\n"
            "TableFile=untouched\n");
}

// A new key goes right after the section's last key line, before the comment and blank line that
// lead into the next section. In an empty section it goes straight after the header. After a last
// line without a break, one break is added before the new key, and the new key itself gets none.
TEST_F(TIniFileTest, NewKeyGoesAfterTheLastKeyOfItsSection) {
  EXPECT_EQ(WriteAndRead("[A]\nx=1\n; about B\n\n[B]\ny=2\n", "a", "New", "v"),
            "[A]\nx=1\nNew=v\n; about B\n\n[B]\ny=2\n");
  EXPECT_EQ(WriteAndRead("[A]\n[B]\ny=2\n", "A", "New", "v"), "[A]\nNew=v\n[B]\ny=2\n");
  EXPECT_EQ(WriteAndRead("[A]\nx=1", "A", "New", "v"), "[A]\nx=1\nNew=v");
}

// A missing section is appended at the end in the break style the file already uses, here \r\n. A
// last line without a break gets a \n first, and a new key in an existing \r\n section gets \r\n
// too.
TEST_F(TIniFileTest, NewSectionGoesAtTheEndWithTheFilesLineBreaks) {
  EXPECT_EQ(WriteAndRead("[A]\r\nx=1\r\n", "Fennick_MS_EXCEL", "SearchControlWord", "4097"),
            "[A]\r\nx=1\r\n[Fennick_MS_EXCEL]\r\nSearchControlWord=4097\r\n");
  EXPECT_EQ(WriteAndRead("[A]\nx=1", "B", "k", "v"), "[A]\nx=1\n[B]\nk=v\n");
  EXPECT_EQ(WriteAndRead("[A]\r\nx=1\r\n", "A", "y", "2"), "[A]\r\nx=1\r\ny=2\r\n");
}

// Reading alone does not create the file. ReadBytes runs while ini still lives, which shows that
// each write reaches the file at once. Integers are written as decimal text and true as 1.
TEST_F(TIniFileTest, FileIsCreatedOnTheFirstWrite) {
  TIniFile ini(path);
  EXPECT_EQ(ini.ReadString("Fennick_MS_EXCEL", "MaskForName", "[N].[E]"), "[N].[E]");
  EXPECT_NE(::access(path.c_str(), F_OK), 0);
  ini.WriteString("Fennick_MS_EXCEL", "MaskForName", "[N]_copy.[E]");
  ini.WriteInteger("Fennick_MS_EXCEL", "ADVANCED_OPTIONS", -5);
  ini.WriteBool("Fennick_MS_EXCEL", "NeedToPlaySound", true);
  EXPECT_EQ(ReadBytes(path),
            "[Fennick_MS_EXCEL]\nMaskForName=[N]_copy.[E]\nADVANCED_OPTIONS=-5\nNeedToPlaySound=1\n");
  EXPECT_EQ(TIniFile(path).ReadString("Fennick_MS_EXCEL", "MaskForName", ""), "[N]_copy.[E]");
}

// ReadInteger accepts decimal, hex with 0x, 0X or $, and blanks around the number; 0xFFFFFFFF
// wraps to -1. Trailing text, an empty value and 2147483648 give the default 99. ReadBool is true
// for any nonzero number and gives its default for anything that is no number, so NoNumber is
// false here and true at the next check.
TEST_F(TIniFileTest, IntegersAndBooleans) {
  WriteBytes(path,
                "[S]\nDecimal=4097\nNegative=-5\nHex=0x1F\nHexUpper=0X10\nDollar=$FF\n"
                "AllBits=0xFFFFFFFF\nNoNumber=abc\nTrailing=12abc\nEmpty=\nHuge=2147483648\n"
                "Padded=  42  \nTwo=2\nZero=0\n");
  const TIniFile ini(path);
  struct Case {
    const char* ident;
    std::int32_t integer;  // with the default 99
    bool boolean;          // with the default false
  };
  const Case cases[] = {
      {"Decimal", 4097, true},  {"Negative", -5, true}, {"Hex", 31, true},
      {"HexUpper", 16, true},   {"Dollar", 255, true},  {"AllBits", -1, true},
      {"NoNumber", 99, false},  {"Trailing", 99, false}, {"Empty", 99, false},
      {"Huge", 99, false},      {"Padded", 42, true},   {"Two", 2, true},
      {"Zero", 0, false},       {"Missing", 99, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ini.ReadInteger("S", c.ident, 99), c.integer) << c.ident;
    EXPECT_EQ(ini.ReadBool("S", c.ident, false), c.boolean) << c.ident;
  }
  EXPECT_TRUE(ini.ReadBool("S", "NoNumber", true));
  // Writing false stores the text 0, and a read through the same object sees it at once.
  TIniFile writer(path);
  writer.WriteBool("S", "Two", false);
  EXPECT_EQ(writer.ReadString("S", "Two", ""), "0");
}

// The refusal names the path in its message, and the file keeps its old bytes.
TEST_F(TIniFileTest, ReadOnlyFileRefusesTheWriteAndStaysAsItWas) {
  WriteBytes(path, "[S]\nk=old\n");
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  TIniFile ini(path);
  try {
    ini.WriteString("S", "k", "new");
    FAIL() << "the write was not refused";
  } catch (const EIniFileException& e) {
    EXPECT_EQ(std::string(e.what()), "Unable to write to " + path);
  }
  EXPECT_EQ(ReadBytes(path), "[S]\nk=old\n");
}

// The child returns 0 only for the expected exception and message, 2 for another message, and 1 if
// the write went through; afterwards no file may exist.
TEST_F(TIniFileTest, WriteIntoAFolderWithoutRightsIsRefused) {
  const std::string target = path;
  const int result = fixtures::RunAsNobody([&target] {
    try {
      TIniFile(target).WriteString("S", "k", "v");
    } catch (const EIniFileException& e) {
      return std::string(e.what()) == "Unable to write to " + target ? 0 : 2;
    }
    return 1;
  });
  EXPECT_EQ(result, 0);
  EXPECT_NE(::access(path.c_str(), F_OK), 0);
}

TEST_F(TIniFileTest, WriteToAMissingFolderIsRefused) {
  EXPECT_THROW(TIniFile((temp / "no/such/folder/ovt.ini")).WriteString("S", "k", "v"),
               EIniFileException);
}

// While another holder has the file with share mode 0, a read quietly falls back to its default,
// while a write throws.
TEST_F(TIniFileTest, FileHeldWithoutSharingCannotBeReadOrWritten) {
  WriteBytes(path, "[S]\nk=v\n");
  fixtures::FileHolder holder(path, win::GENERIC_READ | win::GENERIC_WRITE, 0);
  ASSERT_TRUE(holder.Opened());
  TIniFile ini(path);
  EXPECT_EQ(ini.ReadString("S", "k", "default"), "default");
  EXPECT_THROW(ini.WriteString("S", "k", "new"), EIniFileException);
}

// A line break in a value or section name, or a key that contains '=' or starts with '[' or ';',
// would change how the file reads back. Each such write throws, and the file stays byte for byte
// the same.
TEST_F(TIniFileTest, EntriesThatWouldBreakTheFileAreRefused) {
  WriteBytes(path, "[S]\nk=v\n");
  TIniFile ini(path);
  EXPECT_THROW(ini.WriteString("S", "k", "line\n[Injected]\nx=1"), EIniFileException);
  EXPECT_THROW(ini.WriteString("S\nT", "k", "v"), EIniFileException);
  EXPECT_THROW(ini.WriteString("S", "a=b", "v"), EIniFileException);
  EXPECT_THROW(ini.WriteString("S", "[k", "v"), EIniFileException);
  EXPECT_THROW(ini.WriteString("S", ";k", "v"), EIniFileException);
  EXPECT_EQ(ReadBytes(path), "[S]\nk=v\n");
}

// A UTF-16 file (as the profile functions write one for Unicode text) is
// read in its encoding and stays in it when a key is written.
TEST_F(TIniFileTest, Utf16FileIsReadAndWrittenInItsOwnEncoding) {
  // For each UTF-16 byte order, the file is seeded in that encoding and must come back as the
  // expected text in the same encoding. So the mark and byte order are kept, the changed value is
  // rewritten in place, and the new key is appended with \r\n.
  const std::u16string before = u"[Fennick_MS_EXCEL]\r\nMaskForName=[N]_\u00e9t\u00e9.[E]\r\nTableFile=/t/\u4e2d.xlsx\r\n";
  const std::u16string after = u"[Fennick_MS_EXCEL]\r\nMaskForName=[N].[E]\r\nTableFile=/t/\u4e2d.xlsx\r\n"
                               u"SoundFile=/s/\u00e9.wav\r\n";
  for (const win::TextEncoding encoding : {win::TextEncoding::Utf16LE, win::TextEncoding::Utf16BE}) {
    WriteBytes(path, win::EncodeText(before, encoding));
    TIniFile ini(path);
    EXPECT_EQ(ini.ReadString("fennick_ms_excel", "MaskForName", ""), "[N]_\u00e9t\u00e9.[E]");
    EXPECT_EQ(ini.ReadString("Fennick_MS_EXCEL", "TableFile", ""), "/t/\u4e2d.xlsx");
    ini.WriteString("Fennick_MS_EXCEL", "MaskForName", "[N].[E]");
    ini.WriteString("Fennick_MS_EXCEL", "SoundFile", "/s/\u00e9.wav");
    EXPECT_EQ(ReadBytes(path), win::EncodeText(after, encoding));
  }
  // Without a UTF-16 mark the bytes stay 8-bit, also those that are no UTF-8.
  const std::string eightBit = "[S]\nK=caf\xe9\n";
  // The 0xE9 byte, invalid as UTF-8, survives the rewrite and reads back unchanged.
  EXPECT_EQ(WriteAndRead(eightBit, "S", "N", "v"), eightBit + "N=v\n");
  EXPECT_EQ(TIniFile(path).ReadString("S", "K", ""), "caf\xe9");
}

// A key of megabytes of junk is read past and kept whole; the real keys
// around it read and write as ever.
TEST_F(TIniFileTest, HugeJunkKeyIsPassedOverAndKept) {
  // The junk key name is 8 << 20 bytes, 8 MiB. The read must still reach the real key after it,
  // and the rewrite must keep the junk line whole while changing only 7 to 8.
  const std::string junk(8u << 20, 'j');
  const std::string before = "[Fennick_MS_EXCEL]\r\n" + junk + "=x\r\nADVANCED_OPTIONS=7\r\n";
  WriteBytes(path, before);
  TIniFile ini(path);
  EXPECT_EQ(ini.ReadInteger("Fennick_MS_EXCEL", "ADVANCED_OPTIONS", 0), 7);
  EXPECT_EQ(ini.ReadString("Fennick_MS_EXCEL", "Missing", "d"), "d");
  ini.WriteInteger("Fennick_MS_EXCEL", "ADVANCED_OPTIONS", 8);
  EXPECT_EQ(ReadBytes(path), "[Fennick_MS_EXCEL]\r\n" + junk + "=x\r\nADVANCED_OPTIONS=8\r\n");
}

// On invalid text TryStrToInt returns false and leaves its output alone, which the 12345 sentinel
// checks, while StrToIntDef returns its default. Leading blanks pass, but a tab or a trailing
// blank does not. Hex may start with $, x or 0x and may carry a sign, so -$10 is -16. Decimal
// beyond 32 bits fails, while hex up to 0xFFFFFFFF wraps to a negative value.
TEST(StrToInt, ComponentLibraryRules) {
  struct Case {
    const char* text;
    bool valid;
    std::int32_t value;
  };
  const Case cases[] = {
      {"0", true, 0},
      {"4097", true, 4097},
      {"+12", true, 12},
      {"-12", true, -12},
      {"   7", true, 7},
      {"2147483647", true, 2147483647},
      {"-2147483648", true, -2147483647 - 1},
      {"2147483648", false, 0},
      {"-2147483649", false, 0},
      {"99999999999999999999", false, 0},
      {"$1F", true, 31},
      {"x1f", true, 31},
      {"0x7FFFFFFF", true, 2147483647},
      {"0xFFFFFFFF", true, -1},
      {"-$10", true, -16},
      {"0x100000000", false, 0},
      {"0x", false, 0},
      {"$", false, 0},
      {"", false, 0},
      {" ", false, 0},
      {"-", false, 0},
      {"7 ", false, 0},
      {"1.5", false, 0},
      {"12abc", false, 0},
      {"\t7", false, 0},
      {"0xG", false, 0},
  };
  for (const Case& c : cases) {
    std::int32_t value = 12345;
    EXPECT_EQ(vcl::TryStrToInt(c.text, value), c.valid) << '"' << c.text << '"';
    EXPECT_EQ(value, c.valid ? c.value : 12345) << '"' << c.text << '"';
    EXPECT_EQ(vcl::StrToIntDef(c.text, -99), c.valid ? c.value : -99) << '"' << c.text << '"';
  }
}

}  // namespace

// The shared string table's additions: an equal plain text, the file's own
// or an appended one, is found again (by a hash keyed for the process),
// rich strings are never merged with plain ones, and what Compact keeps is
// found under its new index.
#include "model/SharedStrings.h"

#include "package/XmlDocument.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace sheet {
namespace {

constexpr const char* kTable =
    R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="3" uniqueCount="3">)"
    R"(<si><t>alpha</t></si><si><r><rPr><b/></rPr><t>bold</t></r></si><si><t xml:space="preserve"> </t></si></sst>)";

RichString Bold(std::u16string text) {
  RichString rich;
  FontProps bold;
  bold.bold = true;
  rich.runs.push_back(TextRun{std::move(text), bold});
  return rich;
}

// The items as the table writes them into its part.
std::string WrittenItems(const SharedStrings& strings) {
  struct Collect : pugi::xml_writer {
    std::string text;
    void write(const void* data, std::size_t size) override { text.append(static_cast<const char*>(data), size); }
  } collect;
  strings.WriteItems(collect);
  return collect.text;
}

class SharedStringsTest : public ::testing::Test {
 protected:
  std::unique_ptr<pugi::xml_document> table_ = ParseXml(kTable, "sharedStrings.xml");
  pugi::xml_document& xml_ = *table_;
};

TEST_F(SharedStringsTest, EqualPlainTextsShareOneEntry) {
  SharedStrings strings(&xml_);
  EXPECT_EQ(strings.AddPlain(u"alpha"), 0u);
  EXPECT_EQ(strings.AddPlain(u" "), 2u);
  EXPECT_EQ(strings.Add(RichString::Plain(u"alpha")), 0u);
  const std::size_t beta = strings.AddPlain(u"beta");
  EXPECT_EQ(beta, 3u);
  EXPECT_EQ(strings.AddPlain(u"beta"), beta);
  EXPECT_EQ(strings.AddPlain(u""), 4u);
  EXPECT_EQ(strings.AddPlain(u""), 4u);
  EXPECT_EQ(strings.Count(), 5u);
}

TEST_F(SharedStringsTest, RichAndPlainStringsStayApart) {
  SharedStrings strings(&xml_);
  const std::size_t plain = strings.AddPlain(u"bold");
  EXPECT_NE(plain, 1u) << "the file's bold run is rich";
  EXPECT_EQ(strings.AddPlain(u"bold"), plain);
  const std::size_t rich = strings.Add(Bold(u"alpha"));
  EXPECT_NE(rich, 0u);
  EXPECT_EQ(strings.At(rich), Bold(u"alpha"));
  EXPECT_EQ(strings.AddPlain(u"alpha"), 0u);
}

// A text appended to another is the entry's text, the file's own and
// appended ones, plain or of several runs, after what was there.
TEST_F(SharedStringsTest, AppendedTextsFollowWhatWasThere) {
  SharedStrings strings(&xml_);
  RichString runs = Bold(u"two ");
  runs.runs.push_back(TextRun{u"runs", std::nullopt});
  const std::size_t rich = strings.Add(runs);
  const std::size_t plain = strings.AddPlain(u"appended");
  const struct {
    std::size_t index;
    std::u16string text;
  } cases[] = {{0, u"alpha"}, {1, u"bold"}, {2, u" "}, {rich, u"two runs"}, {plain, u"appended"}};
  for (const auto& c : cases) {
    std::u16string out = u"before|";
    strings.AppendTextAt(c.index, out);
    EXPECT_EQ(out, u"before|" + c.text) << c.index;
    EXPECT_EQ(strings.TextAt(c.index), c.text) << c.index;
  }
}

// Texts that differ from each other in one unit, at every place and in
// units of every width: each is found again under its own index.
TEST_F(SharedStringsTest, ManyTextsAreEachFoundAgain) {
  SharedStrings strings(&xml_);
  std::vector<std::u16string> texts;
  for (std::size_t length = 1; length <= 12; ++length) {
    for (std::size_t at = 0; at < length; ++at) {
      for (char16_t unit : {u'a', u'b', u'\x0100', u'\xD83D'}) {
        std::u16string text(length, u'x');
        text[at] = unit;
        texts.push_back(text);
      }
    }
  }
  std::vector<std::size_t> indexes;
  for (const std::u16string& text : texts) indexes.push_back(strings.AddPlain(text));
  for (std::size_t i = 0; i < texts.size(); ++i) {
    EXPECT_EQ(strings.AddPlain(texts[i]), indexes[i]);
    EXPECT_EQ(strings.At(indexes[i]).Text(), texts[i]);
  }
}

// Plain texts appended while the index grows many times over, a rich one
// of the same text among them now and then: each plain text is found
// again under its index, no rich entry is taken for a plain one, and the
// items are written in the order they came, each as its element.
TEST_F(SharedStringsTest, AdditionsHoldThroughTheIndexGrowth) {
  SharedStrings strings(&xml_);
  std::vector<std::size_t> plain;
  std::vector<std::size_t> rich;
  std::string expected = WrittenItems(strings);
  pugi::xml_document elements;
  auto expect = [&](const RichString& text) {
    pugi::xml_node item = elements.append_child("si");
    WriteRichString(item, text);
    expected += SerializeXml(item);
  };
  const std::size_t count = 2000;
  for (std::size_t n = 0; n < count; ++n) {
    const std::u16string text = u"cell " + std::u16string(1, static_cast<char16_t>(u'A' + n % 26)) +
                                std::u16string(n / 26 + 1, u'z');
    plain.push_back(strings.AddPlain(text));
    expect(RichString::Plain(text));
    if (n % 97 == 0) {
      rich.push_back(strings.Add(Bold(text)));
      expect(Bold(text));
    }
  }
  std::size_t r = 0;
  for (std::size_t n = 0; n < count; ++n) {
    const std::u16string text = strings.TextAt(plain[n]);
    EXPECT_EQ(strings.AddPlain(text), plain[n]) << n;
    EXPECT_EQ(strings.RichAt(plain[n]), nullptr) << n;
    if (n % 97 == 0) {
      EXPECT_NE(rich[r], plain[n]);
      EXPECT_EQ(strings.At(rich[r++]), Bold(text)) << n;
    }
  }
  EXPECT_EQ(strings.Count(), 3 + count + rich.size());
  EXPECT_EQ(WrittenItems(strings), expected);
}

// The file's own strings go as appended ones do once nothing uses them;
// what stays keeps its XML (the rich run here) and is found under its new
// index.
TEST_F(SharedStringsTest, CompactedEntriesAreFoundUnderTheirNewIndex) {
  SharedStrings strings(&xml_);
  const std::size_t dropped = strings.AddPlain(u"dropped");
  const std::size_t kept = strings.AddPlain(u"kept");
  ASSERT_EQ(kept, dropped + 1);
  std::vector<bool> used(strings.Count(), false);
  used[1] = used[kept] = true;  // the rich "bold" and "kept"
  const std::vector<std::size_t> renumbered = strings.Compact(used);
  EXPECT_EQ(renumbered[1], 0u);
  EXPECT_EQ(renumbered[kept], 1u);
  EXPECT_EQ(strings.Count(), 2u);
  EXPECT_FALSE(strings.Changed());
  EXPECT_EQ(strings.At(0), Bold(u"bold"));
  EXPECT_EQ(strings.AddPlain(u"kept"), 1u);
  EXPECT_EQ(strings.AddPlain(u"alpha"), 2u) << "a dropped text is appended anew";
  EXPECT_TRUE(strings.Changed());
  EXPECT_EQ(WrittenItems(strings), "<si><r><rPr><b/></rPr><t>bold</t></r></si><si><t>kept</t></si><si><t>alpha</t></si>");
}

// A table that cells use whole keeps every entry in its place, its XML and
// what it writes.
TEST_F(SharedStringsTest, ATableUsedWholeKeepsItsNumbers) {
  SharedStrings strings(&xml_);
  const std::size_t gamma = strings.AddPlain(u"gamma");
  const std::size_t rich = strings.Add(Bold(u"delta"));
  const std::string before = WrittenItems(strings);
  const std::vector<std::size_t> renumbered = strings.Compact(std::vector<bool>(strings.Count(), true));
  for (std::size_t i = 0; i < renumbered.size(); ++i) EXPECT_EQ(renumbered[i], i);
  EXPECT_FALSE(strings.Changed());
  EXPECT_EQ(WrittenItems(strings), before);
  EXPECT_EQ(strings.AddPlain(u"gamma"), gamma);
  EXPECT_EQ(strings.At(rich), Bold(u"delta"));
  const std::size_t count = strings.Count();
  EXPECT_EQ(strings.AddPlain(u"epsilon"), count);
  EXPECT_TRUE(strings.Changed());
}

// An appended plain text is written without an element of its own, as the
// element WriteRichString would make for it, in a table with a prefix too.
TEST(SharedStringsWriteTest, AppendedTextsAreWrittenAsTheirElements) {
  const std::u16string texts[] = {u"plain", u" lead", u"trail ", u"a & b < c > d \"q\" 'a'",
                                  u"line\nfeed\rreturn\ttab", u"_x0041_ \x01", u"\x00E9t\x00E9 \xD83D\xDE00", u"",
                                  u"two  blanks", u"one blank", u" ", u"snake_case", u"del\x7F", u"\x1F", u"~ascii 0x20-0x7E"};
  for (const char* prefix : {"", "x:"}) {
    const std::string ns = std::string(prefix).empty() ? "xmlns" : "xmlns:x";
    auto table = ParseXml("<" + std::string(prefix) + "sst " + ns +
                              R"(="http://schemas.openxmlformats.org/spreadsheetml/2006/main"/>)",
                          "sharedStrings.xml");
    SharedStrings strings(table.get());
    pugi::xml_document expected;
    std::string elements;
    for (const std::u16string& text : texts) {
      strings.AddPlain(text);
      pugi::xml_node item = expected.append_child((std::string(prefix) + "si").c_str());
      WriteRichString(item, RichString::Plain(text));
      elements += SerializeXml(item);
    }
    EXPECT_EQ(WrittenItems(strings), elements) << prefix;
  }
}

}  // namespace
}  // namespace sheet

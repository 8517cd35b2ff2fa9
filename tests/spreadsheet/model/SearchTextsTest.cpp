// The texts the search keeps between calls: made once, made again once
// forgotten, kept right when forgotten ones are cleared away, and made at
// each call beyond the limit.
#include "model/SearchTexts.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace sheet {
namespace {

using Kind = SearchTexts::Kind;

// Gets a slot's text, counting the times it had to be made.
class Texts {
 public:
  explicit Texts(std::size_t maxUnits = SearchTexts::kMaxUnits) : texts_(maxUnits) {}

  SearchTexts::Slot Add() { return texts_.AddSlot(); }
  void Forget(SearchTexts::Slot slot) { texts_.Forget(slot); }

  // The text, or "none" for a cell without content.
  std::u16string Get(Kind kind, SearchTexts::Slot slot, const std::optional<std::u16string>& made) {
    const SearchTexts::Text text = texts_.Get(kind, slot, [&](std::u16string& out) {
      ++made_;
      if (made) out += *made;
      return made.has_value();
    });
    if (!text) return u"none";
    return std::u16string(*text);
  }
  int Made() const { return made_; }

 private:
  SearchTexts texts_;
  int made_ = 0;
};

std::u16string Numbered(std::size_t length, int number) {
  return std::u16string(length, u'a' + static_cast<char16_t>(number % 26)) + std::u16string(1, u'0' + static_cast<char16_t>(number % 10));
}

TEST(SearchTextsTest, MadeOncePerKind) {
  Texts texts;
  const auto a = texts.Add();
  const auto b = texts.Add();
  EXPECT_EQ(texts.Get(Kind::Shown, a, u"alpha"), u"alpha");
  EXPECT_EQ(texts.Get(Kind::Formula, a, u"=alpha"), u"=alpha");
  EXPECT_EQ(texts.Get(Kind::Shown, b, std::nullopt), u"none");
  EXPECT_EQ(texts.Made(), 3);
  EXPECT_EQ(texts.Get(Kind::Shown, a, u"wrong"), u"alpha");
  EXPECT_EQ(texts.Get(Kind::Formula, a, u"wrong"), u"=alpha");
  EXPECT_EQ(texts.Get(Kind::Shown, b, u"wrong"), u"none");
  EXPECT_EQ(texts.Made(), 3);
}

TEST(SearchTextsTest, ForgottenTextsAreMadeAgain) {
  Texts texts;
  const auto a = texts.Add();
  const auto b = texts.Add();
  texts.Get(Kind::Shown, a, u"old a");
  texts.Get(Kind::Formula, a, u"=old a");
  texts.Get(Kind::Shown, b, u"b");
  texts.Forget(a);
  EXPECT_EQ(texts.Get(Kind::Shown, a, u"new a"), u"new a");
  EXPECT_EQ(texts.Get(Kind::Formula, a, std::nullopt), u"none");
  EXPECT_EQ(texts.Get(Kind::Shown, b, u"wrong"), u"b");
  EXPECT_EQ(texts.Made(), 5);
  // A slot added later, as a new cell gets one.
  const auto c = texts.Add();
  EXPECT_EQ(texts.Get(Kind::Formula, c, u"c"), u"c");
  EXPECT_EQ(texts.Made(), 6);
}

// Forgetting more than half of many long texts clears them away; the rest
// keep their texts.
TEST(SearchTextsTest, ClearingForgottenTextsKeepsTheOthers) {
  Texts texts;
  constexpr int kSlots = 100;
  constexpr int kForgotten = 60;
  for (int i = 0; i < kSlots; ++i) texts.Get(Kind::Shown, texts.Add(), Numbered(2000, i));
  for (int i = 0; i < kForgotten; ++i) texts.Forget(static_cast<SearchTexts::Slot>(i));
  const int madeBefore = texts.Made();
  for (int i = 0; i < kSlots; ++i) {
    const std::u16string expected = i < kForgotten ? u"new " + Numbered(10, i) : Numbered(2000, i);
    EXPECT_EQ(texts.Get(Kind::Shown, static_cast<SearchTexts::Slot>(i), u"new " + Numbered(10, i)), expected) << i;
  }
  EXPECT_EQ(texts.Made() - madeBefore, kForgotten);
}

// A text is made in its place among the others: one whose making fails
// half-way leaves nothing of it behind, and is made again at the next call.
TEST(SearchTextsTest, AFailedMakingLeavesTheStoreAsItWas) {
  SearchTexts texts;
  const auto a = texts.AddSlot();
  const auto b = texts.AddSlot();
  const auto make = [](std::u16string_view text) {
    return [text](std::u16string& out) {
      out += text;
      return true;
    };
  };
  texts.Get(Kind::Shown, a, make(u"alpha"));
  EXPECT_THROW(texts.Get(Kind::Shown, b, [](std::u16string& out) -> bool {
    out += u"half";
    throw std::runtime_error("unreadable cell");
  }), std::runtime_error);
  EXPECT_EQ(texts.UnitsKept(Kind::Shown), 5u);
  EXPECT_EQ(texts.Get(Kind::Shown, b, make(u"beta")), u"beta");
  EXPECT_EQ(texts.Get(Kind::Shown, a, make(u"wrong")), u"alpha");
  EXPECT_EQ(texts.UnitsKept(Kind::Shown), 9u);
}

TEST(SearchTextsTest, TextsBeyondTheLimitAreMadeAtEachCall) {
  Texts texts(100);
  const auto a = texts.Add();
  const auto b = texts.Add();
  EXPECT_EQ(texts.Get(Kind::Shown, a, Numbered(59, 1)), Numbered(59, 1));
  EXPECT_EQ(texts.Get(Kind::Shown, b, Numbered(59, 2)), Numbered(59, 2));
  EXPECT_EQ(texts.Get(Kind::Shown, b, Numbered(59, 3)), Numbered(59, 3)) << "not kept: made again";
  EXPECT_EQ(texts.Get(Kind::Shown, a, u"wrong"), Numbered(59, 1));
  EXPECT_EQ(texts.Made(), 3);
  // The limit holds for each kind alone.
  EXPECT_EQ(texts.Get(Kind::Formula, b, Numbered(59, 4)), Numbered(59, 4));
  EXPECT_EQ(texts.Get(Kind::Formula, b, u"wrong"), Numbered(59, 4));
  // Once a's text is forgotten there is room for b's.
  texts.Forget(a);
  EXPECT_EQ(texts.Get(Kind::Shown, b, Numbered(59, 5)), Numbered(59, 5));
  EXPECT_EQ(texts.Get(Kind::Shown, b, u"wrong"), Numbered(59, 5));
  EXPECT_EQ(texts.Made(), 5);
}

// A full store is not copied to clear away a little garbage for each new
// text (a sheet beyond the limit would copy it at every cell written):
// the text is made at each call until a quarter of the store is garbage.
TEST(SearchTextsTest, AFullStoreClearsOnlyMuchGarbage) {
  Texts texts(100);
  const auto a = texts.Add();
  const auto b = texts.Add();
  const auto c = texts.Add();
  texts.Get(Kind::Shown, a, Numbered(79, 1));
  texts.Get(Kind::Shown, b, Numbered(14, 2));
  texts.Forget(b);
  EXPECT_EQ(texts.Get(Kind::Shown, c, Numbered(19, 3)), Numbered(19, 3));
  EXPECT_EQ(texts.Get(Kind::Shown, c, Numbered(19, 4)), Numbered(19, 4)) << "not kept: made again";
  texts.Get(Kind::Shown, b, Numbered(9, 5));
  texts.Forget(b);
  texts.Forget(a);
  EXPECT_EQ(texts.Get(Kind::Shown, c, Numbered(19, 6)), Numbered(19, 6));
  EXPECT_EQ(texts.Get(Kind::Shown, c, u"wrong"), Numbered(19, 6)) << "kept once the garbage was cleared";
  EXPECT_EQ(texts.Made(), 6);
}

}  // namespace
}  // namespace sheet

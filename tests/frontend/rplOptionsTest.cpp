#include "rplOptions.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

namespace {

// Runs first in its process under CTest (each case is a process of its own).
TEST(OptionGlobals, HoldTheirLoadValues) {
  EXPECT_EQ(FormatFlags(), 0);
  EXPECT_EQ(NameMask(), "");
  EXPECT_EQ(SearchControlWord, 0);
  EXPECT_EQ(SoundFile, "");
  EXPECT_FALSE(NeedToPlaySound);
}

TEST(OptionGlobals, ReleaseEmptiesOnlyTheStrings) {
  SetFormatFlags(0x12);
  SetNameMask("[N]_copy.[E]");
  SoundFile = "/usr/share/sounds/done.wav";
  SearchControlWord = 0x1001;
  ReleaseOptionStrings();
  EXPECT_EQ(NameMask(), "");
  EXPECT_EQ(SoundFile, "");
  EXPECT_EQ(FormatFlags(), 0x12);
  EXPECT_EQ(SearchControlWord, 0x1001);
}

TEST(OptionGlobals, RunOptionsAreTakenAsOnePair) {
  SetFormatFlags(0x06);
  SetNameMask("[N].bak.[E]");
  const TRunOptions taken = TakeRunOptions();
  EXPECT_EQ(taken.FormatFlags, 0x06);
  EXPECT_EQ(taken.NameMask, "[N].bak.[E]");
}

// While the host's thread changes both values together, every copy a worker
// takes is a pair that held at one moment.
TEST(OptionGlobals, CopyTakenDuringChangesIsNeverMixed) {
  const auto maskFor = [](std::int32_t flags) {
    return std::string(static_cast<std::size_t>(flags % 64), 'm') + std::to_string(flags);
  };
  SetRunOptions({0, maskFor(0)});
  std::atomic<bool> done{false};
  std::thread host([&done, &maskFor] {
    for (std::int32_t i = 1; i <= 20000; ++i) SetRunOptions({i, maskFor(i)});
    done = true;
  });
  int mixed = 0;
  do {
    const TRunOptions taken = TakeRunOptions();
    if (taken.NameMask != maskFor(taken.FormatFlags)) ++mixed;
  } while (!done);
  host.join();
  EXPECT_EQ(mixed, 0);
  EXPECT_EQ(TakeRunOptions().FormatFlags, 20000);
}

}  // namespace

/*
 * Tests the process-wide number format. It starts from the user's locale, can be replaced with
 * SetNumberFormat, can be restored with ResetNumberFormatToLocale, and must always be read whole
 * while another thread changes it.
 */
#include "system/NumberFormat.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using namespace win;

TEST(NumberFormat, StartsFromTheLocaleAndCanBeReplaced) {
  // Reset first, since the setting is shared by the whole process and an earlier test may have
  // changed it.
  ResetNumberFormatToLocale();
  const NumberFormatSettings locale = UserLocaleNumberFormat();
  EXPECT_EQ(GetNumberFormat().decimalSeparator, locale.decimalSeparator);
  EXPECT_EQ(GetNumberFormat().thousandSeparator, locale.thousandSeparator);
  SetNumberFormat({u'.', u' '});
  EXPECT_EQ(GetNumberFormat().decimalSeparator, u'.');
  EXPECT_EQ(GetNumberFormat().thousandSeparator, u' ');
  // Replacing the setting leaves the locale's own value untouched.
  EXPECT_EQ(UserLocaleNumberFormat().decimalSeparator, locale.decimalSeparator);
  ResetNumberFormatToLocale();
  EXPECT_EQ(GetNumberFormat().decimalSeparator, locale.decimalSeparator);
}

TEST(NumberFormat, ReaderNeverSeesHalfAChange) {
  const NumberFormatSettings a{u'.', u' '};
  const NumberFormatSettings b{u',', u'.'};
  SetNumberFormat(a);
  std::atomic<bool> done{false};
  std::thread writer([&] {
    // The writer switches 20000 times between two settings that differ in both fields, so a torn
    // read would show as a mixed pair.
    for (int i = 0; i < 20000; ++i) SetNumberFormat(i % 2 ? a : b);
    done = true;
  });
  int mixed = 0;
  while (!done) {
    const NumberFormatSettings seen = GetNumberFormat();
    const bool isA = seen.decimalSeparator == a.decimalSeparator &&
                     seen.thousandSeparator == a.thousandSeparator;
    const bool isB = seen.decimalSeparator == b.decimalSeparator &&
                     seen.thousandSeparator == b.thousandSeparator;
    if (!isA && !isB) ++mixed;
  }
  writer.join();
  EXPECT_EQ(mixed, 0);
  // Put back, so later tests start from the locale.
  ResetNumberFormatToLocale();
}

}  // namespace

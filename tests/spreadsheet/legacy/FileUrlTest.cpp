// Paths handed to LibreOffice as file URLs: only unreserved characters and
// slashes stay as they are, so no name can read as an option, a scheme, a
// query or a fragment.
#include <gtest/gtest.h>

#include "legacy/FileUrl.h"

namespace sheet {
namespace {

TEST(FileUrlTest, EscapesEveryByteThatCouldMeanSomething) {
  EXPECT_EQ(FileUrlOf("/tmp/fennick-libreoffice-Ab9/1-source.xls"),
            "file:///tmp/fennick-libreoffice-Ab9/1-source.xls");
  EXPECT_EQ(FileUrlOf("/t/a b%c#d?e;f:g@h&i"), "file:///t/a%20b%25c%23d%3Fe%3Bf%3Ag%40h%26i");
  EXPECT_EQ(FileUrlOf("/t/--headless\nx\ty"), "file:///t/--headless%0Ax%09y");
  EXPECT_EQ(FileUrlOf("/t/\xC3\xA4pfel"), "file:///t/%C3%A4pfel");
  EXPECT_EQ(FileUrlOf("/t/file:name"), "file:///t/file%3Aname");
}

}  // namespace
}  // namespace sheet

/*
 * Checks that resources built into the test program are found by name regardless of letter case.
 * Their bytes must equal a fixture file and be served from the program's own loaded image, not a
 * copy. An empty resource is found with size zero. A missing name or a compressed resource gives
 * an invalid handle, and each of those two cases sets its own last error.
 */
#include "system/Resources.h"

#include <gtest/gtest.h>
#include <link.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "HostTestSupport.h"
#include "system/LastError.h"

namespace {

std::string Fixture() {
  // Builds the fixture path under the source folder named by FENNICK_SOURCE_DIR; the file's bytes
  // are what the TESTDATA resource must equal.
  return std::string(std::getenv("FENNICK_SOURCE_DIR")) +
         "/tests/platform/fixtures/module-resource.bin";
}

// Builds the string from the locked pointer and the reported size, not from a terminator, so the
// comparison covers every byte, embedded zeros included.
std::string Bytes(const win::HRSRC& resource) {
  return {static_cast<const char*>(win::LockResource(resource)), win::SizeofResource(resource)};
}

// Whether the address lies in a segment that the loader mapped from the
// program's own file (and not in memory allocated at run time).
bool InProgramImage(const void* address) {
  struct Search {
    std::uintptr_t address;
    bool found;
  } search{reinterpret_cast<std::uintptr_t>(address), false};
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void* data) {
        auto* wanted = static_cast<Search*>(data);
        // Only the main program's entry has a null or empty dlpi_name, so segments of shared
        // libraries are never checked.
        const bool program = info->dlpi_name == nullptr || info->dlpi_name[0] == '\0';
        for (int i = 0; program && i < info->dlpi_phnum; ++i) {
          const auto& segment = info->dlpi_phdr[i];
          // A segment occupies dlpi_addr plus p_vaddr for p_memsz bytes; only PT_LOAD segments are
          // mapped from the file.
          const std::uintptr_t start = info->dlpi_addr + segment.p_vaddr;
          if (segment.p_type == PT_LOAD && wanted->address >= start &&
              wanted->address < start + segment.p_memsz) {
            wanted->found = true;
          }
        }
        // A nonzero return stops dl_iterate_phdr, so the walk ends at the first match.
        return wanted->found ? 1 : 0;
      },
      &search);
  return search.found;
}

TEST(Resources, FoundWithoutRegardToCaseAndReadInPlace) {
  const std::string expected = hosttest::ReadFile(Fixture());
  ASSERT_FALSE(expected.empty());
  const win::HRSRC stored = win::FindResource("TESTDATA");
  ASSERT_TRUE(stored.IsValid());
  EXPECT_EQ(Bytes(stored), expected);
  // A pointer inside a loaded segment shows the bytes are read in place, not copied to the heap.
  EXPECT_TRUE(InProgramImage(win::LockResource(stored)));
  for (const char* spelling : {"testdata", "TestData", "tESTdATA"}) {
    SCOPED_TRACE(spelling);
    const win::HRSRC found = win::FindResource(spelling);
    ASSERT_TRUE(found.IsValid());
    EXPECT_EQ(win::LockResource(found), win::LockResource(stored)) << "the same bytes, no copy";
    EXPECT_EQ(win::SizeofResource(found), expected.size());
  }
}

TEST(Resources, AnEmptyResourceIsFoundWithSizeZero) {
  const win::HRSRC empty = win::FindResource("empty");
  ASSERT_TRUE(empty.IsValid());
  EXPECT_EQ(win::SizeofResource(empty), 0u);
}

TEST(Resources, MissingNamesAreNotFound) {
  // Near misses: an empty name, one character more or fewer, and path-like prefixes must all fail,
  // so only the whole name matches.
  for (const char* name : {"NOSUCH", "", "TESTDATA2", "/TESTDATA", "module/TESTDATA", "TESTDAT"}) {
    SCOPED_TRACE(name);
    // Clearing the error first proves that FindResource itself set ERROR_RESOURCE_NAME_NOT_FOUND.
    win::SetLastError(0);
    const win::HRSRC missing = win::FindResource(name);
    EXPECT_FALSE(missing.IsValid());
    EXPECT_EQ(win::GetLastError(), win::ERROR_RESOURCE_NAME_NOT_FOUND);
    EXPECT_EQ(win::SizeofResource(missing), 0u);
    EXPECT_EQ(win::LockResource(missing), nullptr);
  }
}

// Compressed bytes handed out as the content would be written out as such.
TEST(Resources, ACompressedResourceIsRefused) {
  // Cleared first so that the ERROR_INVALID_DATA seen afterwards comes from this lookup.
  win::SetLastError(0);
  EXPECT_FALSE(win::FindResource("squeezed").IsValid());
  EXPECT_EQ(win::GetLastError(), win::ERROR_INVALID_DATA);
}

}  // namespace

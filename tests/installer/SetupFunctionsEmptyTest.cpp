/*
 * Copies two resources into a fresh folder, where the second one, file2, is empty in this program.
 * The test checks that an empty resource is reported as not found and fails the copy, and that no
 * file is made for it, while the first file is still written.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "SetupFunctions.h"
#include "FileFixtures.h"

// This test program carries file1 and an empty file2.
namespace {

TEST(CopyOfAnEmptyResource, CountsAsMissingAndCreatesNoFile) {
  fixtures::TempFolder folder;
  ASSERT_TRUE(folder.Valid());
  std::vector<std::string> texts;
  std::vector<win::DWORD> codes;
  TOperations copy(true, {"/first.bin", "/empty.bin"});
  copy.FTargetDir = folder.Path();
  copy.OnError = [&](TOperations&, win::DWORD code, const std::string& text) {
    codes.push_back(code);
    texts.push_back(text);
  };
  copy.Start();
  copy.WaitFor();
  EXPECT_EQ(copy.FResultCode, kCopyFailed);
  EXPECT_EQ(texts, std::vector<std::string>{"GET RESOURCE: Error "});
  EXPECT_EQ(codes, std::vector<win::DWORD>{win::ERROR_RESOURCE_NAME_NOT_FOUND});
  EXPECT_TRUE(std::filesystem::exists(folder / "first.bin"));
  EXPECT_FALSE(std::filesystem::exists(folder / "empty.bin"));
}

}  // namespace

/*
 * Checks that SysErrorMessage turns every error code the system layer can leave into a distinct
 * one-line sentence ending in a period. It also checks that four texts contain the words an
 * installer relies on. Any other code becomes "Unknown error" followed by its number in decimal.
 */
#include "system/ErrorText.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// Every code that the system's own calls can leave as the last error.
const win::DWORD kCodesMet[] = {
    win::ERROR_SUCCESS, win::ERROR_INVALID_FUNCTION, win::ERROR_FILE_NOT_FOUND,
    win::ERROR_PATH_NOT_FOUND, win::ERROR_TOO_MANY_OPEN_FILES, win::ERROR_ACCESS_DENIED,
    win::ERROR_INVALID_HANDLE, win::ERROR_NOT_ENOUGH_MEMORY, win::ERROR_INVALID_DATA,
    win::ERROR_WRITE_FAULT, win::ERROR_READ_FAULT, win::ERROR_SHARING_VIOLATION,
    win::ERROR_LOCK_VIOLATION, win::ERROR_HANDLE_EOF, win::ERROR_NOT_SUPPORTED,
    win::ERROR_FILE_EXISTS, win::ERROR_INVALID_PARAMETER, win::ERROR_DISK_FULL,
    win::ERROR_INVALID_NAME, win::ERROR_DIR_NOT_EMPTY, win::ERROR_ALREADY_EXISTS,
    win::ERROR_FILENAME_EXCED_RANGE, win::ERROR_MORE_DATA, win::ERROR_NO_MORE_ITEMS,
    win::ERROR_DIRECTORY, win::ERROR_CANCELLED, win::ERROR_INVALID_WINDOW_HANDLE,
    win::ERROR_RESOURCE_TYPE_NOT_FOUND, win::ERROR_RESOURCE_NAME_NOT_FOUND,
    win::ERROR_CANT_RESOLVE_FILENAME};

// Texts are collected in a set, so the set's size equals the number of codes only if no two codes
// share a sentence.
TEST(SysErrorMessage, EveryCodeMetHasASentenceOfItsOwn) {
  std::set<std::string> texts;
  for (const win::DWORD code : kCodesMet) {
    SCOPED_TRACE(code);
    const std::string text = win::SysErrorMessage(code);
    // rfind with position 0 can match only at the start, so npos means the text does not begin
    // with the fallback prefix.
    EXPECT_EQ(text.rfind("Unknown error", 0), std::string::npos) << text;
    // The emptiness check comes first and stops the test, because back() on an empty string is
    // undefined.
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '.');
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << "one line for a message box";
    texts.insert(text);
  }
  EXPECT_EQ(texts.size(), std::size(kCodesMet)) << "two codes share a text";
}

TEST(SysErrorMessage, TheTextsTheInstallerShowsSayWhatHappened) {
  EXPECT_NE(win::SysErrorMessage(win::ERROR_ACCESS_DENIED).find("denied"), std::string::npos);
  EXPECT_NE(win::SysErrorMessage(win::ERROR_SHARING_VIOLATION).find("in use"), std::string::npos);
  EXPECT_NE(win::SysErrorMessage(win::ERROR_DISK_FULL).find("full"), std::string::npos);
  EXPECT_NE(win::SysErrorMessage(win::ERROR_FILE_NOT_FOUND).find("not found"), std::string::npos);
}

// 0xFFFFFFFF must print as 4294967295, which shows the code is formatted as an unsigned number
// rather than as -1.
TEST(SysErrorMessage, OtherCodesNameTheirNumber) {
  EXPECT_EQ(win::SysErrorMessage(4242), "Unknown error 4242");
  EXPECT_EQ(win::SysErrorMessage(0xFFFFFFFFu), "Unknown error 4294967295");
}

}  // namespace

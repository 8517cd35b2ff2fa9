/*
 * Turns a Windows error code into a short English sentence for the user. KnownText maps each code
 * that has a text of its own to a fixed string literal and answers nullptr for any other code.
 * SysErrorMessage copies that literal into a std::string, or builds a generic text from the number
 * when the lookup answers nullptr. The texts are literals with static storage, so the pointer
 * needs no ownership or freeing.
 */
#include "ErrorText.h"

namespace win {

namespace {

// nullptr is the only signal for no text: every case must return a non-null literal, or
// SysErrorMessage would treat that code as unknown.
const char* KnownText(DWORD code) {
  switch (code) {
    case ERROR_SUCCESS: return "The operation succeeded.";
    case ERROR_INVALID_FUNCTION: return "The function is not valid here.";
    case ERROR_FILE_NOT_FOUND: return "The file was not found.";
    case ERROR_PATH_NOT_FOUND: return "The path was not found.";
    case ERROR_TOO_MANY_OPEN_FILES: return "Too many files are open.";
    case ERROR_ACCESS_DENIED: return "Access is denied.";
    case ERROR_INVALID_HANDLE: return "The handle is not valid.";
    case ERROR_NOT_ENOUGH_MEMORY: return "There is not enough memory.";
    case ERROR_INVALID_DATA: return "The data is not valid.";
    case ERROR_WRITE_FAULT: return "The device could not be written to.";
    case ERROR_READ_FAULT: return "The device could not be read from.";
    case ERROR_SHARING_VIOLATION: return "The file is in use by another process.";
    case ERROR_LOCK_VIOLATION: return "Part of the file is locked by another process.";
    case ERROR_HANDLE_EOF: return "The end of the file was reached.";
    case ERROR_NOT_SUPPORTED: return "The request is not supported.";
    case ERROR_FILE_EXISTS: return "The file exists already.";
    case ERROR_INVALID_PARAMETER: return "A parameter is not valid.";
    case ERROR_DISK_FULL: return "The disk is full.";
    case ERROR_INVALID_NAME: return "The file name, folder name or volume label is not valid.";
    case ERROR_DIR_NOT_EMPTY: return "The folder is not empty.";
    case ERROR_ALREADY_EXISTS: return "An object of that name exists already.";
    case ERROR_FILENAME_EXCED_RANGE: return "The name is too long.";
    case ERROR_MORE_DATA: return "More data is available.";
    case ERROR_NO_MORE_ITEMS: return "There are no more items.";
    case ERROR_DIRECTORY: return "The name is not a folder.";
    case ERROR_CANCELLED: return "The user cancelled the operation.";
    case ERROR_INVALID_WINDOW_HANDLE: return "The window handle is not valid.";
    case ERROR_RESOURCE_TYPE_NOT_FOUND: return "The resource type was not found in the program.";
    case ERROR_RESOURCE_NAME_NOT_FOUND: return "The resource was not found in the program.";
    case ERROR_CANT_RESOLVE_FILENAME: return "The name of the file cannot be resolved by the system.";
    default: return nullptr;
  }
}

}  // namespace

std::string SysErrorMessage(DWORD code) {
  if (const char* text = KnownText(code)) return text;
  // std::to_string writes the unsigned DWORD in decimal, so a code of 0xFFFFFFFF without a case
  // gives "Unknown error 4294967295".
  return "Unknown error " + std::to_string(code);
}

}  // namespace win

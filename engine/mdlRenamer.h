// New file names built from a name mask such as "[N].[E]": parts of the
// file's own name, its folder's name, the date and time and a counter, cut
// to ranges and changed in case.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

// What BuildNameByMask reads besides its arguments.
struct TRenamerFileStructure {
  std::int32_t Counter = 0;     // 1-based position in the counter formula
  std::int32_t StartValue = 0;  // counter value shown for Counter 1
  std::int32_t Digits = 0;      // minimum number of digits of the counter text
  std::int32_t Step = 0;        // counter increment per position
  std::string Mask;
};

// Process-wide, filled by RenameByMask before every name it builds.  Only
// the one worker thread of a run touches it.
extern TRenamerFileStructure RenamerSettings;

// The new name (without folder) that RenamerSettings.Mask gives for the
// file FileName in Folder (with a trailing "/") at Time, taken in local
// time.  The name never passes 260 bytes: the part of the mask whose text
// would pass them is dropped.
std::string BuildNameByMask(std::string_view Folder, std::string_view FileName,
                            std::chrono::system_clock::time_point Time);

// The characters of S that a mask range names: [First-Second] from First to
// Second, [First,Second] Second characters from First, negative values
// counted from the end, a Second of 0 meaning the end.
std::string CopyRange(std::string_view S, std::int32_t First, std::int32_t Second);

// The decimal text of Value with "0" put in front (in front of a minus
// sign too) until it has at least MinDigits characters.
std::string PadNumber(std::int32_t Value, std::int32_t MinDigits);

// What the host makes of a result record's flags word, and the line it
// prints for each file of an unattended run.
#pragma once

#include <cstdint>
#include <string>

#include "HostFileList.h"

namespace host {

// The host reads the size of a record only when this bit is set: a failed
// file's record still holds the size of the file before it.
inline constexpr std::uint32_t kFlagSizeReported = 0x10;

// The result in words, by the whole flags word.
std::string ResultWords(std::uint32_t flags);

// The state of a listed file in words: the result when it has one.
std::string StateWords(const HostFile& file);

// "<path>: <result> (flags 0x52), size 1200 -> 1250 bytes, 3 matches,
// plug-in status "successful"": one line, unknown numbers as "?".
std::string ResultLine(const HostFile& file);

}  // namespace host

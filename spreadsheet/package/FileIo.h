// Reading a workbook file whole and writing one so that a failure never
// costs the old file: the new bytes go to a temporary file beside the
// target, which then replaces it by a rename, keeping the target's owner
// and mode (see system/SafeSave.h).  A target reached through symbolic
// links is written where they lead; the links stay.
#pragma once

#include <memory>
#include <string>

namespace sheet {

// The whole file; the file is closed again before this returns.  Raises an
// automation error for a missing, locked, unreadable or oversized file.
std::shared_ptr<const std::string> ReadWholeFile(const std::string& path);

// Raises an automation error when the target cannot be replaced (a folder,
// read-only, held open exclusively or locked by another program, a dangling
// link, its folder missing or not writable) or the write fails (a full
// disk); the old file is then untouched and no temporary file is left.
void ReplaceFileContents(const std::string& path, const std::string& bytes);

}  // namespace sheet

// Small file tests shared by the plug-in and the installer.  None of them
// raises or reports anything beyond its result; after a false
// CanOpenExclusive or CanCreateFile the thread's last error is that of the
// failed open (2 file not found, 5 access denied, 32 sharing violation).
#pragma once

#include <cstdint>
#include <string>

// True when Name is an existing file or folder.
bool PathExists(const std::string& name);

// The size of the file in bytes; -1 when it cannot be opened for reading.
std::int64_t GetFileSize64(const std::string& name);

// True when the existing file can be opened for reading and writing with no
// sharing.  False for a missing file, a folder, a read-only file and a file
// that someone (this process too) holds open, locked or not, for reading
// only too (see CreateFile for what can be seen of other users' processes).
bool CanOpenExclusive(const std::string& name);

// True when the file could be created (an empty file of that name stays).
bool CanCreateFile(const std::string& name);

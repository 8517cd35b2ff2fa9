/*
 * Holds options that live for the whole process. The formatting word and the name mask sit in one
 * TRunOptions behind a mutex, and their getters return copies taken under it. The sound file, the
 * sound switch and the search word are plain globals. A static object empties the strings when the
 * library unloads.
 */
#include "rplOptions.h"

#include <mutex>
#include <utility>

std::int32_t SearchControlWord = 0;
std::string SoundFile;
bool NeedToPlaySound = false;

namespace {

std::mutex runOptionsLock;
TRunOptions runOptions;

struct TOptionStringsRelease {
  TOptionStringsRelease() = default;
  TOptionStringsRelease(const TOptionStringsRelease&) = delete;
  TOptionStringsRelease& operator=(const TOptionStringsRelease&) = delete;
  // Empties the option strings when static objects are destroyed at unload.
  ~TOptionStringsRelease() { ReleaseOptionStrings(); }
};
// Declared after the values it empties, so it goes first at unload.
const TOptionStringsRelease releaseAtUnload;

}  // namespace

std::int32_t FormatFlags() {
  const std::lock_guard guard(runOptionsLock);
  return runOptions.FormatFlags;
}

void SetFormatFlags(std::int32_t value) {
  const std::lock_guard guard(runOptionsLock);
  runOptions.FormatFlags = value;
}

std::string NameMask() {
  const std::lock_guard guard(runOptionsLock);
  return runOptions.NameMask;
}

void SetNameMask(const std::string& value) {
  // The copy is made before locking, so any allocation happens outside the lock; only the move
  // happens inside it.
  std::string copy = value;
  const std::lock_guard guard(runOptionsLock);
  runOptions.NameMask = std::move(copy);
}

void SetRunOptions(const TRunOptions& options) {
  TRunOptions copy = options;
  const std::lock_guard guard(runOptionsLock);
  runOptions = std::move(copy);
}

TRunOptions TakeRunOptions() {
  const std::lock_guard guard(runOptionsLock);
  // The copy is taken under the lock, so both fields come from one moment.
  return runOptions;
}

void ReleaseOptionStrings() {
  {
    // The lock is held only for the name mask; the sound file is not behind it.
    const std::lock_guard guard(runOptionsLock);
    runOptions.NameMask.clear();
  }
  SoundFile.clear();
}

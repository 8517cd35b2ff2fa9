// The run options that outlive the plug-in's windows: one value each for the
// whole process.  The settings fill them when the window opens and write
// them back when it closes; the main window and the options dialog edit
// them on the host's thread.
//
// The worker reads the formatting word and the name mask when a run starts,
// while the options dialog may still change them on the host's thread, so
// those two are kept behind one lock and reached through the functions
// below.  The other three are read and written on the host's thread only.
#pragma once

#include <cstdint>
#include <string>

// The copies of the formatting word and the name mask that a run works with.
struct TRunOptions {
  std::int32_t FormatFlags = 0;
  std::string NameMask;
};

// The formatting word (ff* bits of tables.h).
std::int32_t FormatFlags();
void SetFormatFlags(std::int32_t value);

// The name mask of the save-by-mask mode.
std::string NameMask();
void SetNameMask(const std::string& value);

// Both at once, for a writer that changes them together.
void SetRunOptions(const TRunOptions& options);
// Both as they hold at one moment: a change made meanwhile on the host's
// thread applies wholly to the next run, never half to this one.
TRunOptions TakeRunOptions();

// The search control word (sf* bits of tables.h).
extern std::int32_t SearchControlWord;
// The wave file played when a run ends, and whether to play it.
extern std::string SoundFile;
extern bool NeedToPlaySound;

// Empties the name mask and the sound file; runs when the library unloads.
void ReleaseOptionStrings();

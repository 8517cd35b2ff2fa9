// Whether a file may be handed to the dynamic loader as a plug-in: an ELF
// shared object for this machine whose loadable segments all lie within
// the file.  A file cut short by a killed copy would otherwise be mapped
// past its end, and the loader's first touch of the missing pages ends the
// whole host with a bus error.
#pragma once

#include <string>

namespace host {

// True when the file passes; otherwise false with `why` saying what is
// wrong in words for the user.
bool IsLoadablePluginFile(const std::string& path, std::string& why);

}  // namespace host

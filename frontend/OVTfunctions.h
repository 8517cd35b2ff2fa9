// Where the plug-in's settings live when the host names no settings file.
#pragma once

#include <string>

// The settings file for a program folder: "ovt.ini" in it when that file can
// be opened exclusively, or when it was missing and could be created there
// (it is then left empty).  When the folder denies access, "OVT/ovt.ini"
// under the user's application-data folder (the OVT folder is created when
// missing; the file is left to the first write).  Any other failure, such as
// a file that someone holds open, keeps the path in the folder.
std::string GetSettingsFileName(const std::string& Folder);

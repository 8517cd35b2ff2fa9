// What the installer knows of the plug-in it installs: the names of the
// files it writes into the host's folder.  Entry n of PluginFiles is written
// from the resource "file" + n and registered as "SourceFile" + n; entry 1
// is the plug-in library, on which the wizard tests its write access.
#pragma once

#include <string>
#include <vector>

// Created empty with the program, filled once by FillPluginFiles when the
// wizard's window is created.
extern std::vector<std::string> PluginFiles;

// Appends the eight target names, in order.  Each begins with the path
// separator and is appended to the host's folder as it is.
void FillPluginFiles();

// Called with the host's folder just before the plug-in is registered;
// this plug-in needs nothing done there.
void BeforeRegisterPlugin(const std::string& HostDir);

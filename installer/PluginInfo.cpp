/*
 * Holds the target names the installer writes into the host's folder, in resource order, and the
 * hook called just before the plug-in is registered.
 */
#include "PluginInfo.h"

std::vector<std::string> PluginFiles;

void FillPluginFiles() {
  static const char* const kTargetNames[] = {
      "/FNForMsExcel.plgn",
      "/Fennick_Excel.chm",
      "/fennick_excel_french.lnm",
      "/fennick_excel_Hungarian.lnm",
      "/fennick_excel_Nederlands.lnm",
      "/fennick_excel_Danish.lnm",
      "/fennick_excel_spanish.lnm",
      "/fennick_excel_german.lnm",
  };
  // Names are appended without clearing, so the list holds just these eight only when it starts
  // empty.
  for (const char* name : kTargetNames) PluginFiles.emplace_back(name);
}

void BeforeRegisterPlugin(const std::string& HostDir) { static_cast<void>(HostDir); }

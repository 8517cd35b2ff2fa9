// Telling a workbook's format by its first bytes, not by its name: the
// table editor saves zip workbooks under ".xls" names, and a renamed legacy
// file must not be fed to the zip reader.
#pragma once

#include <string_view>

namespace sheet {

enum class FileFormat {
  ZipPackage,      // Office Open XML (.xlsx, .xlsm, also under other names)
  LegacyBinary,    // an OLE2 compound file with a whole workbook stream: BIFF (.xls)
  EncryptedPackage,  // an OLE2 compound file that wraps an encrypted package
  EncryptedLegacyBinary,  // a legacy workbook encrypted with a password
  DamagedCompoundFile,  // an OLE2 compound file cut short or broken
  OtherCompoundFile,    // a sound OLE2 compound file that holds no workbook
  Unknown,
};

FileFormat DetectFileFormat(std::string_view bytes);

// Raises the automation error that says why a file that is not a zip
// package cannot be opened; returns for a zip package.
void RequireZipPackage(std::string_view bytes);

}  // namespace sheet

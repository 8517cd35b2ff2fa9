/*
 * Classifies a file by its leading bytes. A zip prefix is taken as a package, a compound-file
 * signature is handed to InspectCompoundFile, and anything else is unknown. RequireZipPackage
 * builds on that result: it returns for a zip package and otherwise raises an error whose message
 * says why the file cannot be opened.
 */
#include "FileFormat.h"

#include <algorithm>
#include <string>

#include "CompoundFile.h"
#include "SpreadsheetError.h"

namespace sheet {

namespace {

constexpr std::string_view kCompoundFileSignature{"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8};
constexpr std::string_view kZipLocalHeader{"PK\x03\x04", 4};
constexpr std::string_view kZipEmptyArchive{"PK\x05\x06", 4};

// Office keeps an encrypted package in a compound file stream of this name,
// which its directory stores in UTF-16LE.
bool NamesEncryptedPackageStream(std::string_view bytes) {
  static constexpr std::string_view kName = "EncryptedPackage";
  // Builds the UTF-16LE form by following each character with a zero byte, then searches the whole
  // file for it, so a compound file whose structure could not be read can still be recognised by
  // the name.
  std::string utf16;
  for (char ch : kName) {
    utf16.push_back(ch);
    utf16.push_back('\0');
  }
  return std::search(bytes.begin(), bytes.end(), utf16.begin(), utf16.end()) != bytes.end();
}

FileFormat CompoundFileFormat(std::string_view bytes) {
  switch (InspectCompoundFile(bytes).content) {
    case CompoundContent::Workbook:
      return FileFormat::LegacyBinary;
    case CompoundContent::EncryptedWorkbook:
      return FileFormat::EncryptedLegacyBinary;
    case CompoundContent::EncryptedPackage:
      return FileFormat::EncryptedPackage;
    case CompoundContent::OtherDocument:
      return FileFormat::OtherCompoundFile;
    // Only a damaged file falls through to the name search, and a damaged file that contains the
    // stream name is reported as an encrypted package rather than as damaged.
    case CompoundContent::Damaged:
      break;
  }
  // Cannot be opened either way; the password is the likelier reason.
  return NamesEncryptedPackageStream(bytes) ? FileFormat::EncryptedPackage
                                            : FileFormat::DamagedCompoundFile;
}

}  // namespace

FileFormat DetectFileFormat(std::string_view bytes) {
  if (bytes.starts_with(kZipLocalHeader) || bytes.starts_with(kZipEmptyArchive)) {
    return FileFormat::ZipPackage;
  }
  if (bytes.starts_with(kCompoundFileSignature)) return CompoundFileFormat(bytes);
  return FileFormat::Unknown;
}

void RequireZipPackage(std::string_view bytes) {
  switch (DetectFileFormat(bytes)) {
    case FileFormat::ZipPackage:
      return;
    case FileFormat::LegacyBinary:
      Fail("The workbook is in the legacy binary format (.xls, BIFF), which is read only "
           "through LibreOffice");
    case FileFormat::EncryptedPackage:
    case FileFormat::EncryptedLegacyBinary:
      Fail("The workbook is encrypted with a password and cannot be opened");
    case FileFormat::DamagedCompoundFile:
      // Inspects the file a second time, only to get the problem text for the message.
      Fail("The file is a damaged legacy workbook (.xls): " + InspectCompoundFile(bytes).problem);
    case FileFormat::OtherCompoundFile:
      Fail("The file is not a workbook: it is a compound document without a workbook stream "
           "(another program's file)");
    case FileFormat::Unknown:
      break;
  }
  // Reached for Unknown; an empty input gets its own message instead of the general one.
  Fail(bytes.empty() ? "The file is empty; it is not a workbook"
                     : "The file is not a workbook: it is neither an Office Open XML package "
                       "nor a legacy Excel file");
}

}  // namespace sheet

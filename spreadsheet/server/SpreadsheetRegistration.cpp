/*
 * Writes and removes the class registry entries that serve the two classes from one library.
 * Registering adds both classes with the library path, then maps each workbook extension to the
 * sheet's versioned prog id. Unregistering removes those mappings before the classes. Each step
 * returns the first result that is not S_OK, and leaves the entries already written or removed as
 * they are.
 */
#include "SpreadsheetRegistration.h"

#include "ClassIds.h"
#include "automation/ServerRegistration.h"
#include "system/SpecialFolders.h"

namespace sheet {

namespace {

constexpr const char* kServerLibraryName = "FennickSpreadsheet.so";
// The files whose content an OLE container embeds as an "Excel.sheet".
constexpr const char* kWorkbookExtensions[] = {".xls", ".xlsx"};

}  // namespace

std::string ServerLibraryBesideProgram() {
  const std::string program = win::GetProgramFileName();
  const std::size_t slash = program.rfind('/');
  // A program name with no slash is taken to run from the current folder, so the library is looked
  // for as "./" plus its name.
  const std::string folder = slash == std::string::npos ? "." : program.substr(0, slash);
  return folder + "/" + kServerLibraryName;
}

ole::HRESULT RegisterSpreadsheetServer(const std::string& libraryPath) {
  for (const ole::ServerClass& entry :
       {ole::ServerClass{kApplicationProgId, kApplicationVersionedProgId, kApplicationClassId, libraryPath},
        ole::ServerClass{kSheetProgId, kSheetVersionedProgId, kSheetClassId, libraryPath}}) {
    if (const ole::HRESULT result = ole::RegisterServerClass(entry); result != ole::S_OK) return result;
  }
  for (const char* extension : kWorkbookExtensions) {
    if (const ole::HRESULT result = ole::RegisterFileExtension(extension, kSheetVersionedProgId);
        result != ole::S_OK) {
      return result;
    }
  }
  return ole::S_OK;
}

ole::HRESULT UnregisterSpreadsheetServer() {
  for (const char* extension : kWorkbookExtensions) {
    if (const ole::HRESULT result = ole::UnregisterFileExtension(extension, kSheetVersionedProgId);
        result != ole::S_OK) {
      return result;
    }
  }
  for (const char* progId : {kApplicationProgId, kSheetProgId}) {
    if (const ole::HRESULT result = ole::UnregisterServerClass(progId); result != ole::S_OK) return result;
  }
  return ole::S_OK;
}

}  // namespace sheet

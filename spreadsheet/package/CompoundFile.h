// What an OLE2 compound file holds, read from its header, its allocation
// table and its directory: a legacy workbook is a compound file whose root
// storage has a "Workbook" stream (Excel 97 and later) or a "Book" stream
// (Excel 5 and 95), and a file cut short or damaged must be told apart
// from a sound one before LibreOffice, which reads what it can, is given
// it.
#pragma once

#include <string>
#include <string_view>

namespace sheet {

enum class CompoundContent {
  Workbook,           // a legacy workbook whose workbook stream is whole
  EncryptedWorkbook,  // a whole legacy workbook encrypted with a password
  EncryptedPackage,   // an encrypted Office Open XML package
  OtherDocument,      // a sound compound file that holds no workbook
  Damaged,            // the structure or the workbook stream is cut short or broken
};

struct CompoundFileReport {
  CompoundContent content = CompoundContent::Damaged;
  std::string problem;  // what is wrong, for Damaged
};

// `bytes` starts with the compound-file signature.
CompoundFileReport InspectCompoundFile(std::string_view bytes);

}  // namespace sheet

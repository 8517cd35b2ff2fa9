// Between the model's values and automation variants.
#pragma once

#include <string>

#include "automation/Variant.h"
#include "model/CellValue.h"
#include "model/Colors.h"

namespace sheet {

// Text as varOleStr, numbers as varDouble, dates (by the cell's format) as
// varDate, logicals as varBoolean, errors as varError with Excel's CVErr
// code, nothing as varEmpty.
ole::Variant VariantOf(CellValue value, bool date1904);

// What a put of a formula or constant writes: texts as they are, numbers
// in the file's own notation (never the locale's decimal separator).
std::u16string TextToWrite(const ole::Variant& value);

// A colour argument in Excel's integer form; raises an automation error
// outside 0 to 16777215.
Rgb RgbArgument(const ole::Variant& value);
ole::Variant ColorVariant(Rgb rgb);

}  // namespace sheet

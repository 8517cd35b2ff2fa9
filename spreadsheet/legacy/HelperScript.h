// The source of libreoffice_helper.py, built into the library so that the
// helper always matches the application that runs it.
#pragma once

#include <string_view>

namespace sheet {

std::string_view LibreOfficeHelperScript();

}  // namespace sheet

// A local path as a file URL that LibreOffice reads back to the same path:
// every byte but the unreserved characters and the slashes is escaped, so
// no character of the path can start an option, a scheme or a query.
#pragma once

#include <string>

namespace sheet {

// `path` is absolute.
std::string FileUrlOf(const std::string& path);

}  // namespace sheet

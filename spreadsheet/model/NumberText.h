// Numbers as the file writes them: the shortest text that reads back as the
// same double, with "." whatever the process's locale says.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sheet {

std::string NumberText(double value);
// A number written in the file (xsd:double, with an optional "+"), or
// nothing; surrounding blanks are allowed.
std::optional<double> ParseNumberText(std::string_view text);

}  // namespace sheet

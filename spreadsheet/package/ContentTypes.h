// The package's [Content_Types].xml: a part's type by its override or by
// the default for its extension.
#pragma once

#include <string>
#include <string_view>

namespace sheet {

class Package;

inline constexpr std::string_view kContentTypesPart = "[Content_Types].xml";

class ContentTypes {
 public:
  explicit ContentTypes(Package& package);

  std::string TypeOf(std::string_view part) const;
  void SetOverride(std::string_view part, std::string_view contentType);
  void RemoveOverride(std::string_view part);
  // Adds a default for the extension unless there is one already.
  void EnsureDefault(std::string_view extension, std::string_view contentType);

 private:
  Package& package_;
};

}  // namespace sheet

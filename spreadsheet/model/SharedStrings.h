// The workbook's shared string table.  Strings the file brings keep their
// index and their XML; new strings are appended, plain ones reuse an equal
// existing entry.  Entries appended but no longer used by any cell are
// dropped again before a save (see Compact).
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <map>
#include <vector>

#include <pugixml.hpp>

#include "RichText.h"

namespace sheet {

class SharedStrings {
 public:
  // `xml` is the table's part; an empty table has none yet.
  explicit SharedStrings(pugi::xml_document* xml);

  std::size_t Count() const { return strings_.size(); }
  bool Contains(std::size_t index) const { return index < strings_.size(); }
  const RichString& At(std::size_t index) const { return strings_.at(index); }

  // The index of the string, appended when needed.  Needs a table part:
  // the workbook binds one (BindPart) before the first addition.
  std::size_t Add(const RichString& text);
  bool HasPart() const { return xml_ != nullptr; }
  void BindPart(pugi::xml_document* xml);

  // Whether entries were appended since the file was read.
  bool Changed() const { return strings_.size() != originalCount_; }
  std::size_t OriginalCount() const { return originalCount_; }

  // Drops appended entries that no cell uses and renumbers the rest;
  // `used` tells for each appended index (from OriginalCount) whether a
  // cell refers to it.  Answers the new index of every appended one.
  std::vector<std::size_t> Compact(const std::vector<bool>& used);
  // Updates the table's count attributes before it is written.
  void SetReferenceCount(std::size_t references);

 private:
  pugi::xml_node Root() const;
  void Remember(std::size_t index);
  void IndexPlainStrings();

  pugi::xml_document* xml_;
  std::vector<RichString> strings_;
  std::vector<pugi::xml_node> items_;
  // Built on the first addition: most workbooks only read their strings.
  // An ordered map, since a hostile file could choose strings that all fall
  // into one hash bucket.
  std::map<std::u16string, std::size_t> plainIndex_;
  bool plainIndexed_ = false;
  std::size_t originalCount_ = 0;
};

}  // namespace sheet

// The workbook's shared string table.  Strings the file brings keep their
// index and their XML until a save; new strings are appended, plain ones
// reuse an equal existing entry.  Before a save the entries that no cell
// uses any more are dropped (see Compact).  A plain text is kept as UTF-16
// among the others, without a RichString of its own, and an appended plain
// entry without an element: a replace run appends hundreds of thousands,
// which the part gets as text when it is written (WriteItems).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

#include "PlainStringIndex.h"
#include "RichText.h"
#include "package/NamespaceScope.h"

namespace sheet {

class SharedStrings {
 public:
  // `xml` is the table's part; an empty table has none yet.
  explicit SharedStrings(pugi::xml_document* xml);
  // The index refers to the table's own strings.
  SharedStrings(const SharedStrings&) = delete;
  SharedStrings& operator=(const SharedStrings&) = delete;

  std::size_t Count() const { return entries_.size(); }
  bool Contains(std::size_t index) const { return index < entries_.size(); }
  RichString At(std::size_t index) const;
  // Its text alone.
  std::u16string TextAt(std::size_t index) const;
  // The same appended to `out`: a cell's value is read into a text of its
  // own, which needs no copy between.
  void AppendTextAt(std::size_t index, std::u16string& out) const;
  // The entry when it is rich (RichString::IsRich), else none: without a
  // copy of either.
  const RichString* RichAt(std::size_t index) const;

  // The index of the string, appended when needed.  Needs a table part:
  // the workbook binds one (BindPart) before the first addition.
  std::size_t Add(RichString text);
  // The same for a text without runs of its own.
  std::size_t AddPlain(std::u16string_view text);
  bool HasPart() const { return xml_ != nullptr; }
  // An entry appended as the new runs of entry `from` keeps what `from`
  // holds beside its runs (see KeepOtherChildren).
  void KeepOtherChildren(std::size_t from, std::size_t to);
  void BindPart(pugi::xml_document* xml);

  // Whether entries were appended since the file was read or last
  // compacted.
  bool Changed() const { return entries_.size() != compactedCount_; }

  // Drops the entries that nothing uses and renumbers the rest in their
  // order, each kept with its XML as it was (runs and phonetic runs
  // alike); `used` tells it for every index.  Answers the new index of
  // every entry (that of a dropped one means nothing).
  std::vector<std::size_t> Compact(const std::vector<bool>& used);
  // Updates the table's count attributes before it is written; answers
  // whether they changed.
  bool SetReferenceCount(std::size_t references);
  // The children of the table's element as the part holds them: its own,
  // then the appended entries (see Package::WriteChildrenWith).
  void WriteItems(pugi::xml_writer& out) const;

 private:
  struct Entry {
    std::uint32_t offset = 0;  // in plainUnits_, or in rich_ for a rich entry
    std::uint32_t length = 0;
    bool rich = false;
    bool appended = false;  // its element, if any, is not among the table's children
  };
  pugi::xml_node Root() const;
  std::u16string_view PlainText(std::size_t index) const {
    return std::u16string_view(plainUnits_).substr(entries_[index].offset, entries_[index].length);
  }
  void Store(RichString text, bool appended);
  void StorePlain(std::u16string_view text, bool appended);
  // An element for an appended entry, of the table's prefix, outside it.
  pugi::xml_node AppendedItem();
  // The tags around an appended plain entry's text, with the table's
  // prefix: the same for every entry.
  struct PlainItemTags {
    std::string start;
    std::string startPreserved;  // for a text whose blanks need keeping
    std::string end;
  };
  PlainItemTags PlainItemTagsOf() const;
  void AppendPlainItemText(std::string& out, std::size_t index, const PlainItemTags& tags) const;
  void Remember(std::size_t index);
  // The entry the index holds for `text`, else `index`, held from now on.
  std::size_t HeldPlainEntry(std::u16string_view text, std::size_t index);
  void IndexPlainStrings();
  std::size_t Append(RichString text);

  pugi::xml_document* xml_;
  NamespaceScope scope_;
  std::vector<Entry> entries_;
  std::u16string plainUnits_;
  std::vector<RichString> rich_;
  // By entry: its element; none for an appended plain one.
  std::vector<pugi::xml_node> items_;
  pugi::xml_document appendedItems_;
  pugi::xml_node appendedHolder_;
  // Built on the first addition: most workbooks only read their strings.
  // The hash is keyed for the process (KeyedTextHash), since a hostile file
  // could otherwise choose strings that all fall into one run of slots.
  PlainStringIndex plainIndex_;
  bool plainIndexed_ = false;
  std::size_t compactedCount_ = 0;
};

}  // namespace sheet

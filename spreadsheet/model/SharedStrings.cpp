/*
 * Holds the shared strings as entries that point either into one UTF-16 buffer of plain texts or
 * into a vector of rich strings, alongside a list of XML elements. The constructor reads the
 * part's items in order. Add and AddPlain append entries, and AddPlain reuses an equal plain entry
 * through a hash index built at the first addition. Compact drops unused entries and renumbers the
 * rest. WriteItems then prints the part's own children followed by the appended entries, printing
 * appended plain entries from cached tags.
 */
#include "SharedStrings.h"

#include <algorithm>
#include <numeric>

#include "KeyedTextHash.h"
#include "SpreadsheetError.h"
#include "StringEscapes.h"
#include "package/XmlDocument.h"
#include "package/XmlNodes.h"

namespace sheet {

namespace {

// The appended items are written in batches of about this size.
constexpr std::size_t kWriteBatch = std::size_t{64} << 10;

// True only when `used` covers at least the first `count` indexes and none of them is false. A
// shorter vector leaves some entry unmarked, and that entry counts as unused.
bool AllUsed(const std::vector<bool>& used, std::size_t count) {
  if (used.size() < count) return false;
  return std::find(used.begin(), used.begin() + static_cast<std::ptrdiff_t>(count), false) ==
         used.begin() + static_cast<std::ptrdiff_t>(count);
}

}  // namespace

SharedStrings::SharedStrings(pugi::xml_document* xml)
    : xml_(xml) {
  if (!xml_) return;
  scope_ = NamespaceScope(Root());
  if (scope_.Child(Root(), "AlternateContent", Namespace::MarkupCompatibility)) {
    Fail("The file is not a valid workbook: its shared strings hold alternative content among their entries, "
         "which readers number differently");
  }
  for (pugi::xml_node item = scope_.Child(Root(), "si"); item; item = scope_.NextSibling(item, "si")) {
    // The index named in the error is the number of entries read so far, which is this item's own
    // index.
    CheckStringItem(item, scope_, [&] { return "the shared string " + std::to_string(entries_.size()); });
    Store(ReadRichString(item, scope_), false);
    items_.push_back(item);
  }
  // Entries read from the file count as compacted, so Changed answers false until something is
  // appended.
  compactedCount_ = entries_.size();
}

pugi::xml_node SharedStrings::Root() const { return xml_->document_element(); }

void SharedStrings::Store(RichString text, bool appended) {
  if (!text.IsRich()) {
    StorePlain(text.PlainText(), appended);
    return;
  }
  Entry entry;
  entry.appended = appended;
  entry.rich = true;
  entry.offset = static_cast<std::uint32_t>(rich_.size());
  rich_.push_back(std::move(text));
  entries_.push_back(entry);
}

void SharedStrings::StorePlain(std::u16string_view text, bool appended) {
  Entry entry;
  entry.appended = appended;
  entry.offset = static_cast<std::uint32_t>(plainUnits_.size());
  entry.length = static_cast<std::uint32_t>(text.size());
  plainUnits_.append(text);
  entries_.push_back(entry);
}

RichString SharedStrings::At(std::size_t index) const {
  const Entry& entry = entries_.at(index);
  return entry.rich ? rich_[entry.offset] : RichString::Plain(std::u16string(PlainText(index)));
}

std::u16string SharedStrings::TextAt(std::size_t index) const {
  const Entry& entry = entries_.at(index);
  return entry.rich ? rich_[entry.offset].Text() : std::u16string(PlainText(index));
}

void SharedStrings::AppendTextAt(std::size_t index, std::u16string& out) const {
  const Entry& entry = entries_.at(index);
  if (!entry.rich) {
    out += PlainText(index);
    return;
  }
  for (const TextRun& run : rich_[entry.offset].runs) out += run.text;
}

const RichString* SharedStrings::RichAt(std::size_t index) const {
  const Entry& entry = entries_.at(index);
  return entry.rich ? &rich_[entry.offset] : nullptr;
}

void SharedStrings::Remember(std::size_t index) {
  // Before the index is built, nothing is remembered, and IndexPlainStrings later adds every entry
  // at once. Rich entries are never indexed, so a plain text equal to a rich entry's text gets an
  // entry of its own.
  if (!plainIndexed_ || entries_[index].rich) return;
  HeldPlainEntry(PlainText(index), index);
}

std::size_t SharedStrings::HeldPlainEntry(std::u16string_view text, std::size_t index) {
  return plainIndex_.FindOrAdd(text, KeyedTextHash(text), index, [this](std::size_t i) { return PlainText(i); });
}

void SharedStrings::IndexPlainStrings() {
  if (plainIndexed_) return;
  plainIndexed_ = true;
  for (std::size_t i = 0; i < entries_.size(); ++i) Remember(i);
}

void SharedStrings::BindPart(pugi::xml_document* xml) {
  xml_ = xml;
  scope_ = NamespaceScope(Root());
}

pugi::xml_node SharedStrings::AppendedItem() {
  // All appended elements live under one holder in a separate document, named like the table's
  // root. This keeps them out of the part until WriteItems prints them.
  if (!appendedHolder_) appendedHolder_ = appendedItems_.append_child(Root().name());
  return AppendElement(appendedHolder_, "si");
}

void SharedStrings::KeepOtherChildren(std::size_t from, std::size_t to) {
  // Does nothing when the two indexes are equal, when either is out of range, when `to` existed at
  // the last compaction, or when `from` has no element. Only an entry appended since the last
  // compaction can receive another entry's children.
  if (from == to || from >= items_.size() || to < compactedCount_ || to >= items_.size() || !items_[from]) return;
  if (!items_[to]) {
    // An appended plain entry has no element yet. One is written from its text, so from then on it
    // is printed as XML rather than as batched text.
    items_[to] = AppendedItem();
    WriteRichString(items_[to], At(to));
  }
  sheet::KeepOtherChildren(items_[from], items_[to], scope_);
}

std::size_t SharedStrings::Add(RichString text) {
  if (!text.IsRich()) return AddPlain(text.PlainText());
  IndexPlainStrings();
  return Append(std::move(text));
}

std::size_t SharedStrings::AddPlain(std::u16string_view text) {
  IndexPlainStrings();
  const std::size_t index = entries_.size();
  // Passing the next index makes the index record the text as new when no equal text is held. Any
  // other answer is the existing entry, and nothing is stored.
  const std::size_t held = HeldPlainEntry(text, index);
  if (held != index) return held;
  StorePlain(text, true);
  items_.emplace_back();
  return index;
}

std::size_t SharedStrings::Append(RichString text) {
  pugi::xml_node item;
  if (text.IsRich()) {
    item = AppendedItem();
    WriteRichString(item, text);
  }
  Store(std::move(text), true);
  items_.push_back(item);
  Remember(entries_.size() - 1);
  return entries_.size() - 1;
}

std::vector<std::size_t> SharedStrings::Compact(const std::vector<bool>& used) {
  std::vector<std::size_t> renumbered(entries_.size(), 0);
  // A run's table is often used whole: every entry keeps its place.
  if (AllUsed(used, entries_.size())) {
    std::iota(renumbered.begin(), renumbered.end(), std::size_t{0});
    compactedCount_ = entries_.size();
    return renumbered;
  }
  std::vector<Entry> entries;
  std::u16string plainUnits;
  std::vector<RichString> rich;
  std::vector<pugi::xml_node> items;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    // Indexes beyond the end of `used` count as unused and are dropped.
    if (i < used.size() && used[i]) {
      renumbered[i] = entries.size();
      Entry entry = entries_[i];
      if (entry.rich) {
        entry.offset = static_cast<std::uint32_t>(rich.size());
        rich.push_back(std::move(rich_[entries_[i].offset]));
      } else {
        entry.offset = static_cast<std::uint32_t>(plainUnits.size());
        plainUnits.append(PlainText(i));
      }
      entries.push_back(entry);
      items.push_back(items_[i]);
    } else if (items_[i]) {
      // A dropped entry's element is removed from whichever document holds it: the part for
      // entries that were read, or the holder for appended ones.
      items_[i].parent().remove_child(items_[i]);
    }
  }
  const bool dropped = entries.size() != entries_.size();
  entries_ = std::move(entries);
  plainUnits_ = std::move(plainUnits);
  rich_ = std::move(rich);
  items_ = std::move(items);
  // The index holds the old entry numbers, so it is rebuilt after any drop. Remember refills it
  // only if it had been built before.
  if (dropped) {
    plainIndex_.Clear();
    for (std::size_t i = 0; i < entries_.size(); ++i) Remember(i);
  }
  compactedCount_ = entries_.size();
  return renumbered;
}

bool SharedStrings::SetReferenceCount(std::size_t references) {
  pugi::xml_node root = Root();
  bool changed = false;
  auto set = [&](const char* name, std::size_t value) {
    pugi::xml_attribute attribute = root.attribute(name);
    // An attribute that already reads as the value is left alone, so a table whose counts match
    // reports no change.
    if (attribute && attribute.as_ullong(~0ull) == value) return;
    if (!attribute) attribute = root.append_attribute(name);
    attribute.set_value(static_cast<unsigned long long>(value));
    changed = true;
  };
  set("count", references);
  set("uniqueCount", entries_.size());
  return changed;
}

SharedStrings::PlainItemTags SharedStrings::PlainItemTagsOf() const {
  const std::string si = NameWithPrefixOf(Root(), "si");
  const std::string t = NameWithPrefixOf(Root(), "t");
  return PlainItemTags{"<" + si + "><" + t + ">", "<" + si + "><" + t + " xml:space=\"preserve\">",
                       "</" + t + "></" + si + ">"};
}

// As WriteRichString makes the item of a plain text, printed.
void SharedStrings::AppendPlainItemText(std::string& out, std::size_t index, const PlainItemTags& tags) const {
  const std::u16string_view text = PlainText(index);
  out += NeedsSpacePreserved(text) ? tags.startPreserved : tags.start;
  AppendPrintedXmlText(out, text);
  out += tags.end;
}

void SharedStrings::WriteItems(pugi::xml_writer& out) const {
  for (const pugi::xml_node& child : Root().children()) PrintXml(child, out);
  const PlainItemTags tags = PlainItemTagsOf();
  std::string batch;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    // Entries read from the file are already among the root's children printed above.
    if (!entries_[i].appended) continue;
    if (items_[i]) {
      // The pending plain texts are flushed first, so this element lands in index order among
      // them.
      out.write(batch.data(), batch.size());
      batch.clear();
      PrintXml(items_[i], out);
    } else {
      AppendPlainItemText(batch, i, tags);
      // Plain texts collect in one string, which is written out whenever it reaches about 64 KiB
      // and once more after the loop.
      if (batch.size() >= kWriteBatch) {
        out.write(batch.data(), batch.size());
        batch.clear();
      }
    }
  }
  out.write(batch.data(), batch.size());
}

}  // namespace sheet

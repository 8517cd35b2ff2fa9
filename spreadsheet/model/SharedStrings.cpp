#include "SharedStrings.h"

#include "KeyedTextHash.h"
#include "SpreadsheetError.h"
#include "package/XmlNodes.h"

namespace sheet {

std::size_t SharedStrings::PlainHash::operator()(std::size_t index) const {
  return static_cast<std::size_t>(KeyedTextHash((*strings)[index].PlainText()));
}

std::size_t SharedStrings::PlainHash::operator()(std::u16string_view text) const {
  return static_cast<std::size_t>(KeyedTextHash(text));
}

std::u16string_view SharedStrings::PlainEqual::TextOf(std::size_t index) const {
  return (*strings)[index].PlainText();
}

SharedStrings::SharedStrings(pugi::xml_document* xml)
    : xml_(xml), plainIndex_(0, PlainHash{&strings_}, PlainEqual{&strings_}) {
  if (!xml_) return;
  scope_ = NamespaceScope(Root());
  if (scope_.Child(Root(), "AlternateContent", Namespace::MarkupCompatibility)) {
    Fail("The file is not a valid workbook: its shared strings hold alternative content among their entries, "
         "which readers number differently");
  }
  for (pugi::xml_node item = scope_.Child(Root(), "si"); item; item = scope_.NextSibling(item, "si")) {
    CheckStringItem(item, scope_, [&] { return "the shared string " + std::to_string(strings_.size()); });
    strings_.push_back(ReadRichString(item, scope_));
    items_.push_back(item);
  }
  compactedCount_ = strings_.size();
}

pugi::xml_node SharedStrings::Root() const { return xml_->document_element(); }

void SharedStrings::Remember(std::size_t index) {
  if (plainIndexed_ && !strings_[index].IsRich()) plainIndex_.insert(index);
}

void SharedStrings::IndexPlainStrings() {
  if (plainIndexed_) return;
  plainIndexed_ = true;
  for (std::size_t i = 0; i < strings_.size(); ++i) Remember(i);
}

void SharedStrings::BindPart(pugi::xml_document* xml) {
  xml_ = xml;
  scope_ = NamespaceScope(Root());
}

void SharedStrings::KeepOtherChildren(std::size_t from, std::size_t to) {
  if (from == to || from >= items_.size() || to < compactedCount_ || to >= items_.size()) return;
  sheet::KeepOtherChildren(items_[from], items_[to], scope_);
}

std::size_t SharedStrings::Add(RichString text) {
  if (!text.IsRich()) return AddPlain(text.PlainText());
  IndexPlainStrings();
  return Append(std::move(text));
}

std::size_t SharedStrings::AddPlain(std::u16string_view text) {
  IndexPlainStrings();
  const auto found = plainIndex_.find(text);
  if (found != plainIndex_.end()) return *found;
  return Append(RichString::Plain(std::u16string(text)));
}

std::size_t SharedStrings::Append(RichString text) {
  pugi::xml_node item = AppendElement(Root(), "si");
  WriteRichString(item, text);
  strings_.push_back(std::move(text));
  items_.push_back(item);
  Remember(strings_.size() - 1);
  return strings_.size() - 1;
}

std::vector<std::size_t> SharedStrings::Compact(const std::vector<bool>& used) {
  std::vector<std::size_t> renumbered(strings_.size(), 0);
  std::size_t next = 0;
  for (std::size_t i = 0; i < strings_.size(); ++i) {
    if (i < used.size() && used[i]) {
      renumbered[i] = next;
      if (next != i) {
        strings_[next] = std::move(strings_[i]);
        items_[next] = items_[i];
      }
      ++next;
    } else {
      Root().remove_child(items_[i]);
    }
  }
  if (next != strings_.size()) {
    strings_.resize(next);
    items_.resize(next);
    plainIndex_.clear();
    for (std::size_t i = 0; i < strings_.size(); ++i) Remember(i);
  }
  compactedCount_ = strings_.size();
  return renumbered;
}

bool SharedStrings::SetReferenceCount(std::size_t references) {
  pugi::xml_node root = Root();
  bool changed = false;
  auto set = [&](const char* name, std::size_t value) {
    pugi::xml_attribute attribute = root.attribute(name);
    if (attribute && attribute.as_ullong(~0ull) == value) return;
    if (!attribute) attribute = root.append_attribute(name);
    attribute.set_value(static_cast<unsigned long long>(value));
    changed = true;
  };
  set("count", references);
  set("uniqueCount", strings_.size());
  return changed;
}

}  // namespace sheet

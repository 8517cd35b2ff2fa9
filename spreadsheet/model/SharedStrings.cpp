#include "SharedStrings.h"

#include "package/XmlNodes.h"

namespace sheet {

SharedStrings::SharedStrings(pugi::xml_document* xml) : xml_(xml) {
  if (!xml_) return;
  for (pugi::xml_node item = Child(Root(), "si"); item; item = NextSibling(item, "si")) {
    strings_.push_back(ReadRichString(item));
    items_.push_back(item);
  }
  originalCount_ = strings_.size();
}

pugi::xml_node SharedStrings::Root() const { return xml_->document_element(); }

void SharedStrings::Remember(std::size_t index) {
  if (plainIndexed_ && !strings_[index].IsRich()) plainIndex_.emplace(strings_[index].Text(), index);
}

void SharedStrings::IndexPlainStrings() {
  if (plainIndexed_) return;
  plainIndexed_ = true;
  for (std::size_t i = 0; i < strings_.size(); ++i) Remember(i);
}

void SharedStrings::BindPart(pugi::xml_document* xml) { xml_ = xml; }

std::size_t SharedStrings::Add(const RichString& text) {
  IndexPlainStrings();
  if (!text.IsRich()) {
    const auto found = plainIndex_.find(text.Text());
    if (found != plainIndex_.end()) return found->second;
  }
  pugi::xml_node item = AppendElement(Root(), "si");
  WriteRichString(item, text);
  strings_.push_back(text);
  items_.push_back(item);
  Remember(strings_.size() - 1);
  return strings_.size() - 1;
}

std::vector<std::size_t> SharedStrings::Compact(const std::vector<bool>& used) {
  std::vector<std::size_t> renumbered(strings_.size() - originalCount_, 0);
  std::size_t next = originalCount_;
  for (std::size_t i = originalCount_; i < strings_.size(); ++i) {
    const std::size_t appended = i - originalCount_;
    if (appended < used.size() && used[appended]) {
      renumbered[appended] = next;
      if (next != i) {
        strings_[next] = std::move(strings_[i]);
        items_[next] = items_[i];
      }
      ++next;
    } else {
      Root().remove_child(items_[i]);
    }
  }
  strings_.resize(next);
  items_.resize(next);
  plainIndex_.clear();
  for (std::size_t i = 0; i < strings_.size(); ++i) Remember(i);
  return renumbered;
}

void SharedStrings::SetReferenceCount(std::size_t references) {
  pugi::xml_node root = Root();
  auto set = [&](const char* name, std::size_t value) {
    pugi::xml_attribute attribute = root.attribute(name);
    if (!attribute) attribute = root.append_attribute(name);
    attribute.set_value(static_cast<unsigned long long>(value));
  };
  set("count", references);
  set("uniqueCount", strings_.size());
}

}  // namespace sheet

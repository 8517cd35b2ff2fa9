// One call of a member as an object receives it: the name, how it was
// invoked, the arguments, and the automation errors of a call that does not
// fit the member.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "automation/Dispatch.h"

namespace sheet {

class MemberCall {
 public:
  // Inline, as every call of every object makes one.
  MemberCall(std::string_view member, ole::InvokeKind kind, std::span<const ole::Variant> args)
      : member_(member), kind_(kind), arguments_(args), all_(args) {
    if (IsPut() && !args.empty()) arguments_ = args.first(args.size() - 1);
  }

  // Every object tests the names it serves one after another: those of
  // another length are told apart here, without a call.
  bool Is(std::string_view name) const { return member_.size() == name.size() && ole::SameMember(member_, name); }
  bool IsPut() const { return kind_ == ole::InvokeKind::PropertyPut; }
  // The value a put stores.
  const ole::Variant& PutValue() const;
  // An argument, or null when it was left out (not passed, empty, or the
  // "parameter not found" error that stands for a missing one).
  // Both inline, as a call of Find asks for eight.
  const ole::Variant* Argument(std::size_t index) const {
    if (index >= arguments_.size()) return nullptr;
    const ole::Variant& argument = arguments_[index];
    if (argument.IsEmpty()) return nullptr;
    if (argument.BaseType() == ole::varError && argument.ErrorCode() == ole::DISP_E_PARAMNOTFOUND) return nullptr;
    return &argument;
  }
  const ole::Variant& RequiredArgument(std::size_t index) const {
    const ole::Variant* argument = Argument(index);
    if (!argument) Missing(index);
    return *argument;
  }

  // A member that can only be read (or called): a put fails.
  void RequireGet() const;
  [[noreturn]] void UnknownMember() const;

 private:
  [[noreturn]] void Missing(std::size_t index) const;

  std::string_view member_;
  ole::InvokeKind kind_;
  std::span<const ole::Variant> arguments_;  // without a put's value
  std::span<const ole::Variant> all_;
};

}  // namespace sheet

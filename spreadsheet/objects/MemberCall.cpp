/*
 * Raises the automation errors of a call that does not fit its member, and gives a put its stored
 * value; each error message names the member.
 */
#include "MemberCall.h"

#include <string>

#include "SpreadsheetError.h"

namespace sheet {

const ole::Variant& MemberCall::PutValue() const {
  // A put carries its value last, so all_ is read here because arguments_ has already dropped it;
  // a get, or a put with no arguments, has no value and fails.
  if (!IsPut() || all_.empty()) {
    Fail(ole::DISP_E_BADPARAMCOUNT, "No value was given to store in " + std::string(member_));
  }
  return all_.back();
}

void MemberCall::Missing(std::size_t index) const {
  // The index counts from 0 but the message counts from 1, so index 0 reads as "Argument 1".
  Fail(ole::DISP_E_PARAMNOTFOUND, "Argument " + std::to_string(index + 1) + " of " + std::string(member_) + " is missing");
}

void MemberCall::RequireGet() const {
  if (IsPut()) Fail(ole::DISP_E_MEMBERNOTFOUND, std::string(member_) + " cannot be set");
}

void MemberCall::UnknownMember() const {
  Fail(ole::DISP_E_UNKNOWNNAME, "Unknown name: " + std::string(member_));
}

}  // namespace sheet

// Application: one instance of the spreadsheet application.
#pragma once

#include <memory>

#include "automation/Dispatch.h"

namespace sheet {

class Instance;
class MemberCall;

// Holds only a shared pointer to its Instance; all the state it reads or writes lives there.
class ApplicationObject final : public ole::IDispatch {
 public:
  explicit ApplicationObject(std::shared_ptr<Instance> instance);

 protected:
  ole::Variant DoInvoke(std::string_view member, ole::InvokeKind kind,
                        std::span<const ole::Variant> args) override;

 private:
  // A shared get or put helper for the boolean properties.
  ole::Variant Flag(const MemberCall& call, bool& flag);
  ole::Variant Cells();
  ole::Variant ActiveCell();

  std::shared_ptr<Instance> instance_;
};

}  // namespace sheet

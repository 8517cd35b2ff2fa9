// A tiny in-process automation server for the tests of the class registry:
// it serves a counter object, and answers for two more class ids the ways a
// server can go wrong.
#include <atomic>

#include "automation/Dispatch.h"
#include "automation/OleObjects.h"

namespace {

constexpr const char* kCounterClass = "{6D1C2E4A-0B7F-4C39-9A51-2F8E0C7D3B10}";
constexpr const char* kNullObjectClass = "{6D1C2E4A-0B7F-4C39-9A51-2F8E0C7D3B11}";
constexpr const char* kThrowingClass = "{6D1C2E4A-0B7F-4C39-9A51-2F8E0C7D3B12}";

// Numbers every object made since the library was loaded.
std::atomic<int> objectsMade{0};

class Counter : public ole::IDispatch {
 protected:
  ole::Variant DoInvoke(std::string_view member, ole::InvokeKind kind,
                        std::span<const ole::Variant> args) override {
    if (ole::SameMember(member, "Serial")) return serial_;
    if (ole::SameMember(member, "Value")) {
      if (kind == ole::InvokeKind::PropertyPut) {
        value_ = args.back().ToInt32();
        return {};
      }
      return value_;
    }
    if (ole::SameMember(member, "Add")) {
      value_ += args.empty() ? 1 : args.front().ToInt32();
      return value_;
    }
    throw ole::AutomationError(ole::DISP_E_UNKNOWNNAME, "Unknown name " + std::string(member));
  }

 private:
  std::int32_t serial_ = ++objectsMade;
  std::int32_t value_ = 0;
};

bool SameClass(const char* a, const char* b) { return ole::SameMember(a, b); }

}  // namespace

extern "C" __attribute__((visibility("default"))) ole::HRESULT OrvantaGetClassObject(
    const char* clsid, ole::DispatchPtr* object) {
  if (SameClass(clsid, kCounterClass)) {
    *object = std::make_shared<Counter>();
    return ole::S_OK;
  }
  if (SameClass(clsid, kNullObjectClass)) return ole::S_OK;
  if (SameClass(clsid, kThrowingClass)) throw std::runtime_error("the server broke");
  return ole::CLASS_E_CLASSNOTAVAILABLE;
}

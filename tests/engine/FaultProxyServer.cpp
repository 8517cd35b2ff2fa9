// An automation server for the engine's tests that serves the real
// spreadsheet application with one failure put in on request: every object
// it hands out passes each call on to the spreadsheet's own object, unless
// a rule of $FENNICK_FAULTS names that call.  It reaches failures that a
// sound workbook never produces (an instance that will not start, a cell
// whose colour cannot be read, a workbook that will not close) without
// standing in for any behaviour of the spreadsheet itself.
//
// It serves two classes: the application (origin "Application") and the
// embedded sheet (origin "Sheet", a workbook).
//
// $FENNICK_FAULTS is a list of rules separated by ";":
//   refuse-instance:N          the N-th application made since loading fails
//   fail:ORIGIN.MEMBER         a call of MEMBER on an object got by ORIGIN
//   fail:ORIGIN.MEMBER@R,C     the same, only when the object's parent is the
//                              cell in row R, column C (Interior.Color@5,1)
// $FENNICK_FAULT_INNER is the path of the spreadsheet's server library.
#include <dlfcn.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "automation/Dispatch.h"
#include "automation/OleObjects.h"

namespace {

constexpr const char* kProxyClass = "{F4E1C0DE-0000-4000-8000-00000000FA17}";
constexpr const char* kSheetProxyClass = "{F4E1C0DE-0000-4000-8000-00000000FA18}";
constexpr const char* kInnerApplicationClass = "{00024500-0000-0000-C000-000000000046}";
constexpr const char* kInnerSheetClass = "{00020830-0000-0000-C000-000000000046}";

std::atomic<int> applicationsMade{0};

std::string Faults() {
  const char* value = std::getenv("FENNICK_FAULTS");
  return value != nullptr ? value : "";
}

std::vector<std::string> Rules() {
  std::vector<std::string> rules;
  const std::string all = Faults();
  std::size_t start = 0;
  while (start <= all.size()) {
    const std::size_t end = std::min(all.find(';', start), all.size());
    if (end > start) rules.push_back(all.substr(start, end - start));
    start = end + 1;
  }
  return rules;
}

bool RefusesInstance(int number) {
  for (const std::string& rule : Rules()) {
    if (rule == "refuse-instance:" + std::to_string(number)) return true;
  }
  return false;
}

class Proxy : public ole::IDispatch {
 public:
  Proxy(ole::DispatchPtr inner, std::string origin, ole::Variant parent)
      : inner_(std::move(inner)), origin_(std::move(origin)), parent_(std::move(parent)) {}

  const ole::DispatchPtr& Inner() const { return inner_; }

 protected:
  ole::Variant DoInvoke(std::string_view member, ole::InvokeKind kind,
                        std::span<const ole::Variant> args) override {
    if (Fails(member)) {
      throw ole::AutomationError(ole::E_FAIL, "injected failure of " + origin_ + "." +
                                                  std::string(member));
    }
    std::vector<ole::Variant> passed;
    passed.reserve(args.size());
    for (const ole::Variant& arg : args) passed.push_back(Unwrapped(arg));
    const ole::Variant result = inner_->Invoke(member, kind, passed);
    if (!result.IsDispatch()) return result;
    return ole::Variant(std::make_shared<Proxy>(result.ToDispatch(), std::string(member),
                                                ole::Variant(inner_)));
  }

 private:
  static ole::Variant Unwrapped(const ole::Variant& arg) {
    if (!arg.IsDispatch()) return arg;
    const auto* proxy = dynamic_cast<const Proxy*>(arg.ToDispatch().get());
    return proxy != nullptr ? ole::Variant(proxy->Inner()) : arg;
  }

  bool Fails(std::string_view member) const {
    for (const std::string& rule : Rules()) {
      if (rule.rfind("fail:", 0) != 0) continue;
      std::string call = rule.substr(5);
      std::string cell;
      if (const std::size_t at = call.find('@'); at != std::string::npos) {
        cell = call.substr(at + 1);
        call.resize(at);
      }
      const std::size_t dot = call.find('.');
      if (dot == std::string::npos || !ole::SameMember(call.substr(0, dot), origin_) ||
          !ole::SameMember(call.substr(dot + 1), member)) {
        continue;
      }
      if (cell.empty() || ParentIsCell(cell)) return true;
    }
    return false;
  }

  bool ParentIsCell(const std::string& cell) const {
    const std::string here = std::to_string(parent_.Get("Row").ToInt32()) + "," +
                             std::to_string(parent_.Get("Column").ToInt32());
    return here == cell;
  }

  ole::DispatchPtr inner_;
  std::string origin_;
  ole::Variant parent_;
};

ole::HRESULT CreateInner(const char* clsid, ole::DispatchPtr* object) {
  const char* path = std::getenv("FENNICK_FAULT_INNER");
  if (path == nullptr) return ole::CO_E_DLLNOTFOUND;
  void* library = ::dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return ole::CO_E_DLLNOTFOUND;
  auto entry = reinterpret_cast<ole::ServerEntryPoint>(::dlsym(library, ole::kServerEntryPoint));
  if (entry == nullptr) return ole::CO_E_ERRORINDLL;
  return entry(clsid, object);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) ole::HRESULT OrvantaGetClassObject(
    const char* clsid, ole::DispatchPtr* object) {
  if (clsid == nullptr || object == nullptr) return ole::CLASS_E_CLASSNOTAVAILABLE;
  const bool sheet = ole::SameMember(clsid, kSheetProxyClass);
  if (!sheet && !ole::SameMember(clsid, kProxyClass)) return ole::CLASS_E_CLASSNOTAVAILABLE;
  if (!sheet && RefusesInstance(++applicationsMade)) return ole::E_FAIL;
  ole::DispatchPtr inner;
  const ole::HRESULT result = CreateInner(sheet ? kInnerSheetClass : kInnerApplicationClass, &inner);
  if (result != ole::S_OK) return result;
  try {
    *object = std::make_shared<Proxy>(std::move(inner), sheet ? "Sheet" : "Application", ole::Variant());
  } catch (...) {
    return ole::E_OUTOFMEMORY;
  }
  return ole::S_OK;
}

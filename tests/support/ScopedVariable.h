// An environment variable set for the life of an object.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

namespace fixtures {

class ScopedVariable {
 public:
  ScopedVariable(std::string name, const std::string& value) : name_(std::move(name)) {
    // Keeps the earlier value only when the variable exists, so a set but empty variable is later
    // restored rather than removed.
    if (const char* old = std::getenv(name_.c_str())) old_ = old;
    ::setenv(name_.c_str(), value.c_str(), 1);
  }
  ~ScopedVariable() {
    // An earlier value comes back; a variable that was absent is removed again.
    if (old_) {
      ::setenv(name_.c_str(), old_->c_str(), 1);
    } else {
      ::unsetenv(name_.c_str());
    }
  }
  // Copies are barred so that one change is not undone twice.
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

}  // namespace fixtures

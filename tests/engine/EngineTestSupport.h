// Helpers of the engine's tests: a registry of the test's own, so that no
// test sees another's class registrations, and nothing outside it.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "FileFixtures.h"

namespace engine_testing {

// Points the registry stand-in at an empty folder of the test for its
// duration; the spreadsheet application is then not installed.
class IsolatedRegistryTest : public ::testing::Test {
 protected:
  IsolatedRegistryTest() {
    if (const char* old = std::getenv("ORVANTA_REGISTRY")) oldRegistry_ = old;
    ::setenv("ORVANTA_REGISTRY", (folder_ / "registry").c_str(), 1);
  }
  ~IsolatedRegistryTest() override {
    if (oldRegistry_) {
      ::setenv("ORVANTA_REGISTRY", oldRegistry_->c_str(), 1);
    } else {
      ::unsetenv("ORVANTA_REGISTRY");
    }
  }

  fixtures::TempFolder folder_;

 private:
  std::optional<std::string> oldRegistry_;
};

}  // namespace engine_testing

// Helpers of the engine's tests: a registry of the test's own (so that no
// test sees another's class registrations), the spreadsheet application
// installed in it, and the generated test workbooks.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "FileFixtures.h"
#include "OtherReaders.h"
#include "ScopedVariable.h"
#include "automation/ComInit.h"

namespace engine_testing {

using fixtures::ScopedVariable;

// Points the registry stand-in at an empty folder of the test for its
// duration; the spreadsheet application is then not installed.
class IsolatedRegistryTest : public ::testing::Test {
 protected:
  fixtures::TempFolder folder_;
  ScopedVariable registry_{"ORVANTA_REGISTRY", folder_ / "registry"};
};

// The spreadsheet application installed in the test's registry, and the
// automation layer initialised on the test's thread.
class SpreadsheetTest : public IsolatedRegistryTest {
 protected:
  SpreadsheetTest();
  // Serves "Excel.Application" through the fault proxy instead, with the
  // rules of FaultProxyServer.cpp.
  void InstallFaultProxy(const std::string& faults);
  // The same for "Excel.sheet", the embedded workbook (origin "Sheet"), and
  // the workbook files whose class it is.
  void InstallSheetFaultProxy(const std::string& faults);

  std::string Copy(const std::string& fixture, const std::string& name) const;

  ole::ComScope automation_;
  std::optional<ScopedVariable> faults_;
  std::optional<ScopedVariable> inner_;
};

// A generated workbook (tests/fixtures/engine in the build tree).
std::string Fixture(const std::string& name);

using fixtures::LibreOfficeFacts;
using fixtures::OpenpyxlFacts;

// The facts that start with prefix, without it ("cell Words!A1 " gives the
// type and value of that cell).
std::vector<std::string> FactsAbout(const std::vector<std::string>& facts,
                                    const std::string& prefix);
// The one fact with prefix, or "(none)"; several give "(several)".
std::string Fact(const std::vector<std::string>& facts, const std::string& prefix);

}  // namespace engine_testing

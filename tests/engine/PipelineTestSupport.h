// The engine's replace run over real workbooks, for the tests that drive
// TMSExcelFennick end to end: an engine with a table of the engine fixtures
// open and checked, and the outcome of one file.
#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "EngineTestSupport.h"
#include "MSExcelFennick.h"
#include "thread/TThread.h"

namespace engine_testing {

constexpr std::uint32_t ffAll =
    ffHighlight | ffFontName | ffFontSize | ffFontColor | ffBold | ffItalic | ffUnderline;

class PipelineTest : public engine_testing::SpreadsheetTest {
 protected:
  // An engine with the table open and checked and the documents' instance
  // started, or null (with a failure) when any of them did not work.
  std::unique_ptr<TMSExcelFennick> Engine(const std::string& table, std::uint32_t flags,
                                          std::uint32_t formats = 0, bool backup = true,
                                          const std::string& mask = "[N].[E]",
                                          vcl::TThread* owner = nullptr) {
    auto engine = std::make_unique<TMSExcelFennick>(owner, backup, mask, flags, formats);
    if (!engine->OpenTable(Fixture(table))) {
      ADD_FAILURE() << "table " << table << " did not open";
      return nullptr;
    }
    if (!engine->CheckTable()) {
      ADD_FAILURE() << "table " << table << " failed its check at step " << engine->FStep;
      return nullptr;
    }
    if (!engine->StartExcel()) {
      ADD_FAILURE() << "the documents' instance did not start";
      return nullptr;
    }
    return engine;
  }

  struct Outcome {
    std::int32_t Result = 0;
    std::int32_t Step = 0;
    std::int32_t Count = 0;
  };

  Outcome Process(TMSExcelFennick& engine, const std::string& path) {
    const std::int32_t result = engine.ProcessFile(path);
    return Outcome{result, engine.FStep, engine.FReplaceCount};
  }

  // One table over a copy of one document, with a backup unless said.
  Outcome Run(const std::string& table, const std::string& path, std::uint32_t flags,
              std::uint32_t formats = 0) {
    auto engine = Engine(table, flags, formats, (flags & (sfNoBackup | sfSaveByMask)) == 0);
    return engine ? Process(*engine, path) : Outcome{};
  }
};

}  // namespace engine_testing

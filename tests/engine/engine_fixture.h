// Shared pieces of the engine tests: a small layout, a sink keeping pages, an event log, the trace.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "host/engine/report.h"

namespace livro {

/// Keeps every page it receives (tests only: real outputs stream them).
class RecordingSink : public PageSink {
 public:
  void AddPage(const Page& page) override { Pages.push_back(page); }
  std::vector<Page> Pages;
};

}  // namespace livro

/// Graphic layout with a body of 100 points: header 20, rows of 10 (eight fit under the header).
/// Sections: 1 header ("pNumFolha", hidden "etiDuasPassagens"), 9 block heading, 10 row
/// ("pTexto" in "etiTexto", hidden "etiOculta" bound to "pOculto"), 14 value line (10),
/// 15 closing (15), 18 room test (10), 20 taller than a page (150).
extern const char* const kSmallLayout;

/// Text layout of 40 columns and 30 lines; section 1 (3 lines), 10 (1 line, "etiTexto" of 12
/// cells).
extern const char* const kTextLayout;

class EngineTest : public ::testing::Test {
 protected:
  EngineTest();

  /// Logs "B<n>" and "A<n>" for section events and "P<k>" (k pages closed so far) for after-page.
  void BindEvents();
  /// Runs `printRun` through Execute with the sink and the trace attached.
  void Run(const std::function<void()>& printRun);
  /// The trace written so far, one parsed object per line.
  std::vector<nlohmann::json> TraceLines() const;
  /// Texts of a page in drawing order.
  static std::vector<std::string> Texts(const livro::Page& page);
  int Count(const std::string& entry) const;

  std::unique_ptr<TkrwReport> Report;
  livro::RecordingSink Sink;
  std::ostringstream TraceOut;
  std::vector<std::string> Log;
};

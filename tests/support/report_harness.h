// One print run under test: database, establishment list, fixture providers, UI and trace.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "establishment_list.h"
#include "fake_host_ui.h"
#include "fixture_providers.h"
#include "test_database.h"
#include "test_layout.h"
#include "trace_capture.h"

namespace livro_test {

/// A date of the calendar (shorthand of EncodeDate).
TDateTime Dt(int year, int month, int day);

/// The host's text naming an establishment (the prefix of every note about it).
std::string TextoItemEmpresa(const EstablishmentRow& row);

/// Everything a print run needs, built small: an in-memory database with the state RS, fixture
/// providers under the providers' class names, a scripted UI, a report over the test layout with
/// its trace captured, and the run parameters ("ReportFor" from the layout, "pEstado" RS, no
/// terms, no numbering update). Run() calls the module's Imprimir with the report's handle.
class ReportHarness {
 public:
  explicit ReportHarness(LayoutKind kind = LayoutKind::Graphic);
  ~ReportHarness();

  TestDatabase Db;
  FakeHostUI UI;
  FixtureProviders Providers;

  TkrwReport& Report() { return *report_; }
  /// Replaces the establishment list.
  void SetEstablishments(const std::vector<EstablishmentRow>& rows);
  TkClientDataSet& Establishments() { return *establishments_; }
  /// Sets a report parameter's text.
  void SetParam(const std::string& name, const std::string& value);
  std::string Param(const std::string& name);
  /// "pDataInicial" and "pDataFinal" in the short date format.
  void SetRange(TDateTime from, TDateTime to);

  /// Imprimir(handle of the report).
  void Run();

  std::vector<TraceLine> Trace() const { return trace_->Lines(); }
  /// Texts of the run's message list of one kind, in order.
  std::vector<std::string> Messages(int kind) const;
  /// Every message, as "kind|text".
  std::vector<std::string> AllMessages() const;
  /// Messages (any kind) whose text contains `part`.
  std::vector<std::string> MessagesWith(const std::string& part) const;

 private:
  std::unique_ptr<TkClientDataSet> establishments_;
  std::unique_ptr<TkrwReport> report_;
  std::unique_ptr<TraceCapture> trace_;
};

}  // namespace livro_test

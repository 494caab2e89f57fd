// Test bench of the framed blocks: the report class with its block printers opened, the fixture
// providers they read, a period, and the trace of what they printed on the small test layout.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "report/livro_apuracao_icms_rs_simples.h"
#include "support/fixture_providers.h"
#include "support/open_report.h"
#include "support/test_database.h"
#include "support/test_layout.h"
#include "support/trace_capture.h"

namespace summaries_test {

using livro_test::LayoutKind;
using livro_test::TraceLine;

/// The report class with its protected members open.
using LivroBlocos = livro_test::TLivroAberto;

/// One row of "cdsICMS".
struct Parcela {
  int Ordem;
  TDateTime Vencimento;
  double Proprio;
  double ST;
};

/// A report on the test layout with the report object's heading after each page header, the
/// fixture providers created as the print run creates them, and the state table RS, SC, PR.
class BancadaBlocos {
 public:
  explicit BancadaBlocos(LayoutKind kind, TDateTime inicioPeriodo = 43831 /* 01/01/2020 */);
  ~BancadaBlocos();

  LivroBlocos& Livro() { return *livro_; }
  TkrwReport& Relatorio() { return *report_; }
  livro_test::FixtureProviders& Providers() { return providers_; }

  /// "cdsICMS" with these rows and the display labels "ICMS Próprio" and "ICMS ST".
  void SetParcelas(const std::vector<Parcela>& rows);
  /// "cdsFator" with (day, value) rows and the labels "Dia" and "Valor".
  void SetDebitos(const std::vector<std::pair<double, double>>& rows);

  /// Runs `body` as a one-pass print run and returns the trace of the main report.
  template <class F>
  std::vector<TraceLine> Imprimir(F body) {
    report_->Execute([&] { body(*livro_); });
    return livro_test::Select(trace_->Lines());
  }

  /// Prints empty table rows until section 18 no longer fits on the page.
  void FillUntilNoRoomFor18() { livro_test::FillUntilNoRoomFor18(*report_); }

 private:
  livro_test::TestDatabase db_;
  livro_test::FixtureProviders providers_;
  std::unique_ptr<TkrwReport> report_;
  std::unique_ptr<livro_test::TraceCapture> trace_;
  std::unique_ptr<LivroBlocos> livro_;
  std::unique_ptr<TkClientDataSet> periodo_;
  std::unique_ptr<TkClientDataSet> icms_;
  std::unique_ptr<TkClientDataSet> fator_;
};

}  // namespace summaries_test

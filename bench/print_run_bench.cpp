// The print run over many establishments: one prepared query per kind, re-run per establishment.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "support/report_harness.h"

namespace {

// Times a full report run over a year of monthly periods for many establishments. For each
// iteration BM_PrintRun builds a new harness and lets Fill load its database, list of
// establishments and date range with the clock paused; the clock resumes just before Run. The two
// sizes, 100 and 1000 establishments, show how the time grows with their number.
constexpr int kMonths = 12;
constexpr int kYear = 2020;

using livro_test::Dt;
using livro_test::EstablishmentRow;
using livro_test::ReportHarness;

/// Monthly periods, a simplified-regime option and a numbering for every establishment.
void Fill(ReportHarness& h, int establishments) {
  // All the inserts are gathered into one script with a single transaction, so the database
  // commits once and not per row.
  std::string sql = "begin;\n";
  std::vector<EstablishmentRow> rows;
  for (int estab = 1; estab <= establishments; ++estab) {
    EstablishmentRow row;
    row.CodigoEstab = estab;
    row.NomeEstab = "Estabelecimento " + std::to_string(estab);
    rows.push_back(row);
    const std::string key = "1, " + std::to_string(estab);
    for (int month = 1; month <= kMonths; ++month) {
      const TDateTime first = Dt(kYear, month, 1);
      // The last day is the day before the next month begins, which needs no table of month
      // lengths: March 1 gives February 29, 2020. December has no month 13, so it steps back from
      // January 1 of the next year.
      const TDateTime last =
          IncDay(month == kMonths ? Dt(kYear + 1, 1, 1) : Dt(kYear, month + 1, 1), -1);
      sql += "insert into PERIODOAPURADOFIS values (" + key + ", 1, " + livro_test::SqlDate(first) +
             ", " + livro_test::SqlDate(last) + ");\n";
    }
    sql += "insert into OPCAOICMSRS values (" + key + ", '2019-01-01', '1', 1, 1);\n";
    sql += "insert into CONTROLELIVRO (CODIGOEMPRESA, CODIGOESTAB, TIPOLIVRO) values (" + key +
           ", 6);\n";
  }
  h.Db.Exec(sql + "commit;\n");
  h.SetEstablishments(rows);
  h.SetRange(Dt(kYear, 1, 1), Dt(kYear, 12, 31));
}

void BM_PrintRun(benchmark::State& state) {
  const int establishments = static_cast<int>(state.range(0));
  // Each iteration starts from a fresh harness, so no run sees what an earlier one left behind.
  for (auto _ : state) {
    state.PauseTiming();
    ReportHarness h;
    Fill(h, establishments);
    h.Report().SetTrace(nullptr);  // the audit trace is not part of the run
    state.ResumeTiming();
    h.Run();
  }
  // An item is one establishment in one month: 100 establishments make 1200 items per iteration.
  state.SetItemsProcessed(state.iterations() * establishments * kMonths);
}
BENCHMARK(BM_PrintRun)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// Book control over many establishments: scopes, numbered pages and the final store.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>

#include "host/base/date_time.h"
#include "host/db/database.h"
#include "host/fiscal/book_control.h"

namespace {

constexpr int kEstablishments = 2000;
constexpr int kMonths = 12;
constexpr int kPagesPerPeriod = 5;
constexpr int kYear = 2020;

// Reads the schema from the source tree at run time, through the LIVRO_SOURCE_DIR path fixed at
// build time.
std::string Schema() {
  std::ifstream in(std::string(LIVRO_SOURCE_DIR) + "/host/fiscal/schema.sql");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

/// Monthly periods for every establishment; every other one has its numbering set up.
std::string Data() {
  // One transaction around all the inserts, 24,000 periods among them, spares a commit per row.
  std::string sql = "begin;\n";
  for (int estab = 1; estab <= kEstablishments; ++estab) {
    for (int month = 1; month <= kMonths; ++month) {
      const TDateTime first = EncodeDate(kYear, month, 1);
      // The last day is the first of the next month less one, so February 2020 gives 1 March - 1 =
      // 29 February. December takes 1 January of the next year, as there is no month 13.
      const TDateTime last = IncDay(
          month == kMonths ? EncodeDate(kYear + 1, 1, 1) : EncodeDate(kYear, month + 1, 1), -1);
      sql += "insert into PERIODOAPURADOFIS values (1, " + std::to_string(estab) + ", 1, '" +
             DateToISO(first) + "', '" + DateToISO(last) + "');\n";
    }
    if (estab % 2 == 0) {
      sql +=
          "insert into CONTROLELIVRO (CODIGOEMPRESA, CODIGOESTAB, TIPOLIVRO, INCLIVROMES, "
          "FOLHAFINAL) values (1, " +
          std::to_string(estab) + ", 6, '1;7', 20);\n";
    }
  }
  return sql + "commit;\n";
}

void BM_NumberAYearOfEveryEstablishmentAndStoreIt(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    // A new database each iteration, built off the clock, so that stored numbering does not carry
    // over into the next one.
    livro::Database db = livro::Database::OpenMemory();
    db.ExecScript(Schema());
    db.ExecScript(Data());
    kDMSQLDataSet().SetDatabase(&db);
    state.ResumeTiming();

    // One control object goes through all the establishments, its scope set again for each.
    auto control = CriarControleLivro();
    int livro = 0, folha = 0;
    for (int estab = 1; estab <= kEstablishments; ++estab) {
      control->SetCodigoEmpresa(1);
      control->SetCodigoEstab(estab);
      control->SetDataInicial(EncodeDate(kYear, 1, 1));
      control->SetDataFinal(EncodeDate(kYear, 12, 31));
      control->SetTipoLivro(6);
      for (int month = 1; month <= kMonths; ++month) {
        const TDateTime end = IncDay(
            month == kMonths ? EncodeDate(kYear + 1, 1, 1) : EncodeDate(kYear, month + 1, 1), -1);
        for (int page = 0; page < kPagesPerPeriod; ++page) {
          // Without printing of all pages, only pages 0, 2 and 4 of the five ask for a number.
          if (control->GetImpressaoTodasPaginas() || page % 2 == 0) {
            control->PegarLivroFolha(livro, folha, end);
          }
          benchmark::DoNotOptimize(control->FolhaFinalLivro());
          benchmark::DoNotOptimize(control->TextoFolha());
        }
      }
      benchmark::DoNotOptimize(control->GetExisteNumeracaoLivro());
    }
    control->InserirPeriodoBanco(true);

    state.PauseTiming();
    // The control goes first, then the shared data set lets go of `db`, which dies at the end of
    // this iteration.
    control.reset();
    kDMSQLDataSet().SetDatabase(nullptr);
    state.ResumeTiming();
  }
  // An item is an establishment, that is 12 * 5 = 60 page steps.
  state.SetItemsProcessed(state.iterations() * kEstablishments);
}
BENCHMARK(BM_NumberAYearOfEveryEstablishmentAndStoreIt)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

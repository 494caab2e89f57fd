// Grouping of the period's entries by state of the other party, shared by ST and DIFAL/FCP.
#include "host/fiscal/state_figures_provider.h"

#include <fmt/format.h>

#include <cmath>
#include <optional>

#include "host/base/run_context.h"
#include "host/base/strings.h"
#include "host/db/database.h"
#include "host/db/db_activity.h"
#include "host/fiscal/entry_sums.h"

namespace {

constexpr std::size_t kSumCount = 4;
// Columns of a full row: 0 the state, 1 to 4 the ST sums, 5 to 8 the DIFAL/FCP sums, then one test
// column for each kind, which decides whether the state is listed.
constexpr std::size_t kStFirst = 1, kDifalFirst = 5, kStTest = 9, kDifalTest = 10;

// The rows of the last query, kept for the other kind of provider asking for the same period.
struct LastStateSums {
  const void* Filler = nullptr;  // the provider whose query it was
  const livro::Database* Db = nullptr;
  int CodigoEmpresa = 0;
  int CodigoEstab = 0;
  TDateTime DataInicial = 0;
  TDateTime DataFinal = 0;
  std::vector<std::vector<TVariant>> Rows;

  // A provider is not answered by its own rows: those it finds again in its `recorded_`. The
  // database is compared by address, and the scope must match in all four fields.
  bool Answers(const void* asker, const livro::Database& db,
               const livro::ProviderScope& scope) const {
    return Filler != asker && Db == &db && CodigoEmpresa == scope.CodigoEmpresa &&
           CodigoEstab == scope.CodigoEstab && DataInicial == scope.DataInicial &&
           DataFinal == scope.DataFinal;
  }
};

// What the run context's providers leave each other, used by the run's own thread.
struct SharedSumsPart {
  std::optional<LastStateSums> Shared;
};

std::optional<LastStateSums>& SharedSums() {
  return livro::CurrentRunContext().Part<SharedSumsPart>().Shared;
}

}  // namespace

double RoundCents(double value) {
  // Halves go away from zero: 0.125 becomes 12.5, then 13, then 0.13, and -0.125 becomes -0.13.
  return std::round(value * 100.0) / 100.0;
}

livro::StateFiguresProvider::StateFiguresProvider(std::string className)
    : className_(std::move(className)), cdsDados_(AddDataSet("cdsDados")) {
  for (const char* name : {"pCodigoEmpresa", "pCodigoEstab", "pDataInicial", "pDataFinal"})
    Params().Add(name);
}

livro::StateFiguresProvider::~StateFiguresProvider() {
  // What this provider's query left for the other one never outlives it.
  std::optional<LastStateSums>& shared = SharedSums();
  // Rows left by another provider stay. Its own must go, because Answers knows the filler by
  // address alone, and a provider built later at that address would be taken for it.
  if (shared && shared->Filler == this) shared.reset();
  ForgetEntrySums(this);
}

TObject* livro::StateFiguresProvider::GetPropertyValue(const std::string& name) {
  if (SameText(name, "ListaUF")) return &listaUF_;
  return TkDMPowerParam::GetPropertyValue(name);
}

// Rows come from the first source that has them: what the other provider left, this provider's
// recording, the sums of the shared entries read, and last its own SQL. In a second pass the first
// provider reads its recording and shares it again, so the second one is served as in the first
// pass.
std::vector<std::vector<TVariant>> livro::StateFiguresProvider::QuerySumsByState(
    const livro::ProviderScope& scope, Figures figures) {
  livro::Database& db = kDMSQLDataSet().Database();
  std::optional<LastStateSums>& shared = SharedSums();
  std::vector<std::vector<TVariant>> all;
  if (shared && shared->Answers(this, db, scope)) {
    // The shared rows serve one request: they are moved out and the slot is emptied.
    all = std::move(shared->Rows);
    shared.reset();
  } else {
    // The second pass of a run reads back what the first one's query returned.
    const std::string key =
        fmt::format("{}|{}|{}|{}|{}", static_cast<const void*>(&db), scope.CodigoEmpresa,
                    scope.CodigoEstab, scope.DataInicial, scope.DataFinal);
    if (auto recorded = recorded_.Find(key)) {
      all = std::move(*recorded);
    } else {
      const livro::DbActivity activity("ler os lançamentos por estado (LCTOFIS) da " +
                                       ScopeText(scope));
      // Both sources get the day after DataFinal as the end of the period: a period ending on 31
      // January is asked with 1 February.
      const livro::EntryPeriod period{scope.CodigoEmpresa, scope.CodigoEstab,
                                      DateToISO(scope.DataInicial),
                                      DateToISO(IncDay(scope.DataFinal))};
      if (auto read = TakeEntrySums(db, this, period, livro::EntrySumsPart::States)) {
        all = std::move(*read);
      } else {
        std::vector<TFieldType> types{TFieldType::ftString};
        // One string and ten floats, the eleven columns of a full row; `kDifalTest`, the last
        // index, is also the number of floats.
        types.insert(types.end(), kDifalTest, TFieldType::ftFloat);
        all = QueryRows(EntrySumsByStateSql(),
                        {scope.CodigoEmpresa, scope.CodigoEstab, SqlDate(scope.DataInicial),
                         SqlDate(IncDay(scope.DataFinal))},
                        types);
      }
      recorded_.Add(key, all);
    }
    // Shares a copy with both kinds of sums, unfiltered. It must be made before the loop below,
    // which moves the cells out of `all`.
    shared = LastStateSums{
        this, &db, scope.CodigoEmpresa, scope.CodigoEstab, scope.DataInicial, scope.DataFinal, all};
  }
  const bool st = figures == Figures::Substitution;
  const std::size_t first = st ? kStFirst : kDifalFirst;
  const std::size_t test = st ? kStTest : kDifalTest;
  std::vector<std::vector<TVariant>> rows;
  for (auto& row : all) {
    // The comparison is written negated so that a NaN is skipped as well as zero and negative
    // values.
    if (row[test].IsNull() || !(row[test].AsFloat() > 0)) continue;
    std::vector<TVariant> sums{std::move(row[0])};
    // For DIFAL/FCP this takes columns 5 to 8 and they become 1 to 4, so callers see the same
    // layout for either kind.
    for (std::size_t i = 0; i < kSumCount; ++i) sums.push_back(std::move(row[first + i]));
    rows.push_back(std::move(sums));
  }
  return rows;
}

void livro::StateFiguresProvider::Publish(std::vector<std::vector<TVariant>> rows) {
  listaUF_.Clear();
  for (const auto& row : rows) {
    const std::string uf = row.front().AsString();
    // Only the last name added is compared, so rows of one state must be next to each other: SP,
    // SP, RJ lists SP and RJ, but SP, RJ, SP would list SP twice.
    if (listaUF_.Count() == 0 || listaUF_[listaUF_.Count() - 1] != uf) listaUF_.Add(uf);
  }
  // Comes last because it takes the rows away from the loop above.
  RefillDataSet(cdsDados_, std::move(rows), "UF;Ordem");
}

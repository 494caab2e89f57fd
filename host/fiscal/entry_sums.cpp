// One read of a period's entries: both groupings of their sums, and the hand-over between the
// providers that ask for the same period.
#include "host/fiscal/entry_sums.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <string_view>
#include <tuple>

#include "host/base/exception.h"
#include "host/base/run_context.h"
#include "host/db/stored_values.h"
#include "host/fiscal/sql_sum.h"

namespace {

// Without ORDER BY, the rows come in the order of the index the grouped queries read them by,
// the order SQLite's grouping adds them in. The entry's own state is read as stored (the
// grouping trims and upper-cases it as the SQL does), and the establishment's state comes with
// every row (a subquery run once; the grouped query joins the establishment to every entry).
// After these columns come those the guard of the stored values tests (EntryRead). Named
// parameters in this order: company and establishment, the same again, first day, day after
// the last.
constexpr const char* kEntryColumnsSql =
    "SELECT L.ORIGEM, L.CODIGOCFOP, L.CONTACTBLIVRO, L.SIGLAESTADO, "
    "(SELECT UPPER(E.SIGLAESTADO) FROM ESTAB E WHERE E.CODIGOEMPRESA = :CodigoEmpresa "
    "AND E.CODIGOESTAB = :CodigoEstab), (SELECT COUNT(*) FROM ESTAB E "
    "WHERE E.CODIGOEMPRESA = :CodigoEmpresa AND E.CODIGOESTAB = :CodigoEstab), "
    "L.VALORCONTABIL, L.BASEICMS, L.VALORICMS, L.ISENTASICMS, L.OUTRASICMS, L.BASEICMSST, "
    "L.VALORICMSST, L.VALORDIFAL, L.VALORFCP";
constexpr const char* kEntryRowsFromSql =
    " FROM LCTOFIS L WHERE L.CODIGOEMPRESA = :CodigoEmpresa AND L.CODIGOESTAB = :CodigoEstab "
    "AND L.DATALCTOFIS >= :DataInicial AND L.DATALCTOFIS < :DataFinalMaisUm";

enum : int { kOrigem, kCfop, kConta, kUf, kEstabUf, kEstabRows, kFirstAmount };
// Amounts by position after kFirstAmount.
enum : std::size_t { kBaseSt = 5, kValorSt, kDifal, kFcp, kAmountCount };
constexpr int kFirstGuarded = kFirstAmount + static_cast<int>(kAmountCount);
constexpr std::size_t kTotalSums = 5;  // VALORCONTABIL .. OUTRASICMS
constexpr std::size_t kStateSums = 8;

bool IsAsciiText(const livro::ValueView& value) {
  if (value.Kind != livro::ValueKind::Text) return false;
  for (const char c : value.Text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// The text without the spaces at either end, as SQL's TRIM takes them off.
std::string_view TrimSpaces(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// ASCII letters in upper case, as SQL's UPPER gives them.
void UpperAscii(std::string& text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
}

// A text key as the grouping compares it: null before every text, texts byte by byte.
using KeyText = std::optional<std::string>;

struct StateSums {
  std::array<livro::SqlSum, kStateSums> Sums;
  livro::SqlSum St;
  livro::SqlSum Difal;
};

// The state column of each entry's origin: which of the eight sums takes BASEICMSST,
// VALORICMSST, VALORDIFAL and VALORFCP (the others take SUM's 0, which adds nothing).
constexpr std::array<std::size_t, 4> kEntrySlots{0, 1, 5, 7};
constexpr std::array<std::size_t, 4> kExitSlots{2, 3, 4, 6};
constexpr std::array<std::size_t, 4> kStateAmounts{kBaseSt, kValorSt, kDifal, kFcp};

bool WithinBook(double value, double limit = kMaxStoredAmount) {
  return std::isfinite(value) && std::fabs(value) <= limit;
}

// The one read's text and where it finds each value the guard of the stored values tests: an
// amount where the sums read it, another column after kFirstGuarded. `Tested` is false (and
// no column is tested) where the guard's own query must look: it cannot be built from the
// table's columns.
struct EntryReading {
  std::string Sql;
  std::vector<std::pair<int, livro::GuardedKind>> Guarded;  // column of the row, kind
  bool Tested = false;
};

EntryReading EntryRead(livro::Database& db) {
  static constexpr std::array<std::string_view, kAmountCount> kAmountNames{
      "VALORCONTABIL", "BASEICMS",    "VALORICMS",  "ISENTASICMS", "OUTRASICMS",
      "BASEICMSST",    "VALORICMSST", "VALORDIFAL", "VALORFCP"};
  EntryReading read;
  read.Sql = kEntryColumnsSql;
  try {
    int next = kFirstGuarded;
    for (const livro::GuardedColumn& column : GuardedColumns(db, "LCTOFIS")) {
      const auto amount = std::find(kAmountNames.begin(), kAmountNames.end(), column.Name);
      if (amount != kAmountNames.end()) {
        read.Guarded.emplace_back(kFirstAmount + static_cast<int>(amount - kAmountNames.begin()),
                                  column.Kind);
      } else {
        read.Sql += ", L." + QuoteIdentifier(column.Name);
        read.Guarded.emplace_back(next++, column.Kind);
      }
    }
    read.Tested = true;
  } catch (const Exception&) {
    read = EntryReading{kEntryColumnsSql, {}, false};
  }
  read.Sql += kEntryRowsFromSql;
  return read;
}

class Grouping {
 public:
  Grouping(livro::SqlSumRule rule, const EntryReading& read) : rule_(rule), guarded_(read.Guarded) {
    guard_.Tested = read.Tested;
  }

  // False for a row only the SQL sums right.
  bool Add(const livro::RowView& row) {
    // The grouped query joins the establishment: more than one row of it would count each entry
    // more than once there.
    const livro::ValueView estabRows = row.Value(kEstabRows);
    if (estabRows.Kind != livro::ValueKind::Integer || estabRows.Integer > 1) return false;
    const livro::ValueView estabState = row.Value(kEstabUf);
    if (estabState.Kind != livro::ValueKind::Null && !IsAsciiText(estabState)) return false;
    const livro::ValueView origem = row.Value(kOrigem);
    const livro::ValueView cfop = row.Value(kCfop);
    if (!IsAsciiText(origem) || !IsAsciiText(cfop)) return false;
    if (origem.Text != "A" && origem.Text != "B") return false;
    const bool entry = origem.Text == "A";
    auto& [keyOrigem, keyCfop, keyConta] = key_;
    keyOrigem.assign(origem.Text);
    keyCfop.assign(cfop.Text);
    const livro::ValueView conta = row.Value(kConta);
    if (conta.Kind == livro::ValueKind::Null) {
      keyConta.reset();
    } else {
      if (!IsAsciiText(conta)) return false;
      if (!keyConta) keyConta.emplace();
      keyConta->assign(conta.Text);
    }
    const livro::ValueView uf = row.Value(kUf);
    if (uf.Kind != livro::ValueKind::Null && !IsAsciiText(uf)) return false;
    const std::string_view trimmed = TrimSpaces(uf.Text);
    if (!trimmed.empty()) {
      uf_.assign(trimmed);
      UpperAscii(uf_);
    } else {
      uf_.assign(estabState.Text);  // empty when the establishment has none
    }
    std::array<double, kAmountCount> amounts{};
    for (std::size_t i = 0; i < kAmountCount; ++i) {
      const livro::ValueView amount = row.Value(kFirstAmount + static_cast<int>(i));
      if (amount.Kind != livro::ValueKind::Float || !std::isfinite(amount.Float)) return false;
      amounts[i] = amount.Float;
    }
    bool& suspect = entry ? guard_.EntriesSuspect : guard_.ExitsSuspect;
    if (guard_.Tested && !suspect) suspect = MayHoldRefused(row);

    auto total = totals_.find(key_);
    if (total == totals_.end()) total = totals_.emplace(key_, Sums<kTotalSums>()).first;
    for (std::size_t i = 0; i < kTotalSums; ++i) total->second[i].Add(amounts[i]);

    auto state = states_.find(uf_);
    if (state == states_.end())
      state = states_.emplace(uf_, StateSums{Sums<kStateSums>(), Sum(), Sum()}).first;
    const auto& slots = entry ? kEntrySlots : kExitSlots;
    for (std::size_t i = 0; i < slots.size(); ++i)
      state->second.Sums[slots[i]].Add(amounts[kStateAmounts[i]]);
    state->second.St.Add(std::fabs(amounts[kBaseSt]) + std::fabs(amounts[kValorSt]));
    state->second.Difal.Add(std::fabs(amounts[kDifal]) + std::fabs(amounts[kFcp]));
    return true;
  }

  // The rows of both groupings, rounded by SQLite; nullopt where the SQL path must answer.
  std::optional<livro::EntrySums> Finish() {
    livro::EntrySums sums;
    sums.Guard = guard_;
    std::vector<double> values;
    for (const auto& [key, group] : totals_)
      for (const livro::SqlSum& sum : group) values.push_back(sum.Value());
    for (const auto& [uf, group] : states_) {
      if (!(group.St.Value() > 0) && !(group.Difal.Value() > 0)) continue;
      for (const livro::SqlSum& sum : group.Sums) values.push_back(sum.Value());
    }
    std::vector<double*> targets;
    targets.reserve(values.size());
    for (double& value : values) targets.push_back(&value);
    if (!SqlRoundCents(targets)) return std::nullopt;
    // The CFOP totals may sum up to the book's largest total; the sums by state as before.
    const std::size_t totalValues = totals_.size() * kTotalSums;
    for (std::size_t i = 0; i < values.size(); ++i)
      if (!WithinBook(values[i], i < totalValues ? kMaxBookTotal : kMaxStoredAmount))
        return std::nullopt;

    std::size_t next = 0;
    for (const auto& [key, group] : totals_) {
      const auto& [origem, cfop, conta] = key;
      std::vector<TVariant> row{TVariant(origem), TVariant(cfop)};
      for (std::size_t i = 0; i < kTotalSums; ++i) row.emplace_back(values[next++]);
      row.push_back(conta ? TVariant(*conta) : TVariant());
      sums.Totals.push_back(std::move(row));
    }
    for (const auto& [uf, group] : states_) {
      if (!(group.St.Value() > 0) && !(group.Difal.Value() > 0)) continue;
      if (!WithinBook(group.St.Value()) || !WithinBook(group.Difal.Value())) return std::nullopt;
      std::vector<TVariant> row{TVariant(uf)};
      for (std::size_t i = 0; i < kStateSums; ++i) row.emplace_back(values[next++]);
      row.emplace_back(group.St.Value());
      row.emplace_back(group.Difal.Value());
      sums.States.push_back(std::move(row));
    }
    return sums;
  }

 private:
  bool MayHoldRefused(const livro::RowView& row) const {
    for (const auto& [column, kind] : guarded_) {
      if (MayBeRefused(kind, row.Value(column))) return true;
    }
    return false;
  }
  livro::SqlSum Sum() const { return livro::SqlSum(rule_); }
  template <std::size_t N>
  std::array<livro::SqlSum, N> Sums() const {
    std::array<livro::SqlSum, N> sums;
    sums.fill(Sum());
    return sums;
  }

  using TotalKey = std::tuple<std::string, std::string, KeyText>;
  livro::SqlSumRule rule_;
  const std::vector<std::pair<int, livro::GuardedKind>>& guarded_;
  livro::EntryGuard guard_;
  // The current row's keys, in buffers kept from row to row.
  TotalKey key_;
  std::string uf_;
  std::map<TotalKey, std::array<livro::SqlSum, kTotalSums>> totals_;
  std::map<std::string, StateSums, std::less<>> states_;
};

// What one provider's read left for the others.
struct KeptSums {
  const void* Owner = nullptr;
  std::uint64_t Serial = 0;
  livro::EntryPeriod Period;
  std::optional<livro::EntrySums> Sums;
  bool TotalsTaken = false;
  bool StatesTaken = false;
};

// The run context's kept sums, used by the run's own thread.
struct TkKeptSumsPart {
  std::optional<KeptSums> Kept;
};

std::optional<KeptSums>& Kept() {
  return livro::CurrentRunContext().Part<TkKeptSumsPart>().Kept;
}

std::optional<livro::EntryRows> PartOf(const std::optional<livro::EntrySums>& sums,
                                       livro::EntrySumsPart part, livro::EntryGuard* guard) {
  if (!sums) return std::nullopt;
  if (guard != nullptr) *guard = sums->Guard;
  return part == livro::EntrySumsPart::Totals ? sums->Totals : sums->States;
}

}  // namespace

const char* const kEntryPeriodFilter =
    "L.CODIGOEMPRESA = :CodigoEmpresa AND L.CODIGOESTAB = :CodigoEstab "
    "AND L.DATALCTOFIS >= :DataInicial AND L.DATALCTOFIS < :DataFinalMaisUm "
    "AND L.ORIGEM IN (:OrigemEntrada, :OrigemSaida)";

bool livro::EntryGuard::MustRun(const TVariant& entrada, const TVariant& saida) const {
  if (!Tested) return true;
  // Every row the read summed is of origin A or B.
  auto bound = [](const TVariant& origin, const char* code) {
    return origin.GetKind() == TVariant::Kind::Text && origin.AsString() == code;
  };
  return (EntriesSuspect && (bound(entrada, "A") || bound(saida, "A"))) ||
         (ExitsSuspect && (bound(entrada, "B") || bound(saida, "B")));
}

const std::string& EntryTotalsSql() {
  static const std::string sql = fmt::format(
      "SELECT L.ORIGEM, L.CODIGOCFOP, ROUND(SUM(L.VALORCONTABIL), 2) AS {1}VALORCONTABIL, "
      "ROUND(SUM(L.BASEICMS), 2) AS {1}BASEICMS, ROUND(SUM(L.VALORICMS), 2) AS {1}VALORICMS, "
      "ROUND(SUM(L.ISENTASICMS), 2) AS {1}ISENTASICMS, "
      "ROUND(SUM(L.OUTRASICMS), 2) AS {1}OUTRASICMS, L.CONTACTBLIVRO "
      "FROM LCTOFIS L WHERE {0} "
      "GROUP BY L.ORIGEM, L.CODIGOCFOP, L.CONTACTBLIVRO "
      "ORDER BY L.ORIGEM, L.CODIGOCFOP, L.CONTACTBLIVRO",
      kEntryPeriodFilter, kTotalColumnPrefix);
  return sql;
}

const std::string& EntrySumsByStateSql() {
  constexpr const char* kStNonZero = "SUM(ABS(L.BASEICMSST) + ABS(L.VALORICMSST))";
  constexpr const char* kDifalNonZero = "SUM(ABS(L.VALORDIFAL) + ABS(L.VALORFCP))";
  static const std::string sql = fmt::format(
      "SELECT UPPER(COALESCE(NULLIF(TRIM(L.SIGLAESTADO), ''), E.SIGLAESTADO, '')) AS UF, "
      "ROUND(SUM(CASE WHEN L.ORIGEM = 'A' THEN L.BASEICMSST ELSE 0 END), 2), "
      "ROUND(SUM(CASE WHEN L.ORIGEM = 'A' THEN L.VALORICMSST ELSE 0 END), 2), "
      "ROUND(SUM(CASE WHEN L.ORIGEM = 'B' THEN L.BASEICMSST ELSE 0 END), 2), "
      "ROUND(SUM(CASE WHEN L.ORIGEM = 'B' THEN L.VALORICMSST ELSE 0 END), 2), "
      "ROUND(SUM(CASE WHEN L.ORIGEM = 'B' THEN L.VALORDIFAL ELSE 0 END), 2), "
      "ROUND(SUM(CASE WHEN L.ORIGEM = 'A' THEN L.VALORDIFAL ELSE 0 END), 2), "
      "ROUND(SUM(CASE WHEN L.ORIGEM = 'B' THEN L.VALORFCP ELSE 0 END), 2), "
      "ROUND(SUM(CASE WHEN L.ORIGEM = 'A' THEN L.VALORFCP ELSE 0 END), 2), "
      "{0}, {1} "
      "FROM LCTOFIS L LEFT JOIN ESTAB E "
      "ON E.CODIGOEMPRESA = L.CODIGOEMPRESA AND E.CODIGOESTAB = L.CODIGOESTAB "
      "WHERE L.CODIGOEMPRESA = :CodigoEmpresa AND L.CODIGOESTAB = :CodigoEstab "
      "AND L.DATALCTOFIS >= :DataInicial AND L.DATALCTOFIS < :DataFinalMaisUm "
      "GROUP BY 1 HAVING {0} > 0 OR {1} > 0 ORDER BY 1",
      kStNonZero, kDifalNonZero);
  return sql;
}

std::optional<livro::EntrySums> SumEntries(livro::Database& db, const livro::EntryPeriod& period) {
  if (db.Backend() != livro::DbBackend::Sqlite) return std::nullopt;
  const std::optional<livro::SqlSumRule> rule = LinkedSqlSumRule();
  if (!rule) return std::nullopt;
  const TVariant company(period.CodigoEmpresa);
  const TVariant establishment(period.CodigoEstab);
  const EntryReading read = EntryRead(db);
  Grouping grouping(*rule, read);
  bool summed = true;
  VisitStoredRows(db, read.Sql,
                  {company, establishment, company, establishment, company, establishment,
                   TVariant(period.First), TVariant(period.DayAfter)},
                  [&](const livro::RowView& row) { return summed = grouping.Add(row); });
  if (!summed) return std::nullopt;
  return grouping.Finish();
}

std::optional<livro::EntryRows> TakeEntrySums(livro::Database& db, const void* asker,
                                              const livro::EntryPeriod& period,
                                              livro::EntrySumsPart part, livro::EntryGuard* guard) {
  std::optional<KeptSums>& kept = Kept();
  if (kept && kept->Owner != asker && kept->Serial == db.Serial() && kept->Period == period) {
    bool& taken = part == livro::EntrySumsPart::Totals ? kept->TotalsTaken : kept->StatesTaken;
    if (!taken) {
      taken = true;
      std::optional<livro::EntryRows> rows = PartOf(kept->Sums, part, guard);
      if (kept->TotalsTaken && kept->StatesTaken) kept.reset();
      return rows;
    }
  }
  KeptSums fresh;
  fresh.Owner = asker;
  fresh.Serial = db.Serial();
  fresh.Period = period;
  fresh.Sums = SumEntries(db, period);
  (part == livro::EntrySumsPart::Totals ? fresh.TotalsTaken : fresh.StatesTaken) = true;
  std::optional<livro::EntryRows> rows = PartOf(fresh.Sums, part, guard);
  kept = std::move(fresh);
  return rows;
}

void ForgetEntrySums(const void* asker) noexcept {
  std::optional<KeptSums>& kept = Kept();
  if (kept && kept->Owner == asker) kept.reset();
}

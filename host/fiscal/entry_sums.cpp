// One read of a period's entries: both groupings of their sums, and the hand-over between the
// providers that ask for the same period.
#include "host/fiscal/entry_sums.h"

#include <fmt/format.h>

#include <array>
#include <cmath>
#include <map>
#include <tuple>

#include "host/db/stored_values.h"
#include "host/fiscal/sql_sum.h"

namespace {

// Without ORDER BY, the rows come in the order of the index the grouped queries read them by,
// the order SQLite's grouping adds them in. The entry's own state is trimmed and upper-cased
// here, and the establishment's state comes with every row (a subquery run once; the grouped
// query joins the establishment to every entry). Named parameters in this order: company and
// establishment, the same again, first day, day after the last.
constexpr const char* kEntryRowsSql =
    "SELECT L.ORIGEM, L.CODIGOCFOP, L.CONTACTBLIVRO, UPPER(NULLIF(TRIM(L.SIGLAESTADO), '')), "
    "(SELECT UPPER(E.SIGLAESTADO) FROM ESTAB E WHERE E.CODIGOEMPRESA = :CodigoEmpresa "
    "AND E.CODIGOESTAB = :CodigoEstab), (SELECT COUNT(*) FROM ESTAB E "
    "WHERE E.CODIGOEMPRESA = :CodigoEmpresa AND E.CODIGOESTAB = :CodigoEstab), "
    "L.VALORCONTABIL, L.BASEICMS, L.VALORICMS, L.ISENTASICMS, L.OUTRASICMS, L.BASEICMSST, "
    "L.VALORICMSST, L.VALORDIFAL, L.VALORFCP "
    "FROM LCTOFIS L WHERE L.CODIGOEMPRESA = :CodigoEmpresa AND L.CODIGOESTAB = :CodigoEstab "
    "AND L.DATALCTOFIS >= :DataInicial AND L.DATALCTOFIS < :DataFinalMaisUm";

enum : std::size_t { kOrigem, kCfop, kConta, kUf, kEstabUf, kEstabRows, kFirstAmount };
// Amounts by position after kFirstAmount.
enum : std::size_t { kBaseSt = 5, kValorSt, kDifal, kFcp, kAmountCount };
constexpr std::size_t kTotalSums = 5;  // VALORCONTABIL .. OUTRASICMS
constexpr std::size_t kStateSums = 8;

bool IsAsciiText(const TVariant& value) {
  if (value.GetKind() != TVariant::Kind::Text) return false;
  for (const char c : value.AsString()) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// A text key as the grouping compares it: null before every text, texts byte by byte.
using TkKeyText = std::optional<std::string>;

struct TkStateSums {
  std::array<TkSqlSum, kStateSums> Sums;
  TkSqlSum St;
  TkSqlSum Difal;
};

// The state column of each entry's origin: which of the eight sums takes BASEICMSST,
// VALORICMSST, VALORDIFAL and VALORFCP (the others take SUM's 0, which adds nothing).
constexpr std::array<std::size_t, 4> kEntrySlots{0, 1, 5, 7};
constexpr std::array<std::size_t, 4> kExitSlots{2, 3, 4, 6};
constexpr std::array<std::size_t, 4> kStateAmounts{kBaseSt, kValorSt, kDifal, kFcp};

bool WithinBook(double value) {
  return std::isfinite(value) && std::fabs(value) <= kMaxStoredAmount;
}

class TkGrouping {
 public:
  explicit TkGrouping(TkSqlSumRule rule) : rule_(rule) {}

  // False for a row only the SQL sums right.
  bool Add(const std::vector<TVariant>& row) {
    // The grouped query joins the establishment: more than one row of it would count each entry
    // more than once there.
    if (row[kEstabRows].GetKind() != TVariant::Kind::Integer || row[kEstabRows].AsInteger() > 1)
      return false;
    TkKeyText estabState;
    if (!row[kEstabUf].IsNull()) {
      if (!IsAsciiText(row[kEstabUf])) return false;
      estabState = row[kEstabUf].AsString();
    }
    if (!IsAsciiText(row[kOrigem]) || !IsAsciiText(row[kCfop])) return false;
    const std::string origem = row[kOrigem].AsString();
    if (origem != "A" && origem != "B") return false;
    const std::string cfop = row[kCfop].AsString();
    TkKeyText conta;
    if (!row[kConta].IsNull()) {
      if (!IsAsciiText(row[kConta])) return false;
      conta = row[kConta].AsString();
    }
    std::string uf;
    if (!row[kUf].IsNull()) {
      if (!IsAsciiText(row[kUf])) return false;
      uf = row[kUf].AsString();
    } else if (estabState) {
      uf = *estabState;
    }
    std::array<double, kAmountCount> amounts{};
    for (std::size_t i = 0; i < kAmountCount; ++i) {
      const TVariant& value = row[kFirstAmount + i];
      if (value.GetKind() != TVariant::Kind::Float || !std::isfinite(value.AsFloat())) return false;
      amounts[i] = value.AsFloat();
    }

    auto total = totals_.find(std::tie(origem, cfop, conta));
    if (total == totals_.end())
      total = totals_.emplace(std::make_tuple(origem, cfop, conta), Sums<kTotalSums>()).first;
    for (std::size_t i = 0; i < kTotalSums; ++i) total->second[i].Add(amounts[i]);

    auto state = states_.find(uf);
    if (state == states_.end())
      state = states_.emplace(uf, TkStateSums{Sums<kStateSums>(), Sum(), Sum()}).first;
    const auto& slots = origem == "A" ? kEntrySlots : kExitSlots;
    for (std::size_t i = 0; i < slots.size(); ++i)
      state->second.Sums[slots[i]].Add(amounts[kStateAmounts[i]]);
    state->second.St.Add(std::fabs(amounts[kBaseSt]) + std::fabs(amounts[kValorSt]));
    state->second.Difal.Add(std::fabs(amounts[kDifal]) + std::fabs(amounts[kFcp]));
    return true;
  }

  // The rows of both groupings, rounded by SQLite; nullopt where the SQL path must answer.
  std::optional<TkEntrySums> Finish() {
    TkEntrySums sums;
    std::vector<double> values;
    for (const auto& [key, group] : totals_)
      for (const TkSqlSum& sum : group) values.push_back(sum.Value());
    for (const auto& [uf, group] : states_) {
      if (!(group.St.Value() > 0) && !(group.Difal.Value() > 0)) continue;
      for (const TkSqlSum& sum : group.Sums) values.push_back(sum.Value());
    }
    std::vector<double*> targets;
    targets.reserve(values.size());
    for (double& value : values) targets.push_back(&value);
    if (!SqlRoundCents(targets)) return std::nullopt;
    for (double value : values)
      if (!WithinBook(value)) return std::nullopt;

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
  TkSqlSum Sum() const { return TkSqlSum(rule_); }
  template <std::size_t N>
  std::array<TkSqlSum, N> Sums() const {
    std::array<TkSqlSum, N> sums;
    sums.fill(Sum());
    return sums;
  }

  TkSqlSumRule rule_;
  std::map<std::tuple<std::string, std::string, TkKeyText>, std::array<TkSqlSum, kTotalSums>,
           std::less<>>
      totals_;
  std::map<std::string, TkStateSums, std::less<>> states_;
};

// What one provider's read left for the others.
struct TkKeptSums {
  const void* Owner = nullptr;
  std::uint64_t Serial = 0;
  TkEntryPeriod Period;
  std::optional<TkEntrySums> Sums;
  bool TotalsTaken = false;
  bool StatesTaken = false;
};

std::optional<TkKeptSums>& Kept() {
  thread_local std::optional<TkKeptSums> kept;
  return kept;
}

std::optional<TkEntryRows> PartOf(const std::optional<TkEntrySums>& sums, TkEntrySumsPart part) {
  if (!sums) return std::nullopt;
  return part == TkEntrySumsPart::Totals ? sums->Totals : sums->States;
}

}  // namespace

const char* const kEntryPeriodFilter =
    "L.CODIGOEMPRESA = :CodigoEmpresa AND L.CODIGOESTAB = :CodigoEstab "
    "AND L.DATALCTOFIS >= :DataInicial AND L.DATALCTOFIS < :DataFinalMaisUm "
    "AND L.ORIGEM IN (:OrigemEntrada, :OrigemSaida)";

const std::string& EntryTotalsSql() {
  static const std::string sql = fmt::format(
      "SELECT L.ORIGEM, L.CODIGOCFOP, ROUND(SUM(L.VALORCONTABIL), 2), ROUND(SUM(L.BASEICMS), 2), "
      "ROUND(SUM(L.VALORICMS), 2), ROUND(SUM(L.ISENTASICMS), 2), ROUND(SUM(L.OUTRASICMS), 2), "
      "L.CONTACTBLIVRO "
      "FROM LCTOFIS L WHERE {} "
      "GROUP BY L.ORIGEM, L.CODIGOCFOP, L.CONTACTBLIVRO "
      "ORDER BY L.ORIGEM, L.CODIGOCFOP, L.CONTACTBLIVRO",
      kEntryPeriodFilter);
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

std::optional<TkEntrySums> SumEntries(TkDatabase& db, const TkEntryPeriod& period) {
  if (db.Backend() != TkDbBackend::Sqlite) return std::nullopt;
  const std::optional<TkSqlSumRule> rule = LinkedSqlSumRule();
  if (!rule) return std::nullopt;
  const TVariant company(period.CodigoEmpresa);
  const TVariant establishment(period.CodigoEstab);
  const auto rows = StoredRows(db, kEntryRowsSql,
                               {company, establishment, company, establishment, company,
                                establishment, TVariant(period.First), TVariant(period.DayAfter)});
  TkGrouping grouping(*rule);
  for (const auto& row : rows) {
    if (!grouping.Add(row)) return std::nullopt;
  }
  return grouping.Finish();
}

std::optional<TkEntryRows> TakeEntrySums(TkDatabase& db, const void* asker,
                                         const TkEntryPeriod& period, TkEntrySumsPart part) {
  std::optional<TkKeptSums>& kept = Kept();
  if (kept && kept->Owner != asker && kept->Serial == db.Serial() && kept->Period == period) {
    bool& taken = part == TkEntrySumsPart::Totals ? kept->TotalsTaken : kept->StatesTaken;
    if (!taken) {
      taken = true;
      std::optional<TkEntryRows> rows = PartOf(kept->Sums, part);
      if (kept->TotalsTaken && kept->StatesTaken) kept.reset();
      return rows;
    }
  }
  TkKeptSums fresh;
  fresh.Owner = asker;
  fresh.Serial = db.Serial();
  fresh.Period = period;
  fresh.Sums = SumEntries(db, period);
  (part == TkEntrySumsPart::Totals ? fresh.TotalsTaken : fresh.StatesTaken) = true;
  std::optional<TkEntryRows> rows = PartOf(fresh.Sums, part);
  kept = std::move(fresh);
  return rows;
}

void ForgetEntrySums(const void* asker) noexcept {
  std::optional<TkKeptSums>& kept = Kept();
  if (kept && kept->Owner == asker) kept.reset();
}

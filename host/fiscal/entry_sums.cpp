// One read of a period's entries: both groupings of their sums, and the hand-over between the
// providers that ask for the same period.
#include "host/fiscal/entry_sums.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <deque>
#include <string_view>
#include <tuple>
#include <unordered_map>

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
    "WHERE E.CODIGOEMPRESA = :CodigoEmpresa AND E.CODIGOESTAB = :CodigoEstab), L.DATALCTOFIS, "
    "L.VALORCONTABIL, L.BASEICMS, L.VALORICMS, L.ISENTASICMS, L.OUTRASICMS, L.BASEICMSST, "
    "L.VALORICMSST, L.VALORDIFAL, L.VALORFCP";
constexpr const char* kEntryRowsFromSql =
    " FROM LCTOFIS L WHERE L.CODIGOEMPRESA = :CodigoEmpresa AND L.CODIGOESTAB = :CodigoEstab "
    "AND L.DATALCTOFIS >= :DataInicial AND L.DATALCTOFIS < :DataFinalMaisUm";

enum : int { kOrigem, kCfop, kConta, kUf, kEstabUf, kEstabRows, kDate, kFirstAmount };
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
      } else if (column.Name == "DATALCTOFIS") {
        read.Guarded.emplace_back(kDate, column.Kind);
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

// One row read, as the sums take it: its keys as numbers of the buffer's tables.
struct BufferedRow {
  std::uint32_t Group = 0;  // of EntryBuffer::groups_
  std::uint32_t State = 0;  // of EntryBuffer::states_
  std::uint8_t Flags = 0;
  std::array<double, kAmountCount> Amounts{};
};
enum : std::uint8_t { kEntryRow = 1, kSuspectRow = 2 };

using TotalKey = std::tuple<std::string, std::string, KeyText>;

// The rows of one period of an establishment, read in the order of the index the grouped
// queries read them by, with their keys as numbers: summed once read (a hashed grouping, the
// groups sorted once at the end).
class EntryBuffer {
 public:
  // Reads the period's rows; false at a row only the SQL sums right.
  bool Read(livro::Database& db, const livro::EntryPeriod& period) {
    const EntryReading read = EntryRead(db);
    guarded_ = read.Guarded;
    tested_ = read.Tested;
    const TVariant company(period.CodigoEmpresa);
    const TVariant establishment(period.CodigoEstab);
    bool summed = true;
    VisitStoredRows(db, read.Sql,
                    {company, establishment, company, establishment, company, establishment,
                     TVariant(period.First), TVariant(period.DayAfter)},
                    [&](const livro::RowView& row) { return summed = Add(row); });
    return summed;
  }

  // Both groupings of the rows, rounded by SQLite; nullopt where the SQL path must answer.
  std::optional<livro::EntrySums> Sum(livro::SqlSumRule rule) const;

 private:
  bool Add(const livro::RowView& row);
  std::uint32_t GroupOf(bool entry, std::string_view cfop, const livro::ValueView& conta);
  std::uint32_t StateOf(std::string_view state);
  bool MayHoldRefused(const livro::RowView& row) const {
    for (const auto& [column, kind] : guarded_) {
      if (MayBeRefused(kind, row.Value(column))) return true;
    }
    return false;
  }

  std::vector<std::pair<int, livro::GuardedKind>> guarded_;
  bool tested_ = false;
  std::vector<TotalKey> groups_;
  std::unordered_map<std::string, std::uint32_t> groupIndex_;
  std::string groupKey_;  // the current row's, in a buffer kept from row to row
  std::vector<std::string> states_;
  std::string uf_;
  std::deque<BufferedRow> rows_;  // grows by blocks: no copy, no slack of twice the rows
};

bool EntryBuffer::Add(const livro::RowView& row) {
  BufferedRow buffered;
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
  const livro::ValueView conta = row.Value(kConta);
  if (conta.Kind != livro::ValueKind::Null && !IsAsciiText(conta)) return false;
  const livro::ValueView uf = row.Value(kUf);
  if (uf.Kind != livro::ValueKind::Null && !IsAsciiText(uf)) return false;
  for (std::size_t i = 0; i < kAmountCount; ++i) {
    const livro::ValueView amount = row.Value(kFirstAmount + static_cast<int>(i));
    if (amount.Kind != livro::ValueKind::Float || !std::isfinite(amount.Float)) return false;
    buffered.Amounts[i] = amount.Float;
  }
  buffered.Group = GroupOf(entry, cfop.Text, conta);
  const std::string_view trimmed = TrimSpaces(uf.Text);
  if (!trimmed.empty()) {
    uf_.assign(trimmed);
    UpperAscii(uf_);
  } else {
    uf_.assign(estabState.Text);  // empty when the establishment has none
  }
  buffered.State = StateOf(uf_);
  buffered.Flags = entry ? kEntryRow : 0;
  if (tested_ && MayHoldRefused(row)) buffered.Flags |= kSuspectRow;
  rows_.push_back(buffered);
  return true;
}

std::uint32_t EntryBuffer::GroupOf(bool entry, std::string_view cfop,
                                   const livro::ValueView& conta) {
  groupKey_.assign(entry ? "A" : "B");
  groupKey_ += cfop;
  groupKey_ += '\0';
  if (conta.Kind != livro::ValueKind::Null) {
    groupKey_ += '\1';
    groupKey_ += conta.Text;
  }
  const auto [found, added] =
      groupIndex_.try_emplace(groupKey_, static_cast<std::uint32_t>(groups_.size()));
  if (added) {
    groups_.emplace_back(
        entry ? "A" : "B", std::string(cfop),
        conta.Kind == livro::ValueKind::Null ? KeyText() : KeyText(std::string(conta.Text)));
  }
  return found->second;
}

std::uint32_t EntryBuffer::StateOf(std::string_view state) {
  // A period's entries come from a few states: the last ones found are looked at first.
  for (std::size_t i = states_.size(); i-- > 0;) {
    if (states_[i] == state) return static_cast<std::uint32_t>(i);
  }
  states_.emplace_back(state);
  return static_cast<std::uint32_t>(states_.size() - 1);
}

struct StateSums {
  std::array<livro::SqlSum, kStateSums> Sums;
  livro::SqlSum St;
  livro::SqlSum Difal;
};

std::optional<livro::EntrySums> EntryBuffer::Sum(livro::SqlSumRule rule) const {
  const auto begin = rows_.begin();
  const auto end = rows_.end();
  livro::EntrySums sums;
  sums.Guard.Tested = tested_;
  const livro::SqlSum zero(rule);
  std::vector<std::array<livro::SqlSum, kTotalSums>> totals(groups_.size());
  std::vector<bool> groupUsed(groups_.size());
  std::vector<StateSums> states(states_.size());
  std::vector<bool> stateUsed(states_.size());
  for (auto& group : totals) group.fill(zero);
  for (auto& state : states) {
    state.Sums.fill(zero);
    state.St = zero;
    state.Difal = zero;
  }
  for (auto row = begin; row != end; ++row) {
    const bool entry = (row->Flags & kEntryRow) != 0;
    if ((row->Flags & kSuspectRow) != 0)
      (entry ? sums.Guard.EntriesSuspect : sums.Guard.ExitsSuspect) = true;
    const auto& amounts = row->Amounts;
    auto& total = totals[row->Group];
    groupUsed[row->Group] = true;
    for (std::size_t i = 0; i < kTotalSums; ++i) total[i].Add(amounts[i]);
    StateSums& state = states[row->State];
    stateUsed[row->State] = true;
    const auto& slots = entry ? kEntrySlots : kExitSlots;
    for (std::size_t i = 0; i < slots.size(); ++i)
      state.Sums[slots[i]].Add(amounts[kStateAmounts[i]]);
    state.St.Add(std::fabs(amounts[kBaseSt]) + std::fabs(amounts[kValorSt]));
    state.Difal.Add(std::fabs(amounts[kDifal]) + std::fabs(amounts[kFcp]));
  }

  // The groups in the order of the grouped queries: by their keys.
  std::vector<std::uint32_t> groupOrder;
  for (std::uint32_t g = 0; g < groups_.size(); ++g)
    if (groupUsed[g]) groupOrder.push_back(g);
  std::sort(groupOrder.begin(), groupOrder.end(),
            [&](std::uint32_t a, std::uint32_t b) { return groups_[a] < groups_[b]; });
  std::vector<std::uint32_t> stateOrder;
  for (std::uint32_t s = 0; s < states_.size(); ++s) {
    const StateSums& state = states[s];
    if (stateUsed[s] && (state.St.Value() > 0 || state.Difal.Value() > 0)) stateOrder.push_back(s);
  }
  std::sort(stateOrder.begin(), stateOrder.end(),
            [&](std::uint32_t a, std::uint32_t b) { return states_[a] < states_[b]; });

  std::vector<double> values;
  for (std::uint32_t g : groupOrder)
    for (const livro::SqlSum& sum : totals[g]) values.push_back(sum.Value());
  for (std::uint32_t s : stateOrder)
    for (const livro::SqlSum& sum : states[s].Sums) values.push_back(sum.Value());
  std::vector<double*> targets;
  targets.reserve(values.size());
  for (double& value : values) targets.push_back(&value);
  if (!SqlRoundCents(targets)) return std::nullopt;
  // The CFOP totals may sum up to the book's largest total; the sums by state as before.
  const std::size_t totalValues = groupOrder.size() * kTotalSums;
  for (std::size_t i = 0; i < values.size(); ++i)
    if (!WithinBook(values[i], i < totalValues ? kMaxBookTotal : kMaxStoredAmount))
      return std::nullopt;

  std::size_t next = 0;
  for (std::uint32_t g : groupOrder) {
    const auto& [origem, cfop, conta] = groups_[g];
    std::vector<TVariant> row{TVariant(origem), TVariant(cfop)};
    for (std::size_t i = 0; i < kTotalSums; ++i) row.emplace_back(values[next++]);
    row.push_back(conta ? TVariant(*conta) : TVariant());
    sums.Totals.push_back(std::move(row));
  }
  for (std::uint32_t s : stateOrder) {
    const StateSums& state = states[s];
    if (!WithinBook(state.St.Value()) || !WithinBook(state.Difal.Value())) return std::nullopt;
    std::vector<TVariant> row{TVariant(states_[s])};
    for (std::size_t i = 0; i < kStateSums; ++i) row.emplace_back(values[next++]);
    row.emplace_back(state.St.Value());
    row.emplace_back(state.Difal.Value());
    sums.States.push_back(std::move(row));
  }
  return sums;
}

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
struct KeptSumsPart {
  std::optional<KeptSums> Kept;
};

std::optional<KeptSums>& Kept() {
  return livro::CurrentRunContext().Part<KeptSumsPart>().Kept;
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
  EntryBuffer buffer;
  if (!buffer.Read(db, period)) return std::nullopt;
  return buffer.Sum(*rule);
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

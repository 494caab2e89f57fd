// SQLite's SUM rule, asked of the library once, and its ROUND, run in batches.
#include "host/fiscal/sql_sum.h"

#include <cmath>
#include <cstdint>
#include <string>

#include "host/db/database.h"

namespace {

// Sequences on which adding one after the other and compensated adding give different sums:
// large and small values of both signs with four decimals, as entries typed elsewhere hold.
std::vector<std::vector<double>> ProbeSequences() {
  // Plain adding gives 0 for the first sequence, because 1e16 + 1.0 rounds back to 1e16;
  // compensated adding keeps the lost 1.0 and gives 1. This sequence alone is enough to tell the
  // two rules apart.
  std::vector<std::vector<double>> sequences{{1e16, 1.0, -1e16}, {0.1, 0.2, 0.3, -0.6}};
  // The seed is fixed, so every run probes with the same numbers. It must not be zero: the shifts
  // and xors below would then yield zero for ever.
  std::uint64_t state = 88172645463325252ULL;
  auto next = [&state] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  const double magnitudes[] = {1e11, 12345.6789, 1.0, 0.0001};
  for (int s = 0; s < 4; ++s) {
    std::vector<double> values;
    for (int i = 0; i < 60; ++i) {
      // Gives 0 to 9999.9999 in steps of 0.0001, before the sign and magnitude are applied.
      const double units = static_cast<double>(next() % 100000000ULL) / 10000.0;
      const double sign = (next() & 1U) != 0 ? -1.0 : 1.0;
      values.push_back(sign * units * magnitudes[next() % 4] / 1000.0);
    }
    sequences.push_back(std::move(values));
  }
  return sequences;
}

double SumOf(const std::vector<double>& values, livro::SqlSumRule rule) {
  livro::SqlSum sum(rule);
  for (double v : values) sum.Add(v);
  return sum.Value();
}

std::optional<double> SqlSumOf(livro::Database& db, const std::vector<double>& values) {
  // `column1` is the name SQLite gives the first column of a VALUES list. Three values give
  // "VALUES (?), (?), (?)", bound in the order SumOf adds them.
  std::string sql = "SELECT SUM(column1) FROM (VALUES ";
  std::vector<TVariant> bound;
  for (std::size_t i = 0; i < values.size(); ++i) {
    sql += i == 0 ? "(?)" : ", (?)";
    bound.emplace_back(values[i]);
  }
  sql += ")";
  const auto rows = StoredRows(db, TSqlExpr(sql, bound), {});
  if (rows.size() != 1 || rows[0].size() != 1 || rows[0][0].GetKind() != TVariant::Kind::Float)
    return std::nullopt;
  return rows[0][0].AsFloat();
}

std::optional<livro::SqlSumRule> AskRule(livro::Database& db) {
  // Both rules start as candidates and a probe can only rule one out. The comparison is exact on
  // purpose: a sum that differs in its last bit already shows another way of adding.
  bool plain = true;
  bool compensated = true;
  for (const std::vector<double>& values : ProbeSequences()) {
    const std::optional<double> sql = SqlSumOf(db, values);
    if (!sql) return std::nullopt;
    plain = plain && SumOf(values, livro::SqlSumRule::Plain) == *sql;
    compensated = compensated && SumOf(values, livro::SqlSumRule::Compensated) == *sql;
  }
  // Plain is preferred should both rules have matched every probe.
  if (plain) return livro::SqlSumRule::Plain;
  if (compensated) return livro::SqlSumRule::Compensated;
  return std::nullopt;
}

// The calling thread's database in memory, for SQLite's own arithmetic.
livro::Database& Arithmetic() {
  // One connection per thread, opened at the thread's first use, so threads calling SqlRoundCents
  // do not share one.
  thread_local livro::Database db = livro::Database::OpenMemory();
  return db;
}

constexpr std::size_t kRoundBatch = 64;

const std::string& RoundSql() {
  // Built once with a fixed number of placeholders, so a short last batch runs the same statement
  // text as a full one.
  static const std::string sql = [] {
    std::string text = "SELECT ";
    for (std::size_t i = 0; i < kRoundBatch; ++i) text += i == 0 ? "round(?, 2)" : ", round(?, 2)";
    return text;
  }();
  return sql;
}

}  // namespace

void livro::SqlSum::Add(double value) {
  if (rule_ == livro::SqlSumRule::Plain) {
    sum_ += value;
    return;
  }
  const double s = sum_;
  const double t = s + value;
  // The bits lost in `t` are recovered by subtracting from the larger operand first. With s = 1e16
  // and value = 1.0, t is 1e16 and (s - t) + value puts 1.0 into `error_`.
  if (std::fabs(s) > std::fabs(value)) {
    error_ += (s - t) + value;
  } else {
    error_ += (value - t) + s;
  }
  sum_ = t;
}

double livro::SqlSum::Value() const {
  // Adding an infinity makes the correction NaN (infinity minus infinity); the bare sum is then
  // returned, so that the infinity is kept.
  if (rule_ == livro::SqlSumRule::Compensated && std::isfinite(error_)) return sum_ + error_;
  return sum_;
}

std::optional<livro::SqlSumRule> LinkedSqlSumRule() {
  // A nullopt answer is kept too: the probes are not repeated in this process.
  static const std::optional<livro::SqlSumRule> rule = AskRule(Arithmetic());
  return rule;
}

// Values are overwritten in place through their pointers, none of which may be null. On false,
// those handled before the failing result already hold their rounded value.
bool SqlRoundCents(std::vector<double*>& values) {
  livro::Database& db = Arithmetic();
  for (std::size_t start = 0; start < values.size(); start += kRoundBatch) {
    const std::size_t count = std::min(kRoundBatch, values.size() - start);
    // Always a full batch: 130 values go as 64, 64 and 2, and the last 62 slots of the third keep
    // default variants whose results are not read.
    std::vector<TVariant> bound(kRoundBatch);
    for (std::size_t i = 0; i < count; ++i) bound[i] = TVariant(*values[start + i]);
    const auto rows = StoredRows(db, TSqlExpr(RoundSql(), std::move(bound)), {});
    if (rows.size() != 1 || rows[0].size() != kRoundBatch) return false;
    for (std::size_t i = 0; i < count; ++i) {
      const TVariant& rounded = rows[0][i];
      if (rounded.GetKind() != TVariant::Kind::Float) return false;
      *values[start + i] = rounded.AsFloat();
    }
  }
  return true;
}

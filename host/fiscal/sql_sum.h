// SQLite's SUM and ROUND done in the program: the same additions in the same order give the
// same double as the SQL sum, for sums taken from rows read once.
#pragma once

#include <optional>
#include <vector>

namespace livro {

/// How the linked SQLite adds the reals of a SUM: one after the other, or compensated
/// (Kahan-Babuska-Neumaier, from SQLite 3.43).
enum class SqlSumRule { Plain, Compensated };

}  // namespace livro

/// The rule whose sums equal the linked SQLite's SUM on a set of sequences where the rules
/// differ, asked once a process (of a database in memory: the rule is the library's); nullopt
/// when neither does (the caller lets SQL sum).
std::optional<livro::SqlSumRule> LinkedSqlSumRule();

namespace livro {

/// A SUM of reals under a rule; Value() is what SUM returns once one real was added (0.0
/// before, as ROUND gives for SUM's integer 0 of no real).
class SqlSum {
 public:
  explicit SqlSum(SqlSumRule rule = SqlSumRule::Plain) : rule_(rule) {}
  void Add(double value);
  double Value() const;

 private:
  SqlSumRule rule_;
  double sum_ = 0.0;
  double error_ = 0.0;
};

}  // namespace livro

/// Rounds each value to two places with SQLite's own ROUND, in batches, on a database in memory
/// of the calling thread (it reads no table). False when a result was not a real.
bool SqlRoundCents(std::vector<double*>& values);

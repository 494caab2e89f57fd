// One query of the database check and how its rows become findings.
#pragma once

#include <string>
#include <vector>

#include "host/db/database.h"
#include "host/fiscal/check/check_finding.h"
#include "host/fiscal/check/check_scope.h"

namespace livro {

/// A check query. Its Body selects the rows of a relation F (KIND, K1..Kn, COLUNA, VALOR, TIPO,
/// D1..Dm): KIND the CheckKind as an integer, K1..Kn the values of the columns `Key` names,
/// COLUNA the column found, VALOR its value, TIPO its storage type, D1..Dm the details. The
/// scope's expressions (ScopeCtes) come first, then `Ctes` (each starting with ", ").
struct CheckQuery {
  std::string Table;               // the table its findings name
  std::vector<std::string> Key;    // the key columns of that table, K1..Kn
  std::vector<std::string> Reads;  // tables it reads: skipped when one is missing or incomplete
  TSqlExpr Ctes;
  TSqlExpr Body;
  int Details = 0;  // m
};

}  // namespace livro

/// The statement of the query over the scope: its relation F, numbered by kind.
TSqlExpr CheckQuerySql(const livro::CheckContext& c, const livro::CheckQuery& query);

/// Runs the query over the scope: for each kind found, its first kCheckListedPerKind findings
/// (in key order) and the total.
std::vector<livro::CheckGroup> RunCheckQuery(livro::Database& db, const livro::CheckContext& c,
                                             const livro::CheckQuery& query);

/// The rows of `table` (alias X) whose establishment is in the scope, with an extra condition
/// on X (empty: none).
TSqlExpr ScopeRowsOf(const std::string& table, const TSqlExpr& condition);

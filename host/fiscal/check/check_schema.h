// The tables and columns a print reads, and the ones a database lacks.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "host/db/database.h"
#include "host/fiscal/check/check_finding.h"

namespace livro {

/// A table the print reads and the columns of it that it reads.
struct CheckTable {
  std::string Name;
  std::vector<std::string> Columns;
};

}  // namespace livro

/// Name of the regime table of `state` (OPCAOICMS + state); the state must be two capitals.
std::string RegimeTableName(const std::string& state);

/// The tables a print reads; `state` adds its regime table (none when empty).
std::vector<livro::CheckTable> TablesReadByPrint(const std::string& state);

/// Whether `table` has `column` (names in capitals), beyond the columns a print needs.
bool HasOptionalColumn(livro::Database& db, const std::string& table, const std::string& column);

/// The missing tables and columns of `db` (MissingTable, MissingColumn; the regime table of a
/// state other than RS as StateWithoutRegimeTable), and in `incomplete` the names of the tables
/// that are missing or lack a column.
std::vector<livro::CheckFinding> FindMissingSchema(livro::Database& db, const std::string& state,
                                                   std::set<std::string>& incomplete);

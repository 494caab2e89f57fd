// What a check looks at: the establishments, the range of periods and the book's state; and the
// database it runs on (back end, tables found incomplete).
#pragma once

#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "host/base/date_time.h"
#include "host/db/database.h"

namespace livro {

struct CheckScope {
  /// Company and establishment codes; empty: every establishment of ESTAB.
  std::vector<std::pair<int, int>> Establishments;
  /// Periods that start in [From, To] are checked; none: every period.
  std::optional<TDateTime> From;
  std::optional<TDateTime> To;
  /// The book's own state: the regime table is OPCAOICMS + State.
  std::string State = "RS";
};

/// A scope on one database: the queries are written for its back end and read only the tables
/// it has complete.
struct CheckContext {
  CheckScope Scope;
  DbBackend Backend = DbBackend::Sqlite;
  /// Tables missing or lacking a column.
  std::set<std::string> Incomplete;
  /// LCTOFIS has an index that starts with CODIGOEMPRESA, CODIGOESTAB, DATALCTOFIS.
  bool EntryDateIndex = false;
  /// LCTOFIS has the column EXTEMPORANEO (late documents of an EFD import).
  bool LateColumn = false;
  bool Has(const std::string& table) const { return Incomplete.count(table) == 0; }
};

}  // namespace livro

/// The common table expressions of every check query, opening a WITH clause:
/// SCOPE_ESTAB (CODIGOEMPRESA, CODIGOESTAB) the establishments; SCOPE_PERIODO (CODIGOEMPRESA,
/// CODIGOESTAB, DATAINICIAL, DATAFINAL) their ICMS periods that start in the range, with valid
/// dates, ending on or after their start.
TSqlExpr ScopeCtes(const livro::CheckContext& c);

/// The LCTOFIS rows (alias L) a print reads, dated inside a period of SCOPE_PERIODO, and those
/// of the establishments whose date is not a valid date, that meet `condition` (on L). The
/// condition is tested first and the period only for the rows that meet it, so a condition few
/// rows meet makes a fast query.
TSqlExpr ScopeEntries(const livro::CheckContext& c, const std::string& condition);

/// The range bounds as stored dates (yyyy-mm-dd), the widest when not given.
std::string ScopeFromText(const livro::CheckScope& scope);
std::string ScopeToText(const livro::CheckScope& scope);

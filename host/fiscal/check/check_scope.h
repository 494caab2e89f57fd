// What a check looks at: the establishments, the range of periods and the book's state.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/base/date_time.h"
#include "host/db/database.h"

struct TkCheckScope {
  /// Company and establishment codes; empty: every establishment of ESTAB.
  std::vector<std::pair<int, int>> Establishments;
  /// Periods that start in [From, To] are checked; none: every period.
  std::optional<TDateTime> From;
  std::optional<TDateTime> To;
  /// The book's own state: the regime table is OPCAOICMS + State.
  std::string State = "RS";
};

/// The common table expressions of every check query, opening a WITH clause:
/// SCOPE_ESTAB (CODIGOEMPRESA, CODIGOESTAB) the establishments; SCOPE_PERIODO (CODIGOEMPRESA,
/// CODIGOESTAB, DATAINICIAL, DATAFINAL) their ICMS periods that start in the range, with valid
/// dates, ending on or after their start; with `entries`, also SCOPE_LCTO: the LCTOFIS rows a print
/// reads (dated inside a period of SCOPE_PERIODO) and the rows of the establishments whose date is
/// not a valid date.
TSqlExpr ScopeCtes(const TkCheckScope& scope, bool entries);

/// The range bounds as stored dates (yyyy-mm-dd), the widest when not given.
std::string ScopeFromText(const TkCheckScope& scope);
std::string ScopeToText(const TkCheckScope& scope);

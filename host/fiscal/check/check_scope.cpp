// The scope of a check as common table expressions with bound values.
#include "host/fiscal/check/check_scope.h"

#include <fmt/format.h>

#include "host/fiscal/check/check_sql.h"

namespace {

constexpr const char* kFirstDate = "0001-01-01";
constexpr const char* kLastDate = "9999-12-31";
constexpr int kTipoImpostoICMS = 1;

TSqlExpr EstablishmentsCte(const livro::CheckScope& scope) {
  if (scope.Establishments.empty()) {
    return "SCOPE_ESTAB (CODIGOEMPRESA, CODIGOESTAB) AS "
           "(SELECT CODIGOEMPRESA, CODIGOESTAB FROM ESTAB)";
  }
  TSqlExpr cte("SCOPE_ESTAB (CODIGOEMPRESA, CODIGOESTAB) AS (VALUES ");
  bool first = true;
  for (const auto& [empresa, estab] : scope.Establishments) {
    cte = cte + TSqlExpr(first ? "" : ", ") +
          TSqlExpr("(CAST(? AS INTEGER), CAST(? AS INTEGER))", {empresa, estab});
    first = false;
  }
  return cte + TSqlExpr(")");
}

// The ICMS periods of the range (alias P) with valid dates, ending on or after their start.
TSqlExpr PeriodCondition(const livro::CheckContext& c) {
  return TSqlExpr(fmt::format("P.TIPOIMPOSTO = {} AND P.DATAINICIAL >= ? AND P.DATAINICIAL <= ? "
                              "AND {} AND {} AND P.DATAFINAL >= P.DATAINICIAL",
                              kTipoImpostoICMS, CheckSqlIsDate(c.Backend, "P.DATAINICIAL"),
                              CheckSqlIsDate(c.Backend, "P.DATAFINAL")),
                  {TVariant(ScopeFromText(c.Scope)), TVariant(ScopeToText(c.Scope))});
}

}  // namespace

std::string ScopeFromText(const livro::CheckScope& scope) {
  return scope.From ? DateToISO(*scope.From) : kFirstDate;
}

std::string ScopeToText(const livro::CheckScope& scope) {
  return scope.To ? DateToISO(*scope.To) : kLastDate;
}

TSqlExpr ScopeCtes(const livro::CheckContext& c) {
  // RECURSIVE: some queries step through an index (PostgreSQL needs the word, SQLite allows it).
  return TSqlExpr("WITH RECURSIVE ") + EstablishmentsCte(c.Scope) +
         TSqlExpr(
             ", SCOPE_PERIODO AS (SELECT P.CODIGOEMPRESA, P.CODIGOESTAB, P.DATAINICIAL, "
             "P.DATAFINAL FROM PERIODOAPURADOFIS P JOIN SCOPE_ESTAB S "
             "ON S.CODIGOEMPRESA = P.CODIGOEMPRESA AND S.CODIGOESTAB = P.CODIGOESTAB WHERE ") +
         PeriodCondition(c) + TSqlExpr(")");
}

TSqlExpr ScopeEntries(const livro::CheckContext& c, const std::string& condition) {
  // For every establishment, LCTOFIS is read in its own order, and an entry's establishment is
  // looked up only for the entries that meet the condition; for a few, through their index. The
  // period is looked up in PERIODOAPURADOFIS by its key (SCOPE_PERIODO has no index).
  const std::string rows =
      c.Scope.Establishments.empty()
          ? "SELECT L.* FROM LCTOFIS L WHERE ({0}) AND EXISTS (SELECT 1 FROM SCOPE_ESTAB S "
            "WHERE S.CODIGOEMPRESA = L.CODIGOEMPRESA AND S.CODIGOESTAB = L.CODIGOESTAB)"
          : "SELECT L.* FROM SCOPE_ESTAB S JOIN LCTOFIS L ON L.CODIGOEMPRESA = S.CODIGOEMPRESA "
            "AND L.CODIGOESTAB = S.CODIGOESTAB WHERE ({0})";
  return TSqlExpr(fmt::format(
             fmt::runtime(rows +
                          " AND (NOT {1} OR EXISTS (SELECT 1 FROM PERIODOAPURADOFIS P "
                          "WHERE P.CODIGOEMPRESA = L.CODIGOEMPRESA "
                          "AND P.CODIGOESTAB = L.CODIGOESTAB AND P.DATAINICIAL <= L.DATALCTOFIS "
                          "AND L.DATALCTOFIS <= P.DATAFINAL AND "),
             condition, CheckSqlIsDate(c.Backend, "L.DATALCTOFIS"))) +
         PeriodCondition(c) + TSqlExpr("))");
}

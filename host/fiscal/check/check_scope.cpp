// The scope of a check as common table expressions with bound values.
#include "host/fiscal/check/check_scope.h"

#include <fmt/format.h>

#include "host/fiscal/check/check_sql.h"

namespace {

constexpr const char* kFirstDate = "0001-01-01";
constexpr const char* kLastDate = "9999-12-31";
constexpr int kTipoImpostoICMS = 1;

TSqlExpr EstablishmentsCte(const TkCheckScope& scope) {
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

}  // namespace

std::string ScopeFromText(const TkCheckScope& scope) {
  return scope.From ? DateToISO(*scope.From) : kFirstDate;
}

std::string ScopeToText(const TkCheckScope& scope) {
  return scope.To ? DateToISO(*scope.To) : kLastDate;
}

TSqlExpr ScopeCtes(const TkCheckScope& scope, bool entries) {
  TSqlExpr sql = TSqlExpr("WITH ") + EstablishmentsCte(scope);
  sql = sql +
        TSqlExpr(
            fmt::format(", SCOPE_PERIODO AS (SELECT P.CODIGOEMPRESA, P.CODIGOESTAB, P.DATAINICIAL, "
                        "P.DATAFINAL FROM PERIODOAPURADOFIS P JOIN SCOPE_ESTAB S "
                        "ON S.CODIGOEMPRESA = P.CODIGOEMPRESA AND S.CODIGOESTAB = P.CODIGOESTAB "
                        "WHERE P.TIPOIMPOSTO = {} AND P.DATAINICIAL >= ? AND P.DATAINICIAL <= ? "
                        "AND {} AND {} AND P.DATAFINAL >= P.DATAINICIAL)",
                        kTipoImpostoICMS, CheckSqlIsDate("P.DATAINICIAL"),
                        CheckSqlIsDate("P.DATAFINAL")),
            {TVariant(ScopeFromText(scope)), TVariant(ScopeToText(scope))});
  if (!entries) return sql;
  return sql + TSqlExpr(fmt::format(
                   ", SCOPE_LCTO AS (SELECT L.* FROM SCOPE_PERIODO P JOIN LCTOFIS L "
                   "ON L.CODIGOEMPRESA = P.CODIGOEMPRESA AND L.CODIGOESTAB = P.CODIGOESTAB "
                   "AND L.DATALCTOFIS >= P.DATAINICIAL AND L.DATALCTOFIS <= P.DATAFINAL "
                   "WHERE {0} "
                   "UNION ALL SELECT L.* FROM SCOPE_ESTAB S JOIN LCTOFIS L "
                   "ON L.CODIGOEMPRESA = S.CODIGOEMPRESA AND L.CODIGOESTAB = S.CODIGOESTAB "
                   "WHERE NOT {0})",
                   CheckSqlIsDate("L.DATALCTOFIS")));
}

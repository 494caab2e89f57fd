// Value rules of single rows, one query per table: the faulty rows are found in one pass and
// each faulty column becomes a finding.
#include "host/fiscal/check/value_rules.h"

#include <fmt/format.h>

#include <algorithm>

#include "host/fiscal/check/check_schema.h"
#include "host/fiscal/check/check_sql.h"

namespace {

// Amounts the book can print: up to 999.999.999.999,99 either way.
constexpr const char* kLargestAmount = "999999999999.99";
constexpr int kTipoLivro = 6;

// A faulty column: `Faulty` holds for the row (bare column names), `Details` are selected with
// the finding.
struct TkValueRule {
  TkCheckKind Kind;
  std::string Column;
  std::string Faulty;
  std::vector<std::string> Details;
};

TkValueRule DateRule(const std::string& column, bool nullable) {
  const std::string faulty = "NOT " + CheckSqlIsDate(column);
  return {TkCheckKind::InvalidDate,
          column,
          nullable ? fmt::format("({} IS NOT NULL AND {})", column, faulty) : faulty,
          {}};
}

TkValueRule IntegerRule(const std::string& column, bool nullable) {
  const std::string faulty = "NOT " + CheckSqlIsInteger(column);
  return {TkCheckKind::CodeNotInteger,
          column,
          nullable ? fmt::format("({} IS NOT NULL AND {})", column, faulty) : faulty,
          {}};
}

// Text in an amount column, and numbers beyond what the book prints (infinities among them).
std::vector<TkValueRule> AmountRules(const std::vector<std::string>& columns) {
  std::vector<TkValueRule> rules;
  for (const std::string& column : columns) {
    rules.push_back({TkCheckKind::AmountNotNumber,
                     column,
                     fmt::format("({} IS NOT NULL AND NOT {})", column, CheckSqlIsNumber(column)),
                     {}});
    rules.push_back(
        {TkCheckKind::AmountOutOfRange,
         column,
         fmt::format("({} AND ABS({}) > {})", CheckSqlIsNumber(column), column, kLargestAmount),
         {}});
  }
  return rules;
}

struct TkTableRules {
  std::string Table;
  std::vector<std::string> Key;
  TSqlExpr Rows;
  bool Entries = false;
  std::vector<TkValueRule> Rules;
};

void Append(std::vector<TkValueRule>& to, const std::vector<TkValueRule>& rules) {
  to.insert(to.end(), rules.begin(), rules.end());
}

// Rows of a table keyed by period start: those of the scope's periods, and those whose start is
// not a date (they could belong to any period).
TSqlExpr PeriodRows(const std::string& table) {
  return ScopeRowsOf(table, TSqlExpr(fmt::format("NOT {} OR EXISTS (SELECT 1 FROM SCOPE_PERIODO P "
                                                 "WHERE P.CODIGOEMPRESA = X.CODIGOEMPRESA "
                                                 "AND P.CODIGOESTAB = X.CODIGOESTAB "
                                                 "AND X.DATAINICIAL >= P.DATAINICIAL "
                                                 "AND X.DATAINICIAL <= P.DATAFINAL)",
                                                 CheckSqlIsDate("X.DATAINICIAL"))));
}

TkTableRules EntriesRules() {
  TkTableRules t{
      "LCTOFIS", {"CODIGOEMPRESA", "CODIGOESTAB", "ID"}, "SELECT * FROM SCOPE_LCTO", true, {}};
  t.Rules.push_back(DateRule("DATALCTOFIS", false));
  Append(t.Rules,
         AmountRules({"VALORCONTABIL", "BASEICMS", "VALORICMS", "ISENTASICMS", "OUTRASICMS",
                      "BASEICMSST", "VALORICMSST", "VALORDIFAL", "VALORFCP"}));
  t.Rules.push_back(
      {TkCheckKind::InvalidOrigin, "ORIGEM", "(ORIGEM IS NULL OR ORIGEM NOT IN ('A', 'B'))", {}});
  t.Rules.push_back(
      {TkCheckKind::InvalidCfop, "CODIGOCFOP", "NOT " + CheckSqlIsCfopCode("CODIGOCFOP"), {}});
  return t;
}

TkTableRules PeriodsRules(const TkCheckScope& scope) {
  TkTableRules t{
      "PERIODOAPURADOFIS",
      {"CODIGOEMPRESA", "CODIGOESTAB", "TIPOIMPOSTO", "DATAINICIAL"},
      ScopeRowsOf("PERIODOAPURADOFIS",
                  TSqlExpr(fmt::format("NOT {} OR (X.DATAINICIAL >= ? AND "
                                       "X.DATAINICIAL <= ?)",
                                       CheckSqlIsDate("X.DATAINICIAL")),
                           {TVariant(ScopeFromText(scope)), TVariant(ScopeToText(scope))})),
      false,
      {}};
  t.Rules = {DateRule("DATAINICIAL", false), DateRule("DATAFINAL", false),
             IntegerRule("TIPOIMPOSTO", false)};
  t.Rules.push_back({TkCheckKind::PeriodEndsBeforeStart,
                     "DATAFINAL",
                     fmt::format("({} AND {} AND DATAFINAL < DATAINICIAL)",
                                 CheckSqlIsDate("DATAINICIAL"), CheckSqlIsDate("DATAFINAL")),
                     {"DATAINICIAL"}});
  return t;
}

TkTableRules SummaryRules() {
  TkTableRules t{"APURACAOICMS",
                 {"CODIGOEMPRESA", "CODIGOESTAB", "DATAINICIAL", "CLASSIF", "CODIGO"},
                 PeriodRows("APURACAOICMS"),
                 false,
                 {DateRule("DATAINICIAL", false), IntegerRule("CLASSIF", false),
                  IntegerRule("CODIGO", false)}};
  Append(t.Rules, AmountRules({"VALOR"}));
  return t;
}

TkTableRules ToCollectRules() {
  TkTableRules t{"ICMSRECOLHER",
                 {"CODIGOEMPRESA", "CODIGOESTAB", "DATAINICIAL", "ORDEM"},
                 PeriodRows("ICMSRECOLHER"),
                 false,
                 {DateRule("DATAINICIAL", false), DateRule("DATAVENCIMENTO", false),
                  IntegerRule("ORDEM", false)}};
  Append(t.Rules, AmountRules({"VALORPROPRIO", "VALORST"}));
  return t;
}

TkTableRules OverdueRules() {
  TkTableRules t{"DEBITOVENCIDO",
                 {"CODIGOEMPRESA", "CODIGOESTAB", "DATAINICIAL", "DIAVENCIMENTO"},
                 PeriodRows("DEBITOVENCIDO"),
                 false,
                 {DateRule("DATAINICIAL", false), IntegerRule("DIAVENCIMENTO", false)}};
  Append(t.Rules, AmountRules({"VALORPROPRIO"}));
  return t;
}

TkTableRules EstablishmentRules() {
  return {"ESTAB",
          {"CODIGOEMPRESA", "CODIGOESTAB"},
          ScopeRowsOf("ESTAB", {}),
          false,
          {DateRule("DATAINICIOATIV", true), DateRule("DATAENCERATIV", true),
           IntegerRule("TIPOINSCR", false)}};
}

TkTableRules RegimeRules(const std::string& state) {
  const std::string date = "DATAICMS" + state;
  QuoteIdentifier(date);  // raises for a name that is not an identifier
  return {RegimeTableName(state),
          {"CODIGOEMPRESA", "CODIGOESTAB", date},
          ScopeRowsOf(QuoteIdentifier(RegimeTableName(state)), {}),
          false,
          {DateRule(date, false), IntegerRule("REGIMEAPURACAO", false),
           IntegerRule("TIPOESTABELECIMENTO", false)}};
}

TSqlExpr BookRows(const std::string& table) {
  return ScopeRowsOf(table, TSqlExpr(fmt::format("X.TIPOLIVRO = {}", kTipoLivro)));
}

TkTableRules BookSetupRules() {
  TkTableRules t{"CONTROLELIVRO",
                 {"CODIGOEMPRESA", "CODIGOESTAB", "TIPOLIVRO"},
                 BookRows("CONTROLELIVRO"),
                 false,
                 {IntegerRule("FOLHAFINAL", false), IntegerRule("LIVROINICIAL", false),
                  IntegerRule("FOLHAINICIAL", false)}};
  const std::string integers =
      CheckSqlIsInteger("FOLHAINICIAL") + " AND " + CheckSqlIsInteger("FOLHAFINAL");
  t.Rules.push_back({TkCheckKind::FirstSheetAfterLast,
                     "FOLHAINICIAL",
                     fmt::format("({} AND FOLHAINICIAL > FOLHAFINAL)", integers),
                     {"FOLHAFINAL"}});
  t.Rules.push_back({TkCheckKind::LastSheetBelowOne,
                     "FOLHAFINAL",
                     fmt::format("({} AND FOLHAFINAL < 1)", CheckSqlIsInteger("FOLHAFINAL")),
                     {}});
  t.Rules.push_back({TkCheckKind::EmptySheetCaption,
                     "TEXTOFOLHA",
                     "(TEXTOFOLHA IS NULL OR TRIM(CAST(TEXTOFOLHA AS TEXT)) = '')",
                     {}});
  return t;
}

TkTableRules StoredNumberingRules() {
  return {"CONTROLELIVROPERIODO",
          {"CODIGOEMPRESA", "CODIGOESTAB", "TIPOLIVRO", "DATAINICIAL"},
          BookRows("CONTROLELIVROPERIODO"),
          false,
          {DateRule("DATAINICIAL", false), DateRule("DATAFINAL", false),
           IntegerRule("NUMLIVRO", false), IntegerRule("NUMLIVROINICIAL", true),
           IntegerRule("FOLHAINICIAL", false), IntegerRule("FOLHAFINAL", false)}};
}

TkTableRules ObservationRules() {
  return {
      "CONTROLELIVROOBS",
      {"CODIGOEMPRESA", "CODIGOESTAB", "TIPOLIVRO", "DATAINICIAL", "SEQ"},
      BookRows("CONTROLELIVROOBS"),
      false,
      {DateRule("DATAINICIAL", false), DateRule("DATAFINAL", false), IntegerRule("SEQ", false)}};
}

std::string SelectKey(const std::vector<std::string>& key) {
  std::string text;
  for (const std::string& column : key) text += ", " + column;
  return text;
}

// BAD holds the faulty rows once; each rule selects its findings from it.
TkCheckQuery QueryOf(const TkTableRules& t) {
  std::size_t details = 0;
  for (const TkValueRule& rule : t.Rules) details = std::max(details, rule.Details.size());

  std::string anyFaulty;
  for (const TkValueRule& rule : t.Rules) {
    anyFaulty += (anyFaulty.empty() ? "" : " OR ") + rule.Faulty;
  }
  std::string body;
  for (const TkValueRule& rule : t.Rules) {
    std::string detailColumns;
    for (std::size_t d = 0; d < details; ++d) {
      detailColumns += ", " + (d < rule.Details.size() ? rule.Details[d] : std::string("NULL"));
    }
    body += fmt::format("{}SELECT {}{}, '{}', CAST({} AS TEXT), {}{} FROM BAD WHERE {}",
                        body.empty() ? "" : " UNION ALL ", static_cast<int>(rule.Kind),
                        SelectKey(t.Key), rule.Column, rule.Column,
                        CheckSqlStorageType(rule.Column), detailColumns, rule.Faulty);
  }

  TkCheckQuery query;
  query.Table = t.Table;
  query.Key = t.Key;
  query.Reads = {t.Table};
  if (t.Entries) query.Reads.push_back("LCTOFIS");
  query.Entries = t.Entries;
  query.Ctes = TSqlExpr(", BAD AS (SELECT DISTINCT * FROM (") + t.Rows +
               TSqlExpr(fmt::format(") R WHERE {})", anyFaulty));
  query.Body = TSqlExpr(body);
  query.Details = static_cast<int>(details);
  return query;
}

}  // namespace

std::vector<TkCheckQuery> ValueQueries(const TkCheckScope& scope, bool withRegime) {
  std::vector<TkTableRules> tables = {
      EntriesRules(),   PeriodsRules(scope),    SummaryRules(),
      ToCollectRules(), OverdueRules(),         EstablishmentRules(),
      BookSetupRules(), StoredNumberingRules(), ObservationRules()};
  if (withRegime) tables.push_back(RegimeRules(scope.State));
  std::vector<TkCheckQuery> queries;
  for (const TkTableRules& t : tables) queries.push_back(QueryOf(t));
  return queries;
}

// Value rules of single rows, one query per table: the faulty rows are found in one pass and
// each faulty column becomes a finding.
#include "host/fiscal/check/value_rules.h"

#include <fmt/format.h>

#include <algorithm>

#include "host/fiscal/book_type.h"
#include "host/fiscal/check/check_schema.h"
#include "host/fiscal/check/check_sql.h"
#include "host/fiscal/check/entry_sets.h"

namespace {

// Amounts the book can print: up to 999.999.999.999,99 either way.
constexpr const char* kLargestAmount = "999999999999.99";
constexpr int kTipoLivro = livro::kTipoLivroApuracaoIcms;

// A faulty column: `Faulty` holds for the row (bare column names), `Details` are selected with
// the finding.
struct TkValueRule {
  TkCheckKind Kind;
  std::string Column;
  std::string Faulty;
  std::vector<std::string> Details;
};

TkValueRule DateRule(const TkCheckContext& c, const std::string& column, bool nullable) {
  const std::string faulty = "NOT " + CheckSqlIsDate(c.Backend, column);
  return {TkCheckKind::InvalidDate,
          column,
          nullable ? fmt::format("({} IS NOT NULL AND {})", column, faulty) : faulty,
          {}};
}

TkValueRule IntegerRule(const TkCheckContext& c, const std::string& column, bool nullable) {
  const std::string faulty = "NOT " + CheckSqlIsInteger(c.Backend, column);
  return {TkCheckKind::CodeNotInteger,
          column,
          nullable ? fmt::format("({} IS NOT NULL AND {})", column, faulty) : faulty,
          {}};
}

// Text in an amount column, and numbers beyond what the book prints (infinities among them).
std::vector<TkValueRule> AmountRules(const TkCheckContext& c,
                                     const std::vector<std::string>& columns) {
  std::vector<TkValueRule> rules;
  for (const std::string& column : columns) {
    rules.push_back(
        {TkCheckKind::AmountNotNumber,
         column,
         fmt::format("({} IS NOT NULL AND NOT {})", column, CheckSqlIsNumber(c.Backend, column)),
         {}});
    rules.push_back({TkCheckKind::AmountOutOfRange,
                     column,
                     // Not ABS: the smallest integer has no absolute value (an SQL error).
                     fmt::format("({0} AND ({1} > {2} OR {1} < -{2}))",
                                 CheckSqlIsNumber(c.Backend, column), column, kLargestAmount),
                     {}});
  }
  return rules;
}

// Rows: the rows to check (alias R); with Prefiltered, only rows that may be faulty, so that
// the rules need not be tested on the others first.
struct TkTableRules {
  std::string Table;
  std::vector<std::string> Key;
  TSqlExpr Rows;
  bool Prefiltered = false;
  std::vector<TkValueRule> Rules;
  std::vector<std::string> Reads = {};  // other tables it reads
  TSqlExpr Ctes = {};                   // expressions Rows uses
};

void Append(std::vector<TkValueRule>& to, const std::vector<TkValueRule>& rules) {
  to.insert(to.end(), rules.begin(), rules.end());
}

// Rows of a table keyed by period start: those of the scope's periods, and those whose start is
// not a date (they could belong to any period).
TSqlExpr PeriodRows(const TkCheckContext& c, const std::string& table) {
  return ScopeRowsOf(table, TSqlExpr(fmt::format("NOT {} OR EXISTS (SELECT 1 FROM SCOPE_PERIODO P "
                                                 "WHERE P.CODIGOEMPRESA = X.CODIGOEMPRESA "
                                                 "AND P.CODIGOESTAB = X.CODIGOESTAB "
                                                 "AND X.DATAINICIAL >= P.DATAINICIAL "
                                                 "AND X.DATAINICIAL <= P.DATAFINAL)",
                                                 CheckSqlIsDate(c.Backend, "X.DATAINICIAL"))));
}

const std::vector<std::string>& EntryAmounts() {
  static const std::vector<std::string> columns = {"VALORCONTABIL", "BASEICMS",   "VALORICMS",
                                                   "ISENTASICMS",   "OUTRASICMS", "BASEICMSST",
                                                   "VALORICMSST",   "VALORDIFAL", "VALORFCP"};
  return columns;
}

// The entries' rules in three queries that read LCTOFIS each (at once, on connections of their
// own): the amounts, the origin and code, the date. Each kind of finding comes from one of them
// alone, so that its findings are listed in the same order as by one query; and each query's
// rows are all the rows its rules could find: the entries of the scope that may break them.
TkTableRules EntryRules(TSqlExpr rows) {
  return {"LCTOFIS", {"CODIGOEMPRESA", "CODIGOESTAB", "ID"}, std::move(rows), true, {}};
}

// Amounts that may not be numbers within range.
TkTableRules EntryAmountRules(const TkCheckContext& c) {
  std::vector<std::string> amounts;
  for (const std::string& column : EntryAmounts()) amounts.push_back("L." + column);
  TkTableRules t =
      EntryRules(ScopeEntries(c, CheckSqlAmountsSuspect(c.Backend, amounts, kLargestAmount)));
  t.Rules = AmountRules(c, EntryAmounts());
  return t;
}

// An entry ('A') under a code of exits (first digit 5, 6 or 7), or an exit ('B') under a code of
// entries (1, 2 or 3).
std::string CfopAgainstOrigin(const std::string& origin, const std::string& code) {
  const std::string first = fmt::format("SUBSTR(CAST({} AS TEXT), 1, 1)", code);
  return fmt::format(
      "(({0} = 'A' AND {1} IN ('5', '6', '7')) OR ({0} = 'B' AND {1} IN ('1', "
      "'2', '3')))",
      origin, first);
}

// A name the book and the terms print, empty or null.
TkValueRule NameRule(const std::string& column) {
  return {TkCheckKind::NameMissing,
          column,
          fmt::format("({0} IS NULL OR TRIM(CAST({0} AS TEXT)) = '')", column),
          {}};
}

// A stored text the book prints, with invisible or control characters.
TkValueRule InvisibleRule(const TkCheckContext& c, const std::string& column) {
  return {TkCheckKind::InvisibleCharacter, column, CheckSqlHasInvisible(c.Backend, column), {}};
}

// An origin other than 'A' and 'B', a code that is not one of CFOP's well-formed codes (or,
// without CFOP, not of 4 or 7 digits).
TkTableRules EntryCodeRules(const TkCheckContext& c) {
  const std::string code =
      c.Has("CFOP")
          ? "(L.CODIGOCFOP IS NULL OR L.CODIGOCFOP NOT IN (SELECT CODIGOCFOP FROM CFOP_OK))"
          : "NOT " + CheckSqlIsCfopCode(c.Backend, "L.CODIGOCFOP");
  TkTableRules t = EntryRules(
      ScopeEntries(c, fmt::format("L.ORIGEM IS NULL OR L.ORIGEM NOT IN ('A', 'B') OR {} OR {}",
                                  code, CfopAgainstOrigin("L.ORIGEM", "L.CODIGOCFOP"))));
  if (c.Has("CFOP")) {
    t.Reads.push_back("CFOP");
    t.Ctes = TSqlExpr(CfopOkCte(c));
  }
  t.Rules.push_back(
      {TkCheckKind::InvalidOrigin, "ORIGEM", "(ORIGEM IS NULL OR ORIGEM NOT IN ('A', 'B'))", {}});
  t.Rules.push_back({TkCheckKind::InvalidCfop,
                     "CODIGOCFOP",
                     "NOT " + CheckSqlIsCfopCode(c.Backend, "CODIGOCFOP"),
                     {}});
  t.Rules.push_back({TkCheckKind::CfopAgainstOrigin,
                     "CODIGOCFOP",
                     fmt::format("({} AND {})", CheckSqlIsCfopCode(c.Backend, "CODIGOCFOP"),
                                 CfopAgainstOrigin("ORIGEM", "CODIGOCFOP")),
                     {"ORIGEM"}});
  return t;
}

// The entries of the scope's establishments whose date is not a date (they could belong to any
// period).
TkTableRules EntryDateRules(const TkCheckContext& c) {
  TkTableRules t = EntryRules(TSqlExpr(InvalidEntryDates(c)));
  t.Ctes = TSqlExpr(InvalidEntryDatesCtes(c));
  t.Rules.push_back(DateRule(c, "DATALCTOFIS", false));
  return t;
}

TkTableRules PeriodsRules(const TkCheckContext& c) {
  TkTableRules t{
      "PERIODOAPURADOFIS",
      {"CODIGOEMPRESA", "CODIGOESTAB", "TIPOIMPOSTO", "DATAINICIAL"},
      ScopeRowsOf("PERIODOAPURADOFIS",
                  TSqlExpr(fmt::format("NOT {} OR (X.DATAINICIAL >= ? AND "
                                       "X.DATAINICIAL <= ?)",
                                       CheckSqlIsDate(c.Backend, "X.DATAINICIAL")),
                           {TVariant(ScopeFromText(c.Scope)), TVariant(ScopeToText(c.Scope))})),
      false,
      {}};
  t.Rules = {DateRule(c, "DATAINICIAL", false), DateRule(c, "DATAFINAL", false),
             IntegerRule(c, "TIPOIMPOSTO", false)};
  t.Rules.push_back({TkCheckKind::PeriodEndsBeforeStart,
                     "DATAFINAL",
                     fmt::format("({} AND {} AND DATAFINAL < DATAINICIAL)",
                                 CheckSqlIsDate(c.Backend, "DATAINICIAL"),
                                 CheckSqlIsDate(c.Backend, "DATAFINAL")),
                     {"DATAINICIAL"}});
  return t;
}

TkTableRules SummaryRules(const TkCheckContext& c) {
  TkTableRules t{"APURACAOICMS",
                 {"CODIGOEMPRESA", "CODIGOESTAB", "DATAINICIAL", "CLASSIF", "CODIGO"},
                 PeriodRows(c, "APURACAOICMS"),
                 false,
                 {DateRule(c, "DATAINICIAL", false), IntegerRule(c, "CLASSIF", false),
                  IntegerRule(c, "CODIGO", false), InvisibleRule(c, "DESCRICAO")}};
  Append(t.Rules, AmountRules(c, {"VALOR"}));
  return t;
}

TkTableRules ToCollectRules(const TkCheckContext& c) {
  TkTableRules t{"ICMSRECOLHER",
                 {"CODIGOEMPRESA", "CODIGOESTAB", "DATAINICIAL", "ORDEM"},
                 PeriodRows(c, "ICMSRECOLHER"),
                 false,
                 {DateRule(c, "DATAINICIAL", false), DateRule(c, "DATAVENCIMENTO", false),
                  IntegerRule(c, "ORDEM", false)}};
  Append(t.Rules, AmountRules(c, {"VALORPROPRIO", "VALORST"}));
  return t;
}

TkTableRules OverdueRules(const TkCheckContext& c) {
  TkTableRules t{"DEBITOVENCIDO",
                 {"CODIGOEMPRESA", "CODIGOESTAB", "DATAINICIAL", "DIAVENCIMENTO"},
                 PeriodRows(c, "DEBITOVENCIDO"),
                 false,
                 {DateRule(c, "DATAINICIAL", false), IntegerRule(c, "DIAVENCIMENTO", false)}};
  Append(t.Rules, AmountRules(c, {"VALORPROPRIO"}));
  return t;
}

TkTableRules EstablishmentRules(const TkCheckContext& c) {
  return {"ESTAB",
          {"CODIGOEMPRESA", "CODIGOESTAB"},
          ScopeRowsOf("ESTAB", {}),
          false,
          {DateRule(c, "DATAINICIOATIV", true), DateRule(c, "DATAENCERATIV", true),
           IntegerRule(c, "TIPOINSCR", false), NameRule("NOMEESTAB"), InvisibleRule(c, "NOMEESTAB"),
           InvisibleRule(c, "ENDERECO"), InvisibleRule(c, "MUNICIPIO")}};
}

TkTableRules CompanyRules(const TkCheckContext& c) {
  return {"EMPRESA",
          {"CODIGOEMPRESA"},
          TSqlExpr("SELECT X.* FROM EMPRESA X WHERE X.CODIGOEMPRESA IN "
                   "(SELECT CODIGOEMPRESA FROM SCOPE_ESTAB)"),
          false,
          {NameRule("NOMEEMPRESA"), InvisibleRule(c, "NOMEEMPRESA"),
           InvisibleRule(c, "NOMERESPONSAVEL")}};
}

TkTableRules RegimeRules(const TkCheckContext& c) {
  const std::string& state = c.Scope.State;
  const std::string date = "DATAICMS" + state;
  const std::string table = RegimeTableName(state);
  // Raise for a name that is not an identifier; the names go unquoted, as the schema creates
  // them (PostgreSQL folds them to lower case).
  QuoteIdentifier(date);
  QuoteIdentifier(table);
  return {table,
          {"CODIGOEMPRESA", "CODIGOESTAB", date},
          ScopeRowsOf(table, {}),
          false,
          {DateRule(c, date, false), IntegerRule(c, "REGIMEAPURACAO", false),
           IntegerRule(c, "TIPOESTABELECIMENTO", false)}};
}

TSqlExpr BookRows(const std::string& table) {
  return ScopeRowsOf(table, TSqlExpr(fmt::format("X.TIPOLIVRO = {}", kTipoLivro)));
}

TkTableRules BookSetupRules(const TkCheckContext& c) {
  TkTableRules t{"CONTROLELIVRO",
                 {"CODIGOEMPRESA", "CODIGOESTAB", "TIPOLIVRO"},
                 BookRows("CONTROLELIVRO"),
                 false,
                 {IntegerRule(c, "FOLHAFINAL", false), IntegerRule(c, "LIVROINICIAL", false),
                  IntegerRule(c, "FOLHAINICIAL", false)}};
  const std::string integers = CheckSqlIsInteger(c.Backend, "FOLHAINICIAL") + " AND " +
                               CheckSqlIsInteger(c.Backend, "FOLHAFINAL");
  t.Rules.push_back({TkCheckKind::FirstSheetAfterLast,
                     "FOLHAINICIAL",
                     fmt::format("({} AND FOLHAINICIAL > FOLHAFINAL)", integers),
                     {"FOLHAFINAL"}});
  t.Rules.push_back(
      {TkCheckKind::LastSheetBelowOne,
       "FOLHAFINAL",
       fmt::format("({} AND FOLHAFINAL < 1)", CheckSqlIsInteger(c.Backend, "FOLHAFINAL")),
       {}});
  t.Rules.push_back({TkCheckKind::EmptySheetCaption,
                     "TEXTOFOLHA",
                     "(TEXTOFOLHA IS NULL OR TRIM(CAST(TEXTOFOLHA AS TEXT)) = '')",
                     {}});
  return t;
}

TkTableRules StoredNumberingRules(const TkCheckContext& c) {
  return {"CONTROLELIVROPERIODO",
          {"CODIGOEMPRESA", "CODIGOESTAB", "TIPOLIVRO", "DATAINICIAL"},
          BookRows("CONTROLELIVROPERIODO"),
          false,
          {DateRule(c, "DATAINICIAL", false), DateRule(c, "DATAFINAL", false),
           IntegerRule(c, "NUMLIVRO", false), IntegerRule(c, "NUMLIVROINICIAL", true),
           IntegerRule(c, "FOLHAINICIAL", false), IntegerRule(c, "FOLHAFINAL", false)}};
}

TkTableRules ObservationRules(const TkCheckContext& c) {
  return {"CONTROLELIVROOBS",
          {"CODIGOEMPRESA", "CODIGOESTAB", "TIPOLIVRO", "DATAINICIAL", "SEQ"},
          BookRows("CONTROLELIVROOBS"),
          false,
          {DateRule(c, "DATAINICIAL", false), DateRule(c, "DATAFINAL", false),
           IntegerRule(c, "SEQ", false), InvisibleRule(c, "TEXTO")}};
}

std::string SelectKey(const std::vector<std::string>& key) {
  std::string text;
  for (const std::string& column : key) text += ", " + column;
  return text;
}

// BAD holds the faulty rows once; each rule selects its findings from it.
TkCheckQuery QueryOf(const TkCheckContext& c, const TkTableRules& t) {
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
      // As text in every branch, so that the branches' types agree on PostgreSQL too.
      detailColumns += ", " + (d < rule.Details.size() ? CheckSqlText(c.Backend, rule.Details[d])
                                                       : std::string("NULL"));
    }
    body += fmt::format("{}SELECT {}{}, '{}', {}, {}{} FROM BAD WHERE {}",
                        body.empty() ? "" : " UNION ALL ", static_cast<int>(rule.Kind),
                        SelectKey(t.Key), rule.Column, CheckSqlText(c.Backend, rule.Column),
                        CheckSqlStorageType(c.Backend, rule.Column), detailColumns, rule.Faulty);
  }

  TkCheckQuery query;
  query.Table = t.Table;
  query.Key = t.Key;
  query.Reads = {t.Table};
  query.Reads.insert(query.Reads.end(), t.Reads.begin(), t.Reads.end());
  query.Ctes = t.Ctes + TSqlExpr(", BAD AS (SELECT DISTINCT * FROM (") + t.Rows +
               TSqlExpr(t.Prefiltered ? ") R)" : fmt::format(") R WHERE {})", anyFaulty));
  query.Body = TSqlExpr(body);
  query.Details = static_cast<int>(details);
  return query;
}

}  // namespace

std::vector<TkCheckQuery> ValueQueries(const TkCheckContext& c, bool withRegime) {
  std::vector<TkTableRules> tables = {
      EntryAmountRules(c), EntryCodeRules(c),       EntryDateRules(c),   PeriodsRules(c),
      SummaryRules(c),     ToCollectRules(c),       OverdueRules(c),     EstablishmentRules(c),
      BookSetupRules(c),   StoredNumberingRules(c), ObservationRules(c), CompanyRules(c)};
  if (withRegime) tables.push_back(RegimeRules(c));
  std::vector<TkCheckQuery> queries;
  for (const TkTableRules& t : tables) queries.push_back(QueryOf(c, t));
  return queries;
}

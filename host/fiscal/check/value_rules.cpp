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
struct ValueRule {
  livro::CheckKind Kind;
  std::string Column;
  std::string Faulty;
  std::vector<std::string> Details;
};

ValueRule DateRule(const livro::CheckContext& c, const std::string& column, bool nullable) {
  const std::string faulty = "NOT " + CheckSqlIsDate(c.Backend, column);
  return {livro::CheckKind::InvalidDate,
          column,
          nullable ? fmt::format("({} IS NOT NULL AND {})", column, faulty) : faulty,
          {}};
}

ValueRule IntegerRule(const livro::CheckContext& c, const std::string& column, bool nullable) {
  const std::string faulty = "NOT " + CheckSqlIsInteger(c.Backend, column);
  return {livro::CheckKind::CodeNotInteger,
          column,
          nullable ? fmt::format("({} IS NOT NULL AND {})", column, faulty) : faulty,
          {}};
}

// Text in an amount column, and numbers beyond what the book prints (infinities among them).
std::vector<ValueRule> AmountRules(const livro::CheckContext& c,
                                   const std::vector<std::string>& columns) {
  std::vector<ValueRule> rules;
  for (const std::string& column : columns) {
    rules.push_back(
        {livro::CheckKind::AmountNotNumber,
         column,
         fmt::format("({} IS NOT NULL AND NOT {})", column, CheckSqlIsNumber(c.Backend, column)),
         {}});
    rules.push_back({livro::CheckKind::AmountOutOfRange,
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
struct TableRules {
  std::string Table;
  std::vector<std::string> Key;
  TSqlExpr Rows;
  bool Prefiltered = false;
  std::vector<ValueRule> Rules;
  std::vector<std::string> Reads = {};  // other tables it reads
  TSqlExpr Ctes = {};                   // expressions Rows uses
};

void Append(std::vector<ValueRule>& to, const std::vector<ValueRule>& rules) {
  to.insert(to.end(), rules.begin(), rules.end());
}

// Rows of a table keyed by period start: those of the scope's periods, and those whose start is
// not a date (they could belong to any period).
TSqlExpr PeriodRows(const livro::CheckContext& c, const std::string& table) {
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
TableRules EntryRules(TSqlExpr rows) {
  return {"LCTOFIS", {"CODIGOEMPRESA", "CODIGOESTAB", "ID"}, std::move(rows), true, {}};
}

// Amounts that may not be numbers within range.
TableRules EntryAmountRules(const livro::CheckContext& c) {
  std::vector<std::string> amounts;
  for (const std::string& column : EntryAmounts()) amounts.push_back("L." + column);
  TableRules t =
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
ValueRule NameRule(const std::string& column) {
  return {livro::CheckKind::NameMissing,
          column,
          fmt::format("({0} IS NULL OR TRIM(CAST({0} AS TEXT)) = '')", column),
          {}};
}

// A stored text the book prints, with invisible or control characters.
ValueRule InvisibleRule(const livro::CheckContext& c, const std::string& column) {
  return {
      livro::CheckKind::InvisibleCharacter, column, CheckSqlHasInvisible(c.Backend, column), {}};
}

// An origin other than 'A' and 'B', a code that is not one of CFOP's well-formed codes (or,
// without CFOP, not of 4 or 7 digits).
TableRules EntryCodeRules(const livro::CheckContext& c) {
  const std::string code =
      c.Has("CFOP")
          ? "(L.CODIGOCFOP IS NULL OR L.CODIGOCFOP NOT IN (SELECT CODIGOCFOP FROM CFOP_OK))"
          : "NOT " + CheckSqlIsCfopCode(c.Backend, "L.CODIGOCFOP");
  TableRules t = EntryRules(
      ScopeEntries(c, fmt::format("L.ORIGEM IS NULL OR L.ORIGEM NOT IN ('A', 'B') OR {} OR {}",
                                  code, CfopAgainstOrigin("L.ORIGEM", "L.CODIGOCFOP"))));
  if (c.Has("CFOP")) {
    t.Reads.push_back("CFOP");
    t.Ctes = TSqlExpr(CfopOkCte(c));
  }
  t.Rules.push_back({livro::CheckKind::InvalidOrigin,
                     "ORIGEM",
                     "(ORIGEM IS NULL OR ORIGEM NOT IN ('A', 'B'))",
                     {}});
  t.Rules.push_back({livro::CheckKind::InvalidCfop,
                     "CODIGOCFOP",
                     "NOT " + CheckSqlIsCfopCode(c.Backend, "CODIGOCFOP"),
                     {}});
  t.Rules.push_back({livro::CheckKind::CfopAgainstOrigin,
                     "CODIGOCFOP",
                     fmt::format("({} AND {})", CheckSqlIsCfopCode(c.Backend, "CODIGOCFOP"),
                                 CfopAgainstOrigin("ORIGEM", "CODIGOCFOP")),
                     {"ORIGEM"}});
  return t;
}

// The entries of the scope's establishments whose date is not a date (they could belong to any
// period).
TableRules EntryDateRules(const livro::CheckContext& c) {
  TableRules t = EntryRules(TSqlExpr(InvalidEntryDates(c)));
  t.Ctes = TSqlExpr(InvalidEntryDatesCtes(c));
  t.Rules.push_back(DateRule(c, "DATALCTOFIS", false));
  return t;
}

TableRules PeriodsRules(const livro::CheckContext& c) {
  TableRules t{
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
  t.Rules.push_back({livro::CheckKind::PeriodEndsBeforeStart,
                     "DATAFINAL",
                     fmt::format("({} AND {} AND DATAFINAL < DATAINICIAL)",
                                 CheckSqlIsDate(c.Backend, "DATAINICIAL"),
                                 CheckSqlIsDate(c.Backend, "DATAFINAL")),
                     {"DATAINICIAL"}});
  return t;
}

TableRules SummaryRules(const livro::CheckContext& c) {
  TableRules t{"APURACAOICMS",
               {"CODIGOEMPRESA", "CODIGOESTAB", "DATAINICIAL", "CLASSIF", "CODIGO"},
               PeriodRows(c, "APURACAOICMS"),
               false,
               {DateRule(c, "DATAINICIAL", false), IntegerRule(c, "CLASSIF", false),
                IntegerRule(c, "CODIGO", false), InvisibleRule(c, "DESCRICAO")}};
  Append(t.Rules, AmountRules(c, {"VALOR"}));
  return t;
}

TableRules ToCollectRules(const livro::CheckContext& c) {
  TableRules t{"ICMSRECOLHER",
               {"CODIGOEMPRESA", "CODIGOESTAB", "DATAINICIAL", "ORDEM"},
               PeriodRows(c, "ICMSRECOLHER"),
               false,
               {DateRule(c, "DATAINICIAL", false), DateRule(c, "DATAVENCIMENTO", false),
                IntegerRule(c, "ORDEM", false)}};
  Append(t.Rules, AmountRules(c, {"VALORPROPRIO", "VALORST"}));
  return t;
}

TableRules OverdueRules(const livro::CheckContext& c) {
  TableRules t{"DEBITOVENCIDO",
               {"CODIGOEMPRESA", "CODIGOESTAB", "DATAINICIAL", "DIAVENCIMENTO"},
               PeriodRows(c, "DEBITOVENCIDO"),
               false,
               {DateRule(c, "DATAINICIAL", false), IntegerRule(c, "DIAVENCIMENTO", false)}};
  Append(t.Rules, AmountRules(c, {"VALORPROPRIO"}));
  return t;
}

TableRules EstablishmentRules(const livro::CheckContext& c) {
  return {"ESTAB",
          {"CODIGOEMPRESA", "CODIGOESTAB"},
          ScopeRowsOf("ESTAB", {}),
          false,
          {DateRule(c, "DATAINICIOATIV", true), DateRule(c, "DATAENCERATIV", true),
           IntegerRule(c, "TIPOINSCR", false), NameRule("NOMEESTAB"), InvisibleRule(c, "NOMEESTAB"),
           InvisibleRule(c, "ENDERECO"), InvisibleRule(c, "MUNICIPIO")}};
}

TableRules CompanyRules(const livro::CheckContext& c) {
  return {"EMPRESA",
          {"CODIGOEMPRESA"},
          TSqlExpr("SELECT X.* FROM EMPRESA X WHERE X.CODIGOEMPRESA IN "
                   "(SELECT CODIGOEMPRESA FROM SCOPE_ESTAB)"),
          false,
          {NameRule("NOMEEMPRESA"), InvisibleRule(c, "NOMEEMPRESA"),
           InvisibleRule(c, "NOMERESPONSAVEL")}};
}

TableRules RegimeRules(const livro::CheckContext& c) {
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

TableRules BookSetupRules(const livro::CheckContext& c) {
  TableRules t{"CONTROLELIVRO",
               {"CODIGOEMPRESA", "CODIGOESTAB", "TIPOLIVRO"},
               BookRows("CONTROLELIVRO"),
               false,
               {IntegerRule(c, "FOLHAFINAL", false), IntegerRule(c, "LIVROINICIAL", false),
                IntegerRule(c, "FOLHAINICIAL", false)}};
  const std::string integers = CheckSqlIsInteger(c.Backend, "FOLHAINICIAL") + " AND " +
                               CheckSqlIsInteger(c.Backend, "FOLHAFINAL");
  t.Rules.push_back({livro::CheckKind::FirstSheetAfterLast,
                     "FOLHAINICIAL",
                     fmt::format("({} AND FOLHAINICIAL > FOLHAFINAL)", integers),
                     {"FOLHAFINAL"}});
  t.Rules.push_back(
      {livro::CheckKind::LastSheetBelowOne,
       "FOLHAFINAL",
       fmt::format("({} AND FOLHAFINAL < 1)", CheckSqlIsInteger(c.Backend, "FOLHAFINAL")),
       {}});
  t.Rules.push_back({livro::CheckKind::EmptySheetCaption,
                     "TEXTOFOLHA",
                     "(TEXTOFOLHA IS NULL OR TRIM(CAST(TEXTOFOLHA AS TEXT)) = '')",
                     {}});
  return t;
}

TableRules StoredNumberingRules(const livro::CheckContext& c) {
  return {"CONTROLELIVROPERIODO",
          {"CODIGOEMPRESA", "CODIGOESTAB", "TIPOLIVRO", "DATAINICIAL"},
          BookRows("CONTROLELIVROPERIODO"),
          false,
          {DateRule(c, "DATAINICIAL", false), DateRule(c, "DATAFINAL", false),
           IntegerRule(c, "NUMLIVRO", false), IntegerRule(c, "NUMLIVROINICIAL", true),
           IntegerRule(c, "FOLHAINICIAL", false), IntegerRule(c, "FOLHAFINAL", false)}};
}

TableRules ObservationRules(const livro::CheckContext& c) {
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
livro::CheckQuery QueryOf(const livro::CheckContext& c, const TableRules& t) {
  std::size_t details = 0;
  for (const ValueRule& rule : t.Rules) details = std::max(details, rule.Details.size());

  std::string anyFaulty;
  for (const ValueRule& rule : t.Rules) {
    anyFaulty += (anyFaulty.empty() ? "" : " OR ") + rule.Faulty;
  }
  std::string body;
  for (const ValueRule& rule : t.Rules) {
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

  livro::CheckQuery query;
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

std::vector<livro::CheckQuery> ValueQueries(const livro::CheckContext& c, bool withRegime) {
  std::vector<TableRules> tables = {
      EntryAmountRules(c), EntryCodeRules(c),       EntryDateRules(c),   PeriodsRules(c),
      SummaryRules(c),     ToCollectRules(c),       OverdueRules(c),     EstablishmentRules(c),
      BookSetupRules(c),   StoredNumberingRules(c), ObservationRules(c), CompanyRules(c)};
  if (withRegime) tables.push_back(RegimeRules(c));
  std::vector<livro::CheckQuery> queries;
  for (const TableRules& t : tables) queries.push_back(QueryOf(c, t));
  return queries;
}

// Queries across rows and tables, one per finding kind (two summary lines share one).
#include "host/fiscal/check/relation_rules.h"

#include <fmt/format.h>

#include "host/fiscal/book_type.h"
#include "host/fiscal/check/check_schema.h"
#include "host/fiscal/check/check_sql.h"
#include "host/fiscal/check/entry_sets.h"

namespace {

constexpr int kTipoLivro = livro::kTipoLivroApuracaoIcms;
// Summary lines: exits with debit, entries with credit, tax to collect.
constexpr int kLinhaSaidas = 1101;
constexpr int kLinhaEntradas = 1201;
constexpr int kLinhaRecolher = 1303;
// Special debits (line 13.1): collected with line 13 (E116 sums both).
constexpr int kLinhaDebitosEspeciais = 1305;
// The lines of the balance and what they are made of: subtotal of debits, total of credits,
// debit balance, deductions, tax to collect, credit balance to carry.
constexpr int kLinhaSubtotalDebitos = 1104;
constexpr int kLinhaTotalCreditos = 1206;
constexpr int kLinhaSaldoDevedor = 1301;
constexpr int kLinhaDeducoes = 1302;
constexpr int kLinhaSaldoCredor = 1304;
// Two figures differ when they differ in cents.
constexpr const char* kCentDifference = "0.005";

int K(livro::CheckKind kind) {
  return static_cast<int>(kind);
}

TVariant Bound(const std::string& text) {
  return TVariant(text);
}

std::string Blank(const std::string& column) {
  return CheckBlank(column);
}

// Entries of establishments missing from ESTAB, of the scope's companies (any company when the
// scope is every establishment), dated in the range or not dated at all.
livro::CheckQuery EntriesWithoutEstablishment(const livro::CheckContext& c) {
  const livro::CheckScope& scope = c.Scope;
  livro::CheckQuery q;
  q.Table = "LCTOFIS";
  q.Key = {"CODIGOEMPRESA", "CODIGOESTAB", "ID"};
  q.Reads = {"LCTOFIS"};
  q.Ctes = TSqlExpr(
      ", ORFAOS AS (SELECT D.CODIGOEMPRESA, D.CODIGOESTAB FROM "
      "(SELECT DISTINCT CODIGOEMPRESA, CODIGOESTAB FROM LCTOFIS) D WHERE NOT EXISTS "
      "(SELECT 1 FROM ESTAB E WHERE E.CODIGOEMPRESA = D.CODIGOEMPRESA "
      "AND E.CODIGOESTAB = D.CODIGOESTAB))");
  q.Body = TSqlExpr(fmt::format("SELECT {}, L.CODIGOEMPRESA, L.CODIGOESTAB, L.ID, 'CODIGOESTAB', "
                                "{}, {} FROM ORFAOS O JOIN LCTOFIS L "
                                "ON L.CODIGOEMPRESA = O.CODIGOEMPRESA "
                                "AND L.CODIGOESTAB = O.CODIGOESTAB "
                                "WHERE (CAST(? AS INTEGER) = 1 OR L.CODIGOEMPRESA IN "
                                "(SELECT CODIGOEMPRESA FROM SCOPE_ESTAB)) "
                                "AND (NOT {} OR (L.DATALCTOFIS >= ? AND L.DATALCTOFIS <= ?))",
                                K(livro::CheckKind::EntryWithoutEstablishment),
                                CheckSqlText(c.Backend, "L.CODIGOESTAB"),
                                CheckSqlStorageType(c.Backend, "L.CODIGOESTAB"),
                                CheckSqlIsDate(c.Backend, "L.DATALCTOFIS")),
                    {TVariant(scope.Establishments.empty() ? 1 : 0), Bound(ScopeFromText(scope)),
                     Bound(ScopeToText(scope))});
  return q;
}

// A period that starts inside an earlier period of the same tax type, when either of the two
// starts in the range (the book of the earlier one prints the later one's days too).
livro::CheckQuery OverlappingPeriods(const livro::CheckContext& c) {
  const livro::CheckScope& scope = c.Scope;
  livro::CheckQuery q;
  q.Table = "PERIODOAPURADOFIS";
  q.Key = {"CODIGOEMPRESA", "CODIGOESTAB", "TIPOIMPOSTO", "DATAINICIAL"};
  q.Reads = {"PERIODOAPURADOFIS"};
  q.Details = 2;
  q.Body = TSqlExpr(
      fmt::format("SELECT {}, B.CODIGOEMPRESA, B.CODIGOESTAB, B.TIPOIMPOSTO, B.DATAINICIAL, "
                  "'DATAINICIAL', {}, {}, A.DATAINICIAL, A.DATAFINAL "
                  "FROM SCOPE_ESTAB S JOIN PERIODOAPURADOFIS B "
                  "ON B.CODIGOEMPRESA = S.CODIGOEMPRESA AND B.CODIGOESTAB = S.CODIGOESTAB "
                  "JOIN PERIODOAPURADOFIS A ON A.CODIGOEMPRESA = B.CODIGOEMPRESA "
                  "AND A.CODIGOESTAB = B.CODIGOESTAB AND A.TIPOIMPOSTO = B.TIPOIMPOSTO "
                  "AND A.DATAINICIAL < B.DATAINICIAL AND B.DATAINICIAL <= A.DATAFINAL "
                  "WHERE {} AND {} AND {} AND ((B.DATAINICIAL >= ? AND B.DATAINICIAL <= ?) "
                  "OR (A.DATAINICIAL >= ? AND A.DATAINICIAL <= ?))",
                  K(livro::CheckKind::PeriodsOverlap), CheckSqlText(c.Backend, "B.DATAINICIAL"),
                  CheckSqlStorageType(c.Backend, "B.DATAINICIAL"),
                  CheckSqlIsDate(c.Backend, "A.DATAINICIAL"),
                  CheckSqlIsDate(c.Backend, "A.DATAFINAL"),
                  CheckSqlIsDate(c.Backend, "B.DATAINICIAL")),
      {Bound(ScopeFromText(scope)), Bound(ScopeToText(scope)), Bound(ScopeFromText(scope)),
       Bound(ScopeToText(scope))});
  return q;
}

// (book, sheet) a <= (book, sheet) b.
std::string SheetNotAfter(const std::string& bookA, const std::string& sheetA,
                          const std::string& bookB, const std::string& sheetB) {
  return fmt::format("({0} < {2} OR ({0} = {2} AND {1} <= {3}))", bookA, sheetA, bookB, sheetB);
}

// Stored numbering of a later period on sheets an earlier period of the same book holds.
livro::CheckQuery OverlappingNumbering(const livro::CheckContext& c) {
  livro::CheckQuery q;
  q.Table = "CONTROLELIVROPERIODO";
  q.Key = {"CODIGOEMPRESA", "CODIGOESTAB", "TIPOLIVRO", "DATAINICIAL"};
  q.Reads = {"CONTROLELIVROPERIODO"};
  q.Details = 9;
  q.Ctes = TSqlExpr(fmt::format(
      ", NUMERACAO AS (SELECT C.CODIGOEMPRESA, C.CODIGOESTAB, C.TIPOLIVRO, C.DATAINICIAL, "
      "COALESCE(C.NUMLIVROINICIAL, C.NUMLIVRO) AS L1, C.FOLHAINICIAL AS F1, C.NUMLIVRO AS L2, "
      "C.FOLHAFINAL AS F2 FROM CONTROLELIVROPERIODO C JOIN SCOPE_ESTAB S "
      "ON S.CODIGOEMPRESA = C.CODIGOEMPRESA AND S.CODIGOESTAB = C.CODIGOESTAB "
      "WHERE C.TIPOLIVRO = {} AND {} AND {} AND {} AND {} AND {})",
      kTipoLivro, CheckSqlIsDate(c.Backend, "C.DATAINICIAL"),
      CheckSqlIsInteger(c.Backend, "COALESCE(C.NUMLIVROINICIAL, C.NUMLIVRO)"),
      CheckSqlIsInteger(c.Backend, "C.FOLHAINICIAL"), CheckSqlIsInteger(c.Backend, "C.NUMLIVRO"),
      CheckSqlIsInteger(c.Backend, "C.FOLHAFINAL")));
  q.Body = TSqlExpr(fmt::format(
      "SELECT {}, B.CODIGOEMPRESA, B.CODIGOESTAB, B.TIPOLIVRO, B.DATAINICIAL, 'FOLHAINICIAL', "
      "CAST(B.F1 AS TEXT), NULL, B.L1, B.F1, B.L2, B.F2, A.DATAINICIAL, A.L1, A.F1, A.L2, A.F2 "
      "FROM NUMERACAO B JOIN NUMERACAO A ON A.CODIGOEMPRESA = B.CODIGOEMPRESA "
      "AND A.CODIGOESTAB = B.CODIGOESTAB AND A.TIPOLIVRO = B.TIPOLIVRO "
      "AND A.DATAINICIAL < B.DATAINICIAL WHERE {} AND {}",
      K(livro::CheckKind::NumberingOverlap), SheetNotAfter("B.L1", "B.F1", "A.L2", "A.F2"),
      SheetNotAfter("A.L1", "A.F1", "B.L2", "B.F2")));
  return q;
}

// Four-digit codes of the scope's entries that print without a description: the code's own
// row is missing or empty, and when it is missing, no seven-digit code used with it has one
// (the book shows the description of such a code then); detail: how many entries use them.
// Only the entries whose code is not in CFOP_OK can have such a code: all the entries of a
// code found are among them.
livro::CheckQuery CfopWithoutDescription(const livro::CheckContext& c) {
  livro::CheckQuery q;
  q.Table = "CFOP";
  q.Key = {"CODIGOCFOP"};
  q.Reads = {"LCTOFIS", "CFOP"};
  q.Details = 1;
  q.Ctes = TSqlExpr(CfopOkCte(c)) +
           TSqlExpr(
               ", USADOS AS (SELECT SUBSTR(L.CODIGOCFOP, 1, 4) AS CODIGO, "
               "L.CODIGOCFOP AS COMPLETO, COUNT(*) AS N FROM (") +
           ScopeEntries(c, fmt::format("CASE WHEN L.CODIGOCFOP IN (SELECT CODIGOCFOP FROM CFOP_OK) "
                                       "THEN FALSE ELSE {} END",
                                       CheckSqlIsCfopCode(c.Backend, "L.CODIGOCFOP"))) +
           TSqlExpr(
               ") L GROUP BY SUBSTR(L.CODIGOCFOP, 1, 4), L.CODIGOCFOP), "
               "PREFIXOS AS (SELECT CODIGO, SUM(N) AS N FROM USADOS GROUP BY CODIGO)");
  q.Body = TSqlExpr(fmt::format(
      "SELECT {}, P.CODIGO, 'DESCRCFOP', {}, {}, P.N FROM PREFIXOS P "
      "LEFT JOIN CFOP D ON D.CODIGOCFOP = P.CODIGO "
      "WHERE CASE WHEN D.CODIGOCFOP IS NOT NULL THEN {} ELSE NOT EXISTS (SELECT 1 FROM USADOS U "
      "JOIN CFOP C ON C.CODIGOCFOP = U.COMPLETO WHERE U.CODIGO = P.CODIGO AND NOT {}) END",
      K(livro::CheckKind::CfopWithoutDescription), CheckSqlText(c.Backend, "D.DESCRCFOP"),
      CheckSqlStorageType(c.Backend, "D.DESCRCFOP"), Blank("D.DESCRCFOP"), Blank("C.DESCRCFOP")));
  return q;
}

// States of the scope's entries without a named row in ESTADO; detail: how many entries. Only
// the entries whose state is not in ESTADO_OK can have such a state.
livro::CheckQuery StateWithoutName(const livro::CheckContext& c) {
  livro::CheckQuery q;
  q.Table = "ESTADO";
  q.Key = {"SIGLAESTADO"};
  q.Reads = {"LCTOFIS", "ESTADO"};
  q.Details = 1;
  q.Ctes = TSqlExpr(StatesOkCte()) +
           TSqlExpr(", UFS AS (SELECT UPPER(TRIM(L.SIGLAESTADO)) AS UF, COUNT(*) AS N FROM (") +
           ScopeEntries(c,
                        "CASE WHEN L.SIGLAESTADO IN (SELECT SIGLAESTADO FROM ESTADO_OK) "
                        "THEN FALSE ELSE TRIM(COALESCE(L.SIGLAESTADO, '')) <> '' END") +
           TSqlExpr(") L GROUP BY UPPER(TRIM(L.SIGLAESTADO)))");
  q.Body =
      TSqlExpr(fmt::format("SELECT {}, U.UF, 'NOMEESTADO', {}, NULL, U.N FROM UFS U "
                           "LEFT JOIN ESTADO E ON E.SIGLAESTADO = U.UF "
                           "WHERE {}",
                           K(livro::CheckKind::StateWithoutName),
                           CheckSqlText(c.Backend, "E.NOMEESTADO"), Blank("E.NOMEESTADO")));
  return q;
}

// Establishments of the scope without a counting row in the regime table; detail: its name.
livro::CheckQuery EstablishmentWithoutRegime(const livro::CheckContext& c) {
  const livro::CheckScope& scope = c.Scope;
  const std::string table = RegimeTableName(scope.State);
  const std::string counts = "APURAICMS" + scope.State;
  // Raise for a name that is not an identifier; unquoted, as the schema creates them.
  QuoteIdentifier(table);
  QuoteIdentifier(counts);
  livro::CheckQuery q;
  q.Table = "ESTAB";
  q.Key = {"CODIGOEMPRESA", "CODIGOESTAB"};
  q.Reads = {table};
  q.Details = 1;
  q.Body =
      TSqlExpr(fmt::format("SELECT {}, S.CODIGOEMPRESA, S.CODIGOESTAB, NULL, NULL, NULL, "
                           "'{}' FROM SCOPE_ESTAB S WHERE NOT EXISTS (SELECT 1 FROM {} O "
                           "WHERE O.CODIGOEMPRESA = S.CODIGOEMPRESA "
                           "AND O.CODIGOESTAB = S.CODIGOESTAB AND O.{} = '1')",
                           K(livro::CheckKind::EstablishmentWithoutRegime), table, table, counts));
  return q;
}

// Establishments of the scope without an ICMS period in the range; details: the range.
livro::CheckQuery EstablishmentWithoutPeriod(const livro::CheckContext& c) {
  const livro::CheckScope& scope = c.Scope;
  livro::CheckQuery q;
  q.Table = "ESTAB";
  q.Key = {"CODIGOEMPRESA", "CODIGOESTAB"};
  q.Details = 2;
  const TVariant from = scope.From ? Bound(ScopeFromText(scope)) : TVariant();
  const TVariant to = scope.To ? Bound(ScopeToText(scope)) : TVariant();
  q.Body = TSqlExpr(fmt::format("SELECT {}, S.CODIGOEMPRESA, S.CODIGOESTAB, NULL, NULL, NULL, "
                                "CAST(? AS TEXT), CAST(? AS TEXT) FROM SCOPE_ESTAB S "
                                "WHERE NOT EXISTS (SELECT 1 FROM SCOPE_PERIODO P "
                                "WHERE P.CODIGOEMPRESA = S.CODIGOEMPRESA "
                                "AND P.CODIGOESTAB = S.CODIGOESTAB)",
                                K(livro::CheckKind::EstablishmentWithoutPeriod)),
                    {from, to});
  return q;
}

// The summary rows of a period of the scope (X the summary row, P the period).
constexpr const char* kSummaryOfPeriod =
    "A.CODIGOEMPRESA = P.CODIGOEMPRESA AND A.CODIGOESTAB = P.CODIGOESTAB "
    "AND A.DATAINICIAL >= P.DATAINICIAL AND A.DATAINICIAL <= P.DATAFINAL";

// Periods of the scope without summary lines; detail: the period's end.
livro::CheckQuery PeriodWithoutSummary() {
  livro::CheckQuery q;
  q.Table = "PERIODOAPURADOFIS";
  q.Key = {"CODIGOEMPRESA", "CODIGOESTAB", "DATAINICIAL"};
  q.Reads = {"APURACAOICMS"};
  q.Details = 1;
  q.Body =
      TSqlExpr(fmt::format("SELECT {}, P.CODIGOEMPRESA, P.CODIGOESTAB, P.DATAINICIAL, NULL, "
                           "NULL, NULL, P.DATAFINAL FROM SCOPE_PERIODO P WHERE NOT EXISTS "
                           "(SELECT 1 FROM APURACAOICMS A WHERE {})",
                           K(livro::CheckKind::PeriodWithoutSummary), kSummaryOfPeriod));
  return q;
}

// Lines 1101 and 1201 against the ICMS of the period's exits and entries; detail: that sum
// (from the index LCTOFIS_PERIODO alone, which holds the origin and the ICMS). Late exits
// (EXTEMPORANEO '1', where the column exists) are in the special debits, not in line 1101: their
// ICMS, found through the partial index of late rows, is taken off.
livro::CheckQuery SummaryAgainstEntries(const livro::CheckContext& c) {
  livro::CheckQuery q;
  q.Table = "APURACAOICMS";
  q.Key = {"CODIGOEMPRESA", "CODIGOESTAB", "DATAINICIAL", "CODIGO"};
  q.Reads = {"APURACAOICMS", "LCTOFIS"};
  q.Details = 1;
  const std::string lateExits =
      c.LateColumn ? fmt::format(
                         " - CASE X.CODIGO WHEN {} THEN COALESCE((SELECT SUM(L.VALORICMS) FROM "
                         "LCTOFIS L WHERE L.CODIGOEMPRESA = X.CODIGOEMPRESA AND L.CODIGOESTAB = "
                         "X.CODIGOESTAB AND L.DATALCTOFIS >= X.DATAINICIAL AND L.DATALCTOFIS <= "
                         "X.DATAFINAL AND L.EXTEMPORANEO = '1' AND L.ORIGEM = 'B'), 0) ELSE 0 END",
                         kLinhaSaidas)
                   : std::string();
  q.Ctes = TSqlExpr(fmt::format(
      ", LINHAS AS (SELECT P.CODIGOEMPRESA, P.CODIGOESTAB, P.DATAINICIAL, P.DATAFINAL, A.CODIGO, "
      "ROUND(SUM(A.VALOR), 2) AS VALOR FROM SCOPE_PERIODO P JOIN APURACAOICMS A ON {} "
      "WHERE A.CODIGO IN ({}, {}) GROUP BY P.CODIGOEMPRESA, P.CODIGOESTAB, P.DATAINICIAL, "
      "P.DATAFINAL, A.CODIGO HAVING SUM(A.VALOR) IS NOT NULL), "
      "SOMAS AS (SELECT X.CODIGOEMPRESA, X.CODIGOESTAB, X.DATAINICIAL, X.CODIGO, X.VALOR, "
      "ROUND(COALESCE((SELECT SUM(L.VALORICMS) FROM LCTOFIS L "
      "WHERE L.CODIGOEMPRESA = X.CODIGOEMPRESA AND L.CODIGOESTAB = X.CODIGOESTAB "
      "AND L.DATALCTOFIS >= X.DATAINICIAL AND L.DATALCTOFIS <= X.DATAFINAL "
      "AND L.ORIGEM = CASE X.CODIGO WHEN {} THEN 'B' ELSE 'A' END), 0){}, 2) AS SOMA "
      "FROM LINHAS X)",
      kSummaryOfPeriod, kLinhaSaidas, kLinhaEntradas, kLinhaSaidas, lateExits));
  q.Body = TSqlExpr(fmt::format(
      "SELECT CASE S.CODIGO WHEN {} THEN {} ELSE {} END, S.CODIGOEMPRESA, S.CODIGOESTAB, "
      "S.DATAINICIAL, S.CODIGO, 'VALOR', CAST(S.VALOR AS TEXT), NULL, S.SOMA FROM SOMAS S "
      "WHERE ABS(S.VALOR - S.SOMA) >= {}",
      kLinhaSaidas, K(livro::CheckKind::ExitsDebitDiffers),
      K(livro::CheckKind::EntriesCreditDiffers), kCentDifference));
  return q;
}

// The own ICMS to collect of a period against its line 1303 and its special debits (1305);
// details: the sum of those lines, and the special debits (null when the period has none).
livro::CheckQuery ToCollectAgainstSummary() {
  livro::CheckQuery q;
  q.Table = "ICMSRECOLHER";
  q.Key = {"CODIGOEMPRESA", "CODIGOESTAB", "DATAINICIAL"};
  q.Reads = {"APURACAOICMS", "ICMSRECOLHER"};
  q.Details = 2;
  q.Ctes = TSqlExpr(fmt::format(
      ", LINHA AS (SELECT P.CODIGOEMPRESA, P.CODIGOESTAB, P.DATAINICIAL, P.DATAFINAL, "
      "ROUND(SUM(A.VALOR), 2) AS VALOR, "
      "ROUND(SUM(CASE WHEN A.CODIGO = {} THEN A.VALOR END), 2) AS ESPECIAIS "
      "FROM SCOPE_PERIODO P JOIN APURACAOICMS A ON {} "
      "WHERE A.CODIGO IN ({}, {}) GROUP BY P.CODIGOEMPRESA, P.CODIGOESTAB, P.DATAINICIAL, "
      "P.DATAFINAL HAVING SUM(CASE WHEN A.CODIGO = {} THEN A.VALOR END) IS NOT NULL), "
      "SOMAS AS (SELECT X.*, ROUND(COALESCE((SELECT SUM(R.VALORPROPRIO) FROM ICMSRECOLHER R "
      "WHERE R.CODIGOEMPRESA = X.CODIGOEMPRESA AND R.CODIGOESTAB = X.CODIGOESTAB "
      "AND R.DATAINICIAL >= X.DATAINICIAL AND R.DATAINICIAL <= X.DATAFINAL), 0), 2) AS SOMA "
      "FROM LINHA X)",
      kLinhaDebitosEspeciais, kSummaryOfPeriod, kLinhaRecolher, kLinhaDebitosEspeciais,
      kLinhaRecolher));
  q.Body = TSqlExpr(
      fmt::format("SELECT {}, S.CODIGOEMPRESA, S.CODIGOESTAB, S.DATAINICIAL, 'VALORPROPRIO', "
                  "CAST(S.SOMA AS TEXT), NULL, S.VALOR, S.ESPECIAIS FROM SOMAS S "
                  "WHERE ABS(S.VALOR - S.SOMA) >= {}",
                  K(livro::CheckKind::OwnIcmsToCollectDiffers), kCentDifference));
  return q;
}

// The balance lines of a period against the lines they are made of (the arithmetic of E110):
// 1301 = max(1104 - 1206, 0), 1303 = max(1301 - 1302, 0), 1304 = max(1302 - (1104 - 1206), 0).
// Details: the figure the other lines give, and the line's number in the book.
livro::CheckQuery SummaryArithmetic() {
  livro::CheckQuery q;
  q.Table = "APURACAOICMS";
  q.Key = {"CODIGOEMPRESA", "CODIGOESTAB", "DATAINICIAL", "CODIGO"};
  q.Reads = {"APURACAOICMS"};
  q.Details = 1;
  auto line = [](int codigo) {
    return fmt::format("ROUND(SUM(CASE WHEN A.CODIGO = {} THEN A.VALOR END), 2) AS L{}", codigo,
                       codigo);
  };
  // L1104 … L1304: the lines of the period; SALDO = 1104 - 1206.
  q.Ctes = TSqlExpr(fmt::format(
      ", LINHAS AS (SELECT P.CODIGOEMPRESA, P.CODIGOESTAB, P.DATAINICIAL, {0}, {1}, {2}, {3}, "
      "{4}, {5} FROM SCOPE_PERIODO P JOIN APURACAOICMS A ON {6} WHERE A.CODIGO IN "
      "({7}, {8}, {9}, {10}, {11}, {12}) GROUP BY P.CODIGOEMPRESA, P.CODIGOESTAB, P.DATAINICIAL), "
      "DERIVADAS AS (SELECT X.*, X.L{7} - X.L{8} AS SALDO FROM LINHAS X), "
      "ESPERADAS AS ("
      "SELECT D.CODIGOEMPRESA, D.CODIGOESTAB, D.DATAINICIAL, {9} AS CODIGO, D.L{9} AS VALOR, "
      "CASE WHEN D.SALDO > 0 THEN D.SALDO ELSE 0 END AS ESPERADO FROM DERIVADAS D "
      "UNION ALL SELECT D.CODIGOEMPRESA, D.CODIGOESTAB, D.DATAINICIAL, {11}, D.L{11}, "
      "CASE WHEN D.L{9} - D.L{10} > 0 THEN D.L{9} - D.L{10} ELSE 0 END FROM DERIVADAS D "
      "UNION ALL SELECT D.CODIGOEMPRESA, D.CODIGOESTAB, D.DATAINICIAL, {12}, D.L{12}, "
      "CASE WHEN D.L{10} - D.SALDO > 0 THEN D.L{10} - D.SALDO ELSE 0 END FROM DERIVADAS D)",
      line(kLinhaSubtotalDebitos), line(kLinhaTotalCreditos), line(kLinhaSaldoDevedor),
      line(kLinhaDeducoes), line(kLinhaRecolher), line(kLinhaSaldoCredor), kSummaryOfPeriod,
      kLinhaSubtotalDebitos, kLinhaTotalCreditos, kLinhaSaldoDevedor, kLinhaDeducoes,
      kLinhaRecolher, kLinhaSaldoCredor));
  q.Body = TSqlExpr(fmt::format(
      "SELECT {}, E.CODIGOEMPRESA, E.CODIGOESTAB, E.DATAINICIAL, E.CODIGO, 'VALOR', "
      "CAST(E.VALOR AS TEXT), NULL, ROUND(E.ESPERADO, 2) FROM ESPERADAS E "
      "WHERE E.VALOR IS NOT NULL AND E.ESPERADO IS NOT NULL AND ABS(E.VALOR - E.ESPERADO) >= {}",
      K(livro::CheckKind::SummaryArithmeticDiffers), kCentDifference));
  return q;
}

// Establishments whose activity ended before a period of the scope; details: the first such
// period's start and how many there are.
livro::CheckQuery ActivityEndedBeforePeriod(const livro::CheckContext& c) {
  livro::CheckQuery q;
  q.Table = "ESTAB";
  q.Key = {"CODIGOEMPRESA", "CODIGOESTAB"};
  q.Details = 2;
  q.Body = TSqlExpr(fmt::format(
      "SELECT {}, E.CODIGOEMPRESA, E.CODIGOESTAB, 'DATAENCERATIV', CAST(E.DATAENCERATIV AS TEXT), "
      "NULL, MIN(P.DATAINICIAL), COUNT(*) FROM ESTAB E JOIN SCOPE_PERIODO P "
      "ON P.CODIGOEMPRESA = E.CODIGOEMPRESA AND P.CODIGOESTAB = E.CODIGOESTAB "
      "WHERE {} AND P.DATAINICIAL > E.DATAENCERATIV "
      "GROUP BY E.CODIGOEMPRESA, E.CODIGOESTAB, E.DATAENCERATIV",
      K(livro::CheckKind::ActivityEndedBeforePeriod),
      CheckSqlIsDate(c.Backend, "E.DATAENCERATIV")));
  return q;
}

}  // namespace

std::vector<livro::CheckQuery> RelationQueries(const livro::CheckContext& c, bool withRegime) {
  std::vector<livro::CheckQuery> queries = {EntriesWithoutEstablishment(c),
                                            OverlappingPeriods(c),
                                            OverlappingNumbering(c),
                                            CfopWithoutDescription(c),
                                            StateWithoutName(c),
                                            EstablishmentWithoutPeriod(c),
                                            PeriodWithoutSummary(),
                                            SummaryAgainstEntries(c),
                                            ToCollectAgainstSummary(),
                                            SummaryArithmetic(),
                                            ActivityEndedBeforePeriod(c)};
  if (withRegime) queries.push_back(EstablishmentWithoutRegime(c));
  return queries;
}

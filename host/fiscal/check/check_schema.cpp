// The schema a print needs, compared with the database's own list of tables and columns.
#include "host/fiscal/check/check_schema.h"

#include <map>

#include "host/base/strings.h"
#include "host/fiscal/check/check_sql.h"

namespace {

// The state whose absent regime table is reported as a plain MissingTable; for other states it
// becomes StateWithoutRegimeTable.
constexpr const char* kSchemaState = "RS";

// Names must be in capitals: the catalog query returns them through UPPER and they are compared
// exactly. The regime table is left out because its name and columns depend on the state. The list
// is built once, on the first call, and shared by reference.
const std::vector<livro::CheckTable>& FixedTables() {
  static const std::vector<livro::CheckTable> tables = {
      {"EMPRESA", {"CODIGOEMPRESA", "NOMEEMPRESA", "NOMERESPONSAVEL"}},
      {"CONTADOR", {"CODIGOCONT", "NOMECONT", "CRC"}},
      {"ESTAB",
       {"CODIGOEMPRESA", "CODIGOESTAB", "NOMEESTAB", "TIPOINSCR", "INSCRFEDERAL", "INSCRESTAD",
        "DATAINICIOATIV", "DATAENCERATIV", "SIGLAESTADO", "ENDERECO", "MUNICIPIO"}},
      {"ESTADO", {"SIGLAESTADO", "NOMEESTADO", "ESTADOBRASIL"}},
      {"PERIODOAPURADOFIS",
       {"CODIGOEMPRESA", "CODIGOESTAB", "TIPOIMPOSTO", "DATAINICIAL", "DATAFINAL"}},
      {"CFOP", {"CODIGOCFOP", "DESCRCFOP"}},
      {"LCTOFIS",
       {"CODIGOEMPRESA", "CODIGOESTAB", "ID", "DATALCTOFIS", "ORIGEM", "CODIGOCFOP",
        "CONTACTBLIVRO", "VALORCONTABIL", "BASEICMS", "VALORICMS", "ISENTASICMS", "OUTRASICMS",
        "SIGLAESTADO", "BASEICMSST", "VALORICMSST", "VALORDIFAL", "VALORFCP"}},
      {"APURACAOICMS",
       {"CODIGOEMPRESA", "CODIGOESTAB", "DATAINICIAL", "CLASSIF", "CODIGO", "SEQ", "DESCRICAO",
        "VALOR"}},
      {"ICMSRECOLHER",
       {"CODIGOEMPRESA", "CODIGOESTAB", "DATAINICIAL", "ORDEM", "DATAVENCIMENTO", "VALORPROPRIO",
        "VALORST"}},
      {"DEBITOVENCIDO",
       {"CODIGOEMPRESA", "CODIGOESTAB", "DATAINICIAL", "DIAVENCIMENTO", "VALORPROPRIO"}},
      {"CONTROLELIVRO",
       {"CODIGOEMPRESA", "CODIGOESTAB", "TIPOLIVRO", "INCLIVROMES", "FOLHAFINAL", "TEXTOFOLHA",
        "TODASPAGINAS", "FRENTEVERSO", "LIVROINICIAL", "FOLHAINICIAL"}},
      {"CONTROLELIVROPERIODO",
       {"CODIGOEMPRESA", "CODIGOESTAB", "TIPOLIVRO", "DATAINICIAL", "DATAFINAL", "NUMLIVRO",
        "NUMLIVROINICIAL", "FOLHAINICIAL", "FOLHAFINAL", "COMTERMOS"}},
      {"CONTROLELIVROOBS",
       {"CODIGOEMPRESA", "CODIGOESTAB", "TIPOLIVRO", "DATAINICIAL", "DATAFINAL", "SEQ", "TEXTO"}},
  };
  return tables;
}

// An empty `column` means the finding is about the whole table. Key, Value and StorageType stay
// empty, since no row is involved.
livro::CheckFinding MissingFinding(livro::CheckKind kind, const std::string& table,
                                   const std::string& column) {
  livro::CheckFinding finding;
  finding.Kind = kind;
  finding.Severity = SeverityOf(kind);
  finding.Table = table;
  finding.Column = column;
  return finding;
}

}  // namespace

// "RS" gives OPCAOICMSRS. The state is appended as it comes, without a check or a change of case,
// so the caller must meet the two-capitals rule.
std::string RegimeTableName(const std::string& state) {
  return "OPCAOICMS" + state;
}

std::vector<livro::CheckTable> TablesReadByPrint(const std::string& state) {
  // Works on a copy, so adding the regime table does not alter the shared fixed list.
  std::vector<livro::CheckTable> tables = FixedTables();
  if (!state.empty()) {
    // Two of the columns also carry the state: for "RS" they are DATAICMSRS and APURAICMSRS.
    tables.push_back({RegimeTableName(state),
                      {"CODIGOEMPRESA", "CODIGOESTAB", "DATAICMS" + state, "APURAICMS" + state,
                       "REGIMEAPURACAO", "TIPOESTABELECIMENTO"}});
  }
  return tables;
}

// Filters the same catalog query that FindMissingSchema reads, with both names bound as values.
// One row is enough for true; an absent table gives false just like an absent column. A name in
// small letters never matches the catalog's capitals.
bool HasOptionalColumn(livro::Database& db, const std::string& table, const std::string& column) {
  const std::string sql = "SELECT COLUMN_NAME FROM (" + CheckSqlColumnsOfTables(db.Backend()) +
                          ") T WHERE T.TABLE_NAME = ? AND T.COLUMN_NAME = ?";
  return !ExecutarSQL(TSqlExpr(sql, {TVariant(table), TVariant(column)}), {}, true, false, -1, {},
                      &db, false)
              ->IsEmpty();
}

// Reads the catalog once, gathers the columns of each table in memory, then compares them with
// TablesReadByPrint, so findings come in that list's order. Names are added to `incomplete`
// without clearing it first; what the caller already put there stays.
std::vector<livro::CheckFinding> FindMissingSchema(livro::Database& db, const std::string& state,
                                                   std::set<std::string>& incomplete) {
  std::unique_ptr<TkClientDataSet> rows =
      ExecutarSQL(CheckSqlColumnsOfTables(db.Backend()), {}, true, false, -1, {}, &db, false);
  std::map<std::string, std::set<std::string>> present;
  std::set<std::string> unreadable;
  for (rows->First(); !rows->Eof(); rows->Next()) {
    const std::string name = rows->CurrentValue(0).AsString();
    // The catalog gives one row per column, so a table's set fills up over several rows.
    present[name].insert(rows->CurrentValue(1).AsString());
    // Only the PostgreSQL query can return 0 here; the SQLite one gives 1 for every row.
    if (rows->CurrentValue(2).AsInteger() == 0) unreadable.insert(name);
  }

  std::vector<livro::CheckFinding> findings;
  for (const livro::CheckTable& table : TablesReadByPrint(state)) {
    const auto found = present.find(table.Name);
    if (found == present.end()) {
      // With state "SP", a missing OPCAOICMSSP makes this true; with "RS", a missing OPCAOICMSRS
      // stays a MissingTable.
      const bool otherRegime =
          !state.empty() && state != kSchemaState && table.Name == RegimeTableName(state);
      findings.push_back(MissingFinding(
          otherRegime ? livro::CheckKind::StateWithoutRegimeTable : livro::CheckKind::MissingTable,
          table.Name, {}));
      // The state goes into Value, so the finding carries it apart from the table name.
      if (otherRegime) findings.back().Value = state;
      incomplete.insert(table.Name);
      // Moves on to the next table, so an absent one gives a single finding and not one more for
      // each of its columns.
      continue;
    }
    // The catalog still lists the columns of a table the user may not read, so without this test
    // it would pass as complete.
    if (unreadable.count(table.Name) != 0) {
      findings.push_back(MissingFinding(livro::CheckKind::TableNotReadable, table.Name, {}));
      incomplete.insert(table.Name);
      continue;
    }
    for (const std::string& column : table.Columns) {
      if (found->second.count(column) != 0) continue;
      findings.push_back(MissingFinding(livro::CheckKind::MissingColumn, table.Name, column));
      // Each missing column has its own finding, while the set holds the table's name once.
      incomplete.insert(table.Name);
    }
  }
  return findings;
}

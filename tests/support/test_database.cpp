// The fixture database of module tests.
#include "test_database.h"

#include <fmt/format.h>

#include <fstream>
#include <sstream>

#include "host/base/exception.h"

#ifndef LIVRO_SOURCE_DIR
#error "LIVRO_SOURCE_DIR must name the source tree"
#endif

namespace livro_test {

namespace {

// Builds the fixture database: the schema script is read from the source tree, run on an in-memory
// SQLite database, and that database becomes the connection of kDMSQLDataSet(). The Add helpers
// each format one INSERT and pass it to Exec, with text quoted by SqlText and dates by SqlDate.
// Keep one TestDatabase alive at a time, because the destructor clears the shared connection
// whichever instance set it.
std::string ReadSchema() {
  const std::string path = LIVRO_SOURCE_DIR "/host/fiscal/schema.sql";
  std::ifstream in(path, std::ios::binary);
  if (!in) throw Exception("cannot read " + path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

// Doubles inner quotes and adds the outer ones, so D'Avila becomes 'D''Avila' and an empty string
// becomes ''. Callers must not add quotes themselves.
std::string SqlText(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') out += '\'';
    out += c;
  }
  return out + "'";
}

std::string SqlDate(TDateTime d) {
  return "'" + DateToISO(d) + "'";
}

TestDatabase::TestDatabase() : db_(livro::Database::OpenMemory()) {
  db_.ExecScript(ReadSchema());
  // The host receives a pointer to the member db_, so this object must stay at its address while
  // installed.
  kDMSQLDataSet().SetDatabase(&db_);
}

TestDatabase::~TestDatabase() {
  // Runs before db_ is destroyed, so the host isn't left with a pointer to a closed database.
  kDMSQLDataSet().SetDatabase(nullptr);
}

void TestDatabase::Exec(const std::string& sql) {
  db_.ExecScript(sql);
}

// Returns the first field of the first row, not the number of rows, so the query itself must
// count. A query without rows gives 0.
long long TestDatabase::CountOf(const std::string& sql) {
  auto ds = ExecutarSQL(sql, {}, true, false);
  ds->First();
  return ds->IsEmpty() ? 0 : ds->Fields(0).AsInteger();
}

void TestDatabase::AddEmpresa(int empresa, const std::string& nome) {
  Exec(fmt::format("insert into EMPRESA (CODIGOEMPRESA, NOMEEMPRESA) values ({}, {});", empresa,
                   SqlText(nome)));
}

void TestDatabase::AddEstab(int empresa, int estab, const std::string& nome) {
  Exec(fmt::format("insert into ESTAB (CODIGOEMPRESA, CODIGOESTAB, NOMEESTAB) values ({}, {}, {});",
                   empresa, estab, SqlText(nome)));
}

void TestDatabase::AddEstado(const std::string& sigla, const std::string& nome, bool brasil) {
  Exec(
      fmt::format("insert into ESTADO (SIGLAESTADO, NOMEESTADO, ESTADOBRASIL) values ({}, {}, {});",
                  SqlText(sigla), SqlText(nome), brasil ? "'1'" : "'0'"));
}

void TestDatabase::AddPeriodo(int empresa, int estab, TDateTime inicio, TDateTime fim,
                              int tipoImposto) {
  Exec(fmt::format(
      "insert into PERIODOAPURADOFIS (CODIGOEMPRESA, CODIGOESTAB, TIPOIMPOSTO, DATAINICIAL, "
      "DATAFINAL) values ({}, {}, {}, {}, {});",
      empresa, estab, tipoImposto, SqlDate(inicio), SqlDate(fim)));
}

void TestDatabase::AddOpcao(int empresa, int estab, TDateTime data, int regime,
                            const std::string& apura, int tipoEstabelecimento,
                            const std::string& estado) {
  // The state is part of the table and column names, so it goes in unquoted: "RS" gives
  // OPCAOICMSRS with DATAICMSRS and APURAICMSRS. For a state whose table isn't in the schema, call
  // CreateOpcaoTable first.
  Exec(fmt::format(
      "insert into OPCAOICMS{0} (CODIGOEMPRESA, CODIGOESTAB, DATAICMS{0}, APURAICMS{0}, "
      "REGIMEAPURACAO, TIPOESTABELECIMENTO) values ({1}, {2}, {3}, {4}, {5}, {6});",
      estado, empresa, estab, SqlDate(data), SqlText(apura), regime, tipoEstabelecimento));
}

void TestDatabase::AddControleLivro(int empresa, int estab, const std::string& incLivroMes,
                                    int folhaFinal, bool todasPaginas, bool frenteVerso) {
  // An empty incLivroMes is stored as NULL rather than as an empty text.
  Exec(fmt::format(
      "insert into CONTROLELIVRO (CODIGOEMPRESA, CODIGOESTAB, TIPOLIVRO, INCLIVROMES, FOLHAFINAL, "
      "TODASPAGINAS, FRENTEVERSO) values ({}, {}, 6, {}, {}, {}, {});",
      empresa, estab, incLivroMes.empty() ? "null" : SqlText(incLivroMes), folhaFinal,
      todasPaginas ? "'1'" : "'0'", frenteVerso ? "'1'" : "'0'"));
}

// There is no IF NOT EXISTS, so a second call for the same state fails. The primary key allows one
// row per company, establishment and date.
void TestDatabase::CreateOpcaoTable(const std::string& estado) {
  Exec(fmt::format(
      "create table OPCAOICMS{0} (CODIGOEMPRESA INTEGER NOT NULL, CODIGOESTAB INTEGER NOT NULL, "
      "DATAICMS{0} DATE NOT NULL, APURAICMS{0} TEXT NOT NULL DEFAULT '1', REGIMEAPURACAO INTEGER "
      "NOT NULL, TIPOESTABELECIMENTO INTEGER NOT NULL DEFAULT 1, PRIMARY KEY (CODIGOEMPRESA, "
      "CODIGOESTAB, DATAICMS{0}));",
      estado));
}

}  // namespace livro_test

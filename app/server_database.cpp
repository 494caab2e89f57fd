// init-db and the sample on a server: the schema scripts and a copy of the in-memory sample.
#include "app/server_database.h"

#include <filesystem>

#include "app/app_error.h"
#include "app/embedded_scripts.h"
#include "app/sample_database.h"
#include "host/db/copy_table.h"
#include "host/db/run_snapshot.h"
#include "host/db/transaction.h"

namespace {

// The sample's tables in the order the schema creates them (referenced tables first).
std::vector<std::string> TableNames(livro::Database& sample) {
  // sqlite_master exists only in SQLite, so this can list the sample's tables but not those of a
  // PostgreSQL server.
  std::unique_ptr<TkClientDataSet> tables =
      ExecutarSQL("select name from sqlite_master where type = 'table' order by rowid", {}, true,
                  false, -1, {}, &sample);
  std::vector<std::string> names;
  for (tables->First(); !tables->Eof(); tables->Next()) {
    names.push_back(tables->Fields(0).AsString());
  }
  return names;
}

// Asks for a single row instead of a count, so a large table costs no full scan.
bool HoldsRows(livro::Database& db, const std::string& table) {
  std::unique_ptr<TkClientDataSet> row = ExecutarSQL(
      "select 1 from " + QuoteIdentifier(table) + " limit 1", {}, true, false, -1, {}, &db);
  return !row->IsEmpty();
}

}  // namespace

livro::Database OpenDbOption(const std::string& text) {
  // A server target is no path, so the file test is skipped for it and Open does the connecting.
  if (!IsServerTarget(text) && !std::filesystem::is_regular_file(text)) {
    throw UsageError("--db", "o arquivo de banco de dados " + text + " não existe");
  }
  return livro::Database::Open(text);
}

const std::string& PostgresSchemaScript() {
  // Built once on the first call and kept for the whole run, so the returned reference stays
  // valid.
  static const std::string script(kEmbeddedPostgresSchemaSql);
  return script;
}

void CreateSchema(livro::Database& db) {
  // SQLite cannot switch to or from its write-ahead log inside a transaction, so this comes before
  // ours and is skipped when the caller already has one open.
  if (!db.InTransaction()) UseWriteAheadLog(db);
  livro::DatabaseTransaction transaction(db);
  db.ExecScript(SchemaScript());
  if (db.Backend() == livro::DbBackend::Postgres) db.ExecScript(PostgresSchemaScript());
  transaction.Commit();
}

void InitDatabase(const std::string& target) {
  livro::Database db = livro::Database::Open(target);
  CreateSchema(db);
  // Runs after the schema transaction has been committed, so a failure here leaves the tables in
  // place.
  db.ExecScript(StatesScript());
}

void WriteSampleToServer(const std::string& target) {
  livro::Database sample = OpenSampleDatabase();
  livro::Database server = livro::Database::Open(target);
  CreateSchema(server);
  const std::vector<std::string> tables = TableNames(sample);
  livro::DatabaseTransaction transaction(server);
  // Every table is checked before the first copy, so a refusal comes before any row is written.
  // The message shows the target redacted, as a server URI can carry a password.
  for (const std::string& table : tables) {
    if (HoldsRows(server, table)) {
      throw Exception("O banco de dados " + RedactedTarget(target) + " já tem dados na tabela " +
                      table + "; o exemplo só é gravado num banco vazio");
    }
  }
  // The list's order puts referenced tables first, so foreign keys find their rows.
  for (const std::string& table : tables) CopyTable(sample, server, table);
  transaction.Commit();
}

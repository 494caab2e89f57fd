// Opening the database of the XML commands.
#include "app/dfe_database.h"

#include <filesystem>

#include "app/app_error.h"
#include "app/sample_database.h"
#include "host/dfe/dfe_store.h"

// Opens a database that has to exist already, and checks a company code against it. A server
// target is only inspected for its tables, while a file target has the schema script run on it
// before it is returned.
livro::Database OpenDfeDatabase(const std::string& target) {
  if (IsServerTarget(target)) {
    livro::Database db = livro::Database::OpenPostgres(target);
    std::string missing;
    // Gathers every missing table before raising, so one message names them all, as in "A, B".
    for (const std::string& table : livro::dfe::DfeStore::Tables())
      if (!db.HasTable(table)) missing += (missing.empty() ? "" : ", ") + table;
    if (!missing.empty())
      throw AppError(kExitRunFailed, "O banco de dados " + db.Name() +
                                         " não tem as tabelas do livro (faltam: " + missing +
                                         "); crie-as com: livro-icms init-db \"" + db.Name() +
                                         "\"; nada foi alterado");
    return db;
  }
  std::error_code ec;
  // Tested before OpenFile, the call import-efd uses to create an absent file; without it a
  // mistyped path would yield an empty database.
  if (!std::filesystem::is_regular_file(target, ec))
    throw AppError(kExitRunFailed, "O banco de dados " + target +
                                       " não existe; os estabelecimentos vêm dele (crie-o com "
                                       "livro-icms init-db e cadastre-os, ou importe a EFD)");
  livro::Database db = livro::Database::OpenFile(target);
  // Runs on each opening of a file, so the script must tolerate tables that are already there.
  db.ExecScript(SchemaScript());
  return db;
}

void RequireCompany(livro::Database& db, int empresa) {
  const auto rows =
      StoredRows(db, "select CODIGOEMPRESA from EMPRESA where CODIGOEMPRESA = :Empresa", {empresa});
  if (rows.empty())
    throw UsageError("--company", std::to_string(empresa), "empresa não cadastrada");
}

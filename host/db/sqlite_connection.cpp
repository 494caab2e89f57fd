// SqliteConnection: opening, scripts, preparing queries.
#include "host/db/sqlite_connection.h"

#include <sqlite3.h>

#include <string_view>

#include "host/base/strings.h"
#include "host/db/db_activity.h"
#include "host/db/sqlite_query.h"

namespace livro {

void SqliteConnection::Closer::operator()(sqlite3* db) const noexcept {
  sqlite3_close_v2(db);
}

}  // namespace livro

livro::SqliteConnection::SqliteConnection(const std::string& path, bool create) {
  sqlite3* raw = nullptr;
  // A connection is used by one thread at a time (Database keeps its prepared queries
  // unguarded; the check's threads open their own): SQLite's mutex of the connection, taken at
  // every step and every value read, guards nothing.
  const int rc = sqlite3_open_v2(
      path.c_str(), &raw,
      SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0), nullptr);
  db_.reset(raw);
  if (rc != SQLITE_OK) {
    const std::string message = raw != nullptr ? sqlite3_errmsg(raw) : sqlite3_errstr(rc);
    throw EDatabaseError(rc, "Não foi possível abrir o banco de dados '" + path + "': " + message,
                         {});
  }
  sqlite3_extended_result_codes(raw, 1);
  // A page cache that holds the pages of a period's entries, which a print reads more than once
  // even when they lie far apart in the file.
  sqlite3_exec(raw, "PRAGMA cache_size = -6144", nullptr, nullptr, nullptr);
}

livro::SqliteConnection::~SqliteConnection() = default;

void livro::SqliteConnection::check(int rc, const std::string& sql) const {
  if (rc != SQLITE_OK)
    throw EDatabaseError(rc, DatabaseErrorText(rc, sqlite3_errmsg(db_.get())), sql);
}

void livro::SqliteConnection::ExecScript(const std::string& sql) {
  const char* tail = sql.c_str();
  const char* end = sql.c_str() + sql.size();
  while (tail < end) {
    sqlite3_stmt* raw = nullptr;
    const char* next = nullptr;
    const int rc = sqlite3_prepare_v2(db_.get(), tail, static_cast<int>(end - tail), &raw, &next);
    const std::string text(tail, next != nullptr ? next : end);
    livro::StatementPtr stmt(raw);
    check(rc, Trim(text));
    tail = next;
    if (!stmt) continue;  // blanks or a comment
    int step = SQLITE_ROW;
    while (step == SQLITE_ROW) step = sqlite3_step(stmt.get());
    check(step == SQLITE_DONE ? SQLITE_OK : step, Trim(text));
  }
}

void livro::SqliteConnection::SetLockTimeout(int milliseconds) {
  sqlite3_busy_timeout(db_.get(), milliseconds);
}

void livro::SqliteConnection::Begin(livro::TransactionKind kind, const std::string& name,
                                    int timeoutMs) {
  const char* sql = kind == livro::TransactionKind::Write ? "BEGIN IMMEDIATE" : "BEGIN DEFERRED";
  const int rc = sqlite3_exec(db_.get(), sql, nullptr, nullptr, nullptr);
  if (rc == SQLITE_OK) return;
  const int primary = rc & 0xff;
  if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED) {
    throw EDatabaseError(
        rc,
        "O banco de dados '" + name + "' está em uso por outro programa que grava nele; " +
            std::to_string(timeoutMs / 1000) +
            " s de espera se passaram sem que ele terminasse. Tente de novo quando terminar.",
        {});
  }
  if (primary == SQLITE_READONLY) {
    throw EDatabaseError(rc,
                         "O banco de dados '" + name +
                             "' só pode ser lido (arquivo ou pasta sem permissão de gravação); "
                             "nada pode ser gravado nele.",
                         {});
  }
  throw EDatabaseError(rc,
                       "Não foi possível iniciar uma transação no banco de dados '" + name +
                           "': " + sqlite3_errmsg(db_.get()),
                       {});
}

void livro::SqliteConnection::Commit(const std::string& name) {
  const int rc = sqlite3_exec(db_.get(), "COMMIT", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) {
    throw EDatabaseError(rc,
                         "Não foi possível concluir a gravação no banco de dados '" + name +
                             "': " + sqlite3_errmsg(db_.get()),
                         {});
  }
}

void livro::SqliteConnection::Rollback() {
  check(sqlite3_exec(db_.get(), "ROLLBACK", nullptr, nullptr, nullptr), "ROLLBACK");
}

bool livro::SqliteConnection::InTransaction() const {
  return sqlite3_get_autocommit(db_.get()) == 0;
}

bool livro::SqliteConnection::InWriteTransaction() const {
  return sqlite3_txn_state(db_.get(), "main") == SQLITE_TXN_WRITE;
}

std::unique_ptr<livro::PreparedQuery> livro::SqliteConnection::Prepare(const TSqlExpr& sql) {
  return std::make_unique<livro::SqliteQuery>(db_.get(), sql, StoresUtf8());
}

bool livro::SqliteConnection::StoresUtf8() const {
  // The encoding of the file (UTF-8 unless it was made otherwise); a new file takes it when its
  // first table is made, so it is asked each time.
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db_.get(), "PRAGMA encoding", -1, &raw, nullptr) != SQLITE_OK) {
    sqlite3_finalize(raw);
    return false;
  }
  const livro::StatementPtr stmt(raw);
  if (sqlite3_step(raw) != SQLITE_ROW) return false;
  const unsigned char* text = sqlite3_column_text(raw, 0);
  return text != nullptr && std::string_view(reinterpret_cast<const char*>(text)) == "UTF-8";
}

// TkDatabase (the SQLite connection), its error type and the global SQL module.
#include "host/db/database.h"

#include <sqlite3.h>

#include <unordered_map>

#include "host/base/strings.h"
#include "host/data/value_order.h"
#include "host/db/sqlite_query.h"

namespace {

// Distinct query texts a connection keeps prepared; a new text beyond them drops the others.
constexpr std::size_t kKeptQueries = 64;

std::string ErrorText(const std::string& message, const std::string& sql) {
  return sql.empty() ? message : message + "\nSQL: " + sql;
}

}  // namespace

EDatabaseError::EDatabaseError(int code, const std::string& message, const std::string& sql)
    : Exception(ErrorText(message, sql)), code_(code) {}

EDatabaseError::~EDatabaseError() = default;

void TkDatabase::Closer::operator()(sqlite3* db) const noexcept {
  sqlite3_close_v2(db);
}

struct TkDatabase::QueryCache {
  std::unordered_map<std::string, std::unique_ptr<TkSqliteQuery>> Queries;
};

TkDatabase::TkDatabase(sqlite3* db, std::string name)
    : name_(std::move(name)), db_(db), queries_(std::make_unique<QueryCache>()) {}
TkDatabase::TkDatabase(TkDatabase&&) noexcept = default;
TkDatabase& TkDatabase::operator=(TkDatabase&&) noexcept = default;
TkDatabase::~TkDatabase() = default;

TkDatabase TkDatabase::OpenFile(const std::string& path) {
  sqlite3* raw = nullptr;
  const int rc =
      sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  TkDatabase db(raw, path);
  if (rc != SQLITE_OK) {
    const std::string message = raw != nullptr ? sqlite3_errmsg(raw) : sqlite3_errstr(rc);
    throw EDatabaseError(rc, "Cannot open database '" + path + "': " + message, {});
  }
  sqlite3_extended_result_codes(raw, 1);
  db.SetBusyTimeout(kDefaultBusyTimeoutMs);
  return db;
}

TkDatabase TkDatabase::OpenMemory() {
  return OpenFile(":memory:");
}

void TkDatabase::ExecScript(const std::string& sql) {
  if (!db_) throw Exception("The database is not open");
  const char* tail = sql.c_str();
  const char* end = sql.c_str() + sql.size();
  while (tail < end) {
    sqlite3_stmt* raw = nullptr;
    const char* next = nullptr;
    const int rc = sqlite3_prepare_v2(db_.get(), tail, static_cast<int>(end - tail), &raw, &next);
    const std::string text(tail, next != nullptr ? next : end);
    TkStatementPtr stmt(raw);
    if (rc != SQLITE_OK) throw EDatabaseError(rc, sqlite3_errmsg(db_.get()), Trim(text));
    tail = next;
    if (!stmt) continue;  // blanks or a comment
    int step = SQLITE_ROW;
    while (step == SQLITE_ROW) step = sqlite3_step(stmt.get());
    if (step != SQLITE_DONE) throw EDatabaseError(step, sqlite3_errmsg(db_.get()), Trim(text));
  }
}

void TkDatabase::SetBusyTimeout(int milliseconds) {
  busyTimeoutMs_ = milliseconds < 0 ? 0 : milliseconds;
  sqlite3_busy_timeout(db_.get(), busyTimeoutMs_);
}

void TkDatabase::BeginTransaction(TkTransactionKind kind) {
  const char* sql = kind == TkTransactionKind::Write ? "BEGIN IMMEDIATE" : "BEGIN DEFERRED";
  const int rc = sqlite3_exec(db_.get(), sql, nullptr, nullptr, nullptr);
  if (rc == SQLITE_OK) return;
  const int primary = rc & 0xff;
  if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED) {
    throw EDatabaseError(
        rc,
        "O banco de dados '" + name_ + "' está em uso por outro programa que grava nele; " +
            std::to_string(busyTimeoutMs_ / 1000) +
            " s de espera se passaram sem que ele terminasse. Tente de novo quando terminar.",
        {});
  }
  if (primary == SQLITE_READONLY) {
    throw EDatabaseError(rc,
                         "O banco de dados '" + name_ +
                             "' só pode ser lido (arquivo ou pasta sem permissão de gravação); "
                             "nada pode ser gravado nele.",
                         {});
  }
  throw EDatabaseError(rc,
                       "Não foi possível iniciar uma transação no banco de dados '" + name_ +
                           "': " + sqlite3_errmsg(db_.get()),
                       {});
}

void TkDatabase::CommitTransaction() {
  const int rc = sqlite3_exec(db_.get(), "COMMIT", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) {
    throw EDatabaseError(rc,
                         "Não foi possível concluir a gravação no banco de dados '" + name_ +
                             "': " + sqlite3_errmsg(db_.get()),
                         {});
  }
}

void TkDatabase::RollbackTransaction() {
  if (!InTransaction()) return;
  const int rc = sqlite3_exec(db_.get(), "ROLLBACK", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) throw EDatabaseError(rc, sqlite3_errmsg(db_.get()), "ROLLBACK");
}

bool TkDatabase::InTransaction() const {
  return db_ && sqlite3_get_autocommit(db_.get()) == 0;
}

bool TkDatabase::InWriteTransaction() const {
  return db_ && sqlite3_txn_state(db_.get(), "main") == SQLITE_TXN_WRITE;
}

std::string TkDatabase::NewSavepointName() {
  return "livro_sp" + std::to_string(++savepoints_);
}

void TkDatabase::LockRowsForUpdate(const std::string& table, const TSqlExpr& condition) {
  if (!InWriteTransaction()) {
    throw Exception("Rows of " + table + " are locked inside a write transaction only (" +
                    condition.Text + ")");
  }
}

std::unique_ptr<TkSqliteQuery> TkDatabase::TakeQuery(const TSqlExpr& sql) {
  if (queries_) {
    const auto found = queries_->Queries.find(sql.Text);
    if (found != queries_->Queries.end()) {
      std::unique_ptr<TkSqliteQuery> query = std::move(found->second);
      queries_->Queries.erase(found);
      query->SetPositional(sql.Values);
      return query;
    }
  }
  return std::make_unique<TkSqliteQuery>(db_.get(), sql);
}

void TkDatabase::KeepQuery(std::unique_ptr<TkSqliteQuery> query) {
  if (!queries_ || !query) return;
  auto& queries = queries_->Queries;
  if (queries.size() >= kKeptQueries && queries.count(query->Sql()) == 0) queries.clear();
  const std::string text = query->Sql();
  queries[text] = std::move(query);
}

TkDatabase& TkDMSQLDataSet::Database() const {
  if (db_ == nullptr) throw Exception("No database connection is set");
  return *db_;
}

TVariant TkDMSQLDataSet::PegarValorCampo(const std::string& table, const std::string& column,
                                         const TSqlExpr& condition) {
  std::string sql = "select " + QuoteIdentifier(column) + " from " + QuoteIdentifier(table);
  if (!Trim(condition.Text).empty()) sql += " where " + condition.Text;
  sql += " limit 1";
  TkDatabase& db = Database();
  std::unique_ptr<TkSqliteQuery> query = db.TakeQuery(TSqlExpr(sql, condition.Values));
  auto rows = query->Run({}, 1);
  const TFieldType type = ColumnFieldType(*query, 0, rows);
  db.KeepQuery(std::move(query));
  if (rows.empty()) return {};
  return CoerceToFieldType(rows.front().front(), type, column);
}

TkDMSQLDataSet& kDMSQLDataSet() {
  static TkDMSQLDataSet module;
  return module;
}

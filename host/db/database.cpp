// TkDatabase (one connection of either back end), its error type and the global SQL module.
#include "host/db/database.h"

#include <sqlite3.h>

#include <atomic>
#include <unordered_map>

#include "host/base/run_context.h"
#include "host/base/strings.h"
#include "host/data/value_order.h"
#include "host/db/pg_connection.h"
#include "host/db/prepared_query.h"
#include "host/db/sqlite_connection.h"

namespace {

// Distinct query texts a connection keeps prepared; a new text beyond them drops the others.
constexpr std::size_t kKeptQueries = 64;

std::string ErrorText(const std::string& message, const std::string& sql) {
  return sql.empty() ? message : message + "\nSQL: " + sql;
}

}  // namespace

EDatabaseError::EDatabaseError(int code, const std::string& message, const std::string& sql)
    : Exception(ErrorText(message, sql)), backend_(TkDbBackend::Sqlite), code_(code) {}

EDatabaseError::EDatabaseError(std::string sqlState, const std::string& message,
                               const std::string& sql)
    : Exception(ErrorText(message, sql)),
      backend_(TkDbBackend::Postgres),
      sqlState_(std::move(sqlState)) {}

EDatabaseError::~EDatabaseError() = default;

TkConnection::~TkConnection() = default;

struct TkDatabase::QueryCache {
  std::unordered_map<std::string, std::unique_ptr<TkPreparedQuery>> Queries;
};

namespace {

std::uint64_t NextSerial() {
  static std::atomic<std::uint64_t> last{0};
  return ++last;
}

}  // namespace

TkDatabase::TkDatabase(std::unique_ptr<TkConnection> connection, std::string name)
    : name_(std::move(name)),
      serial_(NextSerial()),
      connection_(std::move(connection)),
      queries_(std::make_unique<QueryCache>()),
      kept_(std::make_unique<livro::PartSet>()) {}
TkDatabase::TkDatabase(TkDatabase&&) noexcept = default;
TkDatabase& TkDatabase::operator=(TkDatabase&&) noexcept = default;
TkDatabase::~TkDatabase() = default;

TkDatabase TkDatabase::Open(const std::string& target) {
  return IsServerTarget(target) ? OpenPostgres(target) : OpenFile(target);
}

TkDatabase TkDatabase::OpenFile(const std::string& path) {
  TkDatabase db(std::make_unique<TkSqliteConnection>(path), path);
  db.SetBusyTimeout(kDefaultBusyTimeoutMs);
  return db;
}

TkDatabase TkDatabase::OpenExistingFile(const std::string& path) {
  return TkDatabase(std::make_unique<TkSqliteConnection>(path, false), path);
}

TkDatabase TkDatabase::OpenMemory() {
  return OpenFile(":memory:");
}

TkDatabase TkDatabase::OpenPostgres(const std::string& conninfo) {
  TkDatabase db(std::make_unique<TkPgConnection>(conninfo), RedactedTarget(conninfo));
  db.conninfo_ = conninfo;
  db.SetBusyTimeout(kDefaultBusyTimeoutMs);
  return db;
}

std::function<TkDatabase()> TkDatabase::AnotherConnection() const {
  const int timeout = busyTimeoutMs_;
  if (Backend() == TkDbBackend::Postgres) {
    return [conninfo = conninfo_, name = name_, timeout] {
      TkDatabase db(std::make_unique<TkPgConnection>(conninfo), name);
      db.conninfo_ = conninfo;
      db.SetBusyTimeout(timeout);
      return db;
    };
  }
  // The file's full name; empty for a database in memory or a temporary one.
  const char* file = sqlite3_db_filename(Handle(), "main");
  if (file == nullptr || *file == '\0') return {};
  return [path = std::string(file), name = name_, timeout] {
    TkDatabase db = OpenExistingFile(path);
    db.name_ = name;
    db.SetBusyTimeout(timeout);
    return db;
  };
}

TkConnection& TkDatabase::Connection() const {
  if (!connection_) throw Exception("The database is not open");
  return *connection_;
}

livro::PartSet& TkDatabase::KeptParts() const {
  if (!kept_) throw Exception("The database is not open");
  return *kept_;
}

sqlite3* TkDatabase::Handle() const {
  return connection_ ? connection_->SqliteHandle() : nullptr;
}

TkDbBackend TkDatabase::Backend() const {
  return Connection().Backend();
}

void TkDatabase::ExecScript(const std::string& sql) {
  Connection().ExecScript(sql);
}

void TkDatabase::SetBusyTimeout(int milliseconds) {
  busyTimeoutMs_ = milliseconds < 0 ? 0 : milliseconds;
  Connection().SetLockTimeout(busyTimeoutMs_);
}

void TkDatabase::BeginTransaction(TkTransactionKind kind) {
  Connection().Begin(kind, name_, busyTimeoutMs_);
}

void TkDatabase::CommitTransaction() {
  Connection().Commit(name_);
}

void TkDatabase::RollbackTransaction() {
  if (InTransaction()) Connection().Rollback();
}

bool TkDatabase::InTransaction() const {
  return connection_ && connection_->InTransaction();
}

bool TkDatabase::InWriteTransaction() const {
  return connection_ && connection_->InWriteTransaction();
}

std::string TkDatabase::NewSavepointName() {
  return "livro_sp" + std::to_string(++savepoints_);
}

void TkDatabase::LockRowsForUpdate(const std::string& table, const TSqlExpr& condition) {
  if (!InWriteTransaction()) {
    throw Exception("Rows of " + table + " are locked inside a write transaction only (" +
                    condition.Text + ")");
  }
  Connection().LockRows(table, condition, name_, busyTimeoutMs_);
}

bool TkDatabase::HasTable(const std::string& name) {
  QuoteIdentifier(name);  // checks it
  const char* sql = Backend() == TkDbBackend::Postgres
                        ? "select 1 where to_regclass(lower(?)) is not null"
                        : "select 1 from sqlite_master where type = 'table' and upper(name) = ?";
  std::unique_ptr<TkPreparedQuery> query = TakeQuery(TSqlExpr(sql, {TVariant(name)}));
  const bool found = !query->Run({}, 1).empty();
  KeepQuery(std::move(query));
  return found;
}

std::unique_ptr<TkPreparedQuery> TkDatabase::TakeQuery(const TSqlExpr& sql) {
  if (queries_) {
    const auto found = queries_->Queries.find(sql.Text);
    if (found != queries_->Queries.end()) {
      std::unique_ptr<TkPreparedQuery> query = std::move(found->second);
      queries_->Queries.erase(found);
      query->SetPositional(sql.Values);
      return query;
    }
  }
  return Connection().Prepare(sql);
}

void TkDatabase::KeepQuery(std::unique_ptr<TkPreparedQuery> query) {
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
  std::unique_ptr<TkPreparedQuery> query = db.TakeQuery(TSqlExpr(sql, condition.Values));
  auto rows = query->Run({}, 1);
  const TFieldType type = ColumnFieldType(*query, 0, rows);
  db.KeepQuery(std::move(query));
  if (rows.empty()) return {};
  return CoerceToFieldType(rows.front().front(), type, column);
}

TkDMSQLDataSet& kDMSQLDataSet() {
  return livro::CurrentRunContext().Part<TkDMSQLDataSet>();
}

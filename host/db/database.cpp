// Database (one connection of either back end) and the global SQL module.
#include "host/db/database.h"

#include <sqlite3.h>

#include <atomic>
#include <unordered_map>

#include "host/base/run_context.h"
#include "host/base/strings.h"
#include "host/data/value_order.h"
#include "host/db/db_error.h"
#include "host/db/pg_connection.h"
#include "host/db/prepared_query.h"
#include "host/db/sqlite_connection.h"

namespace {

// Distinct query texts a connection keeps prepared; a new text beyond them drops the others.
constexpr std::size_t kKeptQueries = 64;

}  // namespace

livro::DbConnection::~DbConnection() = default;

// Idle statements by their exact SQL text. TakeQuery moves one out while it runs, so a second
// query of the same text started meanwhile gets a statement of its own.
struct livro::Database::QueryCache {
  std::unordered_map<std::string, std::unique_ptr<livro::PreparedQuery>> Queries;
};

namespace {

// Atomic, because databases may be opened on several threads at once. The first number is 1.
std::uint64_t NextSerial() {
  static std::atomic<std::uint64_t> last{0};
  return ++last;
}

}  // namespace

livro::Database::Database(std::unique_ptr<livro::DbConnection> connection, std::string name)
    : name_(std::move(name)),
      serial_(NextSerial()),
      connection_(std::move(connection)),
      queries_(std::make_unique<QueryCache>()),
      kept_(std::make_unique<livro::PartSet>()) {}
livro::Database::Database(livro::Database&&) noexcept = default;
namespace livro {

Database& Database::operator=(Database&&) noexcept = default;

}  // namespace livro
livro::Database::~Database() = default;

livro::Database livro::Database::Open(const std::string& target) {
  return IsServerTarget(target) ? OpenPostgres(target) : OpenFile(target);
}

livro::Database livro::Database::OpenFile(const std::string& path) {
  livro::Database db(std::make_unique<livro::SqliteConnection>(path), path);
  db.SetBusyTimeout(kDefaultBusyTimeoutMs);
  return db;
}

// Leaves the busy timeout at the member's default without telling the connection;
// AnotherConnection sets it right after opening.
livro::Database livro::Database::OpenExistingFile(const std::string& path) {
  return livro::Database(std::make_unique<livro::SqliteConnection>(path, false), path);
}

livro::Database livro::Database::OpenMemory() {
  return OpenFile(":memory:");
}

livro::Database livro::Database::OpenPostgres(const std::string& conninfo) {
  livro::Database db(std::make_unique<livro::PgConnection>(conninfo), RedactedTarget(conninfo));
  // The full text stays here because AnotherConnection has to log in again with it, while messages
  // use the redacted name.
  db.conninfo_ = conninfo;
  db.SetBusyTimeout(kDefaultBusyTimeoutMs);
  return db;
}

std::function<livro::Database()> livro::Database::AnotherConnection() const {
  // The functions returned below capture copies and nothing of this object, which is what lets
  // them run after it is gone or on another thread.
  const int timeout = busyTimeoutMs_;
  if (Backend() == livro::DbBackend::Postgres) {
    return [conninfo = conninfo_, name = name_, timeout] {
      livro::Database db(std::make_unique<livro::PgConnection>(conninfo), name);
      db.conninfo_ = conninfo;
      db.SetBusyTimeout(timeout);
      return db;
    };
  }
  // The file's full name; empty for a database in memory or a temporary one.
  const char* file = sqlite3_db_filename(Handle(), "main");
  if (file == nullptr || *file == '\0') return {};
  return [path = std::string(file), name = name_, timeout] {
    livro::Database db = OpenExistingFile(path);
    // Messages go on naming the database as this one does, not by the full path SQLite reports.
    db.name_ = name;
    db.SetBusyTimeout(timeout);
    return db;
  };
}

livro::DbConnection& livro::Database::Connection() const {
  if (!connection_) throw EDbError("The database is not open");
  return *connection_;
}

livro::PartSet& livro::Database::KeptParts() const {
  if (!kept_) throw EDbError("The database is not open");
  return *kept_;
}

sqlite3* livro::Database::Handle() const {
  return connection_ ? connection_->SqliteHandle() : nullptr;
}

livro::DbBackend livro::Database::Backend() const {
  return Connection().Backend();
}

void livro::Database::ExecScript(const std::string& sql) {
  Connection().ExecScript(sql);
}

void livro::Database::SetBusyTimeout(int milliseconds) {
  // A negative wait counts as 0. The value is also kept here because Begin and LockRows take it
  // for their messages.
  busyTimeoutMs_ = milliseconds < 0 ? 0 : milliseconds;
  Connection().SetLockTimeout(busyTimeoutMs_);
}

void livro::Database::BeginTransaction(livro::TransactionKind kind) {
  Connection().Begin(kind, name_, busyTimeoutMs_);
}

void livro::Database::CommitTransaction() {
  Connection().Commit(name_);
}

void livro::Database::RollbackTransaction() {
  // Does nothing without an open transaction or after a move, so it can follow a commit that
  // failed and already ended the transaction.
  if (InTransaction()) Connection().Rollback();
}

bool livro::Database::InTransaction() const {
  return connection_ && connection_->InTransaction();
}

bool livro::Database::InWriteTransaction() const {
  return connection_ && connection_->InWriteTransaction();
}

std::string livro::Database::NewSavepointName() {
  // The counter is not reset between transactions, so nested savepoints of one connection never
  // share a name: livro_sp1, livro_sp2 and so on.
  return "livro_sp" + std::to_string(++savepoints_);
}

void livro::Database::LockRowsForUpdate(const std::string& table, const TSqlExpr& condition) {
  // Row locks last until their transaction ends; taken outside one, they would be gone as soon as
  // the statement finished.
  if (!InWriteTransaction()) {
    throw EDbError("Rows of " + table + " are locked inside a write transaction only (" +
                   condition.Text + ")");
  }
  Connection().LockRows(table, condition, name_, busyTimeoutMs_);
}

bool livro::Database::HasTable(const std::string& name) {
  QuoteIdentifier(name);  // checks it
  // QuoteIdentifier lets only upper case through, and each query folds the case its own way:
  // "LCTOFIS" is looked up as lctofis on PostgreSQL, and on SQLite it matches a table created in
  // any case. to_regclass gives null for an unknown name instead of failing.
  const char* sql = Backend() == livro::DbBackend::Postgres
                        ? "select 1 where to_regclass(lower(?)) is not null"
                        : "select 1 from sqlite_master where type = 'table' and upper(name) = ?";
  std::unique_ptr<livro::PreparedQuery> query = TakeQuery(TSqlExpr(sql, {TVariant(name)}));
  const bool found = !query->Run({}, 1).empty();
  KeepQuery(std::move(query));
  return found;
}

std::unique_ptr<livro::PreparedQuery> livro::Database::TakeQuery(const TSqlExpr& sql) {
  if (queries_) {
    const auto found = queries_->Queries.find(sql.Text);
    if (found != queries_->Queries.end()) {
      std::unique_ptr<livro::PreparedQuery> query = std::move(found->second);
      queries_->Queries.erase(found);
      // The kept query was prepared for an earlier expression; the values of this one replace
      // those it had.
      query->SetPositional(sql.Values);
      return query;
    }
  }
  return Connection().Prepare(sql);
}

// Called once the rows have been read. When Run throws in HasTable or PegarValorCampo, this call
// is skipped and the query is destroyed with its owner, so the next use prepares it again.
void livro::Database::KeepQuery(std::unique_ptr<livro::PreparedQuery> query) {
  if (!queries_ || !query) return;
  auto& queries = queries_->Queries;
  // With 64 texts kept, a 65th empties the map and goes in alone. A text that is already there
  // only replaces its entry, so nothing else is dropped.
  if (queries.size() >= kKeptQueries && queries.count(query->Sql()) == 0) queries.clear();
  const std::string text = query->Sql();
  queries[text] = std::move(query);
}

livro::Database& TkDMSQLDataSet::Database() const {
  if (db_ == nullptr) throw EDbError("No database connection is set");
  return *db_;
}

TVariant TkDMSQLDataSet::PegarValorCampo(const std::string& table, const std::string& column,
                                         const TSqlExpr& condition) {
  std::string sql = "select " + QuoteIdentifier(column) + " from " + QuoteIdentifier(table);
  // A blank condition adds no "where", so the value comes from whichever row the database returns
  // first. The condition's text goes into the statement as it is; only its values are bound.
  if (!Trim(condition.Text).empty()) sql += " where " + condition.Text;
  sql += " limit 1";
  livro::Database& db = Database();
  std::unique_ptr<livro::PreparedQuery> query = db.TakeQuery(TSqlExpr(sql, condition.Values));
  auto rows = query->Run({}, 1);
  // Must come before KeepQuery, which takes the query away: the type is worked out from the
  // query's column together with the rows read.
  const TFieldType type = ColumnFieldType(*query, 0, rows);
  db.KeepQuery(std::move(query));
  if (rows.empty()) return {};
  return CoerceToFieldType(rows.front().front(), type, column);
}

TkDMSQLDataSet& kDMSQLDataSet() {
  return livro::CurrentRunContext().Part<TkDMSQLDataSet>();
}

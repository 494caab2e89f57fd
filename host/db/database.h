// The database layer: one connection (SQLite or PostgreSQL), queries into client datasets, values
// always bound.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/base/part_set.h"
#include "host/data/client_dataset.h"
#include "host/db/db_error.h"
#include "host/db/row_view.h"

struct sqlite3;
namespace livro {

class DbConnection;
class PreparedQuery;

}  // namespace livro
struct TSqlExpr;

namespace livro {

/// What a transaction may do. A Write transaction takes the database's write lock when it begins
/// (SQLite: BEGIN IMMEDIATE), so two runs that store never read and write the same numbering at
/// once: the second waits up to the busy timeout for the first to end. On PostgreSQL the lock is
/// taken on the rows the run stores for (LockRowsForUpdate).
enum class TransactionKind { Read, Write };

}  // namespace livro

/// How long a statement waits for a lock another connection holds, by default (milliseconds).
constexpr int kDefaultBusyTimeoutMs = 60000;

namespace livro {

/// An open database (SQLite file or memory, or a PostgreSQL server); move-only. Used by one
/// thread at a time (another thread opens its own: AnotherConnection).
class Database {
 public:
  /// Opens what the `--db` text names: a PostgreSQL URI or conninfo (see IsServerTarget), else an
  /// SQLite file.
  static Database Open(const std::string& target);
  /// Opens the SQLite database file, creating an empty one when it does not exist.
  static Database OpenFile(const std::string& path);
  static Database OpenMemory();
  /// Connects to a PostgreSQL server; the password comes from the text, PGPASSWORD or ~/.pgpass.
  /// Raises EDatabaseError with a Portuguese message that never shows the password.
  static Database OpenPostgres(const std::string& conninfo);
  Database(Database&&) noexcept;
  Database& operator=(Database&&) noexcept;
  ~Database();

  /// Runs a script of statements without parameters (schema, sample data).
  void ExecScript(const std::string& sql);
  /// The SQLite connection; null for PostgreSQL and after a move.
  sqlite3* Handle() const;
  /// The back end; raises Exception after a move.
  DbBackend Backend() const;
  /// What the database was opened from, for messages: the file (":memory:" for one in memory) or
  /// the server's URI/conninfo without its password.
  const std::string& Name() const { return name_; }
  /// A number no other database opened by this process has had: a key for what is kept about
  /// this one (an address may be reused by a database opened later).
  std::uint64_t Serial() const { return serial_; }
  /// What the host derives once from this database (its columns, the guard's queries) and keeps
  /// with it: the part of type `T`, made on first use. Raises Exception after a move.
  template <class T>
  T& Kept() const {
    return KeptParts().Part<T>();
  }

  /// Opens another connection to the same database (an existing SQLite file, never created; or
  /// the same server and database), with this one's busy timeout, for work beside this one (on
  /// another thread). Empty when no other connection can reach the database: SQLite in memory
  /// or temporary. The function may be called on any thread, also after this database is gone.
  std::function<Database()> AnotherConnection() const;

  /// How long a statement waits for a lock held by another connection before it fails.
  void SetBusyTimeout(int milliseconds);
  int BusyTimeout() const { return busyTimeoutMs_; }

  /// Transactions (use DatabaseTransaction rather than these). Begin raises EDatabaseError when
  /// the lock is not granted within the busy timeout, or the database cannot be written.
  void BeginTransaction(TransactionKind kind);
  void CommitTransaction();
  void RollbackTransaction();
  bool InTransaction() const;
  /// A write transaction is open (it holds the write lock).
  bool InWriteTransaction() const;
  /// A name for a new savepoint of the open transaction.
  std::string NewSavepointName();
  /// Locks the rows of `table` matching `condition` against other writers until the open write
  /// transaction ends (raises Exception when none is open). SQLite's write transaction already
  /// locks the whole database, so there is nothing more to take; PostgreSQL locks the rows
  /// (select ... for update) and, for rows not there yet, the key they would have, so that two
  /// runs storing for the same book never work at once.
  void LockRowsForUpdate(const std::string& table, const TSqlExpr& condition);

  /// True when the database has the table `name` (an identifier, see QuoteIdentifier; on
  /// PostgreSQL looked up in lower case on the search path, as unquoted names are).
  bool HasTable(const std::string& name);

  /// A query of `sql` to run, owned by the caller: the one kept by KeepQuery for the same text
  /// (given the values of `sql`), else prepared now.
  std::unique_ptr<PreparedQuery> TakeQuery(const TSqlExpr& sql);
  /// Keeps a query whose run is over for the next TakeQuery of its text (a bounded number).
  void KeepQuery(std::unique_ptr<PreparedQuery> query);

 private:
  struct QueryCache;
  Database(std::unique_ptr<DbConnection> connection, std::string name);
  static Database OpenExistingFile(const std::string& path);
  DbConnection& Connection() const;   // raises Exception after a move
  livro::PartSet& KeptParts() const;  // raises Exception after a move
  std::string name_;
  std::string conninfo_;  // PostgreSQL: what it was opened with (for AnotherConnection)
  std::uint64_t serial_ = 0;
  int busyTimeoutMs_ = kDefaultBusyTimeoutMs;
  int savepoints_ = 0;
  std::unique_ptr<DbConnection> connection_;
  // Declared after connection_, so its statements are finished before the connection closes.
  std::unique_ptr<QueryCache> queries_;
  std::unique_ptr<livro::PartSet> kept_;
};

}  // namespace livro

/// True when the `--db` text names a PostgreSQL server: a postgresql:// or postgres:// URI, or a
/// libpq conninfo of keyword=value pairs ("host=db1 dbname=livro").
bool IsServerTarget(const std::string& text);
/// The text with any password taken out, to show in messages.
std::string RedactedTarget(const std::string& text);

/// SQL text with the values of its "?" markers, in order. Named parameters (":Name") in the text
/// take the values passed to ExecutarSQL; both kinds bind by order of appearance.
struct TSqlExpr {
  std::string Text;
  std::vector<TVariant> Values;
  TSqlExpr() = default;
  TSqlExpr(std::string text) : Text(std::move(text)) {}
  TSqlExpr(const char* text) : Text(text) {}
  TSqlExpr(std::string text, std::vector<TVariant> values)
      : Text(std::move(text)), Values(std::move(values)) {}
};
TSqlExpr operator+(TSqlExpr a, const TSqlExpr& b);

/// The host's SQL module: the default connection and single-value lookups.
class TkDMSQLDataSet {
 public:
  /// The connection every query without one uses; not owned.
  void SetDatabase(livro::Database* db) { db_ = db; }
  livro::Database& Database() const;  // raises Exception when none is set
  bool HasDatabase() const { return db_ != nullptr; }
  /// Value of `column` in the first row of `table` matching `condition`; null without a row.
  /// Table and column must be identifiers (checked and quoted).
  TVariant PegarValorCampo(const std::string& table, const std::string& column,
                           const TSqlExpr& condition);

 private:
  livro::Database* db_ = nullptr;
};
/// The SQL module of the run context bound to the calling thread (livro::CurrentRunContext): each
/// run has its own default connection.
TkDMSQLDataSet& kDMSQLDataSet();

/// A bound value: "?" with `value` (type `type` decides how it binds; dates as yyyy-mm-dd).
TSqlExpr ValorParaSQL(const TVariant& value, TFieldType type);
/// A condition on the field's column: `"COLUMN" op ?` with the field's current value bound.
/// The column is the field name in upper case.
TSqlExpr ValorParaSQL(const TField& field, const std::string& op, bool withColumn);
/// The literal of a value in the dataset filter language (text quoted with '' doubled; dates
/// quoted in yyyy-mm-dd; numbers plain).
std::string ValorParaFiltro(const TVariant& value, TFieldType type);

/// Checks `name` against ^[A-Z][A-Z0-9_]*$ (raises Exception otherwise) and quotes it.
std::string QuoteIdentifier(const std::string& name);

/// Runs a query on the default connection (or `connection`) and returns an open dataset owned by
/// the caller. Columns declared DATE become date fields; INTEGER integer; REAL/NUMERIC float; else
/// text; an expression column takes the type of its first non-null value. `values` bind the named
/// parameters in order of appearance; dates must be TVariant::Date (bound as yyyy-mm-dd text: a
/// plain double binds as a number and never equals a stored date). The flags keep the platform's
/// signature: `open` must be true; `keepForRefresh` keeps the prepared statement for RefreshSQL.
std::unique_ptr<TkClientDataSet> ExecutarSQL(const TSqlExpr& sql,
                                             const std::vector<TVariant>& values, bool open = true,
                                             bool keepForRefresh = true, int maxRows = -1,
                                             const std::string& connectionName = {},
                                             livro::Database* connection = nullptr,
                                             bool typed = true);
/// Runs a query on `db` and returns its rows as stored (null, integer, float or text), with no
/// dataset and no check of the values: for a caller that reads many rows and checks them itself.
/// `values` bind as for ExecutarSQL.
std::vector<std::vector<TVariant>> StoredRows(livro::Database& db, const TSqlExpr& sql,
                                              const std::vector<TVariant>& values);
/// Runs a query on `db` as StoredRows does, showing each row to `visit` where the back end holds
/// it (see RowView) until the visitor returns false: no row is copied.
void VisitStoredRows(livro::Database& db, const TSqlExpr& sql, const std::vector<TVariant>& values,
                     const livro::RowVisitor& visit);
/// Re-runs the dataset's statement with new values; the dataset, its fields, indexes, filter and
/// map cache stay ("?" values of the TSqlExpr stay too). The connection must still be open.
/// Raises Exception for a dataset that was not opened with keepForRefresh.
void RefreshSQL(TkClientDataSet& dataset, const std::vector<TVariant>& values, bool reopen = true);
/// Frees the dataset and clears the reference; null is accepted.
void DestruirSQL(std::unique_ptr<TkClientDataSet>& dataset);

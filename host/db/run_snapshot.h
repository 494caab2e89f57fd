// The one committed state of a database that every connection of a print run reads (the run's
// own, its check's and its workers'), whatever other programs commit meanwhile.
#pragma once

#include <optional>
#include <string>

#include "host/db/database.h"

namespace livro {

/// The state a run reads, held from construction to destruction by a read transaction on `db`.
///
/// PostgreSQL: a REPEATABLE READ READ ONLY transaction whose snapshot is exported; a connection
/// joins it with SET TRANSACTION SNAPSHOT. SQLite: a read transaction begun while the write lock
/// is held on a connection of its own, so no commit comes between it and the connections that
/// join before ReleaseWriters; in WAL mode each keeps that state (a checkpoint never passes a
/// reader) while writers go on, and a joining connection compares the WAL index header with the
/// run's to prove it reads the same state. In rollback-journal mode the run's read lock keeps
/// every writer from committing until the run ends.
///
///   RunSnapshot snapshot(db);                        // before anything is read
///   worker: JoinRunSnapshot(its db, snapshot.Token());
///   snapshot.ReleaseWriters();                         // once every connection has joined
class RunSnapshot {
 public:
  explicit RunSnapshot(Database& db);
  /// Ends the read transaction; never throws.
  ~RunSnapshot();
  RunSnapshot(const RunSnapshot&) = delete;
  RunSnapshot& operator=(const RunSnapshot&) = delete;

  /// What another connection joins the state with (JoinRunSnapshot); text without quotes.
  const std::string& Token() const { return token_; }
  /// Lets other programs commit again: every connection that reads the state has joined.
  void ReleaseWriters() noexcept;

 private:
  Database& db_;
  std::optional<Database> writersHeld_;  // SQLite: the connection holding the write lock
  std::string token_;
};

}  // namespace livro

/// Begins on `db` (no transaction open) a read transaction over the state `token` names; raises
/// Exception when that state cannot be had any more (the run must start again).
void JoinRunSnapshot(livro::Database& db, const std::string& token);

/// The journal mode of an SQLite database in lower case ("wal", "delete"...); empty for
/// PostgreSQL.
std::string JournalMode(livro::Database& db);

/// Puts an SQLite database file in WAL mode (kept in the file); nothing for one in memory or for
/// PostgreSQL. Outside any transaction.
void UseWriteAheadLog(livro::Database& db);

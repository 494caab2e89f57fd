// The run's one state: the exported PostgreSQL snapshot, or SQLite's read transaction begun with
// writers held off and checked against the WAL index header.
#include "host/db/run_snapshot.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <regex>

#include "host/db/db_error.h"
#include "host/db/prepared_query.h"

namespace {

constexpr const char* kPgPrefix = "pg:";
constexpr const char* kWalPrefix = "wal:";
constexpr const char* kJournalToken = "journal";

std::string FirstValue(livro::Database& db, const std::string& sql) {
  std::unique_ptr<livro::PreparedQuery> query = db.TakeQuery(TSqlExpr(sql));
  const std::vector<std::vector<TVariant>> rows = query->Run({}, 1);
  std::string value = rows.empty() || rows[0].empty() ? "" : rows[0][0].AsString();
  db.KeepQuery(std::move(query));
  return value;
}

// A first read, so that the read transaction holds its state from now on.
void ReadNow(livro::Database& db) {
  FirstValue(db, "SELECT COUNT(*) FROM sqlite_master");
}

// The connection's own handle of its database file. Files are read through it only: closing
// another descriptor of the file would drop this process's locks on it (POSIX locks).
sqlite3_file* MainFile(livro::Database& db) {
  sqlite3_file* file = nullptr;
  if (sqlite3_file_control(db.Handle(), "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK ||
      file == nullptr || file->pMethods == nullptr) {
    return nullptr;
  }
  return file;
}

// The WAL index header (the start of the shared memory the connection maps, in the format SQLite
// documents for it): the change counter, frame count, page count, checksums and salts that name
// the last commit. Empty when it cannot be read or its two copies differ (a writer changing it).
std::string WalIndexHeader(livro::Database& db) {
  sqlite3_file* file = MainFile(db);
  constexpr int kShmRegion = 32768;
  constexpr int kShmMethods = 2;  // io methods version with the shared-memory calls
  if (file == nullptr || file->pMethods->iVersion < kShmMethods) return {};
  void volatile* region = nullptr;
  if (file->pMethods->xShmMap(file, 0, kShmRegion, 0, &region) != SQLITE_OK || region == nullptr) {
    return {};
  }
  constexpr std::size_t kHeader = 48;
  std::array<unsigned char, 2 * kHeader> bytes{};
  const volatile unsigned char* shared = static_cast<const volatile unsigned char*>(region);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = shared[i];
  if (std::memcmp(bytes.data(), bytes.data() + kHeader, kHeader) != 0) return {};
  std::string hex;
  constexpr std::size_t kChangeCounter = 8, kAfterFlags = 16;
  static const char* const kDigits = "0123456789abcdef";
  for (std::size_t i = kChangeCounter; i < kHeader; ++i) {
    if (i >= kChangeCounter + 4 && i < kAfterFlags) continue;  // init flag, byte order, page size
    hex += kDigits[bytes[i] >> 4];
    hex += kDigits[bytes[i] & 0xf];
  }
  return hex;
}

// Whether the database file is in WAL mode, from its header (the file format's read and write
// versions, 2 for WAL), without a read that could wait for a lock.
bool IsWalFile(livro::Database& db) {
  sqlite3_file* file = MainFile(db);
  if (file == nullptr) return false;
  constexpr sqlite3_int64 kVersions = 18;
  unsigned char versions[2] = {0, 0};
  return file->pMethods->xRead(file, versions, sizeof versions, kVersions) == SQLITE_OK &&
         versions[0] == 2 && versions[1] == 2;
}

// The state an SQLite read transaction just begun (and read) reads, as a token.
std::string SqliteToken(livro::Database& db) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    const std::string header = WalIndexHeader(db);
    if (!header.empty()) return kWalPrefix + header;
  }
  throw EDbError("Não foi possível ler o estado do banco de dados '" + db.Name() +
                 "' (arquivo -shm ilegível); a impressão não pode garantir uma só leitura dele.");
}

[[noreturn]] void StateChanged(livro::Database& db) {
  throw EDbError("O banco de dados '" + db.Name() +
                 "' recebeu uma gravação antes que todos os processos da impressão o lessem; "
                 "nada foi impresso. Imprima de novo.");
}

void BeginPgSnapshot(livro::Database& db) {
  db.ExecScript("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
}

}  // namespace

livro::RunSnapshot::RunSnapshot(livro::Database& db) : db_(db) {
  if (db.Backend() == livro::DbBackend::Postgres) {
    BeginPgSnapshot(db);
    token_ = kPgPrefix + FirstValue(db, "SELECT pg_export_snapshot()");
    return;
  }
  // Writers are held off from before this read until the joining connections have begun theirs.
  if (const std::function<livro::Database()> another = db.AnotherConnection()) {
    try {
      livro::Database pin = another();
      // As long as any lock of the run is waited for (--lock-timeout); other runs hold it only
      // while their processes begin to read.
      pin.SetBusyTimeout(db.BusyTimeout());
      pin.BeginTransaction(livro::TransactionKind::Write);
      writersHeld_.emplace(std::move(pin));
    } catch (const EDatabaseError&) {
      // A long write of another program or a file this user may only read: the joining
      // connections find out whether a commit came between.
    }
  }
  // In rollback-journal mode the run's first read takes the read lock, which no commit passes
  // until the run ends; in WAL mode the read begins now and the header names its state.
  const bool wal = IsWalFile(db);
  db.BeginTransaction(livro::TransactionKind::Read);
  try {
    if (wal) {
      ReadNow(db);
      token_ = SqliteToken(db);
    } else {
      token_ = kJournalToken;
    }
  } catch (...) {
    ReleaseWriters();
    db.RollbackTransaction();
    throw;
  }
}

livro::RunSnapshot::~RunSnapshot() {
  ReleaseWriters();
  try {
    db_.RollbackTransaction();
  } catch (...) {
    // The connection already ended the transaction (or is gone).
  }
}

void livro::RunSnapshot::ReleaseWriters() noexcept {
  if (!writersHeld_) return;
  try {
    writersHeld_->RollbackTransaction();
  } catch (...) {
    // Closing the connection below lets the lock go all the same.
  }
  writersHeld_.reset();
}

void JoinRunSnapshot(livro::Database& db, const std::string& token) {
  if (token.rfind(kPgPrefix, 0) == 0) {
    const std::string id = token.substr(std::strlen(kPgPrefix));
    static const std::regex kSnapshotId(R"(^[0-9A-Fa-f]+-[0-9A-Fa-f]+(-[0-9]+)?$)");
    if (db.Backend() != livro::DbBackend::Postgres || !std::regex_match(id, kSnapshotId)) {
      throw EDbError::InvalidRunState(token);
    }
    BeginPgSnapshot(db);
    try {
      db.ExecScript("SET TRANSACTION SNAPSHOT '" + id + "'");
    } catch (const EDatabaseError&) {
      db.RollbackTransaction();
      throw EDbError("O estado do banco de dados " + db.Name() +
                     " lido pela impressão não está mais disponível no servidor; nada foi "
                     "impresso. Imprima de novo.");
    }
    return;
  }
  if (db.Backend() != livro::DbBackend::Sqlite ||
      (token != kJournalToken && token.rfind(kWalPrefix, 0) != 0)) {
    throw EDbError::InvalidRunState(token);
  }
  db.BeginTransaction(livro::TransactionKind::Read);
  if (token == kJournalToken) return;
  try {
    ReadNow(db);
    // The header is read after this transaction's state was taken: equal, no commit came
    // between the run's read and this one (a commit always changes it, a WAL reset its salts).
    if (SqliteToken(db) != token) StateChanged(db);
  } catch (...) {
    db.RollbackTransaction();
    throw;
  }
}

std::string JournalMode(livro::Database& db) {
  if (db.Backend() != livro::DbBackend::Sqlite) return {};
  std::string mode = FirstValue(db, "PRAGMA journal_mode");
  std::transform(mode.begin(), mode.end(), mode.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return mode;
}

void UseWriteAheadLog(livro::Database& db) {
  if (db.Backend() != livro::DbBackend::Sqlite) return;
  const char* file = sqlite3_db_filename(db.Handle(), "main");
  if (file == nullptr || *file == '\0') return;
  db.ExecScript("PRAGMA journal_mode = WAL");
}

// Opening a run's database and its state.
#include "app/run/run_database.h"

#include "app/run/finish_journal.h"
#include "app/sample_database.h"
#include "app/server_database.h"

namespace livro {

namespace {

Database OpenDatabase(const PrintJob& job) {
  // The built-in sample gets no busy timeout; for --db the seconds become milliseconds, so 30
  // gives 30000.
  if (!job.Database) return OpenSampleDatabase();
  Database db = OpenDbOption(*job.Database);
  db.SetBusyTimeout(job.LockTimeoutSeconds * 1000);
  return db;
}

}  // namespace

RunDatabase::RunDatabase(const PrintJob& job, const PartFlags& part, const PrintMessageSink& say)
    : db_(OpenDatabase(job)) {
  // Recovery comes before the snapshot below, so the state this run reads is the one recovery
  // left.
  if (!part.Part) {
    for (const std::string& text : RecoverInterruptedRuns(job, db_)) say(text, true);
  }
  if (part.Part && !part.Snapshot.empty()) {
    JoinRunSnapshot(db_, part.Snapshot);
  } else if (!part.Part && job.Database && !job.StoresNumbering()) {
    snapshot_.emplace(db_);
  }
}

}  // namespace livro

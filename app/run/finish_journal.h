// The journal of a run's finish: a file beside the book, written before the first output is put in
// place and removed once the run is over, from which the next run on the same output undoes or
// completes a finish that was killed (kill -9, a power cut) and tells what it found.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "app/job/print_job.h"
#include "host/db/database.h"

namespace livro {

/// One output of the finish: the new file at `Temp` goes to `Final`; the earlier file, when the
/// file system cannot exchange names, waits at `Aside`. `NewInode` tells the new file.
struct JournalFile {
  std::string Final;
  std::string Temp;
  std::string Aside;
  unsigned long long NewInode = 0;
};

/// What a finish that stores the numbering notes about it: which database (a digest of the --db
/// text, never the text: it may hold a password), the establishments and their stored numbering
/// before the run.
struct JournalNumbering {
  std::string DatabaseDigest;
  std::vector<EstablishmentKey> Scopes;
  std::string Before;
};

struct FinishJournal {
  pid_t Pid = 0;
  bool Committing = false;  // the files are in place and the numbering's commit has begun
  std::optional<JournalNumbering> Numbering;
  std::vector<JournalFile> Files;
};

/// The journal's file for the book `bookPath`: ".name.livro-icms-diario" beside it.
std::string JournalPathFor(const std::string& bookPath);
/// Writes the journal to `path` (complete on disk before it takes the name); raises Exception.
void WriteJournal(const FinishJournal& journal, const std::string& path);

/// The digest of a --db text (none: the built-in sample).
std::string DatabaseDigest(const std::optional<std::string>& database);
/// The stored numbering (CONTROLELIVRO and CONTROLELIVROPERIODO rows) of `scopes` on `db`, as
/// one text.
std::string StoredNumberingOf(Database& db, const std::vector<EstablishmentKey>& scopes);

/// Puts the earlier files of a journal's outputs back in place and removes the new ones.
void RollBack(const FinishJournal& journal) noexcept;
/// Removes the earlier files a journal's outputs displaced (the new ones stay).
void RollForward(const FinishJournal& journal) noexcept;

/// Before a run on `job`'s outputs: a journal left beside its book by a run that was killed in
/// its finish is undone (its numbering was not stored) or completed (it was), and temporaries
/// that killed runs left beside the outputs are removed. Returns what is to be said about it.
/// `db` is the run's database (its default connection need not be set).
std::vector<std::string> RecoverInterruptedRuns(const PrintJob& job, Database& db);

}  // namespace livro

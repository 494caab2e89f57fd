// Placing a run's outputs by exchange, committing, swapping back.
#include "app/run/run_finish.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <set>

#include "app/interrupt.h"
#include "app/run/file_exchange.h"
#include "app/run/test_faults.h"
#include "host/base/exception.h"
#include "host/db/db_error.h"

namespace livro {

namespace {

// Where a placed output's earlier file is.
enum class Placed {
  No,         // not placed yet: the new file is at its temporary name
  New,        // there was no earlier file: the new one took the name
  Exchanged,  // the earlier file is at the temporary name
  Aside,      // the earlier file is at the aside name
};

// Appended to the commit's error text, hence the leading line break.
constexpr const char* kNothingStored =
    "\nA numeração não foi gravada e o livro impresso foi desfeito: os arquivos anteriores "
    "ficaram como estavam.";

std::string AsideName(const std::string& temp) {
  return temp + ".anterior";
}

}  // namespace

// One output on its way to its final name. `File` owns the temporary file until Place releases it;
// it is empty from the start for a worker's file, and then Undo must remove `Temp` itself.
struct RunFinish::Output {
  std::optional<TempFile> File;  // until placed
  std::string Temp;
  std::string Final;
  std::string What;
  unsigned long long Inode = 0;
  Placed State = Placed::No;
};

// Each kind of database error is thrown again as its own type, so callers can still tell them
// apart; only the text grows.
void CommitNumbering(DatabaseTransaction& numbering) {
  try {
    numbering.Commit();
  } catch (const EDatabaseError& e) {
    throw EDatabaseError(e, std::string(e.what()) + kNothingStored);
  } catch (const EDbError& e) {
    throw EDbError(std::string(e.what()) + kNothingStored, e.Sql());
  } catch (const std::exception& e) {
    throw Exception(std::string(e.what()) + kNothingStored);
  }
}

JournalNumbering NumberingBefore(const PrintJob& job, Database& db,
                                 TkClientDataSet& establishments) {
  JournalNumbering numbering;
  numbering.DatabaseDigest = DatabaseDigest(job.Database);
  // Moves the cursor of the run's shared list, so it is put back on the first row afterwards.
  for (establishments.First(); !establishments.Eof(); establishments.Next()) {
    numbering.Scopes.push_back(
        {static_cast<int>(establishments.FieldByName("CodigoEmpresa").AsInteger()),
         static_cast<int>(establishments.FieldByName("CodigoEstab").AsInteger())});
  }
  establishments.First();
  numbering.Before = StoredNumberingOf(db, numbering.Scopes);
  return numbering;
}

RunFinish::RunFinish(std::string journalPath, std::optional<JournalNumbering> numbering)
    : journalPath_(std::move(journalPath)), numbering_(std::move(numbering)) {}

// Defined here because destroying the vector needs Output complete, and the header only declares
// it.
RunFinish::~RunFinish() = default;

void RunFinish::Add(TempFile file, const std::string& what) {
  if (TestFaultAt("write", what)) {
    throw Exception("Não foi possível gravar o arquivo de saída '" + file.FinalPath() +
                    "': " + std::strerror(ENOSPC));
  }
  // Closed, and its paths copied, before the object is moved into the output.
  file.Close();
  Output output;
  output.Temp = file.TempPath();
  output.Final = file.FinalPath();
  output.What = what;
  output.File.emplace(std::move(file));
  outputs_.push_back(std::move(output));
}

void RunFinish::Add(const std::string& temp, const std::string& final, const std::string& what) {
  if (TestFaultAt("write", what)) {
    throw Exception("Não foi possível gravar o arquivo de saída '" + final +
                    "': " + std::strerror(ENOSPC));
  }
  Output output;
  output.Temp = temp;
  output.Final = final;
  output.What = what;
  outputs_.push_back(std::move(output));
}

void RunFinish::AfterCommit(std::function<void()> step) {
  afterCommit_.push_back(std::move(step));
}

// Called twice when there is a commit: before the first placement, and again with `committing_`
// set. The inodes must be filled in before the first call.
void RunFinish::WriteJournalNow() {
  FinishJournal journal;
  journal.Pid = ::getpid();
  journal.Committing = committing_;
  journal.Numbering = numbering_;
  for (const Output& o : outputs_) {
    journal.Files.push_back({o.Final, o.Temp, AsideName(o.Temp), o.Inode});
  }
  WriteJournal(journal, journalPath_);
  journalWritten_ = true;
}

void RunFinish::Place(Output& o) {
  if (TestFaultAt("exchange", o.What)) {
    throw Exception("Não foi possível renomear o arquivo de saída '" + o.Final +
                    "': " + std::strerror(EXDEV));
  }
  if (o.File) o.File->Release();  // from here on the finish removes or places it
  o.File.reset();
  struct stat earlier {};
  // lstat looks at the name itself, so a symbolic link with a missing target still counts as an
  // earlier file.
  if (::lstat(o.Final.c_str(), &earlier) != 0) {
    RenameFile(o.Temp, o.Final);
    o.State = Placed::New;
  } else if (ExchangeFiles(o.Temp, o.Final)) {
    o.State = Placed::Exchanged;
  } else {
    // When the two files cannot be exchanged, two renames do it; between them the final name does
    // not exist.
    RenameFile(o.Final, AsideName(o.Temp));
    o.State = Placed::Aside;  // set before the second rename: Undo puts the earlier file back
    RenameFile(o.Temp, o.Final);
  }
}

// Puts the outputs back, last one first, from whatever state each reached. It also serves a
// placement that failed halfway, and it ignores failing calls so that the original error is the
// one that passes.
void RunFinish::Undo() noexcept {
  for (auto o = outputs_.rbegin(); o != outputs_.rend(); ++o) {
    switch (o->State) {
      case Placed::No:
        // An output that still has its `File` is left to the reset below; a released or worker's
        // file is removed by name.
        if (!o->File) ::unlink(o->Temp.c_str());
        break;
      case Placed::New:
        ::unlink(o->Final.c_str());
        break;
      case Placed::Exchanged:
        try {
          // After swapping back, `Temp` is the new file and is removed below. If the swap fails,
          // the rename moves the earlier file over the new one, and the unlink then finds nothing.
          if (!ExchangeFiles(o->Temp, o->Final)) ::rename(o->Temp.c_str(), o->Final.c_str());
        } catch (...) {
          ::rename(o->Temp.c_str(), o->Final.c_str());
        }
        ::unlink(o->Temp.c_str());
        break;
      // If only the first rename was done, the new file is still at `Temp` and the unlink removes
      // it; if both were, the earlier file replaces it at `Final`.
      case Placed::Aside:
        ::rename(AsideName(o->Temp).c_str(), o->Final.c_str());
        ::unlink(o->Temp.c_str());
        break;
    }
    o->State = Placed::No;
    o->File.reset();
  }
  // Last, so that the journal exists for as long as files are being moved back.
  if (journalWritten_) ::unlink(journalPath_.c_str());
}

bool RunFinish::Commit(const std::function<void()>& commit) {
  // Before anything moves: an output whose name a folder holds cannot be placed.
  for (const Output& o : outputs_) {
    struct stat st {};
    if (::lstat(o.Final.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      throw Exception("Não foi possível renomear o arquivo de saída '" + o.Final +
                      "': " + std::strerror(EISDIR));
    }
  }
  // Declared before the try so that it outlives Undo: an interrupt cannot stop the files from
  // being put back.
  InterruptsHeld held;
  try {
    for (Output& o : outputs_) {
      // The content is flushed before the file takes its final name, so a crash cannot leave that
      // name on unwritten data.
      SyncFile(o.Temp, o.Final);
      struct stat st {};
      if (::stat(o.Temp.c_str(), &st) != 0) {
        throw Exception("Não foi possível gravar o arquivo de saída '" + o.Final +
                        "': " + std::strerror(errno));
      }
      // A rename or exchange keeps the inode, so the number noted in the journal identifies the
      // new file under either name.
      o.Inode = static_cast<unsigned long long>(st.st_ino);
    }
    WriteJournalNow();
    for (Output& o : outputs_) Place(o);
    // Flushes the renames themselves, once a folder: out/a.pdf and out/b.pdf share a single sync
    // of "out".
    std::set<std::string> folders;
    for (const Output& o : outputs_) {
      const auto slash = o.Final.find_last_of('/');
      const std::string folder = slash == std::string::npos ? "" : o.Final.substr(0, slash);
      if (folders.insert(folder).second) SyncFolderOf(o.Final);
    }
    if (commit) {
      // The journal says a commit is under way before it starts, so a run killed during it differs
      // from one killed while placing files.
      committing_ = true;
      WriteJournalNow();
      PauseForTestAt("commit");
      // The last step inside the try: once it returns, Undo can no longer run.
      commit();
    }
  } catch (...) {
    Undo();
    throw;  // a signal held meanwhile acts when `held` ends: nothing is stored
  }
  // Committed: the earlier files go, then the journal.
  for (Output& o : outputs_) {
    if (o.State == Placed::Exchanged) ::unlink(o.Temp.c_str());
    if (o.State == Placed::Aside) ::unlink(AsideName(o.Temp).c_str());
  }
  for (const std::function<void()>& step : afterCommit_) step();
  // Removed after the earlier files, so a run killed during the cleanup still leaves its journal.
  if (journalWritten_) ::unlink(journalPath_.c_str());
  return held.TakePending();
}

}  // namespace livro

// The parallel print: shares of the establishment list, worker processes, joining their parts.
#include "app/parallel_print.h"

#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <optional>

#include "app/app_error.h"
#include "app/book_output.h"
#include "app/print_part.h"
#include "app/run/run_finish.h"
#include "app/run/trace_join.h"
#include "app/run/worker_set.h"
#include "host/base/exception.h"
#include "host/db/transaction.h"
#include "host/fiscal/book_control_store.h"
#include "host/render/pdf_join.h"
#include "host/render/temp_file.h"

using livro::Worker;
using livro::WorkerSet;

namespace {

// Splits a print run over worker processes and makes one result of their parts. The establishment
// list is cut into contiguous shares, each described to its worker in a spec file, and each worker
// leaves its pages, messages and numbering in a temporary folder. This process then joins the
// parts in share order, writes the numbering, signs, and lets one finish place the files and
// commit. When the numbering is stored, a single write transaction spans all of this, so a return
// or exception before the commit leaves without storing it.
constexpr auto kRedrawEvery = std::chrono::milliseconds(100);

struct Codes {
  int Company = 0, Establishment = 0;
};

// Copies the keys out so that later steps need not move the cursor, which is shared with the
// caller and is rewound before returning.
std::vector<Codes> ListCodes(TkClientDataSet& list) {
  std::vector<Codes> codes;
  for (list.First(); !list.Eof(); list.Next()) {
    codes.push_back({static_cast<int>(list.FieldByName("CodigoEmpresa").AsInteger()),
                     static_cast<int>(list.FieldByName("CodigoEstab").AsInteger())});
  }
  list.First();
  return codes;
}

// Contiguous shares of the list, in its order, as even as the count allows.
std::vector<std::vector<Codes>> Shares(const std::vector<Codes>& codes, std::size_t workers) {
  std::vector<std::vector<Codes>> shares(workers);
  // The first `extra` shares take one more: 7 establishments over 3 workers give base 2 and extra
  // 1, so shares of 3, 2 and 2. `workers` must not be zero, and none of the shares is empty as
  // long as it does not exceed the number of codes.
  const std::size_t base = codes.size() / workers, extra = codes.size() % workers;
  std::size_t at = 0;
  for (std::size_t w = 0; w < workers; ++w) {
    const std::size_t take = base + (w < extra ? 1 : 0);
    shares[w].assign(codes.begin() + static_cast<std::ptrdiff_t>(at),
                     codes.begin() + static_cast<std::ptrdiff_t>(at + take));
    at += take;
  }
  return shares;
}

std::string Extension(const std::string& path) {
  const std::filesystem::path p(path);
  return p.extension().string();
}

std::string FileName(const std::string& path) {
  return std::filesystem::path(path).filename().string();
}

// Keeps the slash so a file name can be appended directly: "out/livro.pdf" gives "out/", and a
// bare "livro.pdf" gives an empty folder.
std::string FolderOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

// Prefers the error the worker wrote in its result file. A worker that died early may have left no
// readable result, so a failure to read it is swallowed and the message is built from the wait
// status instead.
[[noreturn]] void RaiseFailure(const Worker& w, const PrintHooks& hooks) {
  std::optional<TkPartResult> result;
  try {
    result = ReadPartResult(w.ResultPath);
  } catch (const std::exception&) {
  }
  if (result && !result->Error.empty()) {
    for (const auto& [text, essential] : result->Messages) hooks.say(text, essential);
    // The kind of the error and the option it names cross from the worker as they were.
    if (result->Status == kExitUsage) {
      if (result->ErrorOption.empty()) throw UsageError(result->Error);
      throw UsageError(result->ErrorOption, result->Error);
    }
    throw AppError(result->Status, result->Error);
  }
  const std::string which = w.First == w.Last ? "do estabelecimento " + w.First
                                              : "dos estabelecimentos " + w.First + " a " + w.Last;
  // Tested first because the exit code used below has a meaning only for a process that was not
  // ended by a signal.
  if (WIFSIGNALED(w.WaitStatus)) {
    throw Exception("O processo que imprimia " + which + " terminou pelo sinal " +
                    std::to_string(WTERMSIG(w.WaitStatus)) +
                    ". Nada foi gravado; imprima de novo.");
  }
  throw Exception("O processo que imprimia " + which + " terminou com o código " +
                  std::to_string(WEXITSTATUS(w.WaitStatus)) +
                  ". Nada foi gravado; imprima de novo.");
}

// The pages older, longer PNG outputs of the same names left, as one process removes them.
void RemoveStalePngOutputs(const livro::PrintJob& job, const std::vector<Codes>& codes,
                           const std::vector<std::pair<std::string, std::string>>& moves) noexcept {
  // Without a split all the moves are pages of one output, so their count is the number of pages
  // to keep.
  if (!job.Split) {
    RemoveStalePngPages(job.Output.Path, moves.size());
    return;
  }
  for (const Codes& c : codes) {
    const std::string name = SplitFileName(job.Output.Path, c.Company, c.Establishment);
    // The name without its extension plus "-": "out/a.png" gives "out/a-", the prefix its numbered
    // pages share. Counting the moves that start with it tells how many pages this establishment
    // has now.
    const std::string stem = name.substr(0, name.size() - Extension(name).size()) + "-";
    std::size_t pages = 0;
    for (const auto& move : moves)
      pages += move.second.rfind(stem, 0) == 0 ? std::size_t{1} : std::size_t{0};
    // An establishment that printed no page in this run keeps whatever files it had.
    if (pages > 0) RemoveStalePngPages(name, pages);
  }
}

}  // namespace

bool UsesWorkers(const livro::PrintJob& job, TkClientDataSet& establishments) {
  // The page dump (a benchmark's input) is written by one process.
  return job.Jobs > 1 && job.Database.has_value() && !job.DumpPages &&
         establishments.RecordCount() > 1;
}

PrintOutcome PrintInWorkers(const livro::PrintJob& job, bool entriesChecked,
                            const std::string& snapshot, TkDatabase& db,
                            TkClientDataSet& establishments, const WorkersNumbering& numbering,
                            const TkOutputOptions& outputOptions, const PrintHooks& hooks,
                            OutputSteps& steps, RunManifest manifest) {
  const std::vector<Codes> codes = ListCodes(establishments);
  PrintOutcome outcome;

  // As in one process: the write lock is held from before the stored numbering is read (every
  // book of the run locked now) until the parts are on disk and the numbering committed.
  std::optional<TkDatabaseTransaction> transaction;
  std::optional<livro::JournalNumbering> before;
  if (numbering.Stores) {
    transaction.emplace(db, TkTransactionKind::Write);
    // Read under the write lock and before this run changes any numbering, so that the finish
    // receives the state from before the run.
    before = livro::NumberingBefore(job, db, establishments);
    if (!numbering.ConfirmAndLock()) {
      outcome.status = kExitCancelled;
      return outcome;
    }
  }

  // Must outlive the commit: the parts are moved out of this folder only then, and on an early
  // return they go with it.
  const TkTempFolder folder(job.Output.Path);
  const std::string ext = Extension(job.Output.Path);
  // Never more workers than establishments: 3 establishments with 8 jobs start 3 workers. This is
  // what makes front() and back() of each share valid below.
  const std::size_t count = std::min(codes.size(), static_cast<std::size_t>(std::max(job.Jobs, 1)));
  const std::vector<std::vector<Codes>> shares = Shares(codes, count);
  std::vector<std::string> traces;
  WorkerSet workers(livro::ProgramPath());
  for (std::size_t k = 0; k < shares.size(); ++k) {
    TkPartSpec spec;
    spec.Job = job;
    // The run signs and writes the manifest once its parts are joined: a part does neither.
    spec.Job.Sign.reset();
    spec.Job.PasswordFile.reset();
    spec.Job.Manifest.reset();
    spec.EntriesChecked = entriesChecked;
    spec.Snapshot = snapshot;
    spec.Job.Establishments.clear();
    for (const Codes& c : shares[k])
      spec.Job.Establishments.push_back({c.Company, c.Establishment});
    const std::string name = "parte-" + std::to_string(k + 1);
    // A split run keeps the original file name, since the names per establishment are built from
    // it and only the folder is swapped back later. Otherwise each worker needs its own name, such
    // as parte-1.pdf and parte-2.pdf, in the folder they share.
    spec.Job.Output.Path =
        job.Split ? folder.File(FileName(job.Output.Path)) : folder.File(name + ext);
    if (job.Trace) {
      spec.Job.Trace = folder.File(name + ".rastro");
      traces.push_back(*spec.Job.Trace);
    }
    spec.ProgressFd = livro::kProgressFd;
    spec.ResultPath = folder.File(name + ".resultado");
    const std::string specPath = folder.File(name + ".json");
    WritePartSpec(spec, specPath);
    Worker w;
    w.Index = k;
    w.First = livro::PrintJob::KeyText(spec.Job.Establishments.front());
    w.Last = livro::PrintJob::KeyText(spec.Job.Establishments.back());
    w.ResultPath = spec.ResultPath;
    workers.Start(std::move(w), specPath);
  }

  int pages = 0, done = 0;
  const int total = static_cast<int>(codes.size());
  auto lastDrawn = std::chrono::steady_clock::time_point{};
  if (Worker* failed = workers.Follow(
          [&](int morePages, int moreDone) {
            pages += morePages;
            done += moreDone;
            const auto now = std::chrono::steady_clock::now();
            // A finished establishment is shown at once; mere page counts are redrawn at most
            // every 100 ms, though they are added up on every call.
            if (hooks.workersProgress && (moreDone > 0 || now - lastDrawn >= kRedrawEvery)) {
              lastDrawn = now;
              hooks.workersProgress(done, total, pages);
            }
          },
          hooks.joined)) {
    RaiseFailure(*failed, hooks);
  }
  if (hooks.settle) {
    // A returned value is the exit status to stop with, before any part is joined or any numbering
    // written.
    if (const std::optional<int> refused = hooks.settle()) {
      outcome.status = *refused;
      return outcome;  // nothing finished: the parts go with their folder
    }
  }

  std::vector<TkPartResult> results;
  // Messages, pages, traces and numbering are all joined by walking this list, so its order
  // decides the order of the book.
  for (const Worker& w : workers.All()) results.push_back(ReadPartResult(w.ResultPath));
  // The messages in one process's order: those of the establishments, then those said once
  // the numbering was stored.
  for (const TkPartResult& r : results) {
    // With 3 messages and MessagesBeforeStore 2, this pass says the first two of that worker and
    // the next pass says the third, after the first-pass messages of the other workers.
    for (std::size_t i = 0; i < r.MessagesBeforeStore && i < r.Messages.size(); ++i) {
      hooks.say(r.Messages[i].first, r.Messages[i].second);
    }
  }
  for (const TkPartResult& r : results) {
    for (std::size_t i = r.MessagesBeforeStore; i < r.Messages.size(); ++i) {
      hooks.say(r.Messages[i].first, r.Messages[i].second);
    }
  }
  int books = 0, begun = 0;
  outcome.pageCount = 0;
  for (const TkPartResult& r : results) {
    outcome.pageCount += r.Outcome.pageCount;
    outcome.firstPassPages += r.Outcome.firstPassPages;
    books += r.Outcome.books;
    begun += r.Outcome.establishments;
  }
  if (outcome.pageCount == 0) {
    hooks.say(kNenhumaPaginaImpressa, true);
    outcome.status = kExitNothingPrinted;
    return outcome;
  }

  // Every output complete under its temporary name (the parts' files stay in the run's folder)
  // before the first is put in place; one finish puts them in place and commits.
  livro::RunFinish finish(livro::JournalPathFor(job.Output.Path), before);
  std::vector<std::pair<std::string, std::string>> moves;
  std::optional<TkTempFile> joinedBook;
  const TkOutputKind kind = job.Output.Kind;
  if (job.Split) {
    for (const TkPartResult& r : results) {
      for (const std::string& f : r.Outcome.files) {
        moves.emplace_back(f, FolderOf(job.Output.Path) + FileName(f));
      }
    }
  } else if (kind == TkOutputKind::Png) {
    // Counts on across the parts: if the first worker drew 3 pages, the second worker's first page
    // becomes number 4.
    int page = 0;
    for (const TkPartResult& r : results) {
      for (const std::string& f : r.Outcome.files) {
        moves.emplace_back(f, PngPageFileName(job.Output.Path, ++page));
      }
    }
  } else {
    TkTempFile joined(job.Output.Path);
    std::vector<std::string> parts;
    for (const TkPartResult& r : results) {
      for (const std::string& f : r.Outcome.files) parts.push_back(f);
    }
    if (kind == TkOutputKind::Pdf) {
      // The join writes to the temporary path by name, so this handle is closed first.
      joined.Close();
      TkPdfJoinOptions join;
      join.ColourProfile = outputOptions.Pdf.ColourProfile;
      join.CombineAttachedData = job.AttachData;
      join.DataPdfPath = job.Output.Path;
      JoinPdfFiles(parts, joined.TempPath(),
                   OneFileBookInfo(job, establishments, outputOptions.Info), join);
    } else {
      for (const std::string& part : parts) livro::AppendFile(part, joined);
    }
    joinedBook.emplace(std::move(joined));
  }

  // The numbering every worker handed over, written as one process writes it; committed once
  // the files are in place.
  std::vector<TkBookScopeKey> implantations;
  std::vector<TkBookPeriodRow> periods;
  bool comTermos = false;
  for (const TkPartResult& r : results) {
    if (!r.HandsNumbering) continue;
    comTermos = r.ComTermos;
    implantations.insert(implantations.end(), r.Implantations.begin(), r.Implantations.end());
    periods.insert(periods.end(), r.Periods.begin(), r.Periods.end());
  }
  // Written inside the open transaction, so the rows stay uncommitted until the finish runs the
  // commit.
  if (!implantations.empty() || !periods.empty()) {
    TkBookControlStore(db).Write(implantations, periods, comTermos);
  }

  // Signed and hashed under their temporary names, before they take their names.
  if (steps.Any()) {
    std::vector<std::string> pending, finals;
    if (joinedBook) {
      pending.push_back(joinedBook->TempPath());
      finals.push_back(joinedBook->FinalPath());
    }
    for (const auto& [from, to] : moves) {
      pending.push_back(from);
      finals.push_back(to);
    }
    manifest.pages = outcome.pageCount;
    manifest.books = books;
    manifest.establishments = begun;
    // Has to follow the write above: reading through the same connection, it sees the rows not yet
    // committed, and the manifest lists the numbering this run stores.
    if (transaction) AddStoredNumbering(manifest, job, db, establishments);
    steps.BeforePlacing(pending, finals, std::move(manifest));
  }
  if (joinedBook) {
    // The final name is taken before the book is moved into the finish. Signing needed its
    // temporary path, so this handover comes after the steps.
    outcome.files.push_back(joinedBook->FinalPath());
    finish.Add(std::move(*joinedBook), "book");
  }
  for (const auto& [from, to] : moves) {
    finish.Add(from, to, job.Split ? "split" : "book");
    outcome.files.push_back(to);
  }
  if (job.Trace) {
    TkTempFile trace(*job.Trace);
    livro::JoinTraces(traces, results, trace);
    finish.Add(std::move(trace), "trace");
  }
  if (std::optional<TkTempFile> written = steps.TakeManifest()) {
    finish.Add(std::move(*written), "manifest");
  }
  if (kind == TkOutputKind::Png) {
    // The lambda holds references to locals, which is valid because Commit runs before this
    // function returns. Waiting for the commit keeps the old pages if the run fails earlier.
    finish.AfterCommit([&job, &codes, &moves] { RemoveStalePngOutputs(job, codes, moves); });
  }
  // Stays empty when the run stores no numbering: the finish then only places files.
  std::function<void()> commit;
  if (transaction) commit = [&transaction] { livro::CommitNumbering(*transaction); };
  outcome.lateInterrupt = finish.Commit(commit);
  outcome.books = books;
  outcome.establishments = begun;
  outcome.closingLine = ClosingLine(outcome.pageCount, books, begun, outcome.files);
  outcome.status = kExitPrinted;
  return outcome;
}

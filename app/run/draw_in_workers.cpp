// Worker processes drawing a run's pages, and their parts joined.
#include "app/run/draw_in_workers.h"

#include <sys/wait.h>

#include <chrono>
#include <filesystem>

#include "app/book_output.h"
#include "app/run/trace_join.h"
#include "app/run/worker_error.h"
#include "host/base/exception.h"
#include "host/fiscal/book_control_store.h"
#include "host/render/pdf_join.h"

namespace livro {

namespace {

using Codes = WorkersDrawing::Codes;

// The shortest time between two redraws of the progress when only pages were added; a finished
// establishment is shown at once.
constexpr auto kRedrawEvery = std::chrono::milliseconds(100);

std::vector<Codes> ListCodes(TkClientDataSet& list) {
  std::vector<Codes> codes;
  for (list.First(); !list.Eof(); list.Next()) {
    codes.push_back({static_cast<int>(list.FieldByName("CodigoEmpresa").AsInteger()),
                     static_cast<int>(list.FieldByName("CodigoEstab").AsInteger())});
  }
  // The walk leaves the list at its end; going back to the first record lets later readers start
  // from there.
  list.First();
  return codes;
}

// Contiguous shares of the list, in its order, as even as the count allows.
std::vector<std::vector<Codes>> Shares(const std::vector<Codes>& codes, std::size_t workers) {
  std::vector<std::vector<Codes>> shares(workers);
  // The first `extra` workers take one more: 7 establishments for 3 workers give base 2 and extra
  // 1, so shares of 3, 2 and 2. `workers` must not be 0.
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

std::string FolderOf(const std::string& path) {
  // The slash is kept so that a file name can be appended directly: "out/livro.pdf" gives "out/",
  // and "livro.pdf" gives "", which leaves the name relative.
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

// Prefers the worker's own account: its messages are said first, then its error is raised again
// here. A worker that died early may have left no readable result, so a failure to read it is
// swallowed and the wait status is reported instead.
[[noreturn]] void RaiseFailure(const Worker& w, const PrintHooks& hooks) {
  std::optional<PartResult> result;
  try {
    result = ReadPartResult(w.ResultPath);
  } catch (const std::exception&) {
  }
  if (result && !result->Error.empty()) {
    for (const auto& [text, essential] : result->Messages) hooks.say(text, essential);
    RethrowPartError(*result);
  }
  const std::string which = w.First == w.Last ? "do estabelecimento " + w.First
                                              : "dos estabelecimentos " + w.First + " a " + w.Last;
  // Tested first because WEXITSTATUS has a meaning only for a process that exited by itself.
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
void RemoveStalePngOutputs(const PrintJob& job, const std::vector<Codes>& codes,
                           const std::vector<std::string>& placed) noexcept {
  if (!job.Split) {
    RemoveStalePngPages(job.Output.Path, placed.size());
    return;
  }
  for (const Codes& c : codes) {
    const std::string name = SplitFileName(job.Output.Path, c.Company, c.Establishment);
    // The extension gives way to a hyphen, so "a.png" becomes "a-". The placed files that begin
    // with this are counted as the establishment's pages.
    const std::string stem = name.substr(0, name.size() - Extension(name).size()) + "-";
    std::size_t pages = 0;
    for (const std::string& file : placed)
      pages += file.rfind(stem, 0) == 0 ? std::size_t{1} : std::size_t{0};
    // An establishment with no page in this run keeps whatever files it had.
    if (pages > 0) RemoveStalePngPages(name, pages);
  }
}

// The messages in one process's order: those of the establishments, then those said once the
// numbering was stored.
void SayPartMessages(const std::vector<PartResult>& results, const PrintMessageSink& say) {
  // Two passes over the parts restore the order. If the first part has A1, A2, A3 with 2 before
  // the store and the second has B1, B2 with 1, the first pass says A1, A2, B1 and the second A3,
  // B2.
  for (const PartResult& r : results) {
    for (std::size_t i = 0; i < r.MessagesBeforeStore && i < r.Messages.size(); ++i) {
      say(r.Messages[i].first, r.Messages[i].second);
    }
  }
  for (const PartResult& r : results) {
    for (std::size_t i = r.MessagesBeforeStore; i < r.Messages.size(); ++i) {
      say(r.Messages[i].first, r.Messages[i].second);
    }
  }
}

// The numbering every worker handed over, written as one process writes it; committed once the
// files are in place.
void WriteHandedNumbering(const std::vector<PartResult>& results, Database& db) {
  std::vector<BookScopeKey> implantations;
  std::vector<BookPeriodRow> periods;
  bool comTermos = false;
  for (const PartResult& r : results) {
    if (!r.HandsNumbering) continue;
    // The last part that hands numbering decides the flag; the parts are started from copies of
    // the same job.
    comTermos = r.ComTermos;
    implantations.insert(implantations.end(), r.Implantations.begin(), r.Implantations.end());
    periods.insert(periods.end(), r.Periods.begin(), r.Periods.end());
  }
  if (!implantations.empty() || !periods.empty()) {
    BookControlStore(db).Write(implantations, periods, comTermos);
  }
}

}  // namespace

// A single job or a single establishment leaves the drawing to one process, as does a job without
// a database. This is also what keeps a worker, whose job count is 1, from splitting its part
// again.
bool UsesWorkers(const PrintJob& job, TkClientDataSet& establishments) {
  // The page dump (a benchmark's input) is written by one process.
  return job.Jobs > 1 && job.Database.has_value() && !job.DumpPages &&
         establishments.RecordCount() > 1;
}

WorkersDrawing::WorkersDrawing(const PrintJob& job, const PartFlags& part, RunBook& book,
                               RunNumbering& numbering, Database& db, HostUserInterface& ui,
                               const PrintHooks& hooks)
    : RunDrawing(job, part, book, numbering, db, ui, hooks),
      codes_(ListCodes(book.Establishments())) {}

WorkersDrawing::~WorkersDrawing() = default;

std::optional<int> WorkersDrawing::Draw() {
  // As in one process: the write lock is held from before the stored numbering is read (every
  // book of the run locked now) until the parts are on disk and the numbering committed.
  if (book_.StoresNumbering()) {
    numbering_.Begin(job_, db_, book_.Establishments());
    // A refusal ends the run here, before the folder exists or a worker has started.
    if (!book_.ConfirmAndLock(ui_, hooks_.say)) return kExitCancelled;
  }

  folder_.emplace(job_.Output.Path);
  const std::string ext = Extension(job_.Output.Path);
  // Never more workers than establishments, so 8 jobs for 3 establishments start 3. No share is
  // then empty, which front() and back() below rely on.
  const std::size_t count =
      std::min(codes_.size(), static_cast<std::size_t>(std::max(job_.Jobs, 1)));
  const std::vector<std::vector<Codes>> shares = Shares(codes_, count);
  workers_ = std::make_unique<WorkerSet>(ProgramPath());
  for (std::size_t k = 0; k < shares.size(); ++k) {
    PartSpec spec;
    spec.Job = job_;
    // The run signs and writes the manifest once its parts are joined: a part does neither.
    spec.Job.Sign.reset();
    spec.Job.PasswordFile.reset();
    spec.Job.Manifest.reset();
    spec.EntriesChecked = part_.EntriesChecked;
    spec.Snapshot = part_.Snapshot;
    spec.Job.Establishments.clear();
    for (const Codes& c : shares[k])
      spec.Job.Establishments.push_back({c.Company, c.Establishment});
    const std::string name = "parte-" + std::to_string(k + 1);
    // Split parts share one path in the folder: each establishment's file name is derived from it
    // and no establishment is in two shares. Keeping the name also lets Gather move the files by
    // name alone. Unsplit parts would overwrite each other and get their own, such as parte-1.pdf
    // and parte-2.pdf.
    spec.Job.Output.Path =
        job_.Split ? folder_->File(FileName(job_.Output.Path)) : folder_->File(name + ext);
    if (job_.Trace) {
      spec.Job.Trace = folder_->File(name + ".rastro");
      traces_.push_back(*spec.Job.Trace);
    }
    spec.ProgressFd = kProgressFd;
    spec.ResultPath = folder_->File(name + ".resultado");
    const std::string specPath = folder_->File(name + ".json");
    WritePartSpec(spec, specPath);
    Worker w;
    w.Index = k;
    w.First = PrintJob::KeyText(spec.Job.Establishments.front());
    w.Last = PrintJob::KeyText(spec.Job.Establishments.back());
    w.ResultPath = spec.ResultPath;
    // Started only after the spec is on disk, since the worker reads it as it begins.
    workers_->Start(std::move(w), specPath);
  }

  int pages = 0, done = 0;
  const int total = static_cast<int>(codes_.size());
  auto lastDrawn = std::chrono::steady_clock::time_point{};
  if (Worker* failed = workers_->Follow(
          [&](int morePages, int moreDone) {
            pages += morePages;
            done += moreDone;
            const auto now = std::chrono::steady_clock::now();
            // With lastDrawn at the clock's epoch, the first report is normally drawn without
            // waiting.
            if (hooks_.workersProgress && (moreDone > 0 || now - lastDrawn >= kRedrawEvery)) {
              lastDrawn = now;
              hooks_.workersProgress(done, total, pages);
            }
          },
          hooks_.joined)) {
    RaiseFailure(*failed, hooks_);
  }
  return std::nullopt;
}

DrawnRun WorkersDrawing::Gather() {
  std::vector<PartResult> results;
  // The results keep the workers' order, which is the order of the establishments; messages, page
  // numbers and joined files below depend on it.
  for (const Worker& w : workers_->All()) results.push_back(ReadPartResult(w.ResultPath));
  SayPartMessages(results, hooks_.say);
  DrawnRun drawn;
  for (const PartResult& r : results) {
    drawn.Pages += r.Outcome.pageCount;
    drawn.FirstPassPages += r.Outcome.firstPassPages;
    drawn.Books += r.Outcome.books;
    drawn.Establishments += r.Outcome.establishments;
  }
  // The parts keep silent about having no page, so it is said here, once for the whole run.
  // Returning now also leaves the numbering unwritten.
  if (drawn.Pages == 0) {
    hooks_.say(kNenhumaPaginaImpressa, true);
    drawn.Status = kExitNothingPrinted;
    return drawn;
  }

  // Every output complete under its temporary name (the parts' files stay in the run's folder).
  const std::string what = job_.Split ? "split" : "book";
  const OutputKind kind = job_.Output.Kind;
  if (job_.Split) {
    for (const PartResult& r : results) {
      for (const std::string& f : r.Outcome.files) {
        drawn.BookFiles.push_back(
            {std::nullopt, f, FolderOf(job_.Output.Path) + FileName(f), what});
      }
    }
  } else if (kind == OutputKind::Png) {
    // Counts on across the parts: after a first part of 3 pages, the second part's first page
    // becomes page 4.
    int page = 0;
    for (const PartResult& r : results) {
      for (const std::string& f : r.Outcome.files) {
        drawn.BookFiles.push_back(
            {std::nullopt, f, PngPageFileName(job_.Output.Path, ++page), what});
      }
    }
  } else {
    TempFile joined(job_.Output.Path);
    std::vector<std::string> parts;
    for (const PartResult& r : results) {
      for (const std::string& f : r.Outcome.files) parts.push_back(f);
    }
    if (kind == OutputKind::Pdf) {
      // The join writes to the temporary path by name, so this handle is closed first; the
      // TempFile still owns the name.
      joined.Close();
      PdfJoinOptions join;
      join.ColourProfile = book_.OutputOptions().Pdf.ColourProfile;
      join.CombineAttachedData = job_.AttachData;
      join.DataPdfPath = job_.Output.Path;
      JoinPdfFiles(parts, joined.TempPath(),
                   OneFileBookInfo(job_, book_.Establishments(), book_.OutputOptions().Info), join);
    } else {
      // Outputs other than PDF and PNG are joined by appending the parts' files in order.
      for (const std::string& part : parts) AppendFile(part, joined);
    }
    drawn.BookFiles.push_back({std::move(joined), "", "", what});
  }
  for (const DrawnOutput& o : drawn.BookFiles) {
    drawn.Files.push_back(o.File ? o.File->FinalPath() : o.Final);
  }
  // Reached only when pages were drawn and the book's outputs are ready, so a failed join raises
  // before anything is written to the database.
  WriteHandedNumbering(results, db_);
  if (job_.Trace) {
    TempFile trace(*job_.Trace);
    JoinTraces(traces_, results, trace);
    drawn.Others.push_back({std::move(trace), "", "", "trace"});
  }
  if (kind == OutputKind::Png) {
    // Takes its own copy of the names, since `drawn` is handed to the caller. The object itself
    // must still exist when this runs, because the job and the codes are read from it.
    drawn.AfterCommit = [this, placed = drawn.Files] {
      RemoveStalePngOutputs(job_, codes_, placed);
    };
  }
  return drawn;
}

}  // namespace livro

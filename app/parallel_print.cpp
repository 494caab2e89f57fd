// The parallel print: shares of the establishment list, worker processes, joining their parts.
#include "app/parallel_print.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>

#include "app/app_error.h"
#include "app/book_output.h"
#include "app/interrupt.h"
#include "app/print_part.h"
#include "host/base/exception.h"
#include "host/db/transaction.h"
#include "host/fiscal/book_control_store.h"
#include "host/render/pdf_join.h"
#include "host/render/temp_file.h"
#include "report/book_constants.h"

namespace {

// The descriptor a worker writes its progress on.
constexpr int kProgressFd = 3;
constexpr auto kRedrawEvery = std::chrono::milliseconds(100);

struct Codes {
  int Company = 0, Establishment = 0;
};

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
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

struct Worker {
  std::size_t Index = 0;
  std::string First, Last;  // its first and last establishments, for messages
  pid_t Pid = -1;
  int Progress = -1;  // read end of its progress pipe
  std::string ResultPath;
  bool Ended = false;
  bool Joined = false;  // it said it reads the run's state of the database
  int WaitStatus = 0;
};

// The run's workers: started, followed and, when the run ends early, ended and waited for.
class WorkerSet {
 public:
  explicit WorkerSet(std::string program) : program_(std::move(program)) {}
  WorkerSet(const WorkerSet&) = delete;
  WorkerSet& operator=(const WorkerSet&) = delete;
  ~WorkerSet() {
    for (Worker& w : workers_) {
      if (!w.Ended) ::kill(w.Pid, SIGTERM);
    }
    for (Worker& w : workers_) End(w);
  }

  void Start(Worker worker, const std::string& specPath) {
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
      throw Exception(std::string("Não foi possível criar o canal de um processo de impressão: ") +
                      std::strerror(errno));
    }
    const char* argv[] = {program_.c_str(), kPrintPartCommand, specPath.c_str(), nullptr};
    const pid_t parent = ::getpid();
    sigset_t set, previous;
    sigemptyset(&set);
    for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&set, s);
    ::pthread_sigmask(SIG_BLOCK, &set, &previous);
    const pid_t pid = ::fork();
    if (pid == 0) {
      // Only async-signal-safe calls until exec.
      ::sigprocmask(SIG_SETMASK, &previous, nullptr);
      if (pipeFds[1] == kProgressFd) {
        ::fcntl(kProgressFd, F_SETFD, 0);
      } else {
        ::dup2(pipeFds[1], kProgressFd);
      }
      ::prctl(PR_SET_PDEATHSIG, SIGTERM);
      if (::getppid() != parent) ::_exit(kExitRunFailed);
      ::execv(program_.c_str(), const_cast<char* const*>(argv));
      ::_exit(127);
    }
    const int forkError = errno;
    if (pid > 0) ListWorkerProcess(pid);
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    ::close(pipeFds[1]);
    if (pid < 0) {
      ::close(pipeFds[0]);
      throw Exception(std::string("Não foi possível iniciar um processo de impressão: ") +
                      std::strerror(forkError));
    }
    worker.Pid = pid;
    worker.Progress = pipeFds[0];
    workers_.push_back(std::move(worker));
  }

  /// Follows the workers until all ended or one failed; `onProgress(pages, establishments)` is
  /// called with what each progress read adds, `onJoined` once every worker has said it reads the
  /// run's state of the database (or ended). Returns the failed worker, if any.
  Worker* Follow(const std::function<void(int, int)>& onProgress,
                 const std::function<void()>& onJoined) {
    bool allJoined = false;
    for (;;) {
      if (!allJoined && std::all_of(workers_.begin(), workers_.end(), [](const Worker& w) {
            return w.Joined || w.Ended || w.Progress < 0;
          })) {
        allJoined = true;
        if (onJoined) onJoined();
      }
      std::vector<pollfd> fds;
      std::vector<Worker*> open;
      for (Worker& w : workers_) {
        if (w.Progress >= 0) {
          fds.push_back({w.Progress, POLLIN, 0});
          open.push_back(&w);
        }
      }
      if (fds.empty()) return nullptr;
      const int ready = ::poll(fds.data(), fds.size(), -1);
      if (ready < 0 && errno != EINTR) {
        throw Exception(std::string("Falha ao acompanhar os processos de impressão: ") +
                        std::strerror(errno));
      }
      for (std::size_t i = 0; ready > 0 && i < fds.size(); ++i) {
        if (fds[i].revents == 0) continue;
        char buffer[4096];
        const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
        if (got > 0) {
          int pages = 0, establishments = 0;
          for (ssize_t c = 0; c < got; ++c) {
            if (buffer[c] == kProgressPage) ++pages;
            if (buffer[c] == kProgressEstablishment) ++establishments;
            if (buffer[c] == kProgressJoined) open[i]->Joined = true;
          }
          onProgress(pages, establishments);
          continue;
        }
        if (got < 0 && errno == EINTR) continue;
        // The pipe closed: the worker has ended.
        Worker& w = *open[i];
        ::close(w.Progress);
        w.Progress = -1;
        End(w);
        if (!(WIFEXITED(w.WaitStatus) && WEXITSTATUS(w.WaitStatus) == 0)) return &w;
      }
    }
  }

  std::vector<Worker>& All() { return workers_; }

 private:
  void End(Worker& w) {
    if (w.Progress >= 0) {
      ::close(w.Progress);
      w.Progress = -1;
    }
    if (w.Ended) return;
    while (::waitpid(w.Pid, &w.WaitStatus, 0) < 0 && errno == EINTR) {
    }
    w.Ended = true;
    const TkInterruptsHeld held;
    UnlistWorkerProcess(w.Pid);
  }

  std::string program_;
  std::vector<Worker> workers_;
};

std::string ProgramPath() {
  std::error_code error;
  const auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error)
    throw Exception("Não foi possível localizar o programa para os processos de impressão");
  return path.string();
}

// The error a failed worker ends the run with.
[[noreturn]] void RaiseFailure(const Worker& w, const PrintHooks& hooks) {
  std::optional<TkPartResult> result;
  try {
    result = ReadPartResult(w.ResultPath);
  } catch (const std::exception&) {
  }
  if (result && !result->Error.empty()) {
    for (const auto& [text, essential] : result->Messages) hooks.say(text, essential);
    throw AppError(result->Status, result->Error);
  }
  const std::string which = w.First == w.Last ? "do estabelecimento " + w.First
                                              : "dos estabelecimentos " + w.First + " a " + w.Last;
  if (WIFSIGNALED(w.WaitStatus)) {
    throw Exception("O processo que imprimia " + which + " terminou pelo sinal " +
                    std::to_string(WTERMSIG(w.WaitStatus)) +
                    ". Nada foi gravado; imprima de novo.");
  }
  throw Exception("O processo que imprimia " + which + " terminou com o código " +
                  std::to_string(WEXITSTATUS(w.WaitStatus)) +
                  ". Nada foi gravado; imprima de novo.");
}

// The trace of the run: each worker's lines of a pass after those of the workers before it in
// that pass, their page numbers shifted by the pages those printed in it.
void JoinTraces(const std::vector<std::string>& traces, const std::vector<TkPartResult>& results,
                TkTempFile& out) {
  std::vector<std::vector<std::string>> lines(traces.size());
  for (std::size_t k = 0; k < traces.size(); ++k) {
    std::ifstream in(traces[k]);
    for (std::string line; std::getline(in, line);) lines[k].push_back(line);
  }
  static const std::string kPass = "{\"pass\":";
  static const std::string kPage = "\"page\":";
  for (int pass = 1; pass <= 2; ++pass) {
    int offset = 0;
    for (std::size_t k = 0; k < traces.size(); ++k) {
      for (const std::string& line : lines[k]) {
        if (line.compare(0, kPass.size(), kPass) != 0 ||
            std::atoi(line.c_str() + kPass.size()) != pass) {
          continue;
        }
        const auto at = line.find(kPage);
        if (at == std::string::npos) throw Exception("Rastro de uma parte ilegível: " + line);
        const auto digits = at + kPage.size();
        auto end = digits;
        while (end < line.size() && line[end] >= '0' && line[end] <= '9') ++end;
        const int page = std::atoi(line.substr(digits, end - digits).c_str()) + offset;
        out.Write(line.substr(0, digits) + std::to_string(page) + line.substr(end) + "\n");
      }
      const PrintOutcome& o = results[k].Outcome;
      const bool twoPasses = o.firstPassPages > 0;
      offset += pass == 1 && twoPasses ? o.firstPassPages : o.pageCount;
    }
  }
}

void AppendFile(const std::string& path, TkTempFile& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw Exception("Parte da impressão não encontrada: '" + path + "'");
  std::vector<char> buffer(1 << 16);
  while (in) {
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    const auto got = static_cast<std::size_t>(in.gcount());
    if (got > 0) out.Write(buffer.data(), got);
  }
}

// Files moved into place (renamed) by the run, removed again when the run fails after.
class PlacedFiles {
 public:
  ~PlacedFiles() {
    if (!kept_) RemoveAll();
  }
  void Move(const std::string& from, const std::string& to) {
    if (std::rename(from.c_str(), to.c_str()) != 0) {
      throw Exception("Não foi possível gravar o arquivo de saída '" + to +
                      "': " + std::strerror(errno));
    }
    files_.push_back(to);
  }
  void Add(const std::string& file) { files_.push_back(file); }
  void RemoveAll() {
    for (const std::string& f : files_) std::remove(f.c_str());
    files_.clear();
  }
  void Keep() { kept_ = true; }

 private:
  std::vector<std::string> files_;
  bool kept_ = false;
};

// The pages older, longer PNG outputs of the same names left, as one process removes them.
void RemoveStalePngOutputs(const livro::PrintJob& job, const std::vector<Codes>& codes,
                           const std::vector<std::pair<std::string, std::string>>& moves) {
  if (!job.Split) {
    RemoveStalePngPages(job.Output.Path, moves.size());
    return;
  }
  for (const Codes& c : codes) {
    const std::string name = SplitFileName(job.Output.Path, c.Company, c.Establishment);
    const std::string stem = name.substr(0, name.size() - Extension(name).size()) + "-";
    std::size_t pages = 0;
    for (const auto& move : moves)
      pages += move.second.rfind(stem, 0) == 0 ? std::size_t{1} : std::size_t{0};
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
                            TkClientDataSet& establishments, bool storesNumbering,
                            const TkOutputOptions& outputOptions, TkHostUI& ui,
                            const PrintHooks& hooks, OutputSteps& steps, RunManifest manifest) {
  const std::vector<Codes> codes = ListCodes(establishments);
  PrintOutcome outcome;

  // As in one process: the write lock is held from before the stored numbering is read (every
  // book of the run locked now) until the parts are on disk and the numbering committed.
  std::optional<TkDatabaseTransaction> numbering;
  if (storesNumbering) {
    numbering.emplace(db, TkTransactionKind::Write);
    for (const Codes& c : codes) {
      LockBookScope(db, {c.Company, c.Establishment, kTipoLivro});
    }
    if (ui.MessageDlg(kPerguntaAtualizar, mtConfirmation, {"Sim", "Não"}) != 0) {
      hooks.say(kCancelada, true);
      outcome.status = kExitCancelled;
      return outcome;
    }
  }

  const TkTempFolder folder(job.Output.Path);
  const std::string ext = Extension(job.Output.Path);
  const std::size_t count = std::min(codes.size(), static_cast<std::size_t>(std::max(job.Jobs, 1)));
  const std::vector<std::vector<Codes>> shares = Shares(codes, count);
  std::vector<std::string> traces;
  WorkerSet workers(ProgramPath());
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
    spec.Job.Output.Path =
        job.Split ? folder.File(FileName(job.Output.Path)) : folder.File(name + ext);
    if (job.Trace) {
      spec.Job.Trace = folder.File(name + ".rastro");
      traces.push_back(*spec.Job.Trace);
    }
    spec.ProgressFd = kProgressFd;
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
            if (hooks.workersProgress && (moreDone > 0 || now - lastDrawn >= kRedrawEvery)) {
              lastDrawn = now;
              hooks.workersProgress(done, total, pages);
            }
          },
          hooks.joined)) {
    RaiseFailure(*failed, hooks);
  }
  if (hooks.settle) {
    if (const std::optional<int> refused = hooks.settle()) {
      outcome.status = *refused;
      return outcome;  // nothing finished: the parts go with their folder
    }
  }

  std::vector<TkPartResult> results;
  for (const Worker& w : workers.All()) results.push_back(ReadPartResult(w.ResultPath));
  // The messages in one process's order: those of the establishments, then those said once
  // the numbering was stored.
  for (const TkPartResult& r : results) {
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

  // The one output under its temporary name, or the list of files to move into place.
  std::optional<TkTempFile> joined;
  std::vector<std::pair<std::string, std::string>> moves;
  const TkOutputKind kind = job.Output.Kind;
  if (job.Split) {
    for (const TkPartResult& r : results) {
      for (const std::string& f : r.Outcome.files) {
        moves.emplace_back(f, FolderOf(job.Output.Path) + FileName(f));
      }
    }
  } else if (kind == TkOutputKind::Png) {
    int page = 0;
    for (const TkPartResult& r : results) {
      for (const std::string& f : r.Outcome.files) {
        moves.emplace_back(f, PngPageFileName(job.Output.Path, ++page));
      }
    }
  } else {
    joined.emplace(job.Output.Path);
    std::vector<std::string> parts;
    for (const TkPartResult& r : results) {
      for (const std::string& f : r.Outcome.files) parts.push_back(f);
    }
    if (kind == TkOutputKind::Pdf) {
      joined->Close();
      TkPdfJoinOptions join;
      join.ColourProfile = outputOptions.Pdf.ColourProfile;
      join.CombineAttachedData = job.AttachData;
      join.DataPdfPath = job.Output.Path;
      JoinPdfFiles(parts, joined->TempPath(),
                   OneFileBookInfo(job, establishments, outputOptions.Info), join);
    } else {
      for (const std::string& part : parts) AppendFile(part, *joined);
    }
  }
  std::optional<TkTempFile> trace;
  if (job.Trace) {
    trace.emplace(*job.Trace);
    JoinTraces(traces, results, *trace);
  }

  // The numbering every worker handed over, written as one process writes it.
  std::vector<TkBookScopeKey> implantations;
  std::vector<TkBookPeriodRow> periods;
  bool comTermos = false;
  for (const TkPartResult& r : results) {
    if (!r.HandsNumbering) continue;
    comTermos = r.ComTermos;
    implantations.insert(implantations.end(), r.Implantations.begin(), r.Implantations.end());
    periods.insert(periods.end(), r.Periods.begin(), r.Periods.end());
  }
  if (!implantations.empty() || !periods.empty()) {
    TkBookControlStore(db).Write(implantations, periods, comTermos);
  }

  // Signed and hashed under their temporary names, before they take their names.
  if (steps.Any()) {
    std::vector<std::string> pending, finals;
    if (joined) {
      joined->Close();
      pending.push_back(joined->TempPath());
      finals.push_back(joined->FinalPath());
    }
    for (const auto& [from, to] : moves) {
      pending.push_back(from);
      finals.push_back(to);
    }
    manifest.pages = outcome.pageCount;
    manifest.books = books;
    manifest.establishments = begun;
    if (numbering) AddStoredNumbering(manifest, job, db, establishments);
    steps.BeforePlacing(pending, finals, std::move(manifest));
  }

  // The book (and its trace) is complete on disk before the numbering is committed; when the
  // commit fails the book is removed again. A signal waits for the end of this step.
  const TkInterruptsHeld held;
  PlacedFiles placed;
  try {
    if (joined) {
      joined->Commit();
      placed.Add(joined->FinalPath());
    }
    for (const auto& [from, to] : moves) placed.Move(from, to);
    if (kind == TkOutputKind::Png) RemoveStalePngOutputs(job, codes, moves);
    if (trace) {
      trace->Commit();
      placed.Add(trace->FinalPath());
    }
    steps.Place();
  } catch (...) {
    placed.RemoveAll();
    throw;
  }
  try {
    if (numbering) numbering->Commit();
  } catch (const std::exception& e) {
    placed.RemoveAll();
    steps.RemovePlaced();
    throw Exception(std::string(e.what()) +
                    "\nA numeração não foi gravada e o livro impresso foi removido.");
  }
  placed.Keep();
  if (joined) outcome.files.push_back(joined->FinalPath());
  for (const auto& move : moves) outcome.files.push_back(move.second);
  outcome.books = books;
  outcome.establishments = begun;
  outcome.closingLine = ClosingLine(outcome.pageCount, books, begun, outcome.files);
  outcome.status = kExitPrinted;
  return outcome;
}

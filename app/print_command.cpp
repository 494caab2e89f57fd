// The print command: database, establishment list, parameters, module, output and messages.
#include "app/print_command.h"

#include <cstdio>
#include <fstream>
#include <future>
#include <optional>

#include "app/app_error.h"
#include "app/book_data.h"
#include "app/book_output.h"
#include "app/check_alongside.h"
#include "app/check_command.h"
#include "app/check_messages.h"
#include "app/establishment_list.h"
#include "app/front_pages_note.h"
#include "app/install_layout.h"
#include "app/interrupt.h"
#include "app/module_library.h"
#include "app/output_paths.h"
#include "app/output_steps.h"
#include "app/parallel_print.h"
#include "app/run/finish_journal.h"
#include "app/run/run_finish.h"
#include "app/report_parameters.h"
#include "app/sample_database.h"
#include "app/server_database.h"
#include "app/stderr_lines.h"
#include "app/terminal_ui.h"
#include "host/base/run_context.h"
#include "host/base/strings.h"
#include "host/base/version.h"
#include "host/db/database.h"
#include "host/db/db_activity.h"
#include "host/db/run_snapshot.h"
#include "host/db/stored_values.h"
#include "host/db/transaction.h"
#include "host/engine/report.h"
#include "host/render/output.h"
#include "host/render/page_dump.h"
#include "host/render/temp_file.h"

using livro::DraftOf;
using livro::PrintJob;
using livro::ValidatePrintJob;

namespace {

constexpr const char* kNenhumaPagina = kNenhumaPaginaImpressa;
constexpr const char* kNaoConfirmada =
    "A impressão não foi feita: a numeração não foi confirmada (sem terminal para responder).";

TkDatabase OpenDatabase(const PrintJob& job) {
  if (!job.Database) return OpenSampleDatabase();
  TkDatabase db = OpenDbOption(*job.Database);
  db.SetBusyTimeout(job.LockTimeoutSeconds * 1000);
  return db;
}

// The files the run reads and writes, for the check that no output overwrites another file;
// with --split, the file of each establishment of `establishments` (when given) in place of -o.
std::vector<TkRunPath> RunPaths(const PrintJob& job, TkClientDataSet* establishments) {
  const bool png = job.Output.Kind == TkOutputKind::Png;
  std::vector<TkRunPath> paths;
  if (job.Database) paths.push_back({"--db", *job.Database, false, true});
  if (job.Trace) paths.push_back({"--trace", *job.Trace, false, false});
  if (job.DumpPages) paths.push_back({"--dump-pages", *job.DumpPages, false, false});
  if (job.Manifest) paths.push_back({"--manifest", *job.Manifest, false, false});
  if (!job.Split) {
    paths.push_back({"--output", job.Output.Path, png, false});
  } else if (establishments != nullptr) {
    for (establishments->First(); !establishments->Eof(); establishments->Next()) {
      const auto company = establishments->FieldByName("CodigoEmpresa").AsInteger();
      const auto establishment = establishments->FieldByName("CodigoEstab").AsInteger();
      paths.push_back({"--split",
                       SplitFileName(job.Output.Path, static_cast<int>(company),
                                     static_cast<int>(establishment)),
                       png, false});
    }
    establishments->First();
  }
  return paths;
}

// Installs a UI for the run and restores the previous one afterwards.
class HostUIScope {
 public:
  explicit HostUIScope(TkHostUI& ui) { SetHostUI(&ui); }
  HostUIScope(const HostUIScope&) = delete;
  HostUIScope& operator=(const HostUIScope&) = delete;
  ~HostUIScope() { SetHostUI(nullptr); }
};

// Keeps the default connection pointing at the run's database while it lasts.
class DatabaseScope {
 public:
  explicit DatabaseScope(TkDatabase& db) { kDMSQLDataSet().SetDatabase(&db); }
  DatabaseScope(const DatabaseScope&) = delete;
  DatabaseScope& operator=(const DatabaseScope&) = delete;
  ~DatabaseScope() { kDMSQLDataSet().SetDatabase(nullptr); }
};

bool WasCancelled(const TkrwReport& report) {
  for (const TkMensagem& m : report.Mensagens()) {
    if (m.Kind == tmNota) return true;
  }
  return false;
}

// The run's messages, the cancellation marked essential.
void SayMessages(const TkrwReport& report, const PrintMessageSink& say) {
  for (const TkMensagem& m : report.Mensagens()) say(m.Text, m.Kind == tmNota);
}

}  // namespace

std::string LayoutFile(TkLayoutMode mode) {
  return LayoutDirectory() +
         (mode == TkLayoutMode::Graphic ? "/livro_grafico.json" : "/livro_texto.json");
}

namespace {

// The print once its database is open and checked, or being checked beside it (`hooks.settle`
// waits for that check before anything is finished). `entriesChecked`: the entries' stored
// values need no guard of their own.
PrintOutcome PrintFrom(const PrintJob& job, const PartFlags& part, TkHostUI& ui,
                       const PrintHooks& hooks, TkDatabase& db,
                       const std::optional<TkCheckReport>& check, bool entriesChecked) {
  const TkLayoutMode mode = job.Layout;
  std::optional<TkStoredValuesChecked> checkedEntries;
  if (entriesChecked) checkedEntries.emplace(db, "LCTOFIS");
  DatabaseScope dbScope(db);
  const TkDbActivity reading("ler o banco de dados " + db.Name());
  std::unique_ptr<TkClientDataSet> establishments;
  {
    const TkDbActivity listing("ler os estabelecimentos (ESTAB) do banco de dados " + db.Name());
    establishments = BuildEstablishmentList(DraftOf(job).establishments);
  }
  if (job.Split) CheckRunPaths(RunPaths(job, establishments.get()));
  // Told once a run, by the process that runs it.
  const bool soFrentes = !part.Part && NumeraSoFrentes(db, *establishments);
  // The certificate is opened, its password asked, before anything is printed.
  std::optional<OutputSteps> steps;
  if (!part.Part) steps.emplace(job);

  const ModuleLibrary module(job.Module ? *job.Module : FindModuleLibrary());
  const TkrwBaseDllClass& reportClass = module.ClassDll();

  SetLayoutDirectory(LayoutsDirectory().string());  // the terms sub-report reads it too
  TkrwReport report(TkpqLayout::LoadFile(LayoutFile(mode)));
  report.SetEstablishmentList(establishments.get());
  DeclareReportParameters(report.GetParams());
  {
    std::unique_ptr<TkrwBaseDll> form = reportClass.Create(report);
    for (const std::string& note : ApplyOptions(job, report.GetParams(), *form)) {
      hooks.say(note, false);
    }
  }
  if (check) {
    for (const std::string& line : DescribeReport(*check)) hooks.say(line, false);
  }

  const std::string creator = std::string("livro-icms ") + HostVersion() + " (" +
                              reportClass.ClassName() + " " + reportClass.Versao() + ")";
  TkOutputOptions outputOptions;
  outputOptions.TextEncoding = job.Encoding;
  outputOptions.Info.Creator = creator;
  // A worker's part stores nothing: it hands its numbering to the run.
  const bool storesNumbering =
      !part.Part && (job.UpdateNumbering ||
                     StrToIntDef(report.GetParams().GetValues("pAtualizarControleLivro"), 0) == 1);
  if (!part.Part && UsesWorkers(job, *establishments)) {
    WorkersNumbering numbering;
    numbering.Stores = storesNumbering;
    numbering.ConfirmAndLock = [&] {
      HostUIScope uiScope(ui);
      if (module.ConfirmarLivros(report.Handle())) return true;
      SayMessages(report, hooks.say);
      return false;
    };
    const RunManifest manifest =
        ManifestBase(job, reportClass.ClassName(), reportClass.Versao(), db);
    PrintOutcome outcome =
        PrintInWorkers(job, entriesChecked, part.Snapshot, db, *establishments, numbering,
                       outputOptions, hooks, *steps, manifest);
    if (soFrentes && outcome.status == kExitPrinted) hooks.say(kAvisoSoFrentesNumeradas, false);
    return outcome;
  }
  if (hooks.joined) hooks.joined();
  // The figures the PDF carries are read from the sections as they are printed.
  std::optional<BookDataCollector> bookData;
  if (job.AttachData) {
    outputOptions.Pdf.AttachedData = [&bookData](int firstPage, int lastPage) {
      return bookData->Csv(firstPage, lastPage);
    };
  }
  std::unique_ptr<TkOutput> output = OpenBookOutput(job, *establishments, outputOptions, part.Part);
  std::optional<TkPageDump> dump;
  if (job.DumpPages) dump.emplace(*job.DumpPages, *output);
  TkBookTally tally(dump ? static_cast<TkPageSink&>(*dump) : *output);
  report.SetSink(&tally);
  report.SetBookStructure(BookStructure());
  std::optional<TkTempFile> traceFile;
  std::ofstream trace;
  if (job.Trace) {
    traceFile.emplace(*job.Trace);
    traceFile->Close();
    trace.open(traceFile->TempPath());
    report.SetTrace(&trace);
  }
  if (job.AttachData) {
    bookData.emplace(job.Trace ? &trace : nullptr);
    report.SetTrace(&*bookData);
  }

  // A run that stores the numbering holds the write lock from before it reads the stored numbering
  // until its book is on disk and the numbering committed: a second run waits for it, then
  // continues from what this one stored.
  std::optional<TkDatabaseTransaction> numbering;
  std::optional<livro::JournalNumbering> before;
  if (storesNumbering) {
    numbering.emplace(db, TkTransactionKind::Write);
    before = livro::NumberingBefore(job, db, *establishments);
  }

  if (hooks.follow) hooks.follow(report, tally);
  {
    HostUIScope uiScope(ui);
    try {
      module.Imprimir(report.Handle());
    } catch (const std::exception&) {
      SayMessages(report, hooks.say);
      throw;
    }
  }
  if (hooks.settle) {
    if (const std::optional<int> refused = hooks.settle()) {
      PrintOutcome outcome;
      outcome.status = *refused;
      return outcome;  // nothing finished: the temporaries go
    }
  }
  SayMessages(report, hooks.say);
  if (soFrentes && output->PageCount() > 0 && !WasCancelled(report)) {
    hooks.say(kAvisoSoFrentesNumeradas, false);
  }
  PrintOutcome outcome;
  outcome.pageCount = output->PageCount();
  outcome.firstPassPages = report.TotalPages();
  outcome.books = tally.Books();
  outcome.establishments = tally.Establishments();
  if (WasCancelled(report)) {
    outcome.status = kExitCancelled;
  } else if (output->PageCount() == 0) {
    // No book to hand over: the output is dropped, not left as an empty file.
    if (!part.Part) hooks.say(kNenhumaPagina, true);
    outcome.status = kExitNothingPrinted;
  }
  report.SetTrace(nullptr);
  if (outcome.status != kExitPrinted) return outcome;  // no book, no trace, nothing stored

  // Every output complete under its temporary name (the PDFs signed, the manifest written),
  // then one finish puts them in place and commits the numbering: a run has all or none.
  livro::RunFinish finish(livro::JournalPathFor(job.Output.Path), before);
  std::vector<TkTempFile> books = output->TakeFiles();
  if (steps && steps->Any()) {
    RunManifest manifest = ManifestBase(job, reportClass.ClassName(), reportClass.Versao(), db);
    manifest.pages = outcome.pageCount;
    manifest.books = outcome.books;
    manifest.establishments = outcome.establishments;
    if (numbering) AddStoredNumbering(manifest, job, db, *establishments);
    std::vector<std::string> pending, finals;
    for (const TkTempFile& file : books) {
      pending.push_back(file.TempPath());
      finals.push_back(file.FinalPath());
    }
    steps->BeforePlacing(pending, finals, std::move(manifest));
  }
  const std::string what = job.Split ? "split" : "book";
  for (TkTempFile& file : books) finish.Add(std::move(file), what);
  if (traceFile) {
    trace.close();
    if (trace.fail()) throw Exception("Não foi possível gravar o rastro '" + *job.Trace + "'");
    finish.Add(std::move(*traceFile), "trace");
  }
  if (dump) finish.Add(dump->TakeFile(), "dump");
  if (steps) {
    if (std::optional<TkTempFile> manifest = steps->TakeManifest()) {
      finish.Add(std::move(*manifest), "manifest");
    }
  }
  finish.AfterCommit([&output] { output->RemoveStaleFiles(); });
  std::function<void()> commit;
  if (numbering) commit = [&numbering] { livro::CommitNumbering(*numbering); };
  outcome.lateInterrupt = finish.Commit(commit);
  outcome.files = output->Files();
  outcome.closingLine = ClosingLine(tally, outcome.files);
  return outcome;
}

}  // namespace

PrintOutcome ExecutePrint(const PrintOptions& options, TkHostUI& ui, const PrintHooks& hooks) {
  return ExecutePrint(ValidatePrintJob(options), PartFlags{}, ui, hooks);
}

PrintOutcome ExecutePrint(const PrintJob& job, const PartFlags& part, TkHostUI& ui,
                          const PrintHooks& hooks) {
  // What the run sets in the host (default connection, layout folder, UI, numbering sink) and
  // what its providers hand each other belong to it alone: another run in this process has its
  // own. Declared first, it outlives everything of the run.
  livro::RunContext context;
  const livro::RunContextScope bound(context);
  const PrintOptions options = DraftOf(job);
  CheckRunPaths(RunPaths(job, nullptr));
  TkDatabase db = OpenDatabase(job);
  // What a run on the same outputs that was killed left is undone or completed first.
  if (!part.Part) {
    for (const std::string& text : livro::RecoverInterruptedRuns(job, db)) hooks.say(text, true);
  }
  // One state of the database for the whole run, its check and its workers; a run that stores
  // holds the write lock instead (no commit of another program comes while it reads).
  std::optional<TkRunSnapshot> snapshot;
  if (part.Part && !part.Snapshot.empty()) {
    JoinRunSnapshot(db, part.Snapshot);
  } else if (!part.Part && job.Database && !job.StoresNumbering()) {
    snapshot.emplace(db);
  }
  std::promise<void> checkJoined;
  std::future<void> checkHasJoined;
  // A run that asks before storing is checked first, as one on a database no other connection
  // reaches; any other is checked beside the print, on connections of its own, and finishes
  // nothing before the check has ended without errors.
  std::optional<TkCheckReport> check;
  std::optional<TkCheckAlongside> alongside;
  if (!job.NoCheck) {
    std::function<TkDatabase()> another;
    if (!job.StoresNumbering()) another = db.AnotherConnection();
    if (another && snapshot) {
      checkHasJoined = checkJoined.get_future();
      another = [open = std::move(another), token = snapshot->Token(), &checkJoined] {
        try {
          TkDatabase checked = open();
          JoinRunSnapshot(checked, token);
          checkJoined.set_value();
          return checked;
        } catch (...) {
          checkJoined.set_value();
          throw;
        }
      };
    }
    if (another) {
      // Beside one process it takes one more core; beside workers, as many as the check's
      // queries use (the workers wait on it otherwise).
      alongside.emplace(std::move(another), PrintCheckScope(options), job.Jobs > 1 ? 0 : 1);
    } else {
      check = CheckPrintScope(db, options);
      if (check->HasErrors()) {
        PrintOutcome refused;
        refused.status = RefusePrint(*check, false, stderr);
        return refused;
      }
    }
  }
  bool settled = false;
  PrintHooks runHooks = hooks;
  if (snapshot) {
    runHooks.joined = [&] {
      if (checkHasJoined.valid()) checkHasJoined.wait();
      snapshot->ReleaseWriters();
    };
  }
  runHooks.settle = [&]() -> std::optional<int> {
    if (!alongside || settled) return std::nullopt;
    settled = true;
    const TkCheckReport& report = alongside->Wait();
    if (report.HasErrors()) return RefusePrint(report, false, stderr);
    for (const std::string& line : DescribeReport(report)) hooks.say(line, false);
    return std::nullopt;
  };
  // The entries' values were tested by the check, or will be before anything is finished.
  const bool entriesChecked = check.has_value() || alongside.has_value() || part.EntriesChecked;
  PartFlags run = part;
  if (snapshot) run.Snapshot = snapshot->Token();
  try {
    return PrintFrom(job, run, ui, runHooks, db, check, entriesChecked);
  } catch (...) {
    // The check's errors explain a run that failed on what they found.
    std::optional<int> refused;
    try {
      refused = runHooks.settle();
    } catch (...) {
      // the run's own error is the one to tell
    }
    if (refused) {
      PrintOutcome outcome;
      outcome.status = *refused;
      return outcome;
    }
    throw;
  }
}

int RunPrint(const PrintOptions& options, const TkUiFlags& flags) {
  InstallInterruptHandlers();
  TerminalUI ui(options.yes, stdin, stderr, !flags.Quiet);
  PrintHooks hooks;
  hooks.say = [&ui, &flags](const std::string& text, bool essential) {
    ui.FinishProgress();
    if (flags.Quiet && !essential) return;
    // Nobody could answer the numbering's question: the run did not cancel at a user's word.
    WritePrefixedLines(stderr, ui.Unconfirmed() && essential ? kNaoConfirmada : text);
  };
  hooks.follow = [&ui](const TkrwReport& report, TkBookTally& tally) {
    ui.FollowRun(&report, &tally);
  };
  hooks.workersProgress = [&ui](int done, int total, int pages) {
    ui.ShowWorkersProgress(done, total, pages);
  };
  try {
    const PrintOutcome outcome = ExecutePrint(options, ui, hooks);
    ui.FinishProgress();
    if (outcome.status == kExitPrinted && !flags.Quiet) {
      std::fprintf(stderr, "livro-icms: %s\n", outcome.closingLine.c_str());
    }
    if (outcome.lateInterrupt) {
      std::fprintf(stderr, "livro-icms: %s\n", kInterrupcaoTardia);
    }
    return outcome.status;
  } catch (...) {
    ui.FinishProgress();
    throw;
  }
}

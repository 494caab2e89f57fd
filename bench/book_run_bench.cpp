// The whole print of the book, as the application runs it, over a generated database of many
// establishments; reports establishments and pages per second, peak memory, the SQL work and the
// time of the check of the database that the print command runs first.
//
// Run: make bench, or cmake --build build --target book_run_bench and then
//   build/bin/book_run_bench [establishments=2000] [runs...] [--sql] [--db FILE]
// with runs among text (text layout to .txt), pdf (graphic layout to .pdf), pdf-terms (graphic
// layout with opening and closing terms, two passes) and queries (the statements a text run sends
// to SQLite, with their values, recorded and then run again alone: the time of the queries without
// the program around them); default: text pdf-terms. Each run goes in a child process of its own,
// so that its peak memory is its own. --sql lists every statement with the times it was prepared
// and run; --out DIR keeps the outputs there. The database is built once in a temporary folder,
// or --db names one already built (`livro-icms sample-db --scale N`).
#include <dlfcn.h>
#include <fmt/format.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/establishment_list.h"
#include "app/install_layout.h"
#include "app/module_library.h"
#include "app/report_parameters.h"
#include "app/sample_database.h"
#include "app/scaled_sample.h"
#include "app/terminal_ui.h"
#include "host/db/database.h"
#include "host/engine/report.h"
#include "host/fiscal/check/database_check.h"
#include "host/render/output.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

long PeakMemoryKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

long CurrentMemoryKiB() {
  std::ifstream statm("/proc/self/statm");
  long size = 0;
  long resident = 0;
  statm >> size >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Statements seen on the run's connection: how often each text was prepared and run, and the time
// SQLite spent in it.
struct SqlStats {
  long Prepared = 0;
  long Runs = 0;
  double Seconds = 0;
};
// The check runs its queries on several threads, each on its own connection: one lock over the
// maps below.
std::mutex gSqlLock;
std::map<std::string, SqlStats>& Statements() {
  static std::map<std::string, SqlStats> statements;
  return statements;
}
std::atomic<bool> gCounting{false};

// A statement's run as the program sent it: its text and the values bound to it.
struct BoundValue {
  int Type = SQLITE_NULL;
  sqlite3_int64 Integer = 0;
  double Float = 0;
  std::string Text;
};
struct RecordedRun {
  std::string Sql;
  std::vector<BoundValue> Values;
};
std::atomic<bool> gRecording{false};
std::vector<RecordedRun>& Recorded() {
  static std::vector<RecordedRun> runs;
  return runs;
}
// The values bound to each statement so far, by parameter index (1-based).
std::map<sqlite3_stmt*, std::vector<BoundValue>>& Bindings() {
  static std::map<sqlite3_stmt*, std::vector<BoundValue>> bindings;
  return bindings;
}
BoundValue& BindingOf(sqlite3_stmt* stmt, int index) {
  std::vector<BoundValue>& values = Bindings()[stmt];
  if (values.size() < static_cast<std::size_t>(index))
    values.resize(static_cast<std::size_t>(index));
  return values[static_cast<std::size_t>(index - 1)];
}

int TraceStatement(unsigned kind, void*, void* p, void* x) {
  auto* stmt = static_cast<sqlite3_stmt*>(p);
  const char* sql = sqlite3_sql(stmt);
  if (sql == nullptr) return 0;
  const std::lock_guard<std::mutex> lock(gSqlLock);
  SqlStats& stats = Statements()[sql];
  if (kind == SQLITE_TRACE_STMT) {
    ++stats.Runs;
    if (gRecording && sqlite3_stmt_readonly(stmt) != 0) {
      const auto found = Bindings().find(stmt);
      Recorded().push_back(
          {sql, found == Bindings().end() ? std::vector<BoundValue>{} : found->second});
    }
  } else if (kind == SQLITE_TRACE_PROFILE) {
    stats.Seconds += static_cast<double>(*static_cast<sqlite3_int64*>(x)) / 1e9;
  }
  return 0;
}

}  // namespace

// The host reaches SQLite through these two; the bench's own definitions count before passing on.
extern "C" int sqlite3_prepare_v2(sqlite3* db, const char* sql, int bytes, sqlite3_stmt** stmt,
                                  const char** tail) {
  using Prepare = int (*)(sqlite3*, const char*, int, sqlite3_stmt**, const char**);
  static const auto real = reinterpret_cast<Prepare>(dlsym(RTLD_NEXT, "sqlite3_prepare_v2"));
  const int rc = real(db, sql, bytes, stmt, tail);
  const char* text = rc == SQLITE_OK && *stmt != nullptr ? sqlite3_sql(*stmt) : nullptr;
  if (gCounting && text != nullptr) {
    const std::lock_guard<std::mutex> lock(gSqlLock);
    ++Statements()[text].Prepared;
  }
  return rc;
}

extern "C" int sqlite3_open_v2(const char* name, sqlite3** db, int flags, const char* vfs) {
  using Open = int (*)(const char*, sqlite3**, int, const char*);
  static const auto real = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "sqlite3_open_v2"));
  const int rc = real(name, db, flags, vfs);
  if (gCounting && rc == SQLITE_OK) {
    sqlite3_trace_v2(*db, SQLITE_TRACE_STMT | SQLITE_TRACE_PROFILE, TraceStatement, nullptr);
  }
  return rc;
}

// The binds the host makes, noted for the recording before passing on.
template <class F>
F RealSqlite(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

extern "C" int sqlite3_bind_int64(sqlite3_stmt* stmt, int index, sqlite3_int64 value) {
  static const auto real =
      RealSqlite<int (*)(sqlite3_stmt*, int, sqlite3_int64)>("sqlite3_bind_int64");
  if (gRecording) {
    const std::lock_guard<std::mutex> lock(gSqlLock);
    BindingOf(stmt, index) = {SQLITE_INTEGER, value, 0, {}};
  }
  return real(stmt, index, value);
}

extern "C" int sqlite3_bind_double(sqlite3_stmt* stmt, int index, double value) {
  static const auto real = RealSqlite<int (*)(sqlite3_stmt*, int, double)>("sqlite3_bind_double");
  if (gRecording) {
    const std::lock_guard<std::mutex> lock(gSqlLock);
    BindingOf(stmt, index) = {SQLITE_FLOAT, 0, value, {}};
  }
  return real(stmt, index, value);
}

extern "C" int sqlite3_bind_null(sqlite3_stmt* stmt, int index) {
  static const auto real = RealSqlite<int (*)(sqlite3_stmt*, int)>("sqlite3_bind_null");
  if (gRecording) {
    const std::lock_guard<std::mutex> lock(gSqlLock);
    BindingOf(stmt, index) = {};
  }
  return real(stmt, index);
}

extern "C" int sqlite3_bind_text(sqlite3_stmt* stmt, int index, const char* text, int bytes,
                                 void (*destructor)(void*)) {
  static const auto real =
      RealSqlite<int (*)(sqlite3_stmt*, int, const char*, int, void (*)(void*))>(
          "sqlite3_bind_text");
  if (gRecording) {
    const std::lock_guard<std::mutex> lock(gSqlLock);
    BindingOf(stmt, index) = {
        SQLITE_TEXT, 0, 0,
        bytes < 0 ? std::string(text) : std::string(text, static_cast<std::size_t>(bytes))};
  }
  return real(stmt, index, text, bytes, destructor);
}

extern "C" int sqlite3_clear_bindings(sqlite3_stmt* stmt) {
  static const auto real = RealSqlite<int (*)(sqlite3_stmt*)>("sqlite3_clear_bindings");
  if (gRecording) {
    const std::lock_guard<std::mutex> lock(gSqlLock);
    Bindings().erase(stmt);
  }
  return real(stmt);
}

extern "C" int sqlite3_finalize(sqlite3_stmt* stmt) {
  static const auto real = RealSqlite<int (*)(sqlite3_stmt*)>("sqlite3_finalize");
  {
    const std::lock_guard<std::mutex> lock(gSqlLock);
    Bindings().erase(stmt);
  }
  return real(stmt);
}

namespace {

struct RunKind {
  std::string Name;
  livro::LayoutMode Mode;
  bool Terms;
  std::string Extension;
};

const std::vector<RunKind>& RunKinds() {
  static const std::vector<RunKind> kinds = {
      {"text", livro::LayoutMode::Text, false, ".txt"},
      {"pdf", livro::LayoutMode::Graphic, false, ".pdf"},
      {"pdf-terms", livro::LayoutMode::Graphic, true, ".pdf"},
      {"queries", livro::LayoutMode::Text, false, ".txt"},
  };
  return kinds;
}

// Forwards pages to the output; notes the memory in use after the first thousand pages, so that
// growth with the page count shows.
class MeasuringSink : public livro::PageSink {
 public:
  static constexpr int kSampleAt = 1000;
  explicit MeasuringSink(livro::PageSink& out) : out_(out) {}
  void AddPage(const livro::Page& page) override {
    out_.AddPage(page);
    if (++pages_ == kSampleAt) earlyKiB_ = CurrentMemoryKiB();
  }
  int Pages() const { return pages_; }
  long EarlyKiB() const { return earlyKiB_; }

 private:
  livro::PageSink& out_;
  int pages_ = 0;
  long earlyKiB_ = 0;
};

void BuildDatabase(const std::string& path, int establishments) {
  const auto start = Clock::now();
  WriteScaledSampleDatabase(path, establishments);
  livro::Database db = livro::Database::OpenFile(path);
  const auto count = [&](const char* table) {
    sqlite3_stmt* raw = nullptr;
    sqlite3_prepare_v2(db.Handle(), fmt::format("select count(*) from {}", table).c_str(), -1, &raw,
                       nullptr);
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> stmt(raw, sqlite3_finalize);
    sqlite3_step(stmt.get());
    return sqlite3_column_int64(stmt.get(), 0);
  };
  fmt::print("database: {} establishments, {} periods, {} entries, {} summary rows ({:.1f} s)\n",
             count("ESTAB"), count("PERIODOAPURADOFIS"), count("LCTOFIS"), count("APURACAOICMS"),
             SecondsSince(start));
}

// Runs the recorded statements again, alone, on a connection of their own: each text prepared
// once, each run bound with its values and stepped through every row, each column read.
void ReplayQueries(const std::string& dbPath, double runSeconds) {
  sqlite3* raw = nullptr;
  if (sqlite3_open_v2(dbPath.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
    throw std::runtime_error("cannot open " + dbPath);
  std::unique_ptr<sqlite3, int (*)(sqlite3*)> db(raw, sqlite3_close);
  std::map<std::string, sqlite3_stmt*> prepared;
  const auto finalizeAll = [&] {
    for (auto& [sql, stmt] : prepared) sqlite3_finalize(stmt);
  };
  long rows = 0;
  double checksum = 0;
  const auto start = Clock::now();
  try {
    for (const RecordedRun& run : Recorded()) {
      sqlite3_stmt*& stmt = prepared[run.Sql];
      if (stmt == nullptr &&
          sqlite3_prepare_v2(db.get(), run.Sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
        throw std::runtime_error(sqlite3_errmsg(db.get()));
      }
      sqlite3_reset(stmt);
      sqlite3_clear_bindings(stmt);
      for (std::size_t i = 0; i < run.Values.size(); ++i) {
        const BoundValue& v = run.Values[i];
        const int index = static_cast<int>(i + 1);
        if (v.Type == SQLITE_INTEGER) sqlite3_bind_int64(stmt, index, v.Integer);
        if (v.Type == SQLITE_FLOAT) sqlite3_bind_double(stmt, index, v.Float);
        if (v.Type == SQLITE_TEXT) {
          sqlite3_bind_text(stmt, index, v.Text.c_str(), static_cast<int>(v.Text.size()),
                            SQLITE_STATIC);
        }
      }
      const int columns = sqlite3_column_count(stmt);
      int rc;
      while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        ++rows;
        for (int c = 0; c < columns; ++c) {
          switch (sqlite3_column_type(stmt, c)) {
            case SQLITE_INTEGER:
            case SQLITE_FLOAT:
              checksum += sqlite3_column_double(stmt, c);
              break;
            case SQLITE_TEXT:
              checksum += sqlite3_column_bytes(stmt, c);
              break;
            default:
              break;
          }
        }
      }
      if (rc != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db.get()));
    }
  } catch (...) {
    finalizeAll();
    throw;
  }
  const double seconds = SecondsSince(start);
  finalizeAll();
  fmt::print(
      "  queries alone        {:.2f} s, {:.1f}% of the run's time: {} runs of {} statements, "
      "{} rows (checksum {:.0f})\n",
      seconds, 100.0 * seconds / runSeconds, Recorded().size(), prepared.size(), rows, checksum);
  fmt::print("queries-seconds {:.3f}\n", seconds);
}

// Prints as the print command does: parameters through the form, the module's Imprimir.
int RunOnce(const RunKind& kind, const std::string& dbPath, const std::string& outPath,
            int establishments, bool listSql) {
  gCounting = true;
  livro::Database db = livro::Database::OpenFile(dbPath);
  // The check of the database the print command runs first, over the print's scope.
  livro::CheckScope scope;
  scope.From = EncodeDate(2020, 1, 1);
  scope.To = EncodeDate(2020, 12, 31);
  const auto checkStart = Clock::now();
  const livro::CheckReport check = RunDatabaseCheck(db, scope);
  const double checkSeconds = SecondsSince(checkStart);
  Statements().clear();
  kDMSQLDataSet().SetDatabase(&db);
  std::unique_ptr<TkClientDataSet> list = BuildEstablishmentList({});
  const ModuleLibrary module(FindModuleLibrary());
  const TkrwBaseDllClass* reportClass = &module.ClassDll();

  SetLayoutDirectory(LayoutsDirectory().string());
  const std::string layout =
      LayoutDirectory() +
      (kind.Mode == livro::LayoutMode::Graphic ? "/livro_grafico.json" : "/livro_texto.json");
  TkrwReport report(livro::pqLayout::LoadFile(layout));
  report.SetEstablishmentList(list.get());
  DeclareReportParameters(report.GetParams());
  PrintOptions options;
  options.from = "01/01/2020";
  options.to = "31/12/2020";
  options.terms = kind.Terms;
  {
    std::unique_ptr<TkrwBaseDll> form = reportClass->Create(report);
    livro::PrintJob job = livro::ValidatePrintJob(options);
    job.Layout = kind.Mode;
    ApplyOptions(job, report.GetParams(), *form);
  }
  std::unique_ptr<livro::FileOutput> output = CreateOutput(outPath, kind.Mode);
  MeasuringSink sink(*output);
  report.SetSink(&sink);
  std::FILE* devNull = std::fopen("/dev/null", "w");
  TerminalUI ui(true, stdin, devNull);
  SetHostUI(&ui);

  const long startKiB = CurrentMemoryKiB();
  const auto start = Clock::now();
  const double startCpu = CpuSeconds();
  gRecording = kind.Name == "queries";
  module.Imprimir(report.Handle());
  gRecording = false;
  output->Finish();
  const double seconds = SecondsSince(start);
  const double cpu = CpuSeconds() - startCpu;
  SetHostUI(nullptr);
  std::fclose(devNull);

  const int pages = sink.Pages();
  fmt::print("{}: {} establishments, {} pages, {:.1f} MiB of output, {} messages\n", kind.Name,
             establishments, pages, static_cast<double>(fs::file_size(outPath)) / 1048576.0,
             report.Mensagens().size());
  fmt::print("  time                 {:.2f} s ({:.2f} s of processor time)\n", seconds, cpu);
  fmt::print(
      "  check before it      {:.2f} s, {:.1f}% of the print's time ({} errors, {} warnings)\n",
      checkSeconds, 100.0 * checkSeconds / seconds, check.Count(livro::CheckSeverity::Error),
      check.Count(livro::CheckSeverity::Warning));
  fmt::print("  establishments/s     {:.1f}\n", establishments / seconds);
  fmt::print("  pages/s              {:.1f}\n", pages / seconds);
  const long endKiB = CurrentMemoryKiB();
  fmt::print("  memory               {} KiB before the print, {} KiB at the end, peak {} KiB\n",
             startKiB, endKiB, PeakMemoryKiB());
  if (pages > MeasuringSink::kSampleAt) {
    fmt::print("  growth               {:.2f} KiB a page after page {} ({} KiB there)\n",
               static_cast<double>(endKiB - sink.EarlyKiB()) / (pages - MeasuringSink::kSampleAt),
               MeasuringSink::kSampleAt, sink.EarlyKiB());
  }

  long prepared = 0;
  long runs = 0;
  double sqlSeconds = 0;
  std::vector<std::pair<std::string, SqlStats>> rows(Statements().begin(), Statements().end());
  for (const auto& [sql, stats] : rows) {
    prepared += stats.Prepared;
    runs += stats.Runs;
    sqlSeconds += stats.Seconds;
  }
  fmt::print("  SQL                  {} statements prepared, {} runs ({:.2f} a period), {:.2f} s\n",
             prepared, runs, static_cast<double>(runs) / (establishments * 12.0), sqlSeconds);
  std::sort(rows.begin(), rows.end(),
            [](const auto& a, const auto& b) { return a.second.Seconds > b.second.Seconds; });
  const std::size_t shown = listSql ? rows.size() : std::min<std::size_t>(rows.size(), 5);
  for (std::size_t i = 0; i < shown; ++i) {
    std::string text = rows[i].first;
    std::replace(text.begin(), text.end(), '\n', ' ');
    if (text.size() > 90) text = text.substr(0, 87) + "...";
    fmt::print("    {:6} prepared {:7} runs {:6.2f} s  {}\n", rows[i].second.Prepared,
               rows[i].second.Runs, rows[i].second.Seconds, text);
  }
  kDMSQLDataSet().SetDatabase(nullptr);
  if (kind.Name == "queries") ReplayQueries(dbPath, seconds);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  int establishments = 2000;
  bool listSql = false;
  std::string outFolder;
  std::string givenDb;
  std::vector<const RunKind*> runs;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--sql") {
      listSql = true;
      continue;
    }
    if (arg == "--db" && i + 1 < argc) {
      givenDb = argv[++i];
      continue;
    }
    if (arg == "--out" && i + 1 < argc) {
      outFolder = argv[++i];
      continue;
    }
    const auto kind = std::find_if(RunKinds().begin(), RunKinds().end(),
                                   [&](const RunKind& k) { return k.Name == arg; });
    if (kind != RunKinds().end()) {
      runs.push_back(&*kind);
    } else if (std::atoi(arg.c_str()) > 0) {
      establishments = std::atoi(arg.c_str());
    } else {
      std::fprintf(stderr, "book_run_bench: unknown argument %s\n", arg.c_str());
      return 2;
    }
  }
  if (runs.empty()) runs = {&RunKinds()[0], &RunKinds()[2]};

  const fs::path folder = fs::temp_directory_path() / fmt::format("book_run_bench-{}", ::getpid());
  fs::create_directories(folder);
  int status = 0;
  try {
    const std::string dbPath = givenDb.empty() ? (folder / "livro.db").string() : givenDb;
    if (givenDb.empty()) BuildDatabase(dbPath, establishments);
    for (const RunKind* kind : runs) {
      std::fflush(stdout);
      const pid_t child = fork();
      if (child == 0) {
        int rc = 1;
        try {
          const fs::path out = outFolder.empty() ? folder : fs::path(outFolder);
          rc = RunOnce(*kind, dbPath, (out / (kind->Name + kind->Extension)).string(),
                       establishments, listSql);
        } catch (const std::exception& e) {
          std::fprintf(stderr, "book_run_bench: %s: %s\n", kind->Name.c_str(), e.what());
        }
        std::fflush(stdout);
        _exit(rc);
      }
      int childStatus = 0;
      waitpid(child, &childStatus, 0);
      if (!WIFEXITED(childStatus) || WEXITSTATUS(childStatus) != 0) status = 1;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "book_run_bench: %s\n", e.what());
    status = 1;
  }
  fs::remove_all(folder);
  return status;
}

// Two prints of different databases in one process, taking their steps in turns: each writes the
// book, trace and page dump it writes when printed alone, and stores (or hands over) its own
// numbering.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <mutex>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "app/job/print_job.h"
#include "app/print_command.h"
#include "app/sample_database.h"
#include "cli_runner.h"
#include "e2e_fixture.h"
#include "host/db/database.h"
#include "host/fiscal/book_control_store.h"
#include "stored_numbering.h"
#include "support/test_folder.h"

namespace fs = std::filesystem;

namespace {

// Hands the turn from one run to the other: a run that takes a step waits until the other has
// taken one (or has ended), so both are in the middle of their run all along. A run is known by
// its thread (a step shown on the other run's UI still counts as its own).
class Turns {
 public:
  void Enter(int run) {
    const std::lock_guard<std::mutex> lock(mutex_);
    threads_[run] = std::this_thread::get_id();
  }
  void Step() {
    std::unique_lock<std::mutex> lock(mutex_);
    const int run = threads_[0] == std::this_thread::get_id() ? 0 : 1;
    steps_.push_back(run);
    turn_ = 1 - run;
    changed_.notify_all();
    changed_.wait(lock, [&] { return turn_ == run || ended_[1 - run]; });
  }
  void End(int run) {
    const std::lock_guard<std::mutex> lock(mutex_);
    ended_[run] = true;
    turn_ = 1 - run;
    changed_.notify_all();
  }
  /// The runs in the order they took their steps.
  std::vector<int> Steps() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return steps_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int turn_ = 0;
  bool ended_[2] = {false, false};
  std::thread::id threads_[2];
  std::vector<int> steps_;
};

// A run's UI: answers "Sim", counts its progress and, printing beside another run, takes a turn
// at each establishment.
class RunUI final : public livro::HostUserInterface {
 public:
  explicit RunUI(Turns* turns) : turns_(turns) {}
  int MessageDlg(const std::string&, TMsgDlgType,
                 const std::vector<std::string>& captions) override {
    for (std::size_t i = 0; i < captions.size(); ++i) {
      if (captions[i] == "Sim") return static_cast<int>(i);
    }
    return 0;
  }
  void ShowMessage(const std::string& text) override { messages.push_back(text); }
  void ShowProgress(int done, int total) override {
    progress.emplace_back(done, total);
    if (turns_ != nullptr) turns_->Step();
  }

  std::vector<std::pair<int, int>> progress;
  std::vector<std::string> messages;

 private:
  Turns* turns_;
};

// What a run handed over instead of storing its numbering.
struct Handed {
  std::vector<livro::BookScopeKey> Implantations;
  std::vector<livro::BookPeriodRow> Periods;
};

// One print: its job, its folder, and what it wrote.
struct Print {
  PrintOptions options;
  bool part = false;  // a worker's part: hands its numbering to a recorder

  int status = -1;
  std::string error;
  std::vector<std::pair<int, int>> progress;
  std::optional<Handed> handed;
};

struct Written {
  std::string book, trace, dump;
  std::vector<StoredPeriod> numbering;
};

class TwoRuns : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The PDFs' dates come from here: two prints of one book then differ only in the PDF's
    // file identifier.
    ::setenv("SOURCE_DATE_EPOCH", "1577836800", 1);
  }
  void SetUp() override { dir_ = livro_test::FreshTestFolder("livro-two-runs"); }
  void TearDown() override { fs::remove_all(dir_); }

  // A folder with a fresh copy of database `kind`: "sample" (four establishments of a year) or
  // "fixture" (two of one month, other books and sheets).
  std::string Database(const std::string& folder, const std::string& kind) {
    fs::create_directories(dir_ / folder);
    const std::string path = (dir_ / folder / (kind + ".db")).string();
    if (kind == "sample") {
      WriteSampleDatabase(path);
    } else {
      livro::Database db = livro::Database::OpenFile(path);
      db.ExecScript(SchemaScript());
      db.ExecScript(livro_test::kEndToEndFixtureSql);
    }
    return path;
  }

  // The print of database `kind` in `folder`: the layout and the range of that database.
  Print Job(const std::string& folder, const std::string& kind, const std::string& book,
            bool part) {
    Print p;
    PrintOptions& o = p.options;
    o.database = Database(folder, kind);
    o.from = "01/01/2020";
    o.to = kind == "sample" ? "31/03/2020" : "31/01/2020";
    o.terms = true;
    o.updateNumbering = true;
    o.yes = true;
    o.output = (dir_ / folder / book).string();
    o.trace = (dir_ / folder / "trace.jsonl").string();
    if (book.ends_with(".pdf")) o.dumpPages = (dir_ / folder / "pages.jsonl").string();
    p.part = part;
    return p;
  }

  static void Run(Print& p, Turns* turns, int run) {
    if (turns != nullptr) turns->Enter(run);
    RunUI ui(turns);
    PrintHooks hooks;
    hooks.say = [](const std::string&, bool) {};
    if (p.part) {
      hooks.follow = [&p](const TkrwReport&, livro::BookTally&) {
        SetNumberingRecorder([&p](const std::vector<livro::BookScopeKey>& implantations,
                                  const std::vector<livro::BookPeriodRow>& periods, bool) {
          p.handed = Handed{implantations, periods};
        });
      };
    }
    try {
      const PrintOutcome outcome =
          ExecutePrint(livro::ValidatePrintJob(p.options), PartFlags{p.part, false, {}}, ui, hooks);
      p.status = outcome.status;
    } catch (const std::exception& e) {
      p.error = e.what();
    }
    p.progress = ui.progress;
    if (turns != nullptr) turns->End(run);
  }

  static Written Outputs(const Print& p) {
    Written w;
    // A PDF's file identifier is new in every file it writes, even of the same book.
    static const std::regex fileId(R"(/ID \[<[0-9A-Fa-f]+> <[0-9A-Fa-f]+>\])");
    w.book = std::regex_replace(ReadFile(p.options.output), fileId, "/ID");
    w.trace = ReadFile(*p.options.trace);
    if (p.options.dumpPages) w.dump = ReadFile(*p.options.dumpPages);
    w.numbering = ReadNumbering(*p.options.database);
    return w;
  }

  fs::path dir_;
};

void ExpectSameBook(const Written& alone, const Written& together) {
  EXPECT_FALSE(alone.book.empty());
  EXPECT_TRUE(alone.book == together.book) << "the book differs from the one printed alone";
  EXPECT_FALSE(alone.trace.empty());
  EXPECT_EQ(alone.trace, together.trace);
  EXPECT_TRUE(alone.dump == together.dump) << "the page dump differs";
  ASSERT_EQ(alone.numbering.size(), together.numbering.size());
  for (std::size_t i = 0; i < alone.numbering.size(); ++i) {
    EXPECT_EQ(alone.numbering[i].scope, together.numbering[i].scope);
    EXPECT_EQ(alone.numbering[i].first, together.numbering[i].first);
    EXPECT_EQ(alone.numbering[i].last, together.numbering[i].last);
  }
}

bool SameHanded(const Handed& a, const Handed& b) {
  if (a.Implantations != b.Implantations || a.Periods.size() != b.Periods.size()) return false;
  for (std::size_t i = 0; i < a.Periods.size(); ++i) {
    const livro::BookPeriodRow& x = a.Periods[i];
    const livro::BookPeriodRow& y = b.Periods[i];
    if (x.Key != y.Key || x.Period.DataInicial != y.Period.DataInicial ||
        x.Period.Inicio.Livro != y.Period.Inicio.Livro ||
        x.Period.Inicio.Folha != y.Period.Inicio.Folha ||
        x.Period.Fim.Livro != y.Period.Fim.Livro || x.Period.Fim.Folha != y.Period.Fim.Folha) {
      return false;
    }
  }
  return true;
}

TEST_F(TwoRuns, EachPrintInTurnsWritesAndStoresWhatItDoesAlone) {
  struct Case {
    const char* name;
    const char* bookA;  // the sample's book
    const char* bookB;  // the fixture's book
    bool partA;         // the sample printed as a worker's part (hands its numbering over)
  };
  const Case cases[] = {
      {"graphic beside text", "livro.pdf", "livro.txt", false},
      {"text beside graphic", "livro.txt", "livro.pdf", false},
      {"a worker's part beside a run that stores", "livro.pdf", "livro.txt", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string tag = std::to_string(&c - cases);
    Print aloneA = Job("alone-a" + tag, "sample", c.bookA, c.partA);
    Print aloneB = Job("alone-b" + tag, "fixture", c.bookB, false);
    Run(aloneA, nullptr, 0);
    Run(aloneB, nullptr, 1);
    ASSERT_EQ(aloneA.status, 0) << aloneA.error;
    ASSERT_EQ(aloneB.status, 0) << aloneB.error;

    Print a = Job("together-a" + tag, "sample", c.bookA, c.partA);
    Print b = Job("together-b" + tag, "fixture", c.bookB, false);
    Turns turns;
    std::thread first([&] { Run(a, &turns, 0); });
    std::thread second([&] { Run(b, &turns, 1); });
    first.join();
    second.join();
    ASSERT_EQ(a.status, 0) << a.error;
    ASSERT_EQ(b.status, 0) << b.error;

    // The runs did alternate: each took steps while the other was in the middle of its own.
    const std::vector<int> steps = turns.Steps();
    int switches = 0;
    for (std::size_t i = 1; i < steps.size(); ++i) switches += steps[i] != steps[i - 1];
    EXPECT_GE(switches, 4) << "the two runs did not interleave";
    // Each UI heard its own run only.
    EXPECT_EQ(a.progress, aloneA.progress);
    EXPECT_EQ(b.progress, aloneB.progress);

    ExpectSameBook(Outputs(aloneA), Outputs(a));
    ExpectSameBook(Outputs(aloneB), Outputs(b));
    EXPECT_FALSE(Outputs(b).numbering.empty());
    if (c.partA) {
      // The part's numbering went to its own recorder, none of it to a database.
      ASSERT_TRUE(aloneA.handed && a.handed);
      EXPECT_FALSE(a.handed->Periods.empty());
      EXPECT_TRUE(SameHanded(*aloneA.handed, *a.handed));
      EXPECT_TRUE(Outputs(a).numbering.empty());
      EXPECT_FALSE(b.handed);
    } else {
      EXPECT_FALSE(Outputs(a).numbering.empty());
    }
  }
}

}  // namespace

// Hostile and faulty runs of the application: each ends with its exit status and message, leaves
// no file it should not, and stores nothing.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "cli_runner.h"
#include "host/db/database.h"
#include "support/test_folder.h"

namespace fs = std::filesystem;

namespace {

// A set-up step in the run's folder: `dir` holds the sample database `db`.
using TSetUp = std::function<void(const fs::path& dir, const std::string& db)>;

// The handle lives only for this call, so the change is made before the program under test opens
// the file.
void Sql(const std::string& db, const std::string& sql) {
  livro::Database handle = livro::Database::OpenFile(db);
  handle.ExecScript(sql);
}

// Replaces a file that already exists. Binary mode keeps the bytes as given, which matters because
// Spoiled also writes whole database copies through it.
void WriteText(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// One run of the program and what must be true after it. `message` need only occur somewhere in
// the error output, so cases give the telling part and leave out paths that change. `left` must
// match exactly, which means that a file made by `setUp` has to be listed there as well.
struct SafetyCase {
  const char* name;
  TSetUp setUp;      // may be empty
  std::string args;  // "{db}" and "{dir}" are replaced
  int status;
  const char* message;
  std::set<std::string> left;  // files the folder holds afterwards besides livro.db
};

std::string Expand(std::string text, const fs::path& dir, const std::string& db) {
  for (auto [key, value] : {std::pair<std::string, std::string>{"{db}", db},
                            std::pair<std::string, std::string>{"{dir}", dir.string()}}) {
    // The search starts again from the beginning after each replacement, so a value must not
    // contain its own key or the loop would not end. Text around a key is kept: "{db}-journal"
    // becomes the database's path followed by "-journal".
    for (auto at = text.find(key); at != std::string::npos; at = text.find(key)) {
      text.replace(at, key.size(), value);
    }
  }
  return text;
}

// A folder with the sample database, removed afterwards.
class SafetyFolder : public ::testing::Test {
 protected:
  // The sample database is made by the program itself. When that fails, the ASSERT in SetUp makes
  // the framework skip the test body.
  void SetUp() override {
    dir_ = livro_test::FreshTestFolder("livro-safety");
    db_ = (dir_ / "livro.db").string();
    ASSERT_EQ(RunCli("sample-db " + db_).status, 0);
  }
  void TearDown() override {
    // A test may have taken write permission from the folder and stopped before giving it back.
    // Without that permission the entries in it could not be removed.
    fs::permissions(dir_, fs::perms::owner_all);
    fs::remove_all(dir_);
  }

  // Lists the names directly in the folder, links and subfolders included, without looking into
  // them. The database and its WAL companions are left out because opening the database may create
  // or remove the latter.
  std::set<std::string> Left() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      const std::string name = entry.path().filename().string();
      if (name != "livro.db" && !livro_test::IsWalCompanion(name)) names.insert(name);
    }
    return names;
  }

  fs::path dir_;
  std::string db_;
};

class RunSafety : public SafetyFolder, public ::testing::WithParamInterface<SafetyCase> {};

TEST_P(RunSafety, EndsWithItsStatusAndMessageLeavingNothingStored) {
  const SafetyCase& c = GetParam();
  // The set-up has to come before the dump. Cases that store a bad value change the database here,
  // and a dump taken earlier would report that change as the run's.
  if (c.setUp) c.setUp(dir_, db_);
  const std::string before = DumpDatabase(db_);
  const CliResult r = RunCli(Expand(c.args, dir_, db_));
  EXPECT_EQ(r.status, c.status) << r.err;
  EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  EXPECT_EQ(Left(), c.left);
  // The dumps are compared inside EXPECT_TRUE, so a failure prints this short message and not two
  // whole databases.
  EXPECT_TRUE(DumpDatabase(db_) == before) << "the database changed";
}

// The program's own guards, past the check of the database that would catch most of these first.
const std::string kRun = "print --no-check --db {db} --from 01/01/2020 --to 31/01/2020 ";
// Asks for the numbering to be stored and confirms it in advance. A run that failed to stop would
// then change the database, which gives the comparison of the dumps something to catch. It is
// built from kRun and has to stay below it.
const std::string kStore = kRun + "--update-numbering --yes ";
constexpr const char* kSameAsDb = "é o próprio banco de dados";

// A statement on the sample database before the run.
TSetUp Stored(const std::string& sql) {
  // The statement is captured by value because the step runs long after the temporary string
  // passed in is gone.
  return [sql](const fs::path&, const std::string& db) { Sql(db, sql); };
}

// A copy of the database under another name, cut or spoiled: the run reads that one.
TSetUp Spoiled(const std::string& name, std::size_t keep, const std::string& garbage) {
  // Captures by value for the same reason as in Stored. A non-empty `garbage` replaces the content
  // entirely, and otherwise the first `keep` bytes of the database are written.
  return [=](const fs::path& dir, const std::string& db) {
    std::ifstream in(db, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Taking the smaller size lets npos stand for the whole file, where resizing to npos itself
    // would throw. A `keep` of 3000 cuts a longer file to 3000 bytes and leaves a shorter one as
    // it is.
    bytes.resize(std::min(keep, bytes.size()));
    WriteText(dir / name, garbage.empty() ? bytes : garbage);
  };
}

// Starts with a space because it is appended directly to an update statement. The three columns
// together pick the one entry that the cases spoil.
const std::string kFirstEntry = " where CODIGOEMPRESA = 1 and CODIGOESTAB = 1 and ID = 101";

// No case here expects success. The status is 2 where an option or path is refused, 1 where the
// run itself fails and 3 where the confirmation is missing. A reversed period and an unknown state
// count as failures of the run, with 1. The function at the end turns `name` into the test's name,
// so names must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, RunSafety,
    ::testing::Values(
        // Outputs that would overwrite the database or each other.
        SafetyCase{
            "TraceIsTheDatabase", {}, kStore + "--trace {db} -o {dir}/a.pdf", 2, kSameAsDb, {}},
        SafetyCase{"OutputIsTheDatabase",
                   Spoiled("livro.txt", std::string::npos, {}),
                   "print --db {dir}/livro.txt --from 01/01/2020 --to 31/01/2020 "
                   "--update-numbering --yes -o {dir}/livro.txt",
                   2,
                   kSameAsDb,
                   {"livro.txt"}},
        SafetyCase{"OutputIsALinkToTheDatabase",
                   [](const fs::path& dir, const std::string& db) {
                     // The link has another name than the database but leads to the same file, so
                     // comparing the paths as text would not find the clash. The link itself must
                     // still be there afterwards.
                     fs::create_symlink(db, dir / "link.pdf");
                   },
                   kStore + "-o {dir}/link.pdf",
                   2,
                   kSameAsDb,
                   {"link.pdf"}},
        SafetyCase{"SplitFileIsTheDatabase",
                   Spoiled("s-0001-0001.pdf", std::string::npos, {}),
                   "print --db {dir}/s-0001-0001.pdf --from 01/01/2020 --to 31/01/2020 --split "
                   "-o {dir}/s.pdf",
                   2,
                   kSameAsDb,
                   {"s-0001-0001.pdf"}},
        SafetyCase{"TraceIsTheJournalOfTheDatabase",
                   {},
                   kStore + "--trace {db}-journal -o {dir}/a.pdf",
                   2,
                   kSameAsDb,
                   {}},
        SafetyCase{"TraceIsTheOutput",
                   {},
                   kRun + "--trace {dir}/out.pdf -o {dir}/./out.pdf",
                   2,
                   "é o mesmo arquivo que",
                   {}},
        SafetyCase{"TraceIsAPngPage",
                   {},
                   kRun + "--trace {dir}/p-002.png -o {dir}/p.png",
                   2,
                   "é o mesmo arquivo que",
                   {}},
        SafetyCase{"TraceIsAPageOfASplitPngFile",
                   {},
                   kRun + "--split --trace {dir}/s-0001-0001-002.png -o {dir}/s.png",
                   2,
                   "s-0001-0001.png: é o mesmo arquivo que --trace",
                   {}},
        SafetyCase{"TraceIsASplitFile",
                   {},
                   kRun + "--split --trace {dir}/s-0001-0001.txt -o {dir}/s.txt",
                   2,
                   "s-0001-0001.txt: é o mesmo arquivo que --trace",
                   {}},
        // Of three names of one file, the first two in the order of the options are told.
        SafetyCase{"ThreeNamesOfOneFile",
                   {},
                   kRun + "--trace {dir}/t.txt --dump-pages {dir}/./t.txt -o {dir}/t.txt",
                   2,
                   "./t.txt: é o mesmo arquivo que --trace",
                   {}},
        SafetyCase{"PageDumpIsTheDatabase",
                   {},
                   kStore + "--dump-pages {db} -o {dir}/a.pdf",
                   2,
                   kSameAsDb,
                   {}},
        SafetyCase{"PageDumpIsTheOutput",
                   {},
                   kRun + "--dump-pages {dir}/a.pdf -o {dir}/a.pdf",
                   2,
                   "é o mesmo arquivo que",
                   {}},
        SafetyCase{"PageDumpIsTheTrace",
                   {},
                   kRun + "--trace {dir}/t.jsonl --dump-pages {dir}/t.jsonl -o {dir}/a.pdf",
                   2,
                   "é o mesmo arquivo que",
                   {}},
        SafetyCase{"PageDumpInAMissingFolder",
                   {},
                   kRun + "--dump-pages {dir}/none/pages.jsonl -o {dir}/a.pdf",
                   1,
                   "none/pages.jsonl",
                   {}},
        // Databases that cannot be read.
        SafetyCase{"MissingDatabase",
                   {},
                   "print --db {dir}/none.db --from 01/01/2020 --to "
                   "31/01/2020 -o {dir}/a.pdf",
                   2,
                   "não existe",
                   {}},
        SafetyCase{"TruncatedDatabase",
                   Spoiled("cut.db", 3000, {}),
                   "print --db {dir}/cut.db --from 01/01/2020 --to 31/01/2020 -o {dir}/a.pdf",
                   1,
                   "o arquivo do banco de dados está danificado",
                   {"cut.db"}},
        SafetyCase{"NotADatabase",
                   Spoiled("text.db", 0, std::string(200, 'x')),
                   "print --db {dir}/text.db --from 01/01/2020 --to 31/01/2020 -o {dir}/a.pdf",
                   1,
                   "não é um banco de dados SQLite",
                   {"text.db"}},
        // Bad input.
        SafetyCase{"HostileState",
                   {},
                   kStore + "--state \"RS'; drop table ESTAB; --\" -o "
                            "{dir}/a.pdf",
                   1,
                   "deve ser a sigla de um estado cadastrado",
                   {}},
        SafetyCase{"NotADate",
                   {},
                   "print --db {db} --from 31/02/2020 --to 31/03/2020 -o "
                   "{dir}/a.pdf",
                   2,
                   "31/02/2020",
                   {}},
        SafetyCase{"UnknownEstablishment",
                   {},
                   kStore + "--establishment 7:7 -o {dir}/a.pdf",
                   2,
                   "7:7",
                   {}},
        // Stored values that would print wrong figures.
        SafetyCase{"TextInAnAmount",
                   Stored("update LCTOFIS set VALORCONTABIL = '1.234,56'" + kFirstEntry),
                   kStore + "-o {dir}/a.pdf",
                   1,
                   "'1.234,56' não é um número",
                   {}},
        SafetyCase{"EntryDateThatIsNoDate",
                   Stored("update LCTOFIS set DATALCTOFIS = '2020-01-32'" + kFirstEntry),
                   kStore + "-o {dir}/a.pdf",
                   1,
                   "'2020-01-32' não é uma data válida",
                   {}},
        SafetyCase{"HugeAmount",
                   Stored("update LCTOFIS set BASEICMS = 1e300" + kFirstEntry),
                   kStore + "-o {dir}/a.pdf",
                   1,
                   "está fora do limite de ±999.999.999.999,99",
                   {}},
        SafetyCase{"InfiniteAmount",
                   Stored("update LCTOFIS set VALORICMS = 9e999" + kFirstEntry),
                   kStore + "-o {dir}/a.pdf",
                   1,
                   "Inf está fora do limite",
                   {}},
        SafetyCase{"TextInAnAssessmentValue",
                   Stored("update APURACAOICMS set VALOR = '12,5' where CODIGOESTAB = 2"),
                   kStore + "-o {dir}/a.pdf",
                   1,
                   "tabela APURACAOICMS, coluna VALOR",
                   {}},
        // A failed or cancelled run keeps an earlier trace as it was.
        SafetyCase{"FailedRunKeepsTheEarlierTrace",
                   [](const fs::path& dir, const std::string&) {
                     // This case sees only that the name is still in the folder.
                     // AnEarlierTraceIsKeptByAFailedRun below makes the same kind of run and
                     // compares the text.
                     WriteText(dir / "trace.jsonl", "earlier\n");
                   },
                   "print --db {db} --from 31/01/2020 --to 01/01/2020 --trace {dir}/trace.jsonl -o "
                   "{dir}/a.pdf",
                   1,
                   "A data inicial deve ser menor que a data final!",
                   {"trace.jsonl"}},
        SafetyCase{"CancelledRunKeepsTheEarlierTrace",
                   [](const fs::path& dir, const std::string&) {
                     // With --update-numbering but no --yes the run asks for a confirmation, which
                     // it cannot get without a terminal, and ends with 3.
                     WriteText(dir / "trace.jsonl", "earlier\n");
                   },
                   kRun + "--update-numbering --trace {dir}/trace.jsonl -o {dir}/a.pdf",
                   3,
                   "não confirmada (sem terminal): use --yes",
                   {"trace.jsonl"}},
        SafetyCase{"FailedRunWritesNoPageDump",
                   {},
                   "print --db {db} --from 31/01/2020 --to 01/01/2020 --dump-pages "
                   "{dir}/pages.jsonl -o {dir}/a.pdf",
                   1,
                   "A data inicial deve ser menor que a data final!",
                   {}}),
    [](const ::testing::TestParamInfo<SafetyCase>& p) { return std::string(p.param.name); });

using RunSafetyFolder = SafetyFolder;

TEST_F(RunSafetyFolder, AnEarlierTraceIsKeptByAFailedRun) {
  WriteText(dir_ / "trace.jsonl", "earlier\n");
  // The first date is after the last one, which makes the run fail although the database and the
  // paths are good.
  const CliResult r = RunCli("print --db " + db_ + " --from 31/01/2020 --to 01/01/2020 --trace " +
                             (dir_ / "trace.jsonl").string() + " -o " + (dir_ / "a.pdf").string());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(ReadFile((dir_ / "trace.jsonl").string()), "earlier\n");
}

// This process holds the lock while the program runs as another one, so the program has to wait,
// give up and name both the table it was reading and the cause.
TEST_F(RunSafetyFolder, ALockedDatabaseIsReportedAfterTheWait) {
  const std::string before = DumpDatabase(db_);
  livro::Database holder = livro::Database::OpenFile(db_);
  // A writer keeps readers out only in rollback-journal mode (WAL lets them read).
  holder.ExecScript("PRAGMA journal_mode = DELETE");
  // An exclusive transaction takes its lock at once, not at the first write, so the database is
  // already closed to readers when the program starts.
  holder.ExecScript("begin exclusive");
  // The short lock timeout keeps the test from waiting long. With --no-check the first read to
  // meet the lock is that of the establishments, which the expected message names.
  const CliResult r =
      RunCli("print --no-check --db " + db_ +
             " --from 01/01/2020 --to 31/01/2020 --lock-timeout 1 -o " + (dir_ / "a.pdf").string());
  // The lock must be released before DumpDatabase below reads the same file.
  holder.ExecScript("rollback");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("ao ler os estabelecimentos (ESTAB)"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("bloqueado por outro programa"), std::string::npos) << r.err;
  EXPECT_EQ(Left(), std::set<std::string>{});
  EXPECT_TRUE(DumpDatabase(db_) == before);
}

TEST_F(RunSafetyFolder, AReadOnlyDatabaseStoresNothingAndPrintsNothing) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes to read-only files";
  const std::string before = DumpDatabase(db_);
  fs::permissions(db_, fs::perms::owner_read);
  // SQLite writes its journal beside the database, so a folder without write permission blocks
  // storing as well as the read-only file does. Execute permission stays, since without it the
  // file could not be reached at all.
  fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
  // The output goes outside the protected folder, so that the failure comes from the database and
  // not from the output. The test folder's name in the file name keeps it apart from other files
  // in /tmp.
  const CliResult r = RunCli(
      "print --db " + db_ + " --from 01/01/2020 --to 31/01/2020 --update-numbering --yes -o /tmp/" +
      dir_.filename().string() + ".pdf");
  // The folder becomes writable again before the checks, so that reading the database and the
  // clean-up work normally. The database file itself stays read-only, which does not hinder its
  // removal.
  fs::permissions(dir_, fs::perms::owner_all);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("só pode ser lido"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists("/tmp/" + dir_.filename().string() + ".pdf"));
  EXPECT_TRUE(DumpDatabase(db_) == before);
}

// SIGINT, SIGTERM and SIGHUP in the middle of a long run that stores: exit 128 + the signal, no
// temporary left, nothing stored.
class Interrupted : public SafetyFolder {
 protected:
  // Files the run has written so far, also in a folder of its own (the parts of workers).
  std::size_t Written() const {
    std::size_t count = 0;
    std::error_code ec;
    // The run creates and removes files while they are counted. The iterator's constructor and
    // is_regular_file therefore take an error code, which lets them report an entry that has gone
    // without throwing.
    for (const auto& entry : fs::recursive_directory_iterator(dir_, ec)) {
      const std::string name = entry.path().filename().string();
      if (entry.is_regular_file(ec) && name != "livro.db" && !livro_test::IsWalCompanion(name)) {
        ++count;
      }
    }
    return count;
  }

  // Starts a long run that stores (in `jobs` processes) and returns once it has written some
  // page temporaries; a loaded machine may take a while.
  pid_t StartLongRun(int jobs) {
    // Twelve months with terms, one PNG file for each page, give the run enough work to be still
    // busy when the signal arrives. The trace adds one more output that must be cleaned up.
    const std::string command = std::string(LIVRO_BINARY_DIR "/bin/livro-icms") + " print --db " +
                                db_ +
                                " --from 01/01/2020 --to 31/12/2020 --terms --update-numbering "
                                "--yes --jobs " +
                                std::to_string(jobs) + " --trace " + (dir_ / "t.jsonl").string() +
                                " -o " + (dir_ / "l.png").string();
    const pid_t child = fork();
    if (child == 0) {
      // The `exec` inside the command makes the program take the shell's place. The process number
      // from fork is then the program's own, so signals reach it directly and waitpid gives its
      // status, not a shell's.
      execl("/bin/sh", "sh", "-c", ("exec " + command + " 2>/dev/null").c_str(),
            static_cast<char*>(nullptr));
      // Reached only when the shell could not be started. _exit leaves at once, so the child does
      // not go on with the tests or run the exit handlers copied from the parent.
      _exit(127);
    }
    int raw = 0;
    bool ended = false;
    // Waits at most about two minutes, 12000 rounds of 10 ms, for three files to appear. With
    // WNOHANG waitpid returns 0 while the run is alive and its process number once it has ended,
    // and that also collects the status.
    for (int i = 0; i < 12000 && Written() < 3 && !ended; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      ended = waitpid(child, &raw, WNOHANG) == child;
    }
    // A run that has already ended is a failure even with three files written, since nothing is
    // left to interrupt.
    if (ended || Written() < 3) {
      // An ended run was already collected by the loop. Its process number may belong to another
      // process by now and must not be signalled.
      if (!ended) {
        kill(child, SIGKILL);
        waitpid(child, &raw, 0);
      }
      ADD_FAILURE() << "the run wrote no temporary before it ended or timed out; status " << raw;
      return -1;
    }
    return child;
  }

  // Ends the run `child` started by StartLongRun and checks it left nothing.
  void ExpectEndedLeavingNothing(pid_t child, int status, const std::string& before) {
    // The run must have ended by its own exit, not by the signal itself, because only a run that
    // handles the signal can clean up and choose its status. The folder is looked at after the
    // wait, when the run can no longer remove anything.
    int raw = 0;
    waitpid(child, &raw, 0);
    ASSERT_TRUE(WIFEXITED(raw)) << "status " << raw;
    EXPECT_EQ(WEXITSTATUS(raw), status);
    EXPECT_EQ(Left(), std::set<std::string>{});
    EXPECT_TRUE(DumpDatabase(db_) == before) << "the database changed";
  }

  void InterruptWith(int signal, int jobs) {
    // The dump has to be taken before the run starts, as a long run could store something before a
    // later one.
    const std::string before = DumpDatabase(db_);
    const pid_t child = StartLongRun(jobs);
    // StartLongRun has already reported the failure. Going on would call kill with -1, which
    // signals every process the user may signal.
    if (child < 0) return;
    kill(child, signal);
    // The expected status follows the shell's custom: SIGHUP, which is 1, gives 129, SIGINT 130
    // and SIGTERM 143.
    ExpectEndedLeavingNothing(child, 128 + signal, before);
  }
};

// The parameter is the number of jobs passed to the run.
class InterruptedRun : public Interrupted, public ::testing::WithParamInterface<int> {};

// One process, and the run in worker processes (the signal goes to the run only).
TEST_P(InterruptedRun, BySigterm) {
  InterruptWith(SIGTERM, GetParam());
}
TEST_P(InterruptedRun, BySigint) {
  InterruptWith(SIGINT, GetParam());
}
TEST_P(InterruptedRun, BySighup) {
  InterruptWith(SIGHUP, GetParam());
}
INSTANTIATE_TEST_SUITE_P(Jobs, InterruptedRun, ::testing::Values(1, 4));

// The workers of a run, by the children the kernel lists for it.
std::vector<pid_t> ChildrenOf(pid_t pid) {
  // The kernel lists the children's process numbers in this Linux file, separated by spaces. If it
  // cannot be opened, the loop reads nothing and the result is empty, which the caller checks.
  std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
  std::vector<pid_t> children;
  for (pid_t child = 0; in >> child;) children.push_back(child);
  return children;
}

// Here the run itself gets no signal. It has to notice that one of its workers died, end with the
// ordinary failure status 1 and clean up what the other workers wrote.
TEST_F(Interrupted, AKilledWorkerFailsTheRunLeavingNothing) {
  const std::string before = DumpDatabase(db_);
  const pid_t child = StartLongRun(4);
  if (child < 0) return;
  const std::vector<pid_t> workers = ChildrenOf(child);
  // Stops the test when no worker is listed, since back() must not be called on an empty vector.
  ASSERT_FALSE(workers.empty()) << "the run has no worker process";
  kill(workers.back(), SIGKILL);
  ExpectEndedLeavingNothing(child, 1, before);
}

// Prints three months and then one month under the same name, so the second run has fewer pages
// and must remove the surplus files of the first.
TEST_F(RunSafetyFolder, APngRunRemovesThePagesOfAnOlderLongerOne) {
  const std::string png = (dir_ / "p.png").string();
  ASSERT_EQ(RunCli("print --db " + db_ + " --from 01/01/2020 --to 31/03/2020 -o " + png).status, 0);
  // Counted before p-notes.png is added, so it stands for the pages of the longer run alone.
  const std::size_t longer = Left().size();
  // This name has the prefix and extension of a page but no number. It must survive, which shows
  // that the clean-up goes by page numbers and not by the prefix alone.
  WriteText(dir_ / "p-notes.png", "not a page");
  ASSERT_EQ(RunCli("print --db " + db_ + " --from 01/01/2020 --to 31/01/2020 -o " + png).status, 0);
  const std::set<std::string> left = Left();
  EXPECT_LT(left.size(), longer);
  EXPECT_EQ(left.count("p-notes.png"), 1u);
  std::size_t pages = 0;
  // Counts the names that begin with "p-0", which covers pages up to 099 and leaves out
  // p-notes.png. The next check then asks that p-notes.png is the only other file.
  for (const std::string& name : left) pages += name.rfind("p-0", 0) == 0 ? 1u : 0u;
  EXPECT_EQ(pages, left.size() - 1);
  // The number is padded to three digits: with 7 pages the last file is p-007.png, with 12 it is
  // p-012.png. Since the count equals the highest number, no page in between is missing.
  EXPECT_EQ(left.count("p-" + std::string(3 - std::to_string(pages).size(), '0') +
                       std::to_string(pages) + ".png"),
            1u);
  // The page after the last one must be gone. With 7 pages left, p-008.png from the longer run may
  // not remain.
  EXPECT_EQ(left.count("p-" + std::string(3 - std::to_string(pages + 1).size(), '0') +
                       std::to_string(pages + 1) + ".png"),
            0u);
}

}  // namespace

// The end of a run: a run that fails while its outputs are put in place leaves every earlier file
// as it was and stores nothing; a signal once the files are being put in place lets the run end
// as printed; a run killed there is undone by the next run on the same output, which says so.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <thread>

#include "cli_runner.h"
#include "support/test_folder.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kFault = "LIVRO_ICMS_INTERNAL_TEST_FAULT";

void WriteText(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// The names of a folder's entries, hidden ones too.
std::set<std::string> Entries(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename());
  return names;
}

class FinishFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = livro_test::FreshTestFolder("livro-finish");
    db_ = (dir_ / "livro.db").string();
    ASSERT_EQ(RunCli("sample-db " + db_).status, 0);
    out_ = dir_ / "saida";
    fs::create_directory(out_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // The earlier files of the outputs, each with a text of its own.
  void WriteEarlier(const std::vector<std::string>& names) {
    for (const std::string& name : names) {
      WriteText(out_ / name, "anterior: " + name + "\n");
      earlier_[name] = ReadFile((out_ / name).string());
    }
  }
  void ExpectEarlierKept() const {
    for (const auto& [name, text] : earlier_) {
      EXPECT_EQ(ReadFile((out_ / name).string()), text) << name << " changed";
    }
  }

  fs::path dir_, out_;
  std::string db_;
  std::map<std::string, std::string> earlier_;
};

// --- a failure while the outputs are put in place

struct FailCase {
  const char* output;  // the output that fails: "book", "trace", "dump", "split"
  const char* fault;   // "folder" (a folder holds its name), "write", "exchange"
  int jobs;
  bool numbering;
};

std::string CaseName(const ::testing::TestParamInfo<FailCase>& p) {
  return std::string(p.param.output) + "_" + p.param.fault + "_j" + std::to_string(p.param.jobs) +
         (p.param.numbering ? "_numbering" : "");
}

class FailedFinish : public FinishFolder, public ::testing::WithParamInterface<FailCase> {};

TEST_P(FailedFinish, KeepsEveryEarlierFileAndStoresNothing) {
  const FailCase& c = GetParam();
  const std::string output = c.output;
  const bool split = output == "split";
  std::string args = "print --db " + db_ + " --from 01/01/2020 --to 31/01/2020 --jobs " +
                     std::to_string(c.jobs) + " --trace " + (out_ / "t.jsonl").string();
  std::vector<std::string> files = {"t.jsonl"};
  if (output == "dump") {
    args += " --dump-pages " + (out_ / "d.jsonl").string();
    files.push_back("d.jsonl");
  }
  std::string failing;  // the file whose name a folder holds
  if (split) {
    args += " --split";
    files.push_back("livro-0001-0001.pdf");
    files.push_back("livro-0001-0002.pdf");
    failing = "livro-0001-0002.pdf";
  } else {
    files.push_back("livro.pdf");
    failing = output == "book" ? "livro.pdf" : output == "trace" ? "t.jsonl" : "d.jsonl";
  }
  args += " -o " + (out_ / "livro.pdf").string();
  if (c.numbering) args += " --update-numbering --yes";

  std::string env;
  if (std::string(c.fault) == "folder") {
    std::erase(files, failing);
    fs::create_directory(out_ / failing);
  } else {
    env = std::string(kFault) + "=" + c.fault + ":" + output;
  }
  WriteEarlier(files);
  const std::set<std::string> before = Entries(out_);
  const std::string stored = DumpDatabase(db_);

  const CliResult r = RunCli(args, env);
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("Não foi possível"), std::string::npos) << r.err;
  ExpectEarlierKept();
  EXPECT_EQ(Entries(out_), before) << "a temporary or an output was left";
  EXPECT_TRUE(DumpDatabase(db_) == stored) << "the database changed";
}

std::vector<FailCase> AllFailCases() {
  std::vector<FailCase> cases;
  for (const char* output : {"book", "trace", "dump", "split"}) {
    for (const char* fault : {"folder", "write", "exchange"}) {
      for (int jobs : {1, 4}) {
        for (bool numbering : {false, true}) cases.push_back({output, fault, jobs, numbering});
      }
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Cases, FailedFinish, ::testing::ValuesIn(AllFailCases()), CaseName);

// --- signals and kill -9 at the numbering's commit

class CommitInterrupted : public FinishFolder, public ::testing::WithParamInterface<int> {
 protected:
  std::string Command() const {
    return std::string(kFault) +
           "=pause:commit exec " LIVRO_BINARY_DIR "/bin/livro-icms print --db " + db_ +
           " --from 01/01/2020 --to 31/01/2020 --update-numbering --yes --jobs " +
           std::to_string(GetParam()) + " --trace " + (out_ / "t.jsonl").string() + " -o " +
           (out_ / "livro.pdf").string();
  }

  // Starts the run and returns once it pauses at the numbering's commit (its journal says so).
  pid_t StartAndWaitForTheCommit() {
    const std::string command = Command() + " 2>" + (dir_ / "err.txt").string();
    const pid_t child = fork();
    if (child == 0) {
      execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    const std::string journal = (out_ / ".livro.pdf.livro-icms-diario").string();
    for (int i = 0; i < 6000; ++i) {
      if (ReadFile(journal).find("\"committing\":true") != std::string::npos) return child;
      int raw = 0;
      if (waitpid(child, &raw, WNOHANG) == child) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ADD_FAILURE() << "the run never reached the commit: " << ReadFile((dir_ / "err.txt").string());
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    return -1;
  }

  static int Wait(pid_t child) {
    int raw = 0;
    waitpid(child, &raw, 0);
    return raw;
  }
};

TEST_P(CommitInterrupted, ASignalAtTheCommitEndsTheRunAsPrinted) {
  fs::copy_file(db_, dir_ / "antes.db");
  for (int signal : {SIGINT, SIGTERM}) {
    WriteEarlier({"livro.pdf", "t.jsonl"});
    const std::string stored = DumpDatabase(db_);
    const pid_t child = StartAndWaitForTheCommit();
    if (child < 0) return;
    kill(child, signal);
    const int raw = Wait(child);
    const std::string err = ReadFile((dir_ / "err.txt").string());
    ASSERT_TRUE(WIFEXITED(raw)) << raw;
    EXPECT_EQ(WEXITSTATUS(raw), 0) << err;
    EXPECT_NE(err.find("A interrupção chegou quando o livro já estava sendo gravado"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("arquivo gravado"), std::string::npos) << err;
    EXPECT_NE(ReadFile((out_ / "livro.pdf").string()), earlier_["livro.pdf"]);
    EXPECT_NE(ReadFile((out_ / "t.jsonl").string()), earlier_["t.jsonl"]);
    EXPECT_FALSE(DumpDatabase(db_) == stored) << "the numbering was not stored";
    EXPECT_EQ(Entries(out_), (std::set<std::string>{"livro.pdf", "t.jsonl"}));
    fs::copy_file(dir_ / "antes.db", db_, fs::copy_options::overwrite_existing);
  }
}

TEST_P(CommitInterrupted, AKillAtTheCommitIsFoundAndUndoneByTheNextRun) {
  WriteEarlier({"livro.pdf", "t.jsonl"});
  const std::string stored = DumpDatabase(db_);
  const pid_t child = StartAndWaitForTheCommit();
  if (child < 0) return;
  kill(child, SIGKILL);
  Wait(child);
  // The book is in place, its numbering is not stored: the journal beside it says so.
  EXPECT_NE(ReadFile((out_ / "livro.pdf").string()), earlier_["livro.pdf"]);
  EXPECT_TRUE(DumpDatabase(db_) == stored);
  EXPECT_EQ(Entries(out_).count(".livro.pdf.livro-icms-diario"), 1u);

  // The next run on the same output (cancelled at the confirmation: it prints nothing itself).
  const CliResult next =
      RunCli("print --db " + db_ + " --from 01/01/2020 --to 31/01/2020 --update-numbering -o " +
             (out_ / "livro.pdf").string());
  EXPECT_EQ(next.status, 3) << next.err;
  EXPECT_NE(next.err.find("foi interrompida antes de gravar a numeração"), std::string::npos)
      << next.err;
  ExpectEarlierKept();
  EXPECT_EQ(Entries(out_), (std::set<std::string>{"livro.pdf", "t.jsonl"}));
  EXPECT_TRUE(DumpDatabase(db_) == stored);
}

INSTANTIATE_TEST_SUITE_P(Jobs, CommitInterrupted, ::testing::Values(1, 4));

// --- the temporaries of a killed run

TEST_F(FinishFolder, TheNextRunRemovesTheTemporariesOfAKilledOne) {
  for (int jobs : {1, 4}) {
    const std::string args = "print --db " + db_ + " --from 01/01/2020 --to 31/12/2020 --terms " +
                             "--jobs " + std::to_string(jobs) + " --trace " +
                             (out_ / "t.jsonl").string() + " -o " + (out_ / "l.png").string();
    const pid_t child = fork();
    if (child == 0) {
      execl("/bin/sh", "sh", "-c",
            ("exec " LIVRO_BINARY_DIR "/bin/livro-icms " + args + " 2>/dev/null").c_str(),
            static_cast<char*>(nullptr));
      _exit(127);
    }
    bool left = false;
    for (int i = 0; i < 6000 && !left; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      for (const std::string& name : Entries(out_))
        left = left || name.find(".tmp-") != std::string::npos ||
               name.rfind(".livro-icms-partes-", 0) == 0;
    }
    ASSERT_TRUE(left) << "the run wrote no temporary";
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    // A worker of the killed run may still be ending.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    const CliResult next =
        RunCli("print --db " + db_ + " --from 01/01/2020 --to 31/01/2020 --trace " +
               (out_ / "t.jsonl").string() + " -o " + (out_ / "l.png").string());
    EXPECT_EQ(next.status, 0) << next.err;
    for (const std::string& name : Entries(out_)) {
      EXPECT_EQ(name[0] == '.', false) << "left: " << name;
    }
    fs::remove_all(out_);
    fs::create_directory(out_);
  }
}

}  // namespace

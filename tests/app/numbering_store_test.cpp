// Runs that store the numbering: two processes at once, a lock held by another program, and an
// output that fails after the book was laid out.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "cli_runner.h"
#include "host/db/database.h"
#include "host/db/transaction.h"
#include "stored_numbering.h"
#include "support/test_folder.h"

namespace fs = std::filesystem;

namespace {

class NumberingStore : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = livro_test::FreshTestFolder("livro-store");
    db_ = Path("livro.db");
    ASSERT_EQ(RunCli("sample-db " + db_).status, 0);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  // A two-pass run (terms): it stores after its second pass, a wide window for a race.
  std::string Storing(const std::string& from, const std::string& to,
                      const std::string& output) const {
    return "print --db " + db_ + " --from " + from + " --to " + to +
           " --terms --update-numbering --yes -o " + Path(output);
  }
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      const std::string name = entry.path().filename().string();
      if (!livro_test::IsWalCompanion(name)) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path dir_;
  std::string db_;
};

// The run is refused before it prints (the module sees the stored period it would run into) or
// when it stores (the store sees sheets another run stored meanwhile).
constexpr const char* kSheetsTaken = "Nada foi";

// Whichever run takes the lock first stores; the other continues after it (January-June first)
// or is refused because the sheets it would give January-June are July's.
TEST_F(NumberingStore, TwoRunsAtOnceOnTwoRangesNeverShareASheet) {
  const std::vector<CliResult> runs =
      RunCliTogether({Storing("01/01/2020", "30/06/2020", "first.pdf"),
                      Storing("01/07/2020", "31/12/2020", "second.pdf")});
  EXPECT_EQ(runs[1].status, 0) << runs[1].err;
  if (runs[0].status != 0) {
    EXPECT_EQ(runs[0].status, 1);
    EXPECT_NE(runs[0].err.find(kSheetsTaken), std::string::npos) << runs[0].err;
    EXPECT_FALSE(fs::exists(Path("first.pdf")));
  }
  const std::vector<StoredPeriod> stored = ReadNumbering(db_);
  EXPECT_GE(stored.size(), 20u);  // July-December alone stores 20 periods
  EXPECT_EQ(SharedSheets(stored), "");
}

TEST_F(NumberingStore, AnEarlierRangeAfterALaterOneIsStoredIsRefused) {
  ASSERT_EQ(RunCli(Storing("01/07/2020", "31/12/2020", "second.pdf")).status, 0);
  const std::string before = DumpDatabase(db_);
  const CliResult r = RunCli(Storing("01/01/2020", "30/06/2020", "first.pdf"));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find(kSheetsTaken), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(Path("first.pdf")));
  EXPECT_TRUE(DumpDatabase(db_) == before) << "the database changed";
}

TEST_F(NumberingStore, TwoRunsAtOnceOnOneRangeStoreItOnce) {
  const std::vector<CliResult> runs =
      RunCliTogether({Storing("01/01/2020", "31/12/2020", "first.pdf"),
                      Storing("01/01/2020", "31/12/2020", "second.pdf")});
  for (const CliResult& r : runs) {
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("UNIQUE"), std::string::npos) << r.err;
  }
  const std::vector<StoredPeriod> stored = ReadNumbering(db_);
  EXPECT_FALSE(stored.empty());
  EXPECT_EQ(SharedSheets(stored), "");
}

TEST_F(NumberingStore, ARunThatCannotTakeTheWriteLockInTimeStoresNothing) {
  const std::string before = DumpDatabase(db_);
  livro::Database other = livro::Database::OpenFile(db_);
  livro::DatabaseTransaction lock(other, livro::TransactionKind::Write);
  const CliResult r =
      RunCli(Storing("01/01/2020", "31/01/2020", "livro.pdf") + " --lock-timeout 1");
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("está em uso por outro programa"), std::string::npos) << r.err;
  EXPECT_EQ(Files(), std::vector<std::string>{"livro.db"});
  EXPECT_TRUE(DumpDatabase(db_) == before) << "the database changed";
}

struct OutputFault {
  const char* name;
  const char* output;
  const char* directory;  // made where the output (or one of its pages) goes
};

class OutputFaults : public NumberingStore, public ::testing::WithParamInterface<OutputFault> {};

// The book is laid out completely; only giving the file its name fails.
TEST_P(OutputFaults, StoreNothingAndLeaveNoFile) {
  const OutputFault& c = GetParam();
  fs::create_directory(Path(c.directory));
  const std::string before = DumpDatabase(db_);
  const CliResult r = RunCli(Storing("01/01/2020", "31/03/2020", c.output));
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find(c.directory), std::string::npos) << r.err;
  EXPECT_TRUE(DumpDatabase(db_) == before) << "the database changed";
  std::vector<std::string> expected{c.directory, "livro.db"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Files(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, OutputFaults,
    ::testing::Values(OutputFault{"PdfIsADirectory", "livro.pdf", "livro.pdf"},
                      OutputFault{"TextIsADirectory", "livro.txt", "livro.txt"},
                      OutputFault{"SecondPngPageIsADirectory", "livro.png", "livro-002.png"}),
    [](const ::testing::TestParamInfo<OutputFault>& p) { return std::string(p.param.name); });

}  // namespace

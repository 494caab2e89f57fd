// A print reads one committed state of its database: a writer commits changes to entries and to
// the summary (each commit keeping the summary equal to the entries' sums) while prints run, in
// one process and in workers, on SQLite and on PostgreSQL; every printed book agrees with itself,
// and all the books of one print with one another.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli_runner.h"
#include "host/db/database.h"
#include "host/db/run_snapshot.h"
#include "host/db/transaction.h"
#include "support/postgres_database.h"
#include "support/test_folder.h"

namespace fs = std::filesystem;

namespace {

constexpr int kPrints = 20;
constexpr int kTogether = 4;

// The figures of one establishment's book: the totals of its entries' and exits' tax, and the
// summary's lines for them.
struct BookFigures {
  double entriesTax = -1, exitsTax = -1, creditLine = -1, debitLine = -1;
};

double Amount(std::string text) {
  std::string digits;
  for (char c : text) {
    if (c == ',') {
      digits += '.';
    } else if ((c >= '0' && c <= '9') || c == '-') {
      digits += c;
    }
  }
  return digits.empty() ? -1 : std::stod(digits);
}

std::vector<std::string> Columns(const std::string& line) {
  std::vector<std::string> columns;
  std::stringstream in(line);
  for (std::string column; std::getline(in, column, '|');) columns.push_back(column);
  return columns;
}

// The figures of each book of a text output, by its taxpayer's name.
std::map<std::string, BookFigures> ReadBooks(const std::string& text) {
  std::map<std::string, BookFigures> books;
  std::stringstream in(text);
  std::string taxpayer;
  bool exits = false;
  constexpr std::size_t kTaxColumn = 6;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("Contribuinte: ", 0) == 0) taxpayer = line.substr(14);
    if (line.find("E N T R A D A S") != std::string::npos) exits = false;
    if (line.find("S A Í D A S") != std::string::npos) exits = true;
    BookFigures& book = books[taxpayer];
    if (line.rfind("| *** |Total Geral", 0) == 0) {
      const std::vector<std::string> columns = Columns(line);
      if (columns.size() > kTaxColumn) {
        (exits ? book.exitsTax : book.entriesTax) = Amount(columns[kTaxColumn]);
      }
    }
    const auto value = line.find_last_of(' ');
    if (line.find("Por saídas com débito do imposto") != std::string::npos) {
      book.debitLine = Amount(line.substr(value));
    }
    if (line.find("Por entradas com crédito do imposto") != std::string::npos) {
      book.creditLine = Amount(line.substr(value));
    }
  }
  books.erase("");
  return books;
}

// Each commit adds 1 to the tax of one exit and to the debit line, and 2 to the tax of one
// entry and to the credit line, of every establishment with January's movement.
constexpr const char* kCommit = R"(
UPDATE LCTOFIS SET VALORICMS = VALORICMS + 1 WHERE ID IN (SELECT MIN(L.ID) FROM LCTOFIS L
  WHERE L.ORIGEM = 'B' AND L.DATALCTOFIS >= '2020-01-01' AND L.DATALCTOFIS <= '2020-01-31'
  AND L.VALORICMS > 0 GROUP BY L.CODIGOEMPRESA, L.CODIGOESTAB);
UPDATE APURACAOICMS SET VALOR = VALOR + 1 WHERE DATAINICIAL = '2020-01-01' AND CODIGO = 1101;
UPDATE LCTOFIS SET VALORICMS = VALORICMS + 2 WHERE ID IN (SELECT MIN(L.ID) FROM LCTOFIS L
  WHERE L.ORIGEM = 'A' AND L.DATALCTOFIS >= '2020-01-01' AND L.DATALCTOFIS <= '2020-01-31'
  AND L.VALORICMS > 0 GROUP BY L.CODIGOEMPRESA, L.CODIGOESTAB);
UPDATE APURACAOICMS SET VALOR = VALOR + 2 WHERE DATAINICIAL = '2020-01-01' AND CODIGO = 1201;
)";

// A process committing kCommit in a loop until it is ended.
class Writer {
 public:
  explicit Writer(const std::string& target) {
    pid_ = fork();
    if (pid_ != 0) return;
    try {
      livro::Database db = livro::Database::Open(target);
      for (;;) {
        livro::DatabaseTransaction commit(db, livro::TransactionKind::Write);
        db.ExecScript(kCommit);
        commit.Commit();
        usleep(2000);
      }
    } catch (const std::exception& e) {
      std::fprintf(stderr, "writer: %s\n", e.what());
    }
    _exit(1);
  }
  ~Writer() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;
  /// True while it is still committing.
  bool Running() const { return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0; }

 private:
  pid_t pid_ = -1;
};

struct SnapshotCase {
  const char* name;
  bool postgres;
  int jobs;
};

class SnapshotPrint : public ::testing::TestWithParam<SnapshotCase> {
 protected:
  void SetUp() override {
    if (GetParam().postgres) {
      LIVRO_NEED_POSTGRES();
      pg_ = std::make_unique<PostgresTestDatabase>();
    }
    dir_ = livro_test::FreshTestFolder("livro-snapshot");
    target_ = pg_ ? pg_->Conninfo() : (dir_ / "livro.db").string();
    ASSERT_EQ(RunCli("sample-db '" + target_ + "'").status, 0);
  }
  void TearDown() override {
    if (!dir_.empty()) fs::remove_all(dir_);
    pg_.reset();
  }

  std::unique_ptr<PostgresTestDatabase> pg_;
  fs::path dir_;
  std::string target_;
};

TEST_P(SnapshotPrint, EveryBookIsOneCommittedState) {
  const SnapshotCase& c = GetParam();
  if (!c.postgres) {
    livro::Database db = livro::Database::Open(target_);
    EXPECT_EQ(JournalMode(db), "wal") << "sample-db writes a database in WAL mode";
  }
  const std::map<std::string, BookFigures> before = [&] {
    const std::string out = (dir_ / "before.txt").string();
    EXPECT_EQ(
        RunCli("print --db '" + target_ + "' --from 01/01/2020 --to 31/01/2020 -o " + out).status,
        0);
    return ReadBooks(ReadFile(out));
  }();
  ASSERT_EQ(before.size(), 3u);

  Writer writer(target_);
  std::set<double> states;
  for (int batch = 0; batch < kPrints / kTogether; ++batch) {
    std::vector<std::string> runs;
    for (int k = 0; k < kTogether; ++k) {
      runs.push_back("print --db '" + target_ + "' --from 01/01/2020 --to 31/01/2020 --jobs " +
                     std::to_string(c.jobs) + " -o " +
                     (dir_ / ("b" + std::to_string(k) + ".txt")).string());
    }
    const std::vector<CliResult> results = RunCliTogether(runs);
    for (int k = 0; k < kTogether; ++k) {
      SCOPED_TRACE("print " + std::to_string(batch * kTogether + k));
      const CliResult& result = results[static_cast<std::size_t>(k)];
      ASSERT_EQ(result.status, 0) << result.err;
      const auto books = ReadBooks(ReadFile((dir_ / ("b" + std::to_string(k) + ".txt")).string()));
      ASSERT_EQ(books.size(), before.size());
      // The commits the print saw: the same for every book of it.
      std::optional<double> commits;
      for (const auto& [taxpayer, book] : books) {
        SCOPED_TRACE(taxpayer);
        EXPECT_NEAR(book.debitLine, book.exitsTax, 0.001);
        EXPECT_NEAR(book.creditLine, book.entriesTax, 0.001);
        const double seen = book.debitLine - before.at(taxpayer).debitLine;
        EXPECT_NEAR(book.creditLine - before.at(taxpayer).creditLine, 2 * seen, 0.001);
        if (commits) {
          EXPECT_NEAR(seen, *commits, 0.001) << "books of two states in one print";
        }
        commits = seen;
      }
      if (commits) states.insert(*commits);
    }
  }
  EXPECT_TRUE(writer.Running()) << "the writer stopped";
  EXPECT_GT(states.size(), 1u) << "the writer committed nothing while the prints ran";
}

INSTANTIATE_TEST_SUITE_P(Backends, SnapshotPrint,
                         ::testing::Values(SnapshotCase{"SqliteOneProcess", false, 1},
                                           SnapshotCase{"SqliteFourWorkers", false, 4},
                                           SnapshotCase{"PostgresOneProcess", true, 1},
                                           SnapshotCase{"PostgresFourWorkers", true, 4}),
                         [](const ::testing::TestParamInfo<SnapshotCase>& p) {
                           return std::string(p.param.name);
                         });

}  // namespace

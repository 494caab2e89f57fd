// import-efd into a PostgreSQL database: the same rows, book and trace as into an SQLite file, the
// schema required from init-db, and runs that fail or meet another import leaving no trace.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cli_runner.h"
#include "host/db/database.h"
#include "host/efd/efd_store.h"
#include "support/postgres_database.h"
#include "support/test_folder.h"

namespace fs = std::filesystem;

namespace {

std::string Fixture(const std::string& name) {
  return std::string(LIVRO_SOURCE_DIR) + "/tests/efd/fixtures/" + name;
}

std::string Quoted(const std::string& text) {
  return "'" + text + "'";
}

// The files of a run, separated by blanks, as fixture paths.
std::string Files(const std::string& names) {
  std::string files;
  std::istringstream in(names);
  for (std::string name; in >> name;) files += " " + Fixture(name);
  return files;
}

// Every row of the tables an import writes, through the database layer (so values read back as
// the book reads them), rows ordered by all their columns.
std::string Dump(const std::string& target) {
  livro::Database db = livro::Database::Open(target);
  std::string out;
  for (const std::string& table : livro::EfdStore::Tables()) {
    auto columns = ExecutarSQL("select * from " + table + " limit 0", {}, true, false, -1, {}, &db);
    std::string order;
    for (int c = 1; c <= columns->FieldCount(); ++c) {
      order += (c == 1 ? "" : ", ") + std::to_string(c);
    }
    auto rows =
        ExecutarSQL("select * from " + table + " order by " + order, {}, true, false, -1, {}, &db);
    out += "== " + table + "\n";
    for (rows->First(); !rows->Eof(); rows->Next()) {
      for (int c = 0; c < rows->FieldCount(); ++c) {
        out +=
            (c == 0 ? "" : "|") + (rows->Fields(c).IsNull() ? "null" : rows->Fields(c).AsString());
      }
      out += "\n";
    }
  }
  return out;
}

class PostgresEfdImport : public ::testing::Test {
 protected:
  void SetUp() override {
    LIVRO_NEED_POSTGRES();
    dir_ = livro_test::FreshTestFolder("livro-pg-efd");
  }
  void TearDown() override {
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  // A new server database with the schema of init-db.
  std::string NewServer() {
    pg_.emplace();
    const CliResult r = RunCli("init-db " + Quoted(pg_->Conninfo()));
    EXPECT_EQ(r.status, 0) << r.err;
    return pg_->Conninfo();
  }

  static CliResult Import(const std::string& target, const std::string& names) {
    return RunCli("import-efd --db " + Quoted(target) + " --regime 1" + Files(names));
  }

  // The text book of the range and its trace, printed from `target`.
  std::pair<std::string, std::string> Print(const std::string& target, const std::string& range) {
    const std::string out = Path("livro.txt");
    const std::string trace = Path("trace.jsonl");
    const CliResult r = RunCli("print --db " + Quoted(target) + " " + range + " --terms -o " + out +
                               " --trace " + trace);
    EXPECT_EQ(r.status, 0) << r.err;
    std::pair<std::string, std::string> printed{ReadFile(out), ReadFile(trace)};
    fs::remove(out);
    fs::remove(trace);
    return printed;
  }

  std::optional<PostgresTestDatabase> pg_;
  fs::path dir_;
};

struct SameImportCase {
  const char* name;
  std::vector<const char*> runs;  // the files of each import-efd run, in order
  const char* range;
};

// Each case imported into a new SQLite file and a new server database: the import's report, the
// rows stored, the text book and its trace are the same byte for byte.
TEST_F(PostgresEfdImport, AMonthImportedGivesTheSameRowsBookAndTraceAsOnSqlite) {
  const std::vector<SameImportCase> cases = {
      {"plain", {"plain_month.txt"}, "--from 01/01/2024 --to 31/01/2024"},
      {"adjustments", {"adjustments.txt"}, "--from 01/01/2024 --to 31/01/2024"},
      {"cst", {"cst_columns.txt ecf_utilities.txt"}, "--from 01/01/2024 --to 31/01/2024"},
      {"latin1", {"latin1_crlf.txt difal.txt"}, "--from 01/01/2024 --to 31/01/2024"},
      {"old layout", {"old_layout.txt"}, "--from 01/01/2010 --to 31/01/2010"},
      // A substitute file replaces the month in the same run and in a later one.
      {"substituted", {"plain_month.txt substitute.txt"}, "--from 01/01/2024 --to 31/01/2024"},
      {"substituted later",
       {"plain_month.txt", "substitute.txt", "adjustments.txt"},
       "--from 01/01/2024 --to 31/01/2024"},
  };
  for (const SameImportCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = Path("livro.db");
    fs::remove(file);
    const std::string server = NewServer();
    for (const char* run : c.runs) {
      const CliResult onFile = Import(file, run);
      const CliResult onServer = Import(server, run);
      ASSERT_EQ(onFile.status, 0) << run << "\n" << onFile.err;
      ASSERT_EQ(onServer.status, 0) << run << "\n" << onServer.err;
      EXPECT_EQ(onServer.out, onFile.out);
      EXPECT_EQ(onServer.err, onFile.err);
    }
    const std::string rows = Dump(file);
    EXPECT_NE(rows.find("== LCTOFIS\n1|1|1|"), std::string::npos) << rows;
    EXPECT_EQ(Dump(server), rows);
    const auto [fileBook, fileTrace] = Print(file, c.range);
    const auto [serverBook, serverTrace] = Print(server, c.range);
    EXPECT_FALSE(fileBook.empty());
    EXPECT_FALSE(fileTrace.empty());
    EXPECT_TRUE(serverBook == fileBook) << "the text outputs differ";
    EXPECT_TRUE(serverTrace == fileTrace) << "the traces differ";
  }
}

TEST_F(PostgresEfdImport, ADatabaseWithoutTheTablesIsRefusedAndLeftAsItWas) {
  pg_.emplace();
  const CliResult r = Import(pg_->Conninfo(), "plain_month.txt");
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("não tem as tabelas do livro"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("livro-icms init-db"), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "");
  livro::Database db = livro::Database::OpenPostgres(pg_->Conninfo());
  EXPECT_FALSE(db.HasTable("EMPRESA"));
  EXPECT_FALSE(db.HasTable("LCTOFIS"));
}

struct FailedRunCase {
  const char* name;
  const char* setup;  // SQL run on the server before the run
  const char* files;
  const char* message;
};

// A run refused by the file or stopped by the server, after the month's deletes and inserts had
// begun: exit 1, the message, and every table as before the run.
TEST_F(PostgresEfdImport, AFailedRunLeavesTheServerDatabaseUnchanged) {
  const FailedRunCase cases[] = {
      {"refused file", "", "substitute.txt truncated.txt",
       "importação recusada; o banco de dados não foi alterado"},
      {"server error mid-run",
       "CREATE FUNCTION LIVRO_FALHA() RETURNS trigger LANGUAGE plpgsql AS "
       "$$BEGIN RAISE EXCEPTION 'falha de teste'; END$$; "
       "CREATE TRIGGER LIVRO_FALHA BEFORE INSERT ON ICMSRECOLHER "
       "FOR EACH ROW EXECUTE FUNCTION LIVRO_FALHA()",
       "substitute.txt", "falha de teste"},
  };
  for (const FailedRunCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string server = NewServer();
    ASSERT_EQ(Import(server, "plain_month.txt").status, 0);
    const std::string before = Dump(server);
    if (*c.setup != '\0') livro::Database::OpenPostgres(server).ExecScript(c.setup);
    const CliResult r = Import(server, c.files);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(Dump(server), before);
  }
}

// Two imports of the same month at once: the second waits for the first and replaces its month, so
// the month is stored once, as one import stores it.
TEST_F(PostgresEfdImport, TwoImportsAtOnceStoreTheMonthOnce) {
  const std::string once = NewServer();
  ASSERT_EQ(Import(once, "adjustments.txt plain_month.txt").status, 0);
  const std::string expected = Dump(once);
  const std::string server = NewServer();
  const std::string run = "import-efd --quiet --db " + Quoted(server) + " --regime 1" +
                          Files("adjustments.txt plain_month.txt");
  for (int round = 0; round < 3; ++round) {
    const std::vector<CliResult> together = RunCliTogether({run, run, run});
    for (const CliResult& r : together) EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Dump(server), expected) << "round " << round;
  }
}

}  // namespace

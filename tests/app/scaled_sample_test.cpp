// `sample-db --scale N`: the generated database of N establishments, the same for the same N,
// shaped like an office's year and printable.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "cli_runner.h"

namespace fs = std::filesystem;

namespace {

using Db = std::unique_ptr<sqlite3, int (*)(sqlite3*)>;

Db OpenReadOnly(const std::string& path) {
  sqlite3* raw = nullptr;
  // Read-only mode without the create flag means that a missing file is not created by the check
  // itself.
  sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
  Db db(raw, sqlite3_close);
  EXPECT_NE(db, nullptr);
  return db;
}

// Every row of the query's result, its columns joined by '|', one a line.
std::string Rows(sqlite3* db, const std::string& sql) {
  sqlite3_stmt* raw = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &raw, nullptr), SQLITE_OK) << sql;
  // Owned from here on, so the statement is finalized before the function returns. sqlite3_close
  // refuses to close a connection that still has open statements.
  std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> stmt(raw, sqlite3_finalize);
  std::string out;
  while (sqlite3_step(stmt.get()) == SQLITE_ROW) {
    for (int c = 0; c < sqlite3_column_count(stmt.get()); ++c) {
      const auto* text = sqlite3_column_text(stmt.get(), c);
      if (c > 0) out += '|';
      // SQLite gives a null pointer for a NULL column, and appending that to a string would be
      // undefined. The word keeps NULL apart from an empty text.
      out += text == nullptr ? "NULL" : reinterpret_cast<const char*>(text);
    }
    out += '\n';
  }
  return out;
}

// The whole content: the schema and every table's rows in key order.
std::string Dump(const std::string& path) {
  Db db = OpenReadOnly(path);
  std::string dump = Rows(db.get(), "select sql from sqlite_master order by name");
  const std::string tables =
      Rows(db.get(), "select name from sqlite_master where type = 'table' order by name");
  std::size_t start = 0;
  // Each name ends in a line break, so cutting at the breaks visits every table and leaves no
  // remainder.
  for (std::size_t end; (end = tables.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string table = tables.substr(start, end - start);
    const int columns =
        std::stoi(Rows(db.get(), "select count(*) from pragma_table_info('" + table + "')"));
    // Sorts by every column by its position, "1, 2, 3" for a table of three, so that the order in
    // which the rows were stored does not affect the comparison.
    std::string order = "1";
    for (int c = 2; c <= columns; ++c) order += ", " + std::to_string(c);
    dump += "-- " + table + "\n" + Rows(db.get(), "select * from " + table + " order by " + order);
  }
  return dump;
}

class ScaledSample : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run side by side out of each other's folder.
    dir_ = fs::temp_directory_path() / ("livro-scaled-" + std::to_string(getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  fs::path dir_;
};

TEST_F(ScaledSample, SameCountGivesTheSameDatabase) {
  ASSERT_EQ(RunCli("sample-db --scale 2 " + Path("a.db")).status, 0);
  ASSERT_EQ(RunCli("sample-db --scale 2 " + Path("b.db")).status, 0);
  ASSERT_EQ(RunCli("sample-db --scale 3 " + Path("c.db")).status, 0);
  const std::string a = Dump(Path("a.db"));
  // Guards the comparison below, which two empty dumps would also pass.
  EXPECT_GT(a.size(), 1000000u);
  EXPECT_EQ(a, Dump(Path("b.db")));
  EXPECT_NE(a, Dump(Path("c.db")));
}

TEST_F(ScaledSample, EveryPeriodIsAnOfficesMonth) {
  ASSERT_EQ(RunCli("sample-db --scale 21 " + Path("s.db")).status, 0);
  Db db = OpenReadOnly(Path("s.db"));
  // Establishments of two companies, twelve periods each, the book control of each.
  EXPECT_EQ(Rows(db.get(), "select count(distinct CODIGOEMPRESA), count(*) from ESTAB"), "2|21\n");
  // 21 establishments with 12 periods each are 252 rows.
  EXPECT_EQ(Rows(db.get(), "select count(*) from PERIODOAPURADOFIS"), "252\n");
  EXPECT_EQ(Rows(db.get(), "select count(*) from CONTROLELIVRO"), "21\n");
  // 900 to 1,100 entries over 40 to 80 CFOPs in every period, every CFOP described.
  EXPECT_EQ(Rows(db.get(),
                 "select min(n) >= 900, max(n) <= 1100, min(c) = 40, max(c) = 80, count(*) from "
                 "(select count(*) n, count(distinct L.CODIGOCFOP) c from PERIODOAPURADOFIS P "
                 "join LCTOFIS L on L.CODIGOEMPRESA = P.CODIGOEMPRESA and L.CODIGOESTAB = "
                 "P.CODIGOESTAB and L.DATALCTOFIS between P.DATAINICIAL and P.DATAFINAL "
                 "group by P.CODIGOEMPRESA, P.CODIGOESTAB, P.DATAINICIAL)"),
            "1|1|1|1|252\n");
  // The left join keeps entries whose CFOP has no row at all. Their description comes out as NULL,
  // so a missing code and a missing description are both counted.
  EXPECT_EQ(Rows(db.get(),
                 "select count(*) from LCTOFIS L left join CFOP C using (CODIGOCFOP) "
                 "where C.DESCRCFOP is null"),
            "0\n");
  // An entry's CFOP matches its side: 1-3 for entries, 5-7 for exits.
  EXPECT_EQ(Rows(db.get(),
                 "select count(*) from LCTOFIS where (ORIGEM = 'A') <> "
                 "(substr(CODIGOCFOP, 1, 1) in ('1', '2', '3'))"),
            "0\n");
  // ST, DIFAL and FCP in a few states; observations.
  EXPECT_EQ(Rows(db.get(),
                 "select count(distinct SIGLAESTADO) >= 3 from LCTOFIS where "
                 "VALORICMSST > 0 or VALORDIFAL > 0 or VALORFCP > 0"),
            "1\n");
  // The comparison itself is selected, so the result is 1 or 0 and the test does not depend on the
  // exact number of observations.
  EXPECT_EQ(Rows(db.get(), "select count(*) > 0 from CONTROLELIVROOBS"), "1\n");
}

TEST_F(ScaledSample, PrintsInBothLayouts) {
  ASSERT_EQ(RunCli("sample-db --scale 2 " + Path("s.db")).status, 0);
  // Only the name of the output differs between the two runs, so its extension is what selects the
  // layout.
  for (const char* output : {"livro.txt", "livro.pdf"}) {
    const CliResult r = RunCli("print --db " + Path("s.db") +
                               " --from 01/01/2020 --to 31/03/2020 --terms -o " + Path(output));
    EXPECT_EQ(r.status, 0) << output << ": " << r.err;
    // The size is a low floor against an output that is empty or holds next to nothing.
    EXPECT_GT(fs::file_size(Path(output)), 10000u) << output;
  }
}

TEST_F(ScaledSample, RefusesABadCountAndAnExistingFile) {
  // Zero and a negative number lie below the range, and "many" is no number.
  for (const char* count : {"0", "-3", "many"}) {
    const CliResult r = RunCli(std::string("sample-db --scale ") + count + " " + Path("x.db"));
    EXPECT_EQ(r.status, 2) << count;
    // The whole error output is compared, so any additional line would fail the test as well.
    EXPECT_EQ(r.err, std::string("livro-icms: --scale: '") + count +
                         "' não é um número de estabelecimentos (de 1 a 100.000)\n");
    EXPECT_FALSE(fs::exists(Path("x.db"))) << count;
  }
  // The plain sample, made without --scale, is the existing file that the next run must refuse to
  // overwrite.
  ASSERT_EQ(RunCli("sample-db " + Path("x.db")).status, 0);
  const std::string before = Dump(Path("x.db"));
  const CliResult refused = RunCli("sample-db --scale 2 " + Path("x.db"));
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.err.find("já existe"), std::string::npos) << refused.err;
  // The refusal must also leave the content of the file as it was.
  EXPECT_EQ(Dump(Path("x.db")), before);
  EXPECT_EQ(RunCli("sample-db --force --scale 2 " + Path("x.db")).status, 0);
  // The scaled database differs from the plain sample, so a changed dump proves that --force
  // really replaced the file.
  EXPECT_NE(Dump(Path("x.db")), before);
}

}  // namespace

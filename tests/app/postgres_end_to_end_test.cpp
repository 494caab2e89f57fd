// End-to-end runs of livro-icms on PostgreSQL: the same book, trace and stored numbering as on
// SQLite, and the server's faults ending the run with nothing left behind.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <random>
#include <string>

#include "cli_runner.h"
#include "e2e_fixture.h"
#include "host/db/database.h"
#include "host/db/transaction.h"
#include "stored_numbering.h"
#include "support/postgres_database.h"
#include "support/test_folder.h"

namespace fs = std::filesystem;

namespace {

// Runs livro-icms commands against a server database made for each test, and against an SQLite
// file where two outputs are compared. Load fills both databases and ExpectSameBook prints from
// each, while the sample-db tests fill the server alone. Exit status, messages, printed files and
// the CONTROLELIVROPERIODO rows are then checked, the rows through Dump or ReadNumbering once the
// runs have ended. PostgresFaultRuns reuses the fixture with one test body that picks the fault to
// set up by its name.
std::string Quoted(const std::string& text) {
  // The quotes keep a connection string with blanks together as one argument; the text itself must
  // hold no single quote.
  return "'" + text + "'";
}

// The rows of `sql` on `target`, one line each, values separated by '|'.
std::string Dump(const std::string& target, const std::string& sql) {
  // Each call opens its own connection, so on the server it sees committed rows only.
  livro::Database db = livro::Database::Open(target);
  auto ds = ExecutarSQL(sql, {}, true, false, -1, {}, &db);
  std::string out;
  for (ds->First(); !ds->Eof(); ds->Next()) {
    for (int c = 0; c < ds->FieldCount(); ++c) {
      // Null is written as a word so that it differs from an empty text: the values 1, null and x
      // give "1|null|x". Row order is left to the query.
      out += (c == 0 ? "" : "|") + (ds->Fields(c).IsNull() ? "null" : ds->Fields(c).AsString());
    }
    out += "\n";
  }
  return out;
}

// The order by makes two dumps comparable, since neither database promises an order without one.
constexpr const char* kStoredNumbering =
    "select CODIGOEMPRESA, CODIGOESTAB, TIPOLIVRO, DATAINICIAL, DATAFINAL, NUMLIVROINICIAL, "
    "FOLHAINICIAL, NUMLIVRO, FOLHAFINAL, COMTERMOS from CONTROLELIVROPERIODO order by 1, 2, 3, 4";

class PostgresEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    LIVRO_NEED_POSTGRES();
    // The database must exist before Server() is called, as that dereferences pg_.
    pg_.emplace();
    dir_ = livro_test::FreshTestFolder("livro-pg-e2e");
    sqlite_ = Path("fixture.db");
  }
  void TearDown() override {
    // GoogleTest calls TearDown even when SetUp ended early; dir_ is then still empty and there is
    // no folder to remove.
    if (!dir_.empty()) fs::remove_all(dir_);
    pg_.reset();
  }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  std::string Server() const { return pg_->Conninfo(); }

  // The schema through init-db, then the rows of `sql`, in both databases.
  void Load(const std::string& sql) {
    // init-db comes first on each target because the script only fills tables; it does not create
    // them.
    for (const std::string& target : {Quoted(sqlite_), Quoted(Server())}) {
      const CliResult r = RunCli("init-db " + target);
      ASSERT_EQ(r.status, 0) << r.err;
    }
    livro::Database::OpenFile(sqlite_).ExecScript(sql);
    livro::Database::OpenPostgres(Server()).ExecScript(sql);
  }

  // The same print run on the SQLite file and on the server: both exit 0, and their traces and
  // text outputs are the same byte for byte.
  void ExpectSameBook(const std::string& sqliteDb, const std::string& args, const char* ext) {
    std::string outputs[2];
    std::string traces[2];
    // Index 0 is the SQLite side and index 1 the server, here and in the outputs and traces.
    const std::string targets[2] = {sqliteDb, Server()};
    for (int i = 0; i < 2; ++i) {
      const std::string out = Path("livro" + std::to_string(i) + ext);
      const std::string trace = Path("trace" + std::to_string(i) + ".jsonl");
      // An empty sqliteDb leaves --db out, which makes the program print its built-in sample; the
      // server target is never empty.
      const CliResult r =
          RunCli("print " + (targets[i].empty() ? "" : "--db " + Quoted(targets[i])) + " " + args +
                 " -o " + out + " --trace " + trace);
      ASSERT_EQ(r.status, 0) << args << "\n" << r.err;
      outputs[i] = ReadFile(out);
      traces[i] = ReadFile(trace);
      // Later calls reuse these names, so the files are removed to keep one call from reading the
      // output of another.
      fs::remove(out);
      fs::remove(trace);
    }
    // Two empty traces would also be equal, so emptiness is ruled out first.
    EXPECT_FALSE(traces[0].empty()) << args;
    // Comparing inside EXPECT_TRUE keeps a failure from printing both traces in full, as EXPECT_EQ
    // would.
    EXPECT_TRUE(traces[0] == traces[1]) << args << ": the traces differ";
    // For other extensions, such as .pdf, only the traces are compared.
    if (std::string(ext) == ".txt") {
      EXPECT_FALSE(outputs[0].empty()) << args;
      EXPECT_TRUE(outputs[0] == outputs[1]) << args << ": the text outputs differ";
    }
  }

  std::optional<PostgresTestDatabase> pg_;
  fs::path dir_;
  std::string sqlite_;
};

TEST_F(PostgresEndToEnd, FixtureGivesTheSameBookAndNumbering) {
  Load(livro_test::kEndToEndFixtureSql);
  const std::string range = "--from 01/01/2020 --to 31/01/2020 ";
  ExpectSameBook(sqlite_, range + "--terms", ".pdf");
  ExpectSameBook(sqlite_, range + "--terms --accountant-signs --accountant-code 7", ".txt");
  // This is the first call that stores numbering, and it does so in each database separately; the
  // checks below depend on it.
  ExpectSameBook(sqlite_, range + "--update-numbering --yes", ".txt");
  const std::string stored = Dump(sqlite_, kStoredNumbering);
  // Dump ends each row with a line break, so two line breaks mean two stored periods.
  EXPECT_EQ(std::count(stored.begin(), stored.end(), '\n'), 2) << stored;
  EXPECT_EQ(Dump(Server(), kStoredNumbering), stored);
  // A reprint of the stored month reads the numbering each stored.
  ExpectSameBook(sqlite_, range + "--terms", ".txt");
  // The numbering command reads it back from either in the same words.
  const CliResult fromFile = RunCli("numbering show --db " + sqlite_ + " --establishment 1:2");
  const CliResult fromServer =
      RunCli("numbering show --db " + Quoted(Server()) + " --establishment 1:2");
  EXPECT_EQ(fromFile.status, 0) << fromFile.err;
  EXPECT_NE(fromFile.out.find("01/01/2020 a 31/01/2020"), std::string::npos) << fromFile.out;
  EXPECT_EQ(fromServer.out, fromFile.out) << fromServer.err;
}

TEST_F(PostgresEndToEnd, SampleGivesTheSameBookAsTheBuiltInOne) {
  // No init-db is needed here: sample-db is run directly on the new database.
  const CliResult written = RunCli("sample-db " + Quoted(Server()));
  ASSERT_EQ(written.status, 0) << written.err;
  // The empty first argument sets the built-in sample against the one just written to the server.
  ExpectSameBook("", "--from 01/01/2020 --to 31/12/2020 --terms", ".txt");
  ExpectSameBook("", "--from 01/01/2020 --to 30/06/2020 --terms --partner-signs", ".pdf");
  // A second sample into a database that holds one is refused, and nothing changes.
  const std::string before = Dump(Server(), "select COUNT(*) from LCTOFIS");
  const CliResult again = RunCli("sample-db " + Quoted(Server()));
  EXPECT_EQ(again.status, 1);
  EXPECT_NE(again.err.find("já tem dados"), std::string::npos) << again.err;
  // Rows added by the refused run would raise this count.
  EXPECT_EQ(Dump(Server(), "select COUNT(*) from LCTOFIS"), before);
}

// Two-pass runs (terms) that store the numbering: they store after their second pass, a wide
// window for a race.
std::string Storing(const std::string& target, const std::string& range,
                    const std::string& output) {
  return "print --db " + Quoted(target) + " " + range + " --terms --update-numbering --yes -o " +
         output;
}

constexpr const char* kFirstHalf = "--from 01/01/2020 --to 30/06/2020";
// The second range starts the day after the first ends, so the two runs share no period and can
// only collide on sheet numbers.
constexpr const char* kSecondHalf = "--from 01/07/2020 --to 31/12/2020";
constexpr const char* kSheetsTaken = "usa folhas já gravadas para o período";

// Two processes at once on one server database: whichever locks the books first stores; the other
// continues after it, or is refused when the sheets it would give are already stored; never two
// periods on one sheet.
TEST_F(PostgresEndToEnd, TwoRunsAtOnceNeverNumberASheetTwice) {
  const CliResult written = RunCli("sample-db " + Quoted(Server()));
  ASSERT_EQ(written.status, 0) << written.err;
  const std::vector<CliResult> halves =
      RunCliTogether({Storing(Server(), kFirstHalf, Path("first.pdf")),
                      Storing(Server(), kSecondHalf, Path("second.pdf"))});
  // The second half must succeed in either order: it continues after the first half, or it stores
  // first.
  EXPECT_EQ(halves[1].status, 0) << halves[1].err;
  // The first half may lose the race. It must then fail with the message about taken sheets and
  // leave no output file.
  if (halves[0].status != 0) {
    EXPECT_EQ(halves[0].status, 1);
    EXPECT_NE(halves[0].err.find(kSheetsTaken), std::string::npos) << halves[0].err;
    EXPECT_FALSE(fs::exists(Path("first.pdf")));
  }
  std::vector<StoredPeriod> stored = ReadNumbering(Server());
  EXPECT_GE(stored.size(), 20u);  // July-December alone stores 20 periods
  // An empty result means that no sheet is shared between stored periods.
  EXPECT_EQ(SharedSheets(stored), "");

  // The same range twice at once: stored once, both runs print.
  livro::Database::OpenPostgres(Server()).ExecScript("DELETE FROM CONTROLELIVROPERIODO");
  // The table was emptied above, so both runs start with no stored period. Unlike the halves,
  // neither may be refused, since they would store the same numbering.
  const std::vector<CliResult> same = RunCliTogether(
      {Storing(Server(), kFirstHalf, Path("a.pdf")), Storing(Server(), kFirstHalf, Path("b.pdf"))});
  for (const CliResult& r : same) EXPECT_EQ(r.status, 0) << r.err;
  stored = ReadNumbering(Server());
  EXPECT_FALSE(stored.empty());
  EXPECT_EQ(SharedSheets(stored), "");
}

// Worker processes on the server: the book, trace and stored numbering of one process.
TEST_F(PostgresEndToEnd, WorkersGiveWhatOneProcessGives) {
  const CliResult written = RunCli("sample-db " + Quoted(Server()));
  ASSERT_EQ(written.status, 0) << written.err;
  std::string books[2], traces[2], stored[2];
  for (int jobs : {1, 4}) {
    // Slot 0 holds the results of one process and slot 1 those of four.
    const int i = jobs == 1 ? 0 : 1;
    // Both rounds must start from the same state, or the second would read the numbering stored by
    // the first. The CONTROLELIVRO rows of establishment 2 go too, and the dump below shows
    // whether each run leaves the same rows there.
    livro::Database::OpenPostgres(Server()).ExecScript(
        "DELETE FROM CONTROLELIVROPERIODO; DELETE FROM CONTROLELIVRO WHERE CODIGOESTAB = 2");
    const std::string out = Path("livro" + std::to_string(jobs) + ".txt");
    const std::string trace = Path("trace" + std::to_string(jobs) + ".jsonl");
    const CliResult r = RunCli(Storing(Server(), kFirstHalf, out) + " --jobs " +
                               std::to_string(jobs) + " --trace " + trace);
    ASSERT_EQ(r.status, 0) << r.err;
    books[i] = ReadFile(out);
    traces[i] = ReadFile(trace);
    stored[i] =
        Dump(Server(), kStoredNumbering) +
        Dump(Server(), "select CODIGOEMPRESA, CODIGOESTAB from CONTROLELIVRO order by 1, 2");
  }
  EXPECT_FALSE(books[0].empty());
  EXPECT_TRUE(books[0] == books[1]) << "the books differ";
  EXPECT_TRUE(traces[0] == traces[1]) << "the traces differ";
  // At least one row must be present, as two empty dumps would pass the comparison below.
  EXPECT_NE(stored[0].find("\n"), std::string::npos);
  EXPECT_EQ(stored[1], stored[0]);
}

TEST_F(PostgresEndToEnd, ARunThatCannotLockTheBookInTimeStoresNothing) {
  const CliResult written = RunCli("sample-db " + Quoted(Server()));
  ASSERT_EQ(written.status, 0) << written.err;
  livro::Database other = livro::Database::OpenPostgres(Server());
  // PostgreSQL holds row locks until the transaction ends, so this object has to stay in scope
  // while the command runs. It is declared after the connection and is therefore destroyed before
  // it.
  livro::DatabaseTransaction lock(other, livro::TransactionKind::Write);
  other.LockRowsForUpdate(
      "CONTROLELIVRO",
      TSqlExpr("CODIGOEMPRESA = ? and CODIGOESTAB = ? and TIPOLIVRO = ?", {1, 1, 6}));
  // The locked row is never released during the run, so the short timeout is what ends the wait.
  const CliResult r =
      RunCli(Storing(Server(), "--from 01/01/2020 --to 31/01/2020", Path("livro.pdf")) +
             " --lock-timeout 1");
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("está em uso"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(Path("livro.pdf")));
  // An empty dump means no rows. The read does not wait for the lock, as a plain select in
  // PostgreSQL is not blocked by row locks.
  EXPECT_EQ(Dump(Server(), kStoredNumbering), "");
}

std::string RandomSecret() {
  std::random_device rd;
  std::string s;
  // The 36 characters are indexed 0 to 35, from 'a' to '9'. Letters and digits alone need no
  // escaping in a URI, an SQL literal or an environment assignment.
  for (int i = 0; i < 20; ++i) s += "abcdefghijklmnopqrstuvwxyz0123456789"[rd() % 36];
  return s;
}

// The name selects the setup in the test body and is also the suffix of the test's name, so it
// must be unique and made of letters, digits or underscores. The message is a part of the expected
// error text.
struct ServerFault {
  const char* name;
  const char* message;
};

class PostgresFaultRuns : public PostgresEndToEnd,
                          public ::testing::WithParamInterface<ServerFault> {};

TEST_P(PostgresFaultRuns, ExitOneWithTheirMessageAndNothingLeft) {
  Load(livro_test::kEndToEndFixtureSql);
  const std::string fault = GetParam().name;
  const std::string secret = RandomSecret();
  std::string target = Server();
  std::string env;
  if (fault == "WrongPasswordInTheUri" || fault == "WrongPasswordInPgpassword") {
    // Roles belong to the whole server and not to one database, so the process id keeps test
    // processes running side by side from sharing one.
    const std::string role = "livro_senha_" + std::to_string(getpid());
    // The role gets a random password of its own, different from `secret`, which makes `secret`
    // the wrong one.
    PostgresTestDatabase::Admin("DROP ROLE IF EXISTS " + role + "; CREATE ROLE " + role +
                                " LOGIN IN ROLE livro_senhas PASSWORD '" + RandomSecret() + "'");
    const std::string socketDir =
        Dump(Server(), "select current_setting('unix_socket_directories')");
    if (fault == "WrongPasswordInTheUri") {
      // Dump ends its single row with a line break, and the substr drops it: "/tmp\n" becomes
      // "/tmp". The URI has no host after the @, so the socket folder is passed as a parameter.
      target = "postgresql://" + role + ":" + secret + "@/" + pg_->Name() +
               "?host=" + socketDir.substr(0, socketDir.size() - 1);
    } else {
      target = Server() + " user=" + role;
      // libpq takes the password from PGPASSWORD when the connection string has none.
      env = "PGPASSWORD=" + secret;
    }
  } else if (fault == "StoppedServer") {
    // This path in the test folder is never created, so no server can be reached there. The
    // password is given only to see that the error does not repeat it.
    target = "host=" + Path("no-server") + " dbname=" + pg_->Name() + " password=" + secret;
  } else if (fault == "MissingTable") {
    livro::Database::OpenPostgres(Server()).ExecScript("DROP TABLE LCTOFIS");
  }
  const CliResult r = RunCli("print --db " + Quoted(target) +
                                 " --from 01/01/2020 --to 31/01/2020 --terms --update-numbering "
                                 "--yes -o " +
                                 Path("livro.pdf") + "",
                             env);
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find(GetParam().message), std::string::npos) << r.err;
  // The secret is random, so finding it in the message can only mean that it was copied from the
  // target or the environment.
  EXPECT_EQ(r.err.find(secret), std::string::npos) << "the password was shown: " << r.err;
  // Load created fixture.db; any other entry would be output of the failed run.
  for (const auto& entry : fs::directory_iterator(dir_)) {
    EXPECT_EQ(entry.path().filename(), "fixture.db") << "left behind: " << entry.path();
  }
  // This reads through Server(), not `target`, so it works even when the fault is in the
  // connection.
  EXPECT_EQ(Dump(Server(), kStoredNumbering), "");
  // rfind with position 0 tests for a prefix and matches both password faults, the two that
  // created a role.
  if (fault.rfind("WrongPassword", 0) == 0) {
    PostgresTestDatabase::Admin("DROP ROLE livro_senha_" + std::to_string(getpid()));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Server, PostgresFaultRuns,
    ::testing::Values(ServerFault{"WrongPasswordInTheUri", "Senha ou usuário recusados"},
                      ServerFault{"WrongPasswordInPgpassword", "Senha ou usuário recusados"},
                      ServerFault{"StoppedServer", "Não foi possível conectar"},
                      ServerFault{"MissingTable", "LCTOFIS: a tabela não existe"}),
    [](const ::testing::TestParamInfo<ServerFault>& p) { return std::string(p.param.name); });

}  // namespace

// End-to-end runs of the livro-icms executable on a small SQLite database.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "cli_runner.h"
#include "e2e_fixture.h"
#include "host/db/database.h"
#include "support/test_folder.h"

namespace fs = std::filesystem;

namespace {

using livro_test::kEndToEndFixtureSql;

// One line of the --trace output. The parameters stay as JSON because each test looks up only the
// few it needs.
struct TraceLine {
  int pass = 0;
  std::string report;
  int page = 0;
  int section = 0;
  nlohmann::json params;
};

// Reads one JSON object per line and keeps the file's order, on which the order checks rest. Empty
// lines are skipped; a missing key makes at() throw, which fails the test instead of yielding a
// default.
std::vector<TraceLine> ReadTrace(const std::string& path) {
  std::vector<TraceLine> lines;
  std::istringstream in(ReadFile(path));
  for (std::string line; std::getline(in, line);) {
    if (line.empty()) continue;
    const auto j = nlohmann::json::parse(line);
    lines.push_back({j.at("pass"), j.at("report"), j.at("page"), j.at("section"), j.at("params")});
  }
  return lines;
}

// Gives each test its own folder with a new fixture.db, made from the program's schema and the
// fixture rows. Outputs go to the same folder, so a test can tell what a run left behind by
// listing it.
class AppEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = livro_test::FreshTestFolder("livro-e2e");
    db_ = (dir_ / "fixture.db").string();
    // The connection is local to SetUp and closes at its end, before the executable opens the file
    // in its own process.
    livro::Database db = livro::Database::OpenFile(db_);
    db.ExecScript(ReadFile(LIVRO_SOURCE_DIR "/host/fiscal/schema.sql"));
    db.ExecScript(kEndToEndFixtureSql);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  // Ends with a space so that further options can be appended directly. It names no output, which
  // each test adds itself.
  std::string Common() const { return "print --db " + db_ + " --from 01/01/2020 --to 31/01/2020 "; }
  // Any other file counts, including a partial output under a temporary name or a journal left
  // beside the database.
  bool OnlyFixtureLeft() const {
    for (const auto& entry : fs::directory_iterator(dir_)) {
      if (entry.path().filename() != "fixture.db") return false;
    }
    return true;
  }

  fs::path dir_;
  std::string db_;
};

TEST_F(AppEndToEnd, VersionPrintsTheModuleVersion) {
  const CliResult r = RunCli("version");
  // The version text is written out here, so a change of the module's version has to be made in
  // this test too.
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("[versao: 1.1.31.0]"), std::string::npos) << r.out;
}

TEST_F(AppEndToEnd, GraphicRunWithTermsTracesTheWholeBookInOrder) {
  const CliResult r =
      RunCli(Common() + "--terms -o " + Path("livro.pdf") + " --trace " + Path("trace.jsonl"));
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<TraceLine> trace = ReadTrace(Path("trace.jsonl"));
  ASSERT_FALSE(trace.empty());

  // The drawing pass: terms, headers with book and sheet, items, summaries, in order.
  std::vector<std::string> events;
  int lastPage = 0;
  for (const TraceLine& t : trace) {
    // The trace also holds lines of other passes; taking them in would repeat events and break the
    // order checks.
    if (t.pass != 2) continue;
    // Taken before the lines are filtered by report, so the pages of the terms count towards the
    // total compared with the PDF.
    lastPage = std::max(lastPage, t.page);
    // Consecutive lines of the terms report make a single event, named after the first line that
    // has a pTermo.
    if (t.report == "terms" && t.params.value("pTermo", "") != "" &&
        (events.empty() || events.back().rfind("term", 0) != 0)) {
      events.push_back("term" + t.params.value("pTermo", std::string()) + ":" +
                       t.params.value("pCodigoEstab", std::string()));
    }
    if (t.report != "main") continue;
    if (t.section == 1) {
      events.push_back("header:" + t.params.value("pNumLivro", std::string()) + "/" +
                       t.params.value("pNumFolha", std::string()));
    } else if (t.section == 10 && t.params.value("pCodigoCFOP", "") != "") {
      events.push_back("item:" + t.params.value("pCodigoCFOP", std::string()));
    } else if (t.section == 13) {
      events.push_back("title:" + t.params.value("pTipoResumo", std::string()));
    }
  }
  // An event that never occurred gets the position events.size(), not an error.
  auto pos = [&events](const std::string& what) {
    return std::find(events.begin(), events.end(), what) - events.begin();
  };
  // A missing event has position n, so "less than n" means present. The chained checks need no
  // such test for their middle terms: without 5.102, the comparison with 6.102 would have n on its
  // left side and fail.
  const auto n = static_cast<long>(events.size());
  ASSERT_LT(pos("term1:1"), n) << ::testing::PrintToString(events);
  EXPECT_EQ(events.front(), "term1:1");
  EXPECT_LT(pos("header:Livro: 0001/Folha: 0001"), n) << ::testing::PrintToString(events);
  EXPECT_LT(pos("item:1.102"), pos("item:5.102"));
  EXPECT_LT(pos("item:5.102"), pos("item:6.102"));
  EXPECT_LT(pos("item:6.102"), pos("title:ICMS A RECOLHER"));
  EXPECT_LT(pos("title:ICMS A RECOLHER"), pos("term2:1"));
  EXPECT_LT(pos("term2:1"), pos("term1:2"));
  EXPECT_LT(pos("header:Livro: 0003/Folha: 0010"), n) << ::testing::PrintToString(events);
  EXPECT_EQ(events.back(), "term2:2");

  // The PDF has the pages of the trace and its fonts embedded.
  const std::string info = Shell("pdfinfo " + Path("livro.pdf"));
  std::smatch pages;
  ASSERT_TRUE(std::regex_search(info, pages, std::regex(R"(Pages:\s+(\d+))"))) << info;
  // Holds only if page numbers run on through terms and book alike, since the last page number of
  // the trace is taken as the page count.
  EXPECT_EQ(std::stoi(pages[1]), lastPage);
  const std::string fonts = Shell("pdffonts " + Path("livro.pdf"));
  EXPECT_NE(fonts.find("DejaVu"), std::string::npos) << fonts;
  EXPECT_EQ(fonts.find(" no  "), std::string::npos) << fonts;  // the "emb" column
}

TEST_F(AppEndToEnd, TextLayoutWritesPagesSeparatedByFormFeeds) {
  // No layout option is given: the .txt name of the output is all that differs from a PDF run.
  const CliResult r = RunCli(Common() + "-o " + Path("livro.txt"));
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string text = ReadFile(Path("livro.txt"));
  EXPECT_NE(text.find("E N T R A D A S"), std::string::npos);
  EXPECT_NE(text.find("S A Í D A S"), std::string::npos);
  // A form feed stands between pages, so finding one also shows that more than one page was
  // written.
  EXPECT_NE(text.find('\f'), std::string::npos);
}

// One failing command line with its expected exit status and a piece of the error text. In the
// table below, 1 goes with values the report refuses, 2 with arguments that cannot be read or
// found, 3 with a confirmation that was not given and 4 with a run that printed no page.
struct FailureCase {
  const char* name;
  std::string args;
  int status;
  const char* message;
};

// Inherits the fixture, so each case starts from its own new database and folder.
class AppFailures : public AppEndToEnd, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(AppFailures, ExitStatusMessageAndNoOutputLeft) {
  const FailureCase& c = GetParam();
  // Common() is not used because each case brings its own dates.
  const CliResult r = RunCli("print --db " + db_ + " " + c.args + " -o " + Path("livro.pdf"));
  EXPECT_EQ(r.status, c.status) << r.err;
  EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  // A failed run must leave no output file, whether it stops at its arguments or only after
  // finding nothing to print.
  EXPECT_TRUE(OnlyFixtureLeft());
}

// The first field becomes the test's name, so it must be unique and made of letters and digits.
// The --param cases show that such a value replaces the date option: 2020-02-01 as pDataInicial
// against --to 31/01/2020 gives a reversed range. Establishment 1:3 exists, but its activity
// leaves no period to print.
INSTANTIATE_TEST_SUITE_P(
    Statuses, AppFailures,
    ::testing::Values(
        FailureCase{"ReversedDates", "--from 31/01/2020 --to 01/01/2020", 1,
                    "A data inicial deve ser menor que a data final!"},
        FailureCase{"UnknownEstablishment", "--from 01/01/2020 --to 31/01/2020 --establishment 9:9",
                    2, "9:9"},
        FailureCase{"NotADate", "--from 32/01/2020 --to 31/01/2020", 2, "não é uma data"},
        FailureCase{"BadState", "--from 01/01/2020 --to 31/01/2020 --state X1", 1, "X1"},
        FailureCase{"NoConfirmationWithoutTerminal",
                    "--from 01/01/2020 --to 31/01/2020 --update-numbering", 3,
                    "não confirmada (sem terminal): use --yes"},
        FailureCase{"ConfirmationWithoutTerminalSaysHowToGiveIt",
                    "--from 01/01/2020 --to 31/01/2020 --update-numbering", 3, "--yes"},
        FailureCase{"NoPeriodInTheRange", "--from 01/01/2021 --to 31/12/2021", 4,
                    "Nenhuma página foi impressa."},
        FailureCase{"EveryPeriodAfterTheEndOfActivity",
                    "--from 01/01/2020 --to 31/01/2020 --establishment 1:3", 4,
                    "Nenhuma página foi impressa."},
        // Read as a date, not as date zero: the range is reversed.
        FailureCase{"IsoDateInAParameter",
                    "--from 01/01/2020 --to 31/01/2020 --param pDataInicial=2020-02-01", 1,
                    "A data inicial deve ser menor que a data final!"},
        FailureCase{"NotADateInAParameter",
                    "--from 01/01/2020 --to 31/01/2020 --param pDataFinal=2020-13-01", 2,
                    "--param pDataFinal: '2020-13-01' não é uma data"}),
    [](const ::testing::TestParamInfo<FailureCase>& p) { return std::string(p.param.name); });

TEST_F(AppEndToEnd, OptionForADisabledParameterIsReportedAndIgnored) {
  const CliResult r = RunCli(Common() + "--accountant-code 7 -o " + Path("livro.pdf"));
  // An option whose conditions are not met gives a notice only; the run still succeeds.
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(
      r.err.find("livro-icms: --accountant-code ignorada: exige --terms e --accountant-signs"),
      std::string::npos)
      << r.err;
}

TEST_F(AppEndToEnd, UpdateNumberingWithYesStoresTheBook) {
  const CliResult r = RunCli(Common() + "--update-numbering --yes -o " + Path("livro.pdf"));
  ASSERT_EQ(r.status, 0) << r.err;
  livro::Database db = livro::Database::OpenFile(db_);
  // ExecutarSQL works on the connection set here, which is global to the test process and does not
  // own `db`.
  kDMSQLDataSet().SetDatabase(&db);
  auto rows = ExecutarSQL("select count(*) as N from CONTROLELIVROPERIODO", {});
  rows->First();
  // One month for two establishments gives two stored periods.
  EXPECT_EQ(rows->Fields(0).AsInteger(), 2);
  // Cleared before `db` goes out of scope, or the global data set would keep a pointer to a
  // destroyed connection.
  kDMSQLDataSet().SetDatabase(nullptr);
}

/// Rows of a query on the fixture database, fields separated by '|'.
std::vector<std::string> Rows(const std::string& db, const std::string& sql) {
  livro::Database conn = livro::Database::OpenFile(db);
  // Each call opens its own connection and detaches it at the end, so none stays open while the
  // executable runs.
  kDMSQLDataSet().SetDatabase(&conn);
  std::vector<std::string> rows;
  auto ds = ExecutarSQL(sql, {});
  for (ds->First(); !ds->Eof(); ds->Next()) {
    std::string row;
    // The separator goes before each field but the first, so values 1 and 2 give "1|2". The reset
    // test relies on this when it looks for a leading "2|".
    for (int i = 0; i < ds->FieldCount(); ++i) row += (i ? "|" : "") + ds->Fields(i).AsString();
    rows.push_back(row);
  }
  // The data set goes first, while the connection it was read from is still attached and open.
  ds.reset();
  kDMSQLDataSet().SetDatabase(nullptr);
  return rows;
}

// Follows one stored book through its life: stored, shown, altered so that it no longer matches
// the printed pages, refused on reprint, reset and stored again. Each stage starts from the
// database the one before it left, so the order of the blocks matters.
TEST_F(AppEndToEnd, ChangedPageCountStopsTheReprintUntilTheBookIsRenumbered) {
  const std::string out = " -o " + Path("livro.pdf");
  // Ordered by establishment, so that whole results can be compared and row 0 is the lowest
  // establishment left.
  const std::string stored =
      "select CODIGOESTAB, DATAINICIAL, NUMLIVROINICIAL, FOLHAINICIAL, "
      "NUMLIVRO, FOLHAFINAL from CONTROLELIVROPERIODO order by CODIGOESTAB";
  ASSERT_EQ(RunCli(Common() + "--update-numbering --yes" + out).status, 0);
  // Removed so that the later OnlyFixtureLeft() check speaks of the refused reprint and not of
  // this first run.
  fs::remove(Path("livro.pdf"));

  const CliResult show = RunCli("numbering show --db " + db_ + " --establishment 1:1");
  ASSERT_EQ(show.status, 0) << show.err;
  EXPECT_NE(show.out.find("Estabelecimento 1:1 - LOJA CENTRO"), std::string::npos) << show.out;
  EXPECT_NE(show.out.find("todas as páginas numeradas: sim"), std::string::npos) << show.out;
  EXPECT_NE(show.out.find("01/01/2020 a 31/01/2020"), std::string::npos) << show.out;

  // The stored January now claims one sheet more than it prints.
  Rows(db_,
       "update CONTROLELIVROPERIODO set FOLHAFINAL = FOLHAFINAL + 1 where CODIGOESTAB = 1 "
       "returning CODIGOESTAB");
  // Taken after the update, so it holds the raised FOLHAFINAL. The update itself carries a
  // "returning" clause because Rows reads a result set.
  const std::vector<std::string> before = Rows(db_, stored);
  const CliResult reprint = RunCli(Common() + "--update-numbering --yes" + out);
  // Even --yes does not let a run overwrite numbering that differs from its pages; the message
  // must name the period and give the reset command to use.
  EXPECT_EQ(reprint.status, 1) << reprint.err;
  EXPECT_NE(reprint.err.find("O período 01/01/2020 a 31/01/2020 tem numeração gravada em"),
            std::string::npos)
      << reprint.err;
  EXPECT_NE(reprint.err.find("numbering reset --db BANCO --establishment 1:1 --from 01/01/2020"),
            std::string::npos)
      << reprint.err;
  EXPECT_TRUE(OnlyFixtureLeft());
  // The refused run must change nothing for either establishment, including the one whose
  // numbering still matched.
  EXPECT_EQ(Rows(db_, stored), before);

  // Without a terminal nor --yes the reset asks in vain and deletes nothing.
  const CliResult refused =
      RunCli("numbering reset --db " + db_ + " --establishment 1:1 --from 2020-01-15");
  EXPECT_EQ(refused.status, 3) << refused.err;
  EXPECT_NE(refused.err.find("--yes"), std::string::npos) << refused.err;
  EXPECT_EQ(Rows(db_, stored), before);

  // The date falls inside January, yet the whole stored period from 01/01 to 31/01 is deleted: a
  // period is not cut at the given day.
  const CliResult reset =
      RunCli("numbering reset --db " + db_ + " --establishment 1:1 --from 2020-01-15 --yes");
  EXPECT_EQ(reset.status, 0) << reset.err;
  EXPECT_NE(reset.err.find("01/01/2020 a 31/01/2020"), std::string::npos) << reset.err;
  ASSERT_EQ(Rows(db_, stored).size(), 1u) << "the other establishment keeps its numbering";
  // The first column is CODIGOESTAB, and the '|' in the prefix keeps a code such as 20 from
  // matching.
  EXPECT_EQ(Rows(db_, stored)[0].rfind("2|", 0), 0u);
  EXPECT_NE(RunCli("numbering show --db " + db_ + " --establishment 1:1")
                .out.find("Nenhum período tem numeração gravada."),
            std::string::npos);

  // The same command that was refused above now succeeds, since establishment 1 has no stored
  // period left to disagree with.
  const CliResult renumbered = RunCli(Common() + "--update-numbering --yes" + out);
  EXPECT_EQ(renumbered.status, 0) << renumbered.err;
  EXPECT_EQ(Rows(db_, stored).size(), 2u);
}

// Bad arguments end with status 2, while a valid reset that finds nothing to delete ends with 0.
TEST_F(AppEndToEnd, NumberingCommandsRefuseBadUsage) {
  struct Case {
    std::string args;
    const char* message;
  };
  // An unknown establishment, a database file that does not exist, a day that February lacks and a
  // missing --from; each message must name the culprit.
  const Case cases[] = {
      {"numbering show --db " + db_ + " --establishment 9:9", "9:9"},
      {"numbering show --db " + Path("none.db") + " --establishment 1:1", "none.db"},
      {"numbering reset --db " + db_ + " --establishment 1:1 --from 31/02/2020", "não é uma data"},
      {"numbering reset --db " + db_ + " --establishment 1:1", "--from"},
  };
  for (const Case& c : cases) {
    const CliResult r = RunCli(c.args);
    EXPECT_EQ(r.status, 2) << c.args << "\n" << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
  // Nothing was stored in this test's new database, so even an existing establishment has no
  // numbering to reset.
  const CliResult none =
      RunCli("numbering reset --db " + db_ + " --establishment 1:2 --from 01/01/2020 --yes");
  EXPECT_EQ(none.status, 0) << none.err;
  EXPECT_NE(none.err.find("Nenhum período tem numeração gravada a partir de 01/01/2020."),
            std::string::npos)
      << none.err;
}

TEST_F(AppEndToEnd, ADatabaseWithoutEstablishmentsPrintsNothing) {
  const std::string empty = Path("vazio.db");
  {
    // The inner block closes the connection before the executable opens the file. Only the schema
    // is loaded, so the tables exist but hold no rows.
    livro::Database db = livro::Database::OpenFile(empty);
    db.ExecScript(ReadFile(LIVRO_SOURCE_DIR "/host/fiscal/schema.sql"));
  }
  // Run for both output kinds, since each must end without creating a file.
  for (const char* output : {"livro.pdf", "livro.txt"}) {
    const CliResult r =
        RunCli("print --db " + empty + " --from 01/01/2020 --to 31/01/2020 -o " + Path(output));
    EXPECT_EQ(r.status, 4) << r.err;
    EXPECT_NE(r.err.find("Nenhuma página foi impressa."), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(Path(output)));
  }
}

// The sample database is written by the program itself and must be printable as it comes, here
// over three months; the fixture database plays no part.
TEST_F(AppEndToEnd, SampleDatabaseIsWrittenAndPrints) {
  const std::string sample = Path("sample.db");
  ASSERT_EQ(RunCli("sample-db " + sample).status, 0);
  const CliResult r = RunCli("print --db " + sample + " --from 01/01/2020 --to 31/03/2020 -o " +
                             Path("sample.txt"));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(ReadFile(Path("sample.txt")).empty());
}

}  // namespace

// End-to-end runs of import-efd: files imported and printed, refusals, re-imports.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "cli_runner.h"
#include "host/db/database.h"
#include "support/database_dump.h"
#include "support/test_folder.h"

namespace fs = std::filesystem;

namespace {

// The name is not checked here, so a misspelt fixture shows up only as a failed command. The
// result goes into command strings that part their arguments at spaces.
std::string Fixture(const std::string& name) {
  return std::string(LIVRO_SOURCE_DIR) + "/tests/efd/fixtures/" + name;
}

/// What a printed book shows: items, totals, summary lines and ICMS to collect, as text.
struct Book {
  std::vector<std::string> items;  // CFOP codes of the items, in order
  std::map<std::string, std::string>
      totals;  // "Total Geral" → "contábil|base|imposto|isentas|outras"
  std::map<std::string, std::string> summary;  // line text → value
  std::vector<std::string> toCollect;          // "1º:  12/02/2024|100,00|34,00"
};

// Reads the trace as one JSON object per line and files each by its section number: 9 sets the
// kind of operation, 10 gives items and totals, 12 the ICMS to collect, 14 the summary. Other
// sections are passed over. A line that is not JSON, or lacks "params" or "section", throws and
// fails the test, while a missing parameter reads as empty text.
Book ReadBook(const std::string& tracePath) {
  Book book;
  std::istringstream in(ReadFile(tracePath));
  std::string origin;
  for (std::string line; std::getline(in, line);) {
    if (line.empty()) continue;
    const auto j = nlohmann::json::parse(line);
    const auto& p = j.at("params");
    const int section = j.at("section");
    // Held over from line to line: a total does not say which side it belongs to, so it takes the
    // last section 9 value seen. The order of the trace lines therefore matters.
    if (section == 9) origin = p.value("pTipoOp", "");
    if (section == 10) {
      const std::string code = p.value("pCodigoCFOP", "");
      // Three asterisks in place of a CFOP code mark a total row. A real code is an item, and a
      // row with an empty code is neither.
      if (code == "***") {
        // The key is the kind of operation plus the row's own text, so "Crédito" and "Total Geral"
        // give "Crédito Total Geral". Without the prefix the credit and debit totals would
        // overwrite each other.
        book.totals[origin + " " + p.value("pDescrCFOP", "")] =
            p.value("pValorContabil", "") + "|" + p.value("pBaseCalculo", "") + "|" +
            p.value("pValorImposto", "") + "|" + p.value("pIsentas", "") + "|" +
            p.value("pOutras", "");
      } else if (!code.empty()) {
        book.items.push_back(code);
      }
    }
    // Keyed by the whole printed text, number and spacing included, so an expected key must match
    // it exactly. If a text comes twice, the last value stays.
    if (section == 14) book.summary[p.value("pTexto", "")] = p.value("pValor", "");
    // Section 12 carries other rows too; the ordinal mark followed by a colon, as in "1º:", picks
    // out the ones with a due date. The search compares bytes, so this source and the trace must
    // both be UTF-8.
    if (section == 12 && p.value("pTexto", "").find("º:") != std::string::npos)
      book.toCollect.push_back(p.value("pTexto", "") + "|" + p.value("pValor1", "") + "|" +
                               p.value("pValor2", ""));
  }
  return book;
}

// Gives each test an empty folder and a database path inside it, then drives the program through
// its command line. Tests judge a run by its exit status, its two output streams, the trace of a
// print or the state of the database file.
class EfdImportEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = livro_test::FreshTestFolder("livro-efd-e2e");
    // Only a path: the file comes into being when a command or a test creates it, which lets tests
    // assert that it does not exist.
    db_ = (dir_ / "livro.db").string();
  }
  // googletest calls this even after a failed ASSERT in the test body, so a failing run leaves no
  // folder behind.
  void TearDown() override { fs::remove_all(dir_); }

  // Takes one or more full paths parted by spaces. The status is handed back unchecked, because
  // some callers expect a refusal.
  CliResult Import(const std::string& files) {
    return RunCli("import-efd --db " + db_ + " --regime 1 " + files);
  }
  Book Print(const std::string& from, const std::string& to) {
    const std::string trace = (dir_ / "trace.jsonl").string();
    const CliResult r = RunCli("print --db " + db_ + " --from " + from + " --to " + to + " -o " +
                               (dir_ / "livro.txt").string() + " --trace " + trace);
    // EXPECT and not ASSERT: the fatal form returns without a value, so it does not compile in a
    // function that returns a Book. After a failure the trace is still read.
    EXPECT_EQ(r.status, 0) << r.err;
    return ReadBook(trace);
  }

  fs::path dir_;
  std::string db_;
};

// One row of the table below. Items and ICMS to collect are compared whole, so an extra or missing
// entry fails; totals and summary need only list the entries of interest. Several names in "files"
// are imported by one command, in that order.
struct PrintCase {
  const char* files;
  const char* from;
  const char* to;
  std::vector<std::string> items;
  std::map<std::string, std::string> totals;
  std::map<std::string, std::string> summary;
  std::vector<std::string> toCollect;
};

TEST_F(EfdImportEndToEnd, ImportedFilesPrintTheirItemsTotalsSummaryAndIcmsToCollect) {
  const std::vector<PrintCase> cases = {
      {"plain_month.txt",
       "01/01/2024",
       "31/01/2024",
       {"1.102", "5.102", "6.102"},
       {{"Crédito Total Geral", "1.000,00|1.000,00|170,00|0,00|0,00"},
        {"Débito Total No Estado", "500,00|500,00|85,00|0,00|0,00"},
        {"Débito Total Outro Estado", "2.000,00|2.000,00|240,00|0,00|0,00"},
        {"Débito Total Geral", "2.500,00|2.500,00|325,00|0,00|0,00"}},
       {{"1.   Por saídas com débito do imposto", "325,00"},
        {"13.  Imposto a recolher", "155,00"},
        {"15.  Faturamento do período", "2.500,00"}},
       {"1º:  12/02/2024|155,00|0,00"}},
      {"cst_columns.txt",
       "01/01/2024",
       "31/01/2024",
       {"1.101", "2.102", "5.102", "5.401", "6.403", "7.101"},
       {{"Crédito Total No Estado", "1.100,00|1.000,00|170,00|0,00|100,00"},
        {"Crédito Total Outro Estado", "1.000,00|600,00|72,00|400,00|0,00"},
        {"Débito Total No Estado", "2.000,00|1.000,00|170,00|800,00|200,00"},
        {"Débito Total Outro Estado", "1.750,00|0,00|0,00|0,00|1.750,00"},
        {"Débito Total Exterior", "700,00|500,00|60,00|0,00|200,00"}},
       {{"14.  Saldo credor (crédito menos débito) a transportar para o período seguinte",
         "12,00"}},
       {}},
      {"ecf_utilities.txt",
       "01/01/2024",
       "31/01/2024",
       {"1.253", "2.352", "5.102", "5.405"},
       {{"Crédito Total Geral", "750,00|750,00|112,50|0,00|0,00"},
        {"Débito Total Geral", "970,00|720,00|122,40|0,00|250,00"}},
       {{"11.  Saldo devedor (débito menos crédito)", "9,90"}},
       {"1º:  12/02/2024|9,90|0,00"}},
      {"difal.txt",
       "01/01/2024",
       "31/01/2024",
       {"6.108"},
       {{"Débito Total Outro Estado", "1.000,00|1.000,00|120,00|0,00|0,00"}},
       {{"13.  Imposto a recolher", "120,00"}},
       {"1º:  12/02/2024|120,00|0,00"}},
      {"adjustments.txt",
       "01/01/2024",
       "31/01/2024",
       {"5.102", "5.401"},
       {{"Débito Total Geral", "1.100,00|1.100,00|187,00|0,00|0,00"}},
       {{"2.   Outros débitos", "25,00"},
        {"2.1. RS000001 - OUTRO DÉBITO DO PERÍODO", "25,00"},
        {"3.1. RS010002 - ESTORNO DE CRÉDITO DE ENTRADA", "10,00"},
        {"6.1. RS020003 - CRÉDITO PRESUMIDO", "15,00"},
        {"12.1.RS040004 - DEDUÇÃO PROGRAMA", "5,00"},
        {"13.1.Débitos especiais", "17,00"},
        {"13.  Imposto a recolher", "185,00"}},
       {"1º:  12/02/2024|100,00|34,00", "2º:  12/03/2024|85,00|0,00",
        "3º:  12/02/2024|17,00|0,00"}},
      {"latin1_crlf.txt",
       "01/01/2024",
       "31/01/2024",
       {"1.102"},
       {{"Crédito Total Geral", "200,00|200,00|34,00|0,00|0,00"}},
       {{"14.  Saldo credor (crédito menos débito) a transportar para o período seguinte",
         "34,00"}},
       {}},
      {"utf8_lf.txt",
       "01/01/2024",
       "31/01/2024",
       {"1.102"},
       {{"Crédito Total Geral", "200,00|200,00|34,00|0,00|0,00"}},
       {},
       {}},
      {"signed.txt",
       "01/01/2024",
       "31/01/2024",
       {"1.102", "5.102", "6.102"},
       {{"Débito Total Geral", "2.500,00|2.500,00|325,00|0,00|0,00"}},
       {{"13.  Imposto a recolher", "155,00"}},
       {"1º:  12/02/2024|155,00|0,00"}},
      {"old_layout.txt",
       "01/01/2010",
       "31/01/2010",
       {"6.102"},
       {{"Débito Total Outro Estado", "400,00|400,00|48,00|0,00|0,00"}},
       {{"13.  Imposto a recolher", "48,00"}},
       {}},
      // Perfil B, energy, transport, communication and NFCom: every analytic record.
      {"other_records.txt",
       "01/01/2024",
       "31/01/2024",
       {"5.102", "5.258", "5.303", "5.307", "5.357", "6.253"},
       {{"Débito Total Geral", "6.550,00|5.750,00|1.004,50|800,00|0,00"}},
       {{"1.   Por saídas com débito do imposto", "1.004,50"},
        {"13.  Imposto a recolher", "1.004,50"}},
       {"1º:  10/02/2024|1.004,50|0,00"}},
      // Another state's month with a late note and special debits.
      {"mg_late_special.txt",
       "01/03/2024",
       "31/03/2024",
       {"5.102", "6.102"},
       {{"Débito Total Geral", "1.500,00|1.500,00|210,00|0,00|0,00"}},
       {{"1.   Por saídas com débito do imposto", "120,00"},
        {"13.  Imposto a recolher", "120,00"},
        {"13.1.Débitos especiais", "118,03"}},
       {"1º:  09/04/2024|120,00|0,00", "2º:  09/04/2024|118,03|0,00"}},
      // The substitute file replaces the month imported before it.
      {"plain_month.txt substitute.txt",
       "01/01/2024",
       "31/01/2024",
       {"1.102", "5.102", "6.102"},
       {{"Débito Total No Estado", "300,00|300,00|51,00|0,00|0,00"},
        {"Débito Total Geral", "2.300,00|2.300,00|291,00|0,00|0,00"}},
       {{"13.  Imposto a recolher", "121,00"}},
       {"1º:  12/02/2024|121,00|0,00"}},
  };
  for (const PrintCase& c : cases) {
    SCOPED_TRACE(c.files);
    // Most cases use January 2024, so a database kept from the case before would mix its month
    // into this one. Removing a file that is not there is no error, which covers the first turn.
    fs::remove(db_);
    std::string files;
    std::istringstream names(c.files);
    // Splits the names at spaces and turns each into a full path, so "plain_month.txt
    // substitute.txt" becomes two arguments.
    for (std::string name; names >> name;) files += " " + Fixture(name);
    const CliResult imported = Import(files);
    // A failed ASSERT leaves the whole test, so the cases after this one do not run.
    ASSERT_EQ(imported.status, 0) << imported.err;
    // The company and establishment numbers in the import's report; both are 1 because the
    // database was just created.
    EXPECT_NE(imported.out.find("(1:1)"), std::string::npos) << imported.out;
    const Book book = Print(c.from, c.to);
    EXPECT_EQ(book.items, c.items);
    for (const auto& [name, values] : c.totals) {
      const auto it = book.totals.find(name);
      // Must be fatal: the next line reads through the iterator, which is invalid when the name
      // was not found. The message prints all the totals to show what was there instead.
      ASSERT_NE(it, book.totals.end()) << name << " in " << ::testing::PrintToString(book.totals);
      EXPECT_EQ(it->second, values) << name;
    }
    for (const auto& [text, value] : c.summary) {
      const auto it = book.summary.find(text);
      ASSERT_NE(it, book.summary.end()) << text << " in " << ::testing::PrintToString(book.summary);
      EXPECT_EQ(it->second, value) << text;
    }
    // An empty expected list is a check too: it says that no due date was printed.
    EXPECT_EQ(book.toCollect, c.toCollect);
  }
}

TEST_F(EfdImportEndToEnd, ImportedMonthsCheckCleanAndAnotherStatesPrintsWithTheDefaults) {
  struct CheckCase {
    const char* file;
    const char* from;
    const char* to;
  };
  const CheckCase cases[] = {
      {"plain_month.txt", "01/01/2024", "31/01/2024"},
      {"adjustments.txt", "01/01/2024", "31/01/2024"},
      {"other_records.txt", "01/01/2024", "31/01/2024"},
      // Special debits (line 13.1) collected in E116, a late note out of line 1.
      {"mg_late_special.txt", "01/03/2024", "31/03/2024"},
  };
  for (const CheckCase& c : cases) {
    SCOPED_TRACE(c.file);
    fs::remove(db_);
    ASSERT_EQ(Import(Fixture(c.file)).status, 0);
    const CliResult r = RunCli("check --db " + db_ + " --from " + c.from + " --to " + c.to);
    EXPECT_EQ(r.status, 0) << r.err;
    // The text is matched as well as the status, so a warning that left the status at zero would
    // still fail here.
    EXPECT_NE(r.out.find("nenhum erro, nenhum aviso"), std::string::npos) << r.out << r.err;
  }
  // An edited E110: the check names the line and both figures.
  fs::remove(db_);
  ASSERT_EQ(Import(Fixture("e110_edited.txt")).status, 0);
  const CliResult edited = RunCli("check --db " + db_ + " --from 01/01/2024 --to 31/01/2024");
  // The key in the message shows the date as 2024-01-01, though the range was given as 01/01/2024.
  // The exit status of this run is not asserted.
  EXPECT_NE(edited.out.find("aviso: APURACAOICMS (empresa 1, estab. 1, DATAINICIAL 2024-01-01, "
                            "CODIGO 1303): a linha tem 145,00, mas 1301 (saldo devedor) menos "
                            "1302 (deduções), quando positivo, dá 155,00."),
            std::string::npos)
      << edited.out << edited.err;
  // Drops the edited month, so that the print below sees a database made by a single import.
  fs::remove(db_);
  ASSERT_EQ(Import(Fixture("mg_late_special.txt")).status, 0);
  // The MG month, imported into a new file, prints with no option but the range: the new file
  // holds every state.
  const CliResult printed = RunCli("print --db " + db_ + " --from 01/03/2024 --to 31/03/2024 -o " +
                                   (dir_ / "mg.txt").string());
  EXPECT_EQ(printed.status, 0) << printed.err;
  EXPECT_TRUE(fs::exists(dir_ / "mg.txt"));
}

TEST_F(EfdImportEndToEnd, ANewDatabaseHoldsEveryStateAndAbroad) {
  // Returns the number of rows and, after the bar, how many of them have ESTADOBRASIL '0'. The
  // expected "28|1" is Brazil's 26 states and the Federal District, 27 in all, plus one row for
  // abroad. The result set is declared after the database it reads from, so it is destroyed first.
  auto states = [](const std::string& path) {
    livro::Database db = livro::Database::OpenFile(path);
    auto rows = ExecutarSQL(
        "select count(*), sum(case when ESTADOBRASIL = '0' then 1 else 0 "
        "end) from ESTADO",
        {}, true, false, -1, {}, &db, true);
    return rows->Fields(0).AsString() + "|" + rows->Fields(1).AsString();
  };
  const std::string imported = (dir_ / "importado.db").string();
  // Both ways of creating a database, an import into a new file and init-db, must fill the table
  // alike.
  ASSERT_EQ(RunCli("import-efd --db " + imported + " " + Fixture("mg_late_special.txt")).status, 0);
  EXPECT_EQ(states(imported), "28|1");
  const std::string initialized = (dir_ / "inicial.db").string();
  ASSERT_EQ(RunCli("init-db " + initialized).status, 0);
  EXPECT_EQ(states(initialized), "28|1");
  // init-db over a database that has them already keeps what is there.
  ASSERT_EQ(RunCli("init-db " + initialized).status, 0);
  EXPECT_EQ(states(initialized), "28|1");
}

TEST_F(EfdImportEndToEnd, ARefusedImportLeavesAnotherProgramsFileByteForByte) {
  {
    // The enclosing block ends this object's life before the file is read as bytes and handed to
    // the command.
    livro::Database other = livro::Database::OpenFile(db_);
    other.ExecScript(
        "CREATE TABLE CLIENTES (ID INTEGER PRIMARY KEY, NOME TEXT);"
        "INSERT INTO CLIENTES VALUES (1, 'ANA');");
  }
  // Taken once for the three refusals: the file is not rebuilt between them, so a change made by
  // one would show in the later turns too.
  const std::string before = ReadFile(db_);
  for (const char* file : {"wrong_9999.txt", "bad_date.txt", "ecf.txt"}) {
    SCOPED_TRACE(file);
    const CliResult r = Import(Fixture(file));
    EXPECT_EQ(r.status, 1);
    // Compared inside EXPECT_TRUE so that a failure prints the short message and not two binary
    // files.
    EXPECT_TRUE(ReadFile(db_) == before) << "the file changed";
  }
  // A refused import into a new file leaves no file.
  const std::string fresh = (dir_ / "novo.db").string();
  // Needs a path of its own, since db_ already holds the other program's table.
  EXPECT_EQ(RunCli("import-efd --db " + fresh + " " + Fixture("ecf.txt")).status, 1);
  EXPECT_FALSE(fs::exists(fresh));
}

TEST_F(EfdImportEndToEnd, ControlCharactersNeverReachTheTerminalRaw) {
  const CliResult r = Import(Fixture("control_chars.txt"));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err.find('\x1b'), std::string::npos);
  EXPECT_EQ(r.out.find('\x1b'), std::string::npos);
  // The doubled backslash makes this the printable text \x1b[31m, not the escape byte. Finding it
  // proves that the message was written, so the two checks above do not pass merely because
  // nothing was printed.
  EXPECT_NE(r.err.find("\\x1b[31m"), std::string::npos) << r.err;
}

TEST_F(EfdImportEndToEnd, TheSummaryLineNamesEstablishmentMonthRowsAndValue) {
  const CliResult r = Import(Fixture("plain_month.txt"));
  ASSERT_EQ(r.status, 0) << r.err;
  // The whole output is compared, so this one line must be all there is. The three entries are the
  // items 1.102, 5.102 and 6.102, and the value adds both sides: 1.000,00 of credit plus 2.500,00
  // of debit.
  EXPECT_EQ(r.out,
            "COMERCIAL EXEMPLO DO SUL LTDA (1:1) 01/2024: 3 lançamentos, valor contábil "
            "3.500,00\n");
  EXPECT_EQ(r.err, "");
}

// The message is the part after the file name and a comma; the test joins the two before searching
// the error output.
struct RefusalCase {
  const char* file;
  const char* message;
};

TEST_F(EfdImportEndToEnd, RefusedFilesExitOneWithTheErrorsAndTheDatabaseUnchanged) {
  // Puts a real month in the database first, so that there is something a refused import could
  // damage.
  ASSERT_EQ(Import(Fixture("plain_month.txt")).status, 0);
  const std::string before = DumpDatabaseFile(db_);
  const RefusalCase cases[] = {
      {"truncated.txt",
       "linha 14: o arquivo termina sem o registro 9999 (arquivo truncado ou "
       "assinatura colada sem o encerramento)"},
      {"wrong_9999.txt",
       "linha 47, registro 9999, campo QTD_LIN (2): o arquivo informa 99 "
       "linhas e tem 47"},
      {"bad_date.txt", "linha 14, registro C100, campo DT_E_S (11): data \"32012024\" inválida"},
      {"unknown_layout.txt", "linha 15, registro C190: leiaute desconhecido: 5 campos"},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.file);
    // A good file goes ahead of the bad one. On its own it would change January, from 155,00 to
    // 121,00 to collect, so an unchanged dump shows that one refused file holds back the whole
    // command.
    const CliResult r = Import(Fixture("substitute.txt") + " " + Fixture(c.file));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("importação recusada; o banco de dados não foi alterado"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find(std::string(c.file) + ", " + c.message), std::string::npos) << r.err;
    // Not even the good file gets its summary line, as nothing of it was kept.
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(DumpDatabaseFile(db_), before);
  }
  // A refused first run leaves no database file behind.
  const std::string fresh = (dir_ / "novo.db").string();
  EXPECT_EQ(RunCli("import-efd --db " + fresh + " " + Fixture("truncated.txt")).status, 1);
  EXPECT_FALSE(fs::exists(fresh));
}

TEST_F(EfdImportEndToEnd, ImportingTheSameMonthTwiceGivesTheSameDatabase) {
  ASSERT_EQ(Import(Fixture("adjustments.txt")).status, 0);
  // The dump is taken between the two imports. Rows added by the second run, and not put in place
  // of the first run's, would make the dumps differ.
  const std::string once = DumpDatabaseFile(db_);
  ASSERT_EQ(Import(Fixture("adjustments.txt")).status, 0);
  EXPECT_EQ(DumpDatabaseFile(db_), once);
}

TEST_F(EfdImportEndToEnd, AFolderImportsItsFilesInDateOrderAndVerboseListsSkippedRecords) {
  const fs::path folder = dir_ / "efd";
  fs::create_directories(folder);
  // Named so that name order and date order differ: the 2010 file must go first.
  fs::copy_file(Fixture("plain_month.txt"), folder / "a.txt");
  // The capital extension counts: 01/2010 can appear in the output only if this file is picked up.
  fs::copy_file(Fixture("old_layout.txt"), folder / "b.TXT");
  fs::copy_file(Fixture("plain_month.txt"), folder / "notes.csv");
  const CliResult r = RunCli("import-efd --verbose --db " + db_ + " " + folder.string());
  ASSERT_EQ(r.status, 0) << r.err;
  const auto first = r.out.find("01/2010");
  const auto second = r.out.find("01/2024");
  // Both positions must be known before they are compared: npos is the largest value, so a missing
  // second month would satisfy the less-than check.
  ASSERT_NE(first, std::string::npos) << r.out;
  ASSERT_NE(second, std::string::npos) << r.out;
  // The order of the report lines stands for the order of import.
  EXPECT_LT(first, second);
  EXPECT_NE(r.out.find("registros não lidos: C170 (1)"), std::string::npos) << r.out;
}

// Status 2 is for a command that cannot be run as given: a missing path, an unknown option value
// or no --db. Status 1, in the tests above, is for files that were read and refused.
TEST_F(EfdImportEndToEnd, BadUsageExitsTwo) {
  EXPECT_EQ(RunCli("import-efd --db " + db_ + " /nao/existe.txt").status, 2);
  EXPECT_EQ(
      RunCli("import-efd --db " + db_ + " --reduction-column nenhuma " + Fixture("plain_month.txt"))
          .status,
      2);
  EXPECT_EQ(RunCli("import-efd " + Fixture("plain_month.txt")).status, 2);
  // The first two commands named this path, and neither may create the file before its arguments
  // have been found good.
  EXPECT_FALSE(fs::exists(db_));
}

}  // namespace

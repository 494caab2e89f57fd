// End-to-end runs of import-xml: one small set of files per behaviour imported, its rows and
// printed book checked, the assessment consistent and the check clean; refusals leave the
// database as it was; importing again changes nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "cli_runner.h"
#include "host/db/database.h"
#include "support/database_dump.h"
#include "support/dfe_xml.h"
#include "support/test_folder.h"

namespace fs = std::filesystem;
using livro_test::XmlItem;
using livro_test::XmlNote;

namespace {

// The first four CNPJs repeat the ones in the ESTAB rows of kFixtureSql, which is how a document
// finds its establishment; change one in both places.
constexpr const char* kLoja = "12345678000195";     // 1:1, RS, regime normal
constexpr const char* kNorte = "12345678000276";    // 1:2, RS
constexpr const char* kSimples = "98765432000198";  // 2:1, Simples Nacional
constexpr const char* kSat = "11222333000181";      // 3:1, issues CF-e
// These last three CNPJs are absent from the fixture's ESTAB rows, so they stand for outside
// parties. A note between two of them belongs to no establishment, which the foreign note below
// relies on.
constexpr const char* kFornecedor = "33000167000101";
constexpr const char* kClienteSc = "22222222000191";
constexpr const char* kTransportadora = "44555666000177";

// Most values go in by position, without a column list, so the rows follow the column order of the
// tables that init-db creates. NewDatabase runs this right after init-db.
constexpr const char* kFixtureSql = R"sql(
INSERT INTO EMPRESA VALUES (1, 'COMERCIAL EXEMPLO LTDA', 'MARIA'), (2, 'MERCADO SIMPLES ME', 'JOSE'),
  (3, 'LOJA SAT LTDA', 'ANA');
INSERT INTO ESTAB VALUES
  (1, 1, 'LOJA CENTRO', 1, '12345678000195', '0961234567', '2019-01-01', NULL, 'RS', 'RUA A, 1', 'PORTO ALEGRE'),
  (1, 2, 'LOJA NORTE', 1, '12345678000276', '0967654321', '2019-01-01', NULL, 'RS', 'RUA B, 2', 'CANOAS'),
  (2, 1, 'MERCADO SIMPLES', 1, '98765432000198', '0961111111', '2019-01-01', NULL, 'RS', 'RUA C, 3', 'CANOAS'),
  (3, 1, 'LOJA SAT', 1, '11222333000181', '0962222222', '2019-01-01', NULL, 'RS', 'RUA D, 4', 'CANOAS');
INSERT INTO OPCAOICMSRS VALUES (1, 1, '2019-01-01', '1', 1, 1), (1, 2, '2019-01-01', '1', 1, 1),
  (2, 1, '2019-01-01', '1', 1, 1), (3, 1, '2019-01-01', '1', 1, 1);
)sql";

using Files = std::vector<std::pair<std::string, std::string>>;  // name → contents

// Amounts are integers in centavos and the rate is in hundredths of a percent: 100000 at 1700
// gives 100000 * 1700 / 10000 = 17000, that is 170,00 on 1.000,00. The division truncates, so pick
// values that divide evenly if the expected rows are to stay exact.
XmlItem Taxed(const char* cfop, std::int64_t value, int rate) {
  XmlItem i;
  i.cfop = cfop;
  i.vProd = value;
  i.vBC = value;
  i.pICMS = rate;
  i.vICMS = value * rate / 10000;
  return i;
}

// The base, rate and tax keep the defaults of XmlItem; the cases expect such an item to land in
// the exempt or the other column, depending on its group and code.
XmlItem Untaxed(const char* cfop, const char* group, const char* cst, std::int64_t value) {
  XmlItem i;
  i.cfop = cfop;
  i.group = group;
  i.cst = cst;
  i.vProd = value;
  return i;
}

// The emission date stays at the XmlNote default, which the expected rows show as 2024-01-10. An
// empty dest makes a note without a recipient's CNPJ, as the NFC-e case needs; with kNorte the
// same note also concerns establishment 1:2.
XmlNote Sale(long number, std::vector<XmlItem> items, const char* dest = "") {
  XmlNote n;
  n.nNF = number;
  n.emitCnpj = kLoja;
  n.destCnpj = dest;
  n.items = std::move(items);
  return n;
}

// The note is issued on the 18th and the goods arrive on the 20th; the expected rows carry
// 2024-01-20, so the two dates must differ to show which one is booked. Items are given with the
// supplier's exit CFOP, and the import turns it into an entry one.
XmlNote Purchase(long number, std::vector<XmlItem> items) {
  XmlNote n;
  n.nNF = number;
  n.emitCnpj = kFornecedor;
  n.destCnpj = kLoja;
  n.dhEmi = "2024-01-18T09:00:00-03:00";
  n.dhSaiEnt = "2024-01-20T14:00:00-03:00";
  n.items = std::move(items);
  return n;
}

/// What a printed book shows (from its trace).
struct Book {
  // CFOP codes as printed, with their dot ("5.102"), in the order of the trace.
  std::vector<std::string> items;
  // Keyed by origin and description, such as "Débito Total Geral"; the value joins the five
  // columns with bars: accounting value, base, tax, exempt, other. A key that comes again replaces
  // the earlier value.
  std::map<std::string, std::string> totals;
  std::map<std::string, std::string> summary;
  // Lines of section 12 whose text contains "º:", such as "1º:  12/02/2024|255,00|0,00"; other
  // lines of that section are dropped.
  std::vector<std::string> toCollect;
};

// Reads the trace as one JSON object per line. A section 9 line sets the origin that the section
// 10 lines after it belong to, so the order of lines matters. Optional parameters fall back to an
// empty string, while a line without "section" or "params" throws and fails the test.
Book ReadBook(const std::string& tracePath) {
  Book book;
  std::istringstream in(ReadFile(tracePath));
  std::string origin;
  for (std::string line; std::getline(in, line);) {
    if (line.empty()) continue;
    const auto j = nlohmann::json::parse(line);
    const auto& p = j.at("params");
    const int section = j.at("section");
    if (section == 9) origin = p.value("pTipoOp", "");
    // The code tells the kinds of line apart: "***" marks a total, an empty code is skipped and
    // anything else is a CFOP line.
    if (section == 10) {
      const std::string code = p.value("pCodigoCFOP", "");
      if (code == "***")
        book.totals[origin + " " + p.value("pDescrCFOP", "")] =
            p.value("pValorContabil", "") + "|" + p.value("pBaseCalculo", "") + "|" +
            p.value("pValorImposto", "") + "|" + p.value("pIsentas", "") + "|" +
            p.value("pOutras", "");
      else if (!code.empty())
        book.items.push_back(code);
    }
    if (section == 14) book.summary[p.value("pTexto", "")] = p.value("pValor", "");
    if (section == 12 && p.value("pTexto", "").find("º:") != std::string::npos)
      book.toCollect.push_back(p.value("pTexto", "") + "|" + p.value("pValor1", "") + "|" +
                               p.value("pValor2", ""));
  }
  return book;
}

// The cases fill these fields by position, so a new field goes at the end or needs a change in
// each case.
struct XmlCase {
  const char* name;
  // More than one entry means separate import-xml processes on the same database, for behaviour
  // that depends on what an earlier run stored.
  std::vector<Files> runs;             // the files of each import-xml run, in order
  // A command must end in "--db", because the test adds a space and the path after it.
  std::vector<std::string> setup;      // livro-icms commands before the runs (DB appended)
  // Company and establishment as single digits, "1:1"; the test reads characters 0 and 2.
  const char* establishment;           // printed and checked
  std::vector<std::string> rows;       // LCTOFIS of the establishment
  std::vector<std::string> documents;  // DOCFISCAL of the establishment: number|situation
  // Compared in part: the items must match exactly, totals and summary are checked just for the
  // entries named here, and an empty toCollect means it is not checked, not that nothing is due.
  Book book;
  std::vector<std::string> output;  // texts the last run prints
};

// Renders a row as one string so that a case can state it on one line. The state goes through
// coalesce because a NULL joined with || would turn the whole string NULL. Ordering by ID makes
// the expected rows follow the order in which they were numbered.
const char* kRowsSql =
    "select ORIGEM || '|' || CODIGOCFOP || '|' || DATALCTOFIS || '|' || printf('%.2f|%.2f|%.2f|"
    "%.2f|%.2f|%.2f|%.2f|%.2f|%.2f', VALORCONTABIL, BASEICMS, VALORICMS, ISENTASICMS, OUTRASICMS, "
    "BASEICMSST, VALORICMSST, VALORDIFAL, VALORFCP) || '|' || coalesce(SIGLAESTADO, '') from "
    "LCTOFIS where CODIGOEMPRESA = :E and CODIGOESTAB = :S order by ID";

// Opens the file anew on each call, so it sees what the command-line runs left on disk. It returns
// the first column alone, which is why the queries join their fields with bars; e and s fill the
// :E and :S parameters.
std::vector<std::string> Column(const std::string& db, const std::string& sql, int e, int s) {
  livro::Database d = livro::Database::OpenFile(db);
  std::vector<std::string> out;
  for (const auto& row : StoredRows(d, sql, {e, s})) out.push_back(row[0].AsString());
  return out;
}

// SetUp prepares an empty folder and the database path but no database: a test calls NewDatabase
// first, and again for each case when it loops over several.
class XmlImportEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = livro_test::FreshTestFolder("livro-xml-e2e");
    db_ = (dir_ / "livro.db").string();
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Starts from nothing by deleting the previous case's file. It returns void because ASSERT_EQ
  // requires that, and a failed init-db skips the fixture rows.
  void NewDatabase() {
    fs::remove(db_);
    ASSERT_EQ(RunCli("init-db " + db_).status, 0);
    livro::Database::OpenFile(db_).ExecScript(kFixtureSql);
  }

  // Writes the files under a new folder of the run and answers their paths.
  std::string Write(const Files& files, int run) {
    // The folder depends on the run number alone, so writing the same run again replaces the same
    // paths. Different numbers keep the files of one test apart.
    const fs::path folder = dir_ / ("run" + std::to_string(run));
    fs::create_directories(folder);
    std::string paths;
    for (const auto& [name, contents] : files) {
      // This test comes before the one for the ".zip" ending, so a member that is itself an
      // archive, such as "notas.zip/2024/01/interna.zip", is not written as a file of its own.
      if (name.find(".zip/") != std::string::npos) continue;  // a member of the archive before it
      const fs::path path = folder / name;
      fs::create_directories(path.parent_path());
      if (name.size() > 4 && name.substr(name.size() - 4) == ".zip") {
        // "x.zip" holds the members given as "x.zip/member" after it in the list.
        Files members;
        // rfind at position 0 is a prefix test. With the slash added, the archive's own entry does
        // not match, and "notas.zip/2024/01/a.xml" becomes the member "2024/01/a.xml". The
        // contents given for the archive entry itself are ignored.
        for (const auto& [other, bytes] : files)
          if (other.rfind(name + "/", 0) == 0)
            members.emplace_back(other.substr(name.size() + 1), bytes);
        livro_test::WriteZip(path.string(), members);
      } else {
        // Binary mode keeps line ends and Latin-1 bytes as given. The unnamed stream closes at the
        // end of the statement, so the file is complete before the import reads it.
        std::ofstream(path, std::ios::binary) << contents;
      }
      // Each path gets a leading space, which lets Import append the list directly to its command.
      paths += " " + path.string();
    }
    return paths;
  }

  // Nothing is inserted between the parts, so both extra and paths must begin with a space, as in
  // " --establishment 1:1".
  CliResult Import(const std::string& paths, const std::string& extra = "") {
    return RunCli("import-xml --db " + db_ + extra + paths);
  }

  // The period is fixed to January 2024, so documents of the cases must fall in it. The book and
  // the trace reuse the same two files from case to case. A failed print is recorded with EXPECT,
  // since ASSERT cannot be used in a function that returns a value.
  Book Print(const std::string& establishment) {
    const std::string trace = (dir_ / "trace.jsonl").string();
    const CliResult r = RunCli("print --db " + db_ + " --establishment " + establishment +
                               " --from 01/01/2024 --to 31/01/2024 -o " +
                               (dir_ / "livro.txt").string() + " --trace " + trace);
    EXPECT_EQ(r.status, 0) << r.err;
    return ReadBook(trace);
  }

  fs::path dir_;
  std::string db_;
};

TEST_F(XmlImportEndToEnd, EachBehaviourImportsPrintsAndChecksClean) {
  // 1.000,00 at 12% gives 120,00 of tax; the 50,00 and 20,00 set below must reach VALORDIFAL and
  // VALORFCP without changing the accounting value.
  XmlNote interstate = Sale(20, {Taxed("6108", 100000, 1200)}, kClienteSc);
  interstate.destUf = "SC";
  interstate.items[0].vICMSUFDest = 5000;
  interstate.items[0].vFCPUFDest = 2000;

  // The numbers agree with each other: 17% of the 1.400,00 ST base is 238,00, less the item's own
  // 170,00 leaves 68,00. The expected row adds that to the accounting value (1068.00) and shows it
  // under other as well as in the ST column.
  XmlItem st = Taxed("5401", 100000, 1700);
  st.group = "ICMS10";
  st.cst = "10";
  st.vBCST = 140000;
  st.vICMSST = 6800;

  // The credit of 7,68 must not show up as tax: the expected row has zero base and tax, with the
  // full 300.00 under other.
  XmlItem sn101 = Untaxed("5102", "ICMSSN101", "101", 30000);
  sn101.vCredICMSSN = 768;
  XmlNote simples = Sale(40,
                         {sn101, Untaxed("5102", "ICMSSN102", "102", 20000),
                          Untaxed("5405", "ICMSSN500", "500", 10000)},
                         kClienteSc);
  // Sale puts kLoja as the issuer, so the issuer is replaced here before the XML is built; the
  // case then checks establishment 2:1.
  simples.emitCnpj = kSimples;
  simples.crt = 1;

  // Model 65 without a recipient. The case expects one row per note, not a sum for the day: 17,00
  // + 8,50 + 5,10 make the 30,60 of the total.
  auto nfce = [](long n, std::int64_t value) {
    XmlNote x = Sale(n, {Taxed("5102", value, 1700)});
    x.mod = 65;
    return x;
  };

  // Bought under 5405 and expected as 1403 with its value under other, next to an ordinary 5102
  // that becomes 1102.
  XmlItem stBought = Untaxed("5405", "ICMS60", "60", 10000);

  // An outside carrier issues it and kLoja is remCnpj, so the freight is expected as an entry of
  // 1:1: 5353 becomes 1353, with 12% of 300,00 = 36,00 as credit.
  livro_test::XmlCte cte;
  cte.nCT = 77;
  cte.emitCnpj = kTransportadora;
  cte.remCnpj = kLoja;
  cte.destCnpj = kClienteSc;
  cte.destUf = "SC";
  cte.cfop = "5353";
  cte.vTPrest = 30000;
  cte.vBC = 30000;
  cte.pICMS = 1200;
  cte.vICMS = 3600;

  auto cfe = [](long n, std::vector<XmlItem> items) {
    livro_test::XmlCfe c;
    c.nCFe = n;
    c.emitCnpj = kSat;
    c.items = std::move(items);
    return c;
  };
  // At 18%, 100,00 gives 18,00. The first receipt has this item and the exempt one, the second
  // just this one, hence 250,00 in total with 200,00 of base, 36,00 of tax and 50,00 exempt.
  XmlItem cfeTaxed = Taxed("5102", 10000, 1800);
  XmlItem cfeExempt = Untaxed("5102", "ICMS40", "40", 5000);

  // These two notes serve several cases below, so changing a number or amount here changes the
  // expectations of all of them.
  const XmlNote cancelled = Sale(60, {Taxed("5102", 100000, 1700)}, kClienteSc);
  const XmlNote kept = Sale(61, {Taxed("5102", 20000, 1700)}, kClienteSc);
  // The event refers to its note through the access key, so it must be computed from the same note
  // that a.xml is written from.
  const std::string cancelEvent = livro_test::CancelEventXml(livro_test::NoteKey(cancelled), kLoja,
                                                             "2024-01-11T10:00:00-03:00");
  // The three cancellation cases share this result: whichever arrives first, note or event, and in
  // one run or two, just the kept note's 200,00 and its 34,00 of tax are printed.
  const Book cancelBook{
      {"5.102"}, {{"Débito Total Geral", "200,00|200,00|34,00|0,00|0,00"}}, {}, {}};
  const std::vector<std::string> cancelRows = {
      "B|5102|2024-01-10|200.00|200.00|34.00|0.00|0.00|0.00|0.00|0.00|0.00|RS"};
  // The cancelled note stays among the documents with situation 02, although it has no row in
  // LCTOFIS.
  const std::vector<std::string> cancelDocs = {"60|02", "61|00"};

  // Travels in an archive inside another archive. Its 100,00 on top of the kept note's 200,00
  // gives the 300,00 and 51,00 that show the inner archive was read.
  const XmlNote nested = Sale(62, {Taxed("5102", 10000, 1700)}, kClienteSc);
  // Written beside the run folders, so no import picks it up directly; the case embeds its bytes
  // as a member of notas.zip.
  const std::string innerZip = (dir_ / "interna.zip").string();
  livro_test::WriteZip(innerZip, {{"b.xml", livro_test::NfeXml(nested)}});

  // Rows come from SQL with a decimal point, while the book and the output use the printed form
  // with a comma. The first case shows the grouping: two taxed 5102 items become one row of
  // 1500.00 with 255.00 of tax, and the exempt one gets its own. In the CSOSN case two untaxed
  // 5102 items with different codes stay apart.
  const std::vector<XmlCase> cases = {
      {"sale inside RS",
       {{{"venda.xml",
          livro_test::NfeXml(Sale(10,
                                  {Taxed("5102", 100000, 1700), Taxed("5102", 50000, 1700),
                                   Untaxed("5102", "ICMS40", "40", 20000)},
                                  kNorte))}}},
       {},
       "1:1",
       {"B|5102|2024-01-10|1500.00|1500.00|255.00|0.00|0.00|0.00|0.00|0.00|0.00|RS",
        "B|5102|2024-01-10|200.00|0.00|0.00|200.00|0.00|0.00|0.00|0.00|0.00|RS"},
       {"10|00"},
       {{"5.102"},
        {{"Débito Total Geral", "1.700,00|1.500,00|255,00|200,00|0,00"}},
        {{"1.   Por saídas com débito do imposto", "255,00"},
         {"13.  Imposto a recolher", "255,00"}},
        {"1º:  12/02/2024|255,00|0,00"}},
       {"LOJA CENTRO (1:1) 01/2024: 1 documento, 3 itens, 0 cancelados, valor total 1.700,00",
        "LOJA NORTE (1:2) 01/2024: 1 documento, 3 itens, 0 cancelados, valor total 1.700,00"}},
      {"interstate sale with DIFAL and FCP",
       {{{"difal.xml", livro_test::NfeXml(interstate)}}},
       {},
       "1:1",
       {"B|6108|2024-01-10|1000.00|1000.00|120.00|0.00|0.00|0.00|0.00|50.00|20.00|SC"},
       {"20|00"},
       {{"6.108"}, {{"Débito Total Outro Estado", "1.000,00|1.000,00|120,00|0,00|0,00"}}, {}, {}},
       {}},
      {"sale with ST",
       {{{"st.xml", livro_test::NfeXml(Sale(30, {st}, kNorte))}}},
       {},
       "1:1",
       {"B|5401|2024-01-10|1068.00|1000.00|170.00|0.00|68.00|1400.00|68.00|0.00|0.00|RS"},
       {"30|00"},
       {{"5.401"},
        {{"Débito Total Geral", "1.068,00|1.000,00|170,00|0,00|68,00"}},
        {{"13.  Imposto a recolher", "170,00"}},
        {"1º:  12/02/2024|170,00|68,00"}},
       {}},
      {"Simples Nacional issuer's CSOSN items",
       {{{"simples.xml", livro_test::NfeXml(simples)}}},
       {},
       "2:1",
       {"B|5102|2024-01-10|300.00|0.00|0.00|0.00|300.00|0.00|0.00|0.00|0.00|RS",
        "B|5102|2024-01-10|200.00|0.00|0.00|0.00|200.00|0.00|0.00|0.00|0.00|RS",
        "B|5405|2024-01-10|100.00|0.00|0.00|0.00|100.00|0.00|0.00|0.00|0.00|RS"},
       {"40|00"},
       {{"5.102", "5.405"},
        {{"Débito Total Geral", "600,00|0,00|0,00|0,00|600,00"}},
        {{"1.   Por saídas com débito do imposto", "0,00"}, {"13.  Imposto a recolher", "0,00"}},
        {}},
       {}},
      {"an NFC-e day",
       {{{"nfce/1.xml", livro_test::NfeXml(nfce(1, 10000))},
         {"nfce/2.xml", livro_test::NfeXml(nfce(2, 5000))},
         {"nfce/3.xml", livro_test::NfeXml(nfce(3, 3000))}}},
       {},
       "1:1",
       {"B|5102|2024-01-10|100.00|100.00|17.00|0.00|0.00|0.00|0.00|0.00|0.00|RS",
        "B|5102|2024-01-10|50.00|50.00|8.50|0.00|0.00|0.00|0.00|0.00|0.00|RS",
        "B|5102|2024-01-10|30.00|30.00|5.10|0.00|0.00|0.00|0.00|0.00|0.00|RS"},
       {"1|00", "2|00", "3|00"},
       {{"5.102"}, {{"Débito Total Geral", "180,00|180,00|30,60|0,00|0,00"}}, {}, {}},
       {"LOJA CENTRO (1:1) 01/2024: 3 documentos, 3 itens, 0 cancelados, valor total 180,00"}},
      {"a purchase converted by the standard rule",
       {{{"compra.xml",
          livro_test::NfeXml(Purchase(50, {Taxed("5102", 100000, 1700), stBought}))}}},
       {},
       "1:1",
       {"A|1102|2024-01-20|1000.00|1000.00|170.00|0.00|0.00|0.00|0.00|0.00|0.00|RS",
        "A|1403|2024-01-20|100.00|0.00|0.00|0.00|100.00|0.00|0.00|0.00|0.00|RS"},
       {"50|00"},
       {{"1.102", "1.403"},
        {{"Crédito Total Geral", "1.100,00|1.000,00|170,00|0,00|100,00"}},
        {{"5.   Por entradas com crédito do imposto", "170,00"},
         {"14.  Saldo credor (crédito menos débito) a transportar para o período seguinte",
          "170,00"}},
        {}},
       {}},
      {"a purchase converted by the company's table",
       {{{"compra.xml", livro_test::NfeXml(Purchase(51, {Taxed("5102", 100000, 1700)}))}}},
       {"cfop-map set --company 1 5102 1556 --db"},
       "1:1",
       {"A|1556|2024-01-20|1000.00|1000.00|170.00|0.00|0.00|0.00|0.00|0.00|0.00|RS"},
       {"51|00"},
       {{"1.556"}, {{"Crédito Total Geral", "1.000,00|1.000,00|170,00|0,00|0,00"}}, {}, {}},
       {}},
      {"a CT-e taken as an entry",
       {{{"frete.xml", livro_test::CteXml(cte)}}},
       {},
       "1:1",
       {"A|1353|2024-01-12|300.00|300.00|36.00|0.00|0.00|0.00|0.00|0.00|0.00|RS"},
       {"77|00"},
       {{"1.353"}, {{"Crédito Total Geral", "300,00|300,00|36,00|0,00|0,00"}}, {}, {}},
       {}},
      {"a CF-e day",
       {{{"cfe1.xml", livro_test::CfeXml(cfe(1, {cfeTaxed, cfeExempt}))},
         {"cfe2.xml", livro_test::CfeXml(cfe(2, {cfeTaxed}))}}},
       {},
       "3:1",
       {"B|5102|2024-01-15|100.00|100.00|18.00|0.00|0.00|0.00|0.00|0.00|0.00|SP",
        "B|5102|2024-01-15|50.00|0.00|0.00|50.00|0.00|0.00|0.00|0.00|0.00|SP",
        "B|5102|2024-01-15|100.00|100.00|18.00|0.00|0.00|0.00|0.00|0.00|0.00|SP"},
       {"1|00", "2|00"},
       {{"5.102"}, {{"Débito Total Geral", "250,00|200,00|36,00|50,00|0,00"}}, {}, {}},
       {}},
      {"a note and its cancellation in one run",
       {{{"a.xml", livro_test::NfeXml(cancelled)},
         {"b.xml", livro_test::NfeXml(kept)},
         {"c.xml", cancelEvent}}},
       {},
       "1:1",
       cancelRows,
       cancelDocs,
       cancelBook,
       {"LOJA CENTRO (1:1) 01/2024: 2 documentos, 1 item, 1 cancelado, valor total 200,00"}},
      {"the cancellation before its note",
       {{{"c.xml", cancelEvent}},
        {{"a.xml", livro_test::NfeXml(cancelled)}, {"b.xml", livro_test::NfeXml(kept)}}},
       {},
       "1:1",
       cancelRows,
       cancelDocs,
       cancelBook,
       {"LOJA CENTRO (1:1) 01/2024: 2 documentos, 1 item, 1 cancelado, valor total 200,00"}},
      {"the cancellation in a later run",
       {{{"a.xml", livro_test::NfeXml(cancelled)}, {"b.xml", livro_test::NfeXml(kept)}},
        {{"c.xml", cancelEvent}}},
       {},
       "1:1",
       cancelRows,
       cancelDocs,
       cancelBook,
       {"LOJA CENTRO (1:1) 01/2024: 0 documentos, 0 itens, 1 cancelado, valor total 0,00"}},
      {"the same key twice",
       {{{"a.xml", livro_test::NfeXml(kept)}, {"copia/a.xml", livro_test::NfeXml(kept)}},
        {{"a.xml", livro_test::NfeXml(kept)}}},
       {},
       "1:1",
       cancelRows,
       {"61|00"},
       cancelBook,
       {"1 arquivo XML lido, 1 já importado"}},
      {"a .zip",
       {{{"notas.zip", ""},
         {"notas.zip/2024/01/a.xml", livro_test::NfeXml(kept)},
         {"notas.zip/2024/01/a.pdf", "%PDF-1.4 DANFE"},
         {"notas.zip/2024/01/interna.zip", ReadFile(innerZip)}}},
       {},
       "1:1",
       {cancelRows[0], "B|5102|2024-01-10|100.00|100.00|17.00|0.00|0.00|0.00|0.00|0.00|0.00|RS"},
       {"61|00", "62|00"},
       {{"5.102"}, {{"Débito Total Geral", "300,00|300,00|51,00|0,00|0,00"}}, {}, {}},
       {"2 arquivos XML lidos"}},
  };
  // All cases share one test and one folder; the trace names the case in any failure below it.
  for (const XmlCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Comes before the setup commands because they store their settings in this database.
    NewDatabase();
    for (const std::string& command : c.setup) {
      const CliResult r = RunCli(command + " " + db_);
      ASSERT_EQ(r.status, 0) << command << "\n" << r.err;
    }
    CliResult last;
    // The index also names the folder, so the second pass below can write the same paths. Just the
    // last result is kept, as c.output describes the final run.
    for (std::size_t run = 0; run < c.runs.size(); ++run) {
      last = Import(Write(c.runs[run], static_cast<int>(run)));
      // A fatal check: the later steps of a case build on this run, and a failure ends the
      // remaining cases too.
      ASSERT_EQ(last.status, 0) << last.err;
    }
    for (const std::string& text : c.output)
      EXPECT_NE(last.out.find(text), std::string::npos) << text << "\n" << last.out;
    // Subtracting '0' turns the digit into its number: "3:1" gives 3 and 1.
    const int e = c.establishment[0] - '0';
    const int s = c.establishment[2] - '0';
    // Compares whole lists, so an extra, missing or reordered row fails as well as a wrong amount.
    EXPECT_EQ(Column(db_, kRowsSql, e, s), c.rows);
    EXPECT_EQ(Column(db_,
                     "select NUMERO || '|' || SITUACAO from DOCFISCAL where CODIGOEMPRESA = :E "
                     "and CODIGOESTAB = :S order by NUMERO",
                     e, s),
              c.documents);
    const Book book = Print(c.establishment);
    EXPECT_EQ(book.items, c.book.items);
    // Loops over the expected entries, so a total the book prints but the case does not name goes
    // unchecked. The fatal check on the iterator guards the dereference after it.
    for (const auto& [name, values] : c.book.totals) {
      const auto it = book.totals.find(name);
      ASSERT_NE(it, book.totals.end()) << name;
      EXPECT_EQ(it->second, values) << name;
    }
    for (const auto& [text, value] : c.book.summary) {
      const auto it = book.summary.find(text);
      ASSERT_NE(it, book.summary.end()) << text;
      EXPECT_EQ(it->second, value) << text;
    }
    if (!c.book.toCollect.empty()) {
      EXPECT_EQ(book.toCollect, c.book.toCollect);
    }
    // Exit 0 is not enough for this test: the output must also say that there are neither errors
    // nor warnings.
    const CliResult check = RunCli("check --db " + db_ + " --establishment " + c.establishment +
                                   " --from 01/01/2024 --to 31/01/2024");
    EXPECT_EQ(check.status, 0) << check.out << check.err;
    EXPECT_NE(check.out.find("nenhum erro"), std::string::npos) << check.out;
    EXPECT_NE(check.out.find("nenhum aviso"), std::string::npos) << check.out;
    // The same files again: the same database.
    const std::string before = DumpDatabaseFile(db_);
    // Repeats the runs in their original order and under the same paths. With the event imported
    // before its note, this also proves that a late repeat of either does not undo the
    // cancellation.
    for (std::size_t run = 0; run < c.runs.size(); ++run)
      ASSERT_EQ(Import(Write(c.runs[run], static_cast<int>(run))).status, 0);
    // The whole dump is compared, not just the rows of the case, so a change in any dumped table
    // shows.
    EXPECT_EQ(DumpDatabaseFile(db_), before);
  }
}

// One import run per case, on a database that already holds a note.
struct RefusedCase {
  const char* name;
  Files files;
  // Each text must be found in the same error output, which proves that the run goes on collecting
  // problems after the first.
  std::vector<std::string> messages;  // on standard error
};

// A refused run: exit 1, every problem named, and the database as it was before.
TEST_F(XmlImportEndToEnd, ARefusedRunNamesEveryProblemAndLeavesTheDatabaseUnchanged) {
  // A valid note packed next to the malformed one; it must not be stored either, since a run is
  // accepted or refused as a whole.
  const std::string good = livro_test::NfeXml(Sale(70, {Taxed("5102", 10000, 1700)}));
  std::string truncated = livro_test::NfeXml(Sale(71, {Taxed("5102", 10000, 1700)}));
  // The opening tag has 15 characters, so 25 more of the item's content are kept before the cut.
  // Closing det and infNFe afterwards leaves other elements open, which makes the XML malformed.
  // The find must succeed, so the tag has to match what NfeXml writes.
  truncated = truncated.substr(0, truncated.find("<det nItem=\"1\">") + 40) + "</det></infNFe>";
  XmlNote tampered = Sale(72, {Taxed("5102", 10000, 1700)});
  std::string tamperedXml = livro_test::NfeXml(tampered);
  const std::string number = "<nNF>72</nNF>";
  // Changes the number in the body after the key was formed: the key still says 72 and the
  // document says 73. The text must occur as written, because replace throws when given npos.
  tamperedXml.replace(tamperedXml.find(number), number.size(), "<nNF>73</nNF>");
  const std::string key = livro_test::NoteKey(tampered);
  std::string badDigit = livro_test::NfeXml(Sale(74, {Taxed("5102", 10000, 1700)}));
  // Built from a note without items, which works because the key does not depend on them.
  const std::string key74 = livro_test::NoteKey(Sale(74, {}));
  std::string wrong74 = key74;
  // Moves the last digit on by one, with 9 going to 0, so the result is a digit that differs from
  // the right one.
  wrong74.back() = wrong74.back() == '9' ? '0' : static_cast<char>(wrong74.back() + 1);
  // Replaces the key wherever the XML repeats it, so that the copies agree and the check digit is
  // the one thing wrong. The search restarts from the beginning and ends once no correct key is
  // left.
  for (std::size_t at = badDigit.find(key74); at != std::string::npos; at = badDigit.find(key74))
    badDigit.replace(at, key74.size(), wrong74);

  // The CFOP counts add up over both files: 5929 occurs twice in note 80 and once in note 81,
  // giving 3 items in 2 documents, and 6667 once. The 5102 item can be converted and is not
  // reported.
  const std::vector<RefusedCase> cases = {
      {"a malformed file inside a .zip",
       {{"notas.zip", ""}, {"notas.zip/boa.xml", good}, {"notas.zip/pasta/ruim.xml", truncated}},
       {"notas.zip:pasta/ruim.xml, linha ", ", elemento ", "XML malformado"}},
      {"an unconvertible CFOP",
       {{"a.xml",
         livro_test::NfeXml(Purchase(80, {Taxed("5929", 10000, 1700), Taxed("5929", 500, 1700),
                                          Taxed("5102", 100, 1700)}))},
        {"b.xml",
         livro_test::NfeXml(Purchase(81, {Taxed("5929", 10000, 1700), Taxed("6667", 100, 1200)}))}},
       {"CFOP 5929 sem conversão para entrada: 3 itens em 2 documentos",
        "CFOP 6667 sem conversão para entrada: 1 item em 1 documento"}},
      {"a key that does not match the document",
       {{"a.xml", tamperedXml}},
       {"a.xml, linha 4, elemento infNFe: chave de acesso não confere: o número na chave é "
        "000000072, no documento é 000000073"}},
      {"a key with a wrong check digit",
       {{"a.xml", badDigit}},
       {"chave de acesso não confere: o dígito verificador da chave " + wrong74}},
  };
  for (const RefusedCase& c : cases) {
    SCOPED_TRACE(c.name);
    NewDatabase();
    // Puts a note in first, so that "unchanged" is tested against real content and not an empty
    // database. Run number 9 keeps its file away from those of run 0.
    ASSERT_EQ(
        Import(Write({{"antes.xml", livro_test::NfeXml(Sale(1, {Taxed("5102", 100, 1700)}))}}, 9))
            .status,
        0);
    const std::string before = DumpDatabaseFile(db_);
    const CliResult r = Import(Write(c.files, 0));
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("importação recusada; o banco de dados não foi alterado"),
              std::string::npos)
        << r.err;
    for (const std::string& text : c.messages)
      EXPECT_NE(r.err.find(text), std::string::npos) << text << "\n" << r.err;
    // Nothing may reach standard output, so a refused run cannot be mistaken for a partial import.
    EXPECT_EQ(r.out, "");
    // Covers the valid parts too: neither boa.xml nor the convertible item of note 80 may leave a
    // trace.
    EXPECT_EQ(DumpDatabaseFile(db_), before);
  }
}

// Documents that are not imported, each reported, beside one that is.
TEST_F(XmlImportEndToEnd, DocumentsWithoutLegalValueAreReportedNotImported) {
  NewDatabase();
  // The notes here differ from an ordinary sale in one respect each, so a message can be tied to
  // its cause; the numbers 90 to 96 identify them in the output.
  XmlNote test = Sale(90, {Taxed("5102", 10000, 1700)});
  test.tpAmb = 2;
  XmlNote unsigned_ = Sale(91, {Taxed("5102", 10000, 1700)});
  unsigned_.cStat = 0;
  XmlNote rejected = Sale(92, {Taxed("5102", 10000, 1700)});
  rejected.cStat = 539;
  XmlNote off = Sale(93, {Taxed("5102", 10000, 1700)});
  // 123,45 against items that sum to 100,00; the warning must quote both.
  off.vNF = 12345;
  XmlNote denied = Sale(94, {Taxed("5102", 10000, 1700)});
  // Unlike 539 above, this one is stored: the last check expects it in DOCFISCAL with situation 04
  // and no row in LCTOFIS.
  denied.cStat = 302;
  XmlNote foreign = Sale(95, {Taxed("5102", 10000, 1700)});
  // Neither side is in the fixture, so the note is counted as having no establishment and is not
  // among the five not imported.
  foreign.emitCnpj = kFornecedor;
  foreign.destCnpj = kClienteSc;
  XmlNote latin1 = Sale(96, {Taxed("5102", 10000, 1700)});
  latin1.encoding = "ISO-8859-1";
  // Ç and Ã as single Latin-1 bytes, which are not valid UTF-8 in this order, so reading them
  // depends on the declared encoding. This is the one ordinary import of the run.
  latin1.xNomeEmit = "CONSTRU\xC7\xC3O";
  const CliResult r = Import(Write({{"test.xml", livro_test::NfeXml(test)},
                                    {"unsigned.xml", livro_test::NfeXml(unsigned_)},
                                    {"rejected.xml", livro_test::NfeXml(rejected)},
                                    {"off.xml", livro_test::NfeXml(off)},
                                    {"denied.xml", livro_test::NfeXml(denied)},
                                    {"foreign.xml", livro_test::NfeXml(foreign)},
                                    {"latin1.xml", livro_test::NfeXml(latin1)},
                                    {"leia-me.xml", "<?xml version=\"1.0\"?><resNFe/>"}},
                                   0));
  // Skipped documents do not fail the run; they are reported on standard error with exit 0.
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char* text :
       {"test.xml: NF-e série 1 nº 90", "ambiente de homologação (tpAmb 2)",
        "unsigned.xml: NF-e série 1 nº 91", "sem protocolo de autorização",
        "rejected.xml: NF-e série 1 nº 92", "situação 539", "off.xml: NF-e série 1 nº 93",
        "os itens somam 100,00 e o total do documento é 123,45", "denied.xml: NF-e série 1 nº 94",
        "uso denegado (situação 302)", "leia-me.xml: elemento raiz resNFe"})
    EXPECT_NE(r.err.find(text), std::string::npos) << text << "\n" << r.err;
  // The eight files split into one without establishment, five not imported (test, unsigned,
  // rejected, off and leia-me) and two stored (denied and latin1).
  EXPECT_NE(
      r.out.find("8 arquivos XML lidos, 1 sem estabelecimento do banco de dados, 5 não importados"),
      std::string::npos)
      << r.out;
  // IDINICIAL is NULL for the denied note, shown as 0, while the imported one points to its first
  // row, 1.
  EXPECT_EQ(
      Column(db_,
             "select NUMERO || '|' || SITUACAO || '|' || coalesce(IDINICIAL, 0) from DOCFISCAL "
             "where CODIGOEMPRESA = :E and CODIGOESTAB = :S order by NUMERO",
             1, 1),
      (std::vector<std::string>{"94|04|0", "96|00|1"}));
}

// The conversion table from a CSV, the due day, and the assessment over months: the credit of
// January carried into February, a month assessed otherwise kept as it was.
TEST_F(XmlImportEndToEnd, TheCompanysSettingsAndTheAssessmentOverMonths) {
  NewDatabase();
  const std::string csv = (dir_ / "tabela.csv").string();
  // Mixes the accepted forms in one file: a header line, a semicolon with LF, a semicolon with
  // CRLF, and quoted values with a comma. The show command prints them in one uniform form.
  std::ofstream(csv) << "ORIGEM;DESTINO\n5102;1556\r\n\"6102\",\"2556\"\n";
  const CliResult imported = RunCli("cfop-map import --db " + db_ + " --company 1 " + csv);
  ASSERT_EQ(imported.status, 0) << imported.err;
  EXPECT_EQ(RunCli("cfop-map show --db " + db_ + " --company 1").out, "5102;1556\n6102;2556\n");
  std::ofstream(csv) << "5102;1102\n5102;5102\nabc;1102\n";
  const CliResult refused = RunCli("cfop-map import --db " + db_ + " --company 1 " + csv);
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("tabela.csv, linha 2: CFOP de destino \"5102\" não é de entrada"),
            std::string::npos)
      << refused.err;
  EXPECT_NE(refused.err.find("tabela.csv, linha 3: CFOP de origem \"abc\" não é de saída"),
            std::string::npos)
      << refused.err;
  // The same table as before: the valid first line of the refused file was not applied.
  EXPECT_EQ(RunCli("cfop-map show --db " + db_ + " --company 1").out, "5102;1556\n6102;2556\n");
  // Takes the company's own conversion away, so the purchases below fall back to the standard rule
  // for 5102.
  ASSERT_EQ(RunCli("cfop-map set --db " + db_ + " --company 1 5102 --remove").status, 0);
  // Later checks depend on this day: February's tax is due on 10/03/2024.
  ASSERT_EQ(RunCli("due-day --db " + db_ + " --company 1 10").status, 0);
  EXPECT_EQ(RunCli("due-day --db " + db_ + " --company 1").out,
            "empresa 1: ICMS apurado pelos documentos vence no dia 10 do mês seguinte\n");
  // An impossible day exits with 2, whereas the refused table above exits with 1.
  EXPECT_EQ(RunCli("due-day --db " + db_ + " --company 1 32").status, 2);

  // March is assessed already (as an EFD import or a person leaves it): kept.
  livro::Database::OpenFile(db_).ExecScript(
      "INSERT INTO APURACAOICMS VALUES (1, 1, '2024-03-01', '2024-03-31', 1, 1101, '1', "
      "'(+) Por saídas com débito do imposto', 999)");
  // 1.500,00 at 17% gives 255,00 of debit in February, more than January's credit of 170,00, so
  // that something is left to collect.
  XmlNote sale = Sale(100, {Taxed("5102", 150000, 1700)}, kNorte);
  sale.dhEmi = "2024-02-05T10:00:00-03:00";
  XmlNote march = Sale(101, {Taxed("5102", 10000, 1700)}, kNorte);
  march.dhEmi = "2024-03-05T10:00:00-03:00";
  // One run spans three months: January ends with 170,00 of credit, February owes 255,00 - 170,00
  // = 85,00, and March has an assessment already. The carry works because January is assessed
  // before February.
  const CliResult r =
      Import(Write({{"compra.xml", livro_test::NfeXml(Purchase(99, {Taxed("5102", 100000, 1700)}))},
                    {"venda.xml", livro_test::NfeXml(sale)},
                    {"marco.xml", livro_test::NfeXml(march)}},
                   0),
             " --establishment 1:1");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("LOJA CENTRO (1:1) 01/2024: apuração pelos documentos: débitos 0,00, "
                       "créditos 170,00, saldo credor a transportar 170,00"),
            std::string::npos)
      << r.out;
  EXPECT_NE(
      r.out.find("LOJA CENTRO (1:1) 02/2024: apuração pelos documentos: débitos 255,00, "
                 "créditos 0,00, saldo credor anterior 170,00, a recolher 85,00 em 10/03/2024"),
      std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("LOJA CENTRO (1:1) 03/2024: período já apurado por arquivo da EFD ou à mão"),
            std::string::npos)
      << r.out;
  // --establishment 1:1: the recipient 1:2 of the sales gets nothing.
  EXPECT_EQ(
      Column(db_, "select count(*) from DOCFISCAL where CODIGOEMPRESA = :E and CODIGOESTAB = :S", 1,
             2),
      std::vector<std::string>{"0"});
  // January's 1304 and February's 1205 hold the same 170.0, which is the carry between the months.
  // March keeps the single inserted line of 999.0, although a note of that month was imported.
  EXPECT_EQ(Column(db_,
                   "select DATAINICIAL || '|' || CODIGO || '|' || VALOR from APURACAOICMS where "
                   "CODIGOEMPRESA = :E and CODIGOESTAB = :S and CODIGO in (1101, 1201, 1205, 1303, "
                   "1304) order by DATAINICIAL, CODIGO",
                   1, 1),
            (std::vector<std::string>{
                "2024-01-01|1101|0.0", "2024-01-01|1201|170.0", "2024-01-01|1205|0.0",
                "2024-01-01|1303|0.0", "2024-01-01|1304|170.0", "2024-02-01|1101|255.0",
                "2024-02-01|1201|0.0", "2024-02-01|1205|170.0", "2024-02-01|1303|85.0",
                "2024-02-01|1304|0.0", "2024-03-01|1101|999.0"}));
  // One row is expected: January ends in credit and owes nothing, and March is left alone.
  EXPECT_EQ(Column(db_,
                   "select DATAINICIAL || '|' || DATAVENCIMENTO || '|' || VALORPROPRIO from "
                   "ICMSRECOLHER where CODIGOEMPRESA = :E and CODIGOESTAB = :S",
                   1, 1),
            std::vector<std::string>{"2024-02-01|2024-03-10|85.0"});

  // A later purchase in January: assess gives January's new carry to February.
  ASSERT_EQ(
      Import(
          Write({{"outra.xml", livro_test::NfeXml(Purchase(98, {Taxed("5102", 20000, 1700)}))}}, 1),
          " --establishment 1:1")
          .status,
      0);
  // The new purchase adds 34,00 of credit, so January carries 170,00 + 34,00 = 204,00 and February
  // falls to 255,00 - 204,00 = 51,00.
  const CliResult assessed =
      RunCli("assess --db " + db_ + " --from 01/01/2024 --to 31/03/2024 --establishment 1:1");
  ASSERT_EQ(assessed.status, 0) << assessed.err;
  EXPECT_NE(assessed.out.find("02/2024: apuração pelos documentos: débitos 255,00, créditos 0,00, "
                              "saldo credor anterior 204,00, a recolher 51,00 em 10/03/2024"),
            std::string::npos)
      << assessed.out;
  // The range stops at February because March holds the hand-inserted 999, which does not come
  // from its documents.
  const CliResult check =
      RunCli("check --db " + db_ + " --establishment 1:1 --from 01/01/2024 --to 29/02/2024");
  EXPECT_EQ(check.status, 0) << check.out;
  EXPECT_NE(check.out.find("nenhum aviso"), std::string::npos) << check.out;
}

}  // namespace

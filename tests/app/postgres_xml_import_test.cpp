// import-xml into a PostgreSQL database: the same report, rows and text book as into an SQLite
// file; a refused run leaves the server database as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "cli_runner.h"
#include "host/db/database.h"
#include "host/dfe/dfe_store.h"
#include "support/dfe_xml.h"
#include "support/postgres_database.h"
#include "support/test_folder.h"

namespace fs = std::filesystem;

namespace {

// Builds fiscal notes as XML files, imports them into an SQLite file and a server database, and
// compares reports, rows and books. Taxed and Write produce the input, Dump reads the stored
// tables back and Book prints the text book. Both databases get the same schema and fixture rows
// before the first import, and the server is compared with itself around a refused run.
constexpr const char* kLoja = "12345678000195";
constexpr const char* kFornecedor = "33000167000101";
constexpr const char* kClienteSc = "22222222000191";

// The CNPJ of the ESTAB row is the same as kLoja, which ties the notes below to this establishment
// as issuer or recipient.
constexpr const char* kFixtureSql = R"sql(
INSERT INTO EMPRESA VALUES (1, 'COMERCIAL EXEMPLO LTDA', 'MARIA');
INSERT INTO ESTAB VALUES
  (1, 1, 'LOJA CENTRO', 1, '12345678000195', '0961234567', '2019-01-01', NULL, 'RS', 'RUA A, 1', 'PORTO ALEGRE');
INSERT INTO OPCAOICMSRS VALUES (1, 1, '2019-01-01', '1', 1, 1);
)sql";

std::string Quoted(const std::string& text) {
  return "'" + text + "'";
}

livro_test::XmlItem Taxed(const char* cfop, std::int64_t value, int rate) {
  livro_test::XmlItem i;
  i.cfop = cfop;
  i.vProd = value;
  i.vBC = value;
  i.pICMS = rate;
  // The rate is in hundredths of a percent: 100000 at 1200 (12%) gives 12000. Integer division
  // drops the fraction, so 33333 at 1200 gives 3999, not 3999.96.
  i.vICMS = value * rate / 10000;
  return i;
}

// Every row of the import's tables through the database layer, rows ordered by all columns.
std::string Dump(const std::string& target) {
  livro::Database db = livro::Database::Open(target);
  std::string out;
  for (const std::string& table : livro::dfe::DfeStore::Tables()) {
    // With limit 0 the query returns no rows and serves only to count the columns.
    auto columns = ExecutarSQL("select * from " + table + " limit 0", {}, true, false, -1, {}, &db);
    std::string order;
    // Builds an order by position, "1, 2, 3" for three columns, so the order of insertion cannot
    // make two dumps differ.
    for (int c = 1; c <= columns->FieldCount(); ++c)
      order += (c == 1 ? "" : ", ") + std::to_string(c);
    auto rows =
        ExecutarSQL("select * from " + table + " order by " + order, {}, true, false, -1, {}, &db);
    // The heading keeps tables apart and lets a test look for the first row of a given table.
    out += "== " + table + "\n";
    for (rows->First(); !rows->Eof(); rows->Next()) {
      for (int c = 0; c < rows->FieldCount(); ++c)
        out +=
            (c == 0 ? "" : "|") + (rows->Fields(c).IsNull() ? "null" : rows->Fields(c).AsString());
      out += "\n";
    }
  }
  return out;
}

class PostgresXmlImport : public ::testing::Test {
 protected:
  void SetUp() override {
    LIVRO_NEED_POSTGRES();
    dir_ = livro_test::FreshTestFolder("livro-pg-xml");
  }
  void TearDown() override {
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  std::string Write(const std::string& name, const std::string& contents) {
    const fs::path path = dir_ / name;
    // Binary mode writes the bytes unchanged. The temporary stream closes at the end of the
    // statement, so the file is complete before its path is returned.
    std::ofstream(path, std::ios::binary) << contents;
    return path.string();
  }

  std::string Book(const std::string& target) {
    const std::string out = (dir_ / "livro.txt").string();
    // The range covers January and February, the two months the notes fall in.
    const CliResult r = RunCli("print --db " + Quoted(target) +
                               " --from 01/01/2024 --to 29/02/2024 --terms -o " + out);
    EXPECT_EQ(r.status, 0) << r.err;
    std::string text = ReadFile(out);
    // Both databases print to the same name, so the file is removed between calls.
    fs::remove(out);
    return text;
  }

  std::optional<PostgresTestDatabase> pg_;
  fs::path dir_;
};

TEST_F(PostgresXmlImport, TheSameFilesGiveTheSameRowsAndBookAsOnSqlite) {
  livro_test::XmlNote sale;
  sale.nNF = 1;
  sale.emitCnpj = kLoja;
  sale.destCnpj = kClienteSc;
  sale.destUf = "SC";
  sale.items = {Taxed("6108", 100000, 1200), Taxed("6102", 33333, 1200)};
  // Only the first item carries these two amounts, so the sale has one item with them and one
  // without.
  sale.items[0].vICMSUFDest = 5000;
  sale.items[0].vFCPUFDest = 2000;
  livro_test::XmlNote purchase;
  purchase.nNF = 2;
  purchase.emitCnpj = kFornecedor;
  purchase.destCnpj = kLoja;
  // The note is issued in January and its dhSaiEnt is in February, so the two dates fall in
  // different months.
  purchase.dhEmi = "2024-01-30T22:00:00-03:00";
  purchase.dhSaiEnt = "2024-02-02T08:00:00-03:00";
  purchase.items = {Taxed("5102", 250000, 1700), Taxed("5405", 1000, 0)};
  // Copies of the sale need their own nNF to be separate notes.
  livro_test::XmlNote cancelled = sale;
  cancelled.nNF = 3;
  livro_test::XmlNote february = sale;
  february.nNF = 4;
  february.dhEmi = "2024-02-10T10:00:00-03:00";

  const std::string first = " " + Write("venda.xml", livro_test::NfeXml(sale)) + " " +
                            Write("compra.xml", livro_test::NfeXml(purchase)) + " " +
                            Write("cancelada.xml", livro_test::NfeXml(cancelled)) + " " +
                            Write("fevereiro.xml", livro_test::NfeXml(february));
  // The event refers to its note by key, so it is imported in a later run, when the note is
  // already stored.
  const std::string second =
      " " +
      Write("cancelamento.xml", livro_test::CancelEventXml(livro_test::NoteKey(cancelled), kLoja,
                                                           "2024-01-11T10:00:00-03:00"));

  const std::string file = (dir_ / "livro.db").string();
  ASSERT_EQ(RunCli("init-db " + file).status, 0);
  livro::Database::OpenFile(file).ExecScript(kFixtureSql);
  pg_.emplace();
  const std::string server = pg_->Conninfo();
  ASSERT_EQ(RunCli("init-db " + Quoted(server)).status, 0);
  livro::Database::OpenPostgres(server).ExecScript(kFixtureSql);

  // The third run repeats the first after the cancellation, so both databases must treat notes
  // they already hold, one of them cancelled, in the same way.
  for (const std::string& run : {first, second, first}) {
    const CliResult onFile = RunCli("import-xml --db " + file + run);
    const CliResult onServer = RunCli("import-xml --db " + Quoted(server) + run);
    ASSERT_EQ(onFile.status, 0) << onFile.err;
    ASSERT_EQ(onServer.status, 0) << onServer.err;
    EXPECT_EQ(onServer.out, onFile.out);
    EXPECT_EQ(onServer.err, onFile.err);
  }
  const std::string rows = Dump(file);
  // These searches show that the import stored rows, since two dumps without any would also be
  // equal.
  EXPECT_NE(rows.find("== APURACAOICMS\n1|1|01/01/2024|"), std::string::npos) << rows;
  EXPECT_NE(rows.find("|1205|9|(+) Saldo credor do período anterior|"), std::string::npos) << rows;
  EXPECT_EQ(Dump(server), rows);
  const std::string book = Book(file);
  EXPECT_FALSE(book.empty());
  EXPECT_TRUE(Book(server) == book) << "the text books differ";

  // A refused run (a malformed file after good ones) leaves the server as it was.
  const std::string before = Dump(server);
  livro_test::XmlNote more = sale;
  more.nNF = 9;
  // The good note comes first and has a new number, so it would show up in the dump if the run
  // kept part of its work.
  const CliResult refused = RunCli("import-xml --db " + Quoted(server) + " " +
                                   Write("mais.xml", livro_test::NfeXml(more)) + " " +
                                   Write("ruim.xml", "<nfeProc><NFe><infNFe Id=\"NFe1\">"));
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("ruim.xml, linha 1"), std::string::npos) << refused.err;
  EXPECT_EQ(Dump(server), before);
}

}  // namespace

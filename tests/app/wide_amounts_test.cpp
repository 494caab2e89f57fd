// Totals as wide as the check lets through: twenty entries of 999.999.999.999,99 print their
// total on one line in the graphic layout (the cell's font shrinks to the column) and in the
// text layout (without its thousands separators); a total that cannot fit a text cell even so
// stops the run before anything is written.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "cli_runner.h"
#include "host/db/database.h"
#include "support/test_folder.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kTotal = "19.999.999.999.999,80";
constexpr int kEntradas = 20;

class WideAmounts : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = livro_test::FreshTestFolder("livro-valores");
    db_ = (root_ / "livro.db").string();
    ASSERT_EQ(RunCli("sample-db '" + db_ + "'").status, 0);
    // January's entries of establishment 1: twenty CFOPs of the largest amount each.
    std::string sql =
        "delete from LCTOFIS where CODIGOEMPRESA = 1 and CODIGOESTAB = 1 and ORIGEM = 'A' and "
        "DATALCTOFIS between '2020-01-01' and '2020-01-31';";
    for (int i = 0; i < kEntradas; ++i) {
      const std::string cfop = std::to_string(1101 + i);
      sql += "insert or ignore into CFOP (CODIGOCFOP, DESCRCFOP) values (" + cfop + ", 'Compra " +
             cfop + "');";
      sql +=
          "insert into LCTOFIS (CODIGOEMPRESA, CODIGOESTAB, ID, DATALCTOFIS, ORIGEM, "
          "CODIGOCFOP, CONTACTBLIVRO, VALORCONTABIL, BASEICMS, VALORICMS, ISENTASICMS, "
          "OUTRASICMS, SIGLAESTADO) values (1, 1, " +
          std::to_string(900000 + i) + ", '2020-01-10', 'A', " + cfop +
          ", '1.1.3.01', 999999999999.99, 999999999999.99, 999999999999.99, "
          "999999999999.99, 999999999999.99, 'RS');";
    }
    livro::Database::OpenFile(db_).ExecScript(sql);
  }
  void TearDown() override { fs::remove_all(root_); }

  CliResult Print(const std::string& output) {
    return RunCli("print --db '" + db_ +
                  "' --establishment 1:1 --from 01/01/2020 --to "
                  "31/01/2020 -o '" +
                  (root_ / output).string() + "'");
  }

  fs::path root_;
  std::string db_;
};

TEST_F(WideAmounts, TheGraphicLayoutPrintsEachTotalOnOneLineInsideItsColumn) {
  const CliResult r = Print("l.pdf");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string boxes = Shell("pdftotext -bbox '" + (root_ / "l.pdf").string() + "' -");
  // Each total is one word; "Total No Estado" and "Total Geral" show all five columns.
  const std::regex word(std::string("<word xMin=\"([0-9.]+)\" yMin=\"[0-9.]+\" xMax=\"([0-9.]+)\" "
                                    "yMax=\"[0-9.]+\">") +
                        kTotal + "</word>");
  int count = 0;
  double previous = 0;
  for (auto it = std::sregex_iterator(boxes.begin(), boxes.end(), word);
       it != std::sregex_iterator(); ++it, ++count) {
    const double xMin = std::stod((*it)[1]);
    const double xMax = std::stod((*it)[2]);
    EXPECT_LT(xMax, 842 - 20) << "a total past the right margin";
    // The columns are 94 pt apart: a total stays inside its 88 pt cell.
    EXPECT_LE(xMax - xMin, 88.5);
    if (count % 5 != 0) {
      EXPECT_GT(xMin, previous) << "two totals overlap";
    }
    previous = xMax;
  }
  EXPECT_EQ(count, 10) << boxes.substr(0, 2000);
  // No piece of a wrapped total.
  EXPECT_EQ(boxes.find(">19.999.999.999.999,8<"), std::string::npos);
}

TEST_F(WideAmounts, TheTextLayoutPrintsEachTotalOnOneLineInsideItsCell) {
  const CliResult r = Print("l.txt");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string book = ReadFile((root_ / "l.txt").string());
  // Each of the twenty rows keeps its separators; the totals, two characters too wide for the
  // 19-cell columns, go without them.
  struct Cell {
    const char* text;
    int count;
  };
  const Cell cells[] = {{"| 999.999.999.999,99|", 20 * 5}, {"|  19999999999999,80|", 2 * 5}};
  for (const Cell& cell : cells) {
    int count = 0;
    for (std::size_t at = book.find(cell.text); at != std::string::npos;
         at = book.find(cell.text, at + 1))
      ++count;
    EXPECT_EQ(count, cell.count) << cell.text;
  }
  // No piece of a wrapped total.
  EXPECT_EQ(book.find("19.999.999.999.999,8"), std::string::npos);
}

// A thousand and one exits of -999.999.999.999,99, each on an account of its own, total about
// -1.001 × 10^15: twenty characters without separators, one more than a text cell holds.
TEST_F(WideAmounts, ATotalNoTextCellHoldsStopsTheRunAndWritesNothing) {
  livro::Database::OpenFile(db_).ExecScript(
      "with recursive n(i) as (select 1 union all select i + 1 from n where i < 1001) "
      "insert into LCTOFIS (CODIGOEMPRESA, CODIGOESTAB, ID, DATALCTOFIS, ORIGEM, CODIGOCFOP, "
      "CONTACTBLIVRO, VALORCONTABIL, BASEICMS, VALORICMS, ISENTASICMS, OUTRASICMS, SIGLAESTADO) "
      "select 1, 1, 800000 + i, '2020-01-20', 'B', 5102, 'conta ' || i, -999999999999.99, 0, 0, "
      "0, 0, 'RS' from n;");
  const CliResult r = Print("l.txt");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("não cabe na coluna \"etiValorContabil\" do layout texto (19 caracteres)."),
            std::string::npos)
      << r.err;
  EXPECT_FALSE(fs::exists(root_ / "l.txt"));
}

// One CFOP and account summing entries that each pass the check: a sum beyond one amount prints
// (without separators in a text cell, where it is too wide); beyond the book's largest total,
// the run stops naming the sum, and nothing is written.
TEST_F(WideAmounts, ACfopSummingManyLargeEntriesPrintsUpToTheLargestTotal) {
  struct Case {
    const char* what;
    int entries;  // of 999.999.999.999,99 on CFOP 5102, account 4.1
    const char* output;
    int status;
    const char* shown;  // in the book, or in the error
  };
  const Case cases[] = {
      {"two, graphic", 2, "a.pdf", 0, "1.999.999.999.999,98"},
      {"two, text", 2, "a.txt", 0, "|   1999999999999,98|"},
      {"fifty", 50, "b.txt", 0, "|  49999999999999,50|"},
      {"fifty-one", 51, "c.txt", 1,
       "Total além do que o livro imprime (soma de VALORCONTABIL): 50.999.999.999.999,"},
  };
  for (const Case& c : cases) {
    livro::Database::OpenFile(db_).ExecScript(
        "delete from LCTOFIS where ORIGEM = 'B' and DATALCTOFIS between '2020-01-01' and "
        "'2020-01-31';"
        "with recursive n(i) as (select 1 union all select i + 1 from n where i < " +
        std::to_string(c.entries) +
        ") insert into LCTOFIS (CODIGOEMPRESA, CODIGOESTAB, ID, DATALCTOFIS, ORIGEM, CODIGOCFOP, "
        "CONTACTBLIVRO, VALORCONTABIL, BASEICMS, VALORICMS, ISENTASICMS, OUTRASICMS, "
        "SIGLAESTADO) select 1, 1, 700000 + i, '2020-01-20', 'B', 5102, '4.1', "
        "999999999999.99, 0, 0, 0, 0, 'RS' from n;");
    const CliResult r = Print(c.output);
    EXPECT_EQ(r.status, c.status) << c.what << ": " << r.err;
    const fs::path output = root_ / c.output;
    if (c.status != 0) {
      EXPECT_NE(r.err.find(c.shown), std::string::npos) << c.what << ": " << r.err;
      EXPECT_FALSE(fs::exists(output)) << c.what;
      continue;
    }
    const std::string book = output.extension() == ".pdf"
                                 ? Shell("pdftotext -layout '" + output.string() + "' -")
                                 : ReadFile(output.string());
    EXPECT_NE(book.find(c.shown), std::string::npos) << c.what;
  }
}

}  // namespace

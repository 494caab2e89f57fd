// Totals as wide as the check lets through: twenty entries of 999.999.999.999,99 print their
// total on one line in the graphic layout (the cell's font shrinks to the column).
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

}  // namespace

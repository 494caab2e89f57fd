// Every PDF the program writes is PDF/A (one file, --split files, the file joined from the
// workers' parts): its XMP identification, fonts embedded, the output intent and ID, and with
// --attach-data the book's figures as a CSV whose sums are the totals the book prints.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "cli_runner.h"
#include "support/test_folder.h"

namespace fs = std::filesystem;

namespace {

// Prints the 2020 book through the command line into a folder of the test's own, then takes each
// PDF found there through outside tools for its syntax, metadata, fonts and raw objects. Where
// data is attached, the CSV is extracted, parsed into rows and added up per establishment, period
// and group; those sums are held against the CSV's own totals, and the totals against the text of
// the pages. The folder has to be listed after the run, and the row counters run over all the
// files of a case. A last test asks for attached data on an image and expects a refusal that
// writes nothing.
constexpr const char* kYearRun = "print --from 01/01/2020 --to 31/12/2020 --terms ";

// Split sets how many files are expected, and Part does double duty: it is the number looked for
// in the metadata, and "3" also turns on the CSV checks, so a case with that part needs
// --attach-data.
struct ArchivalCase {
  const char* Name;
  const char* Options;  // besides the output
  bool Split;
  const char* Part;  // pdfaid:part
};

class ArchivalPdf : public testing::TestWithParam<ArchivalCase> {
 protected:
  void SetUp() override { dir_ = livro_test::FreshTestFolder("livro-archival"); }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  // Directory order is unspecified, hence the sort. The extension filter keeps out the CSV that
  // the test later extracts into the same folder.
  std::vector<std::string> Pdfs() const {
    std::vector<std::string> pdfs;
    for (const auto& e : fs::directory_iterator(dir_))
      if (e.path().extension() == ".pdf") pdfs.push_back(e.path().string());
    std::sort(pdfs.begin(), pdfs.end());
    return pdfs;
  }

  fs::path dir_;
};

// The CSV's rows as maps of column to value.
std::vector<std::map<std::string, std::string>> ReadCsv(const std::string& text) {
  std::vector<std::map<std::string, std::string>> rows;
  std::istringstream in(text);
  std::vector<std::string> header;
  // A record is one physical line, so a quoted field must not hold a line break.
  for (std::string line; std::getline(in, line);) {
    // With CRLF endings the last column's name would keep the \r, and a lookup by its plain name
    // would fail.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> fields;
    std::string field;
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
      const char c = line[i];
      if (quoted) {
        // A doubled quote inside quotes is one literal quote: "a ""b""" gives a "b". The extra
        // step of i skips its second half.
        if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
          field += '"';
          ++i;
        } else if (c == '"') {
          quoted = false;
        } else {
          field += c;
        }
      } else if (c == '"') {
        quoted = true;
      } else if (c == ',') {
        fields.push_back(field);
        field.clear();
      } else {
        field += c;
      }
    }
    // The last field has no comma after it, so it is stored here.
    fields.push_back(field);
    if (header.empty()) {
      header = fields;
      continue;
    }
    std::map<std::string, std::string> row;
    // A short line leaves its missing columns out of the map, and at() then throws in the test
    // instead of reading an empty value.
    for (std::size_t i = 0; i < header.size() && i < fields.size(); ++i) row[header[i]] = fields[i];
    rows.push_back(row);
  }
  return rows;
}

TEST_P(ArchivalPdf, IsPdfAWithEveryFontEmbedded) {
  const ArchivalCase& c = GetParam();
  const CliResult r = RunCli(std::string(kYearRun) + c.Options + (c.Split ? " --split" : "") +
                             " -o " + Path("l.pdf"));
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> pdfs = Pdfs();
  ASSERT_EQ(pdfs.size(), c.Split ? 4u : 1u);
  // Counted over all the PDFs, since split files each carry a share of the rows.
  int cfopRows = 0, totals = 0;
  for (const std::string& pdf : pdfs) {
    SCOPED_TRACE(pdf);
    // qpdf writes its warnings to standard error, while Shell returns standard output, so the two
    // are merged.
    const std::string check = Shell("qpdf --check '" + pdf + "' 2>&1");
    EXPECT_NE(check.find("No syntax or stream encoding errors"), std::string::npos) << check;
    EXPECT_EQ(check.find("WARNING"), std::string::npos) << check;
    const std::string meta = Shell("pdfinfo -meta '" + pdf + "'");
    EXPECT_NE(meta.find(std::string("<pdfaid:part>") + c.Part + "</pdfaid:part>"),
              std::string::npos);
    EXPECT_NE(meta.find("<pdfaid:conformance>B</pdfaid:conformance>"), std::string::npos);
    // Every font embedded, as a subset, with its ToUnicode map; a joined book has one of each.
    const std::string fonts = Shell("pdffonts '" + pdf + "' | tail -n +3");
    std::istringstream lines(fonts);
    int count = 0;
    for (std::string line; std::getline(lines, line); ++count) {
      // A pdffonts row ends with the columns emb, sub and uni, then the object number and its
      // generation: " yes yes yes 12 0" passes.
      EXPECT_TRUE(std::regex_search(line, std::regex(" yes +yes +yes +[0-9]+ +0$"))) << line;
    }
    EXPECT_EQ(count, 2) << fonts;  // the sample's book shows DejaVu Sans and its bold
    // QDF form without object streams leaves the dictionaries as plain text that can be searched.
    const std::string qdf = Shell("qpdf --qdf --object-streams=disable '" + pdf + "' -");
    EXPECT_NE(qdf.find("/OutputIntents"), std::string::npos);
    EXPECT_NE(qdf.find("/S /GTS_PDFA1"), std::string::npos);
    EXPECT_TRUE(std::regex_search(qdf, std::regex("/ID \\[\\s*<[0-9a-f]{32}>")));
    if (std::string(c.Part) != "3") continue;

    // The figures: the CFOP lines of each period and movement add up to its "Total Geral".
    const std::string csvPath = Path("dados.csv");
    Shell("pdfdetach -save 1 -o '" + csvPath + "' '" + pdf + "'");
    const auto rows = ReadCsv(ReadFile(csvPath));
    ASSERT_FALSE(rows.empty());
    std::map<std::string, std::vector<double>> sums, printed;
    // This order gives the index in both maps; the search of the printed text relies on
    // valor_contabil being at 0.
    const char* columns[] = {"valor_contabil", "base_calculo", "imposto", "isentas", "outras"};
    for (const auto& row : rows) {
      const std::string key =
          row.at("estabelecimento") + "|" + row.at("periodo_inicial") + "|" + row.at("grupo");
      if (row.at("tipo") == "cfop") {
        ++cfopRows;
        auto& s = sums[key];
        s.resize(5);
        for (std::size_t i = 0; i < 5; ++i) s[i] += std::stod(row.at(columns[i]));
      } else if (row.at("tipo") == "total" && row.at("descricao") == "Total Geral") {
        ++totals;
        for (const char* col : columns) printed[key].push_back(std::stod(row.at(col)));
      }
    }
    EXPECT_EQ(sums.size(), printed.size());
    for (const auto& [key, values] : printed) {
      for (std::size_t i = 0; i < 5; ++i)
        EXPECT_NEAR(sums[key][i], values[i], 0.005) << key << " " << i;
    }
    // Each total the CSV gives is printed in the book.
    const std::string text = Shell("pdftotext -raw '" + pdf + "' -");
    for (const auto& [key, values] : printed) {
      char amount[32];
      std::snprintf(amount, sizeof amount, "%.2f", values[0]);
      std::string br = amount;  // 45000.00 → 45.000,00
      br[br.size() - 3] = ',';
      // From the comma leftwards, a point goes in at each third digit: 1234567,89 gets one at 4,
      // then at 1, giving 1.234.567,89. For 5,00 the unsigned subtraction wraps round, and at <
      // br.size() ends the loop at once.
      for (std::size_t at = br.size() - 6; at > 0 && at<br.size(); at = at> 3 ? at - 3 : 0)
        br.insert(at, ".");
      EXPECT_NE(text.find(br), std::string::npos) << key << " " << br;
    }
  }
  // Without these floors, a CSV with no matching rows would pass the comparisons above with
  // nothing compared.
  if (std::string(c.Part) == "3") {
    EXPECT_GT(cfopRows, 100);
    EXPECT_GT(totals, 20);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Books, ArchivalPdf,
    testing::Values(ArchivalCase{"OneFile", "-j 1", false, "2"},
                    ArchivalCase{"Split", "-j 1", true, "2"},
                    ArchivalCase{"Joined", "-j 4", false, "2"},
                    ArchivalCase{"OneFileWithData", "-j 1 --attach-data", false, "3"},
                    ArchivalCase{"SplitWithData", "-j 4 --attach-data", true, "3"},
                    ArchivalCase{"JoinedWithData", "-j 4 --attach-data", false, "3"}),
    [](const testing::TestParamInfo<ArchivalCase>& p) { return std::string(p.param.Name); });

TEST(ArchivalPdfUsage, DataIsAttachedOnlyToAPdf) {
  const fs::path dir = livro_test::FreshTestFolder("livro-archival-usage");
  const CliResult r =
      RunCli(std::string(kYearRun) + "--attach-data -o " + (dir / "l.png").string());
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("--attach-data: os valores do livro vão anexados só na saída em PDF"),
            std::string::npos)
      << r.err;
  EXPECT_TRUE(fs::is_empty(dir));
  fs::remove_all(dir);
}

}  // namespace

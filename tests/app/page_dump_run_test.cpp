// `print --dump-pages`: one line for each page the run printed, in order, with the texts where the
// PDF shows them and the rules of the page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "cli_runner.h"
#include "support/test_folder.h"

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

class PageDumpRun : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = livro_test::FreshTestFolder("livro-dump"); }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  // One JSON value per line, kept in file order. The parser throws on a malformed or empty line,
  // which fails the test.
  std::vector<json> Dumped(const std::string& path) const {
    std::vector<json> pages;
    std::istringstream in(ReadFile(path));
    for (std::string line; std::getline(in, line);) pages.push_back(json::parse(line));
    return pages;
  }

  fs::path dir_;
};

// Gives -1 when pdfinfo prints no page count, so the caller's lower bound on the count fails.
int PdfPages(const std::string& pdf) {
  const std::string info = Shell("pdfinfo " + pdf);
  std::smatch m;
  return std::regex_search(info, m, std::regex(R"(Pages:\s+(\d+))")) ? std::stoi(m[1]) : -1;
}

TEST_F(PageDumpRun, ALineForEveryPageOfEachLayout) {
  struct Case {
    const char* output;
    const char* mode;
  };
  // Both runs dump to the same file, so the page count also shows that the second run replaced the
  // first one's lines instead of adding to them.
  for (const Case& c : {Case{"livro.pdf", "graphic"}, Case{"livro.txt", "text"}}) {
    SCOPED_TRACE(c.output);
    const CliResult r = RunCli("print --quiet --from 01/01/2020 --to 31/03/2020 --terms -o " +
                               Path(c.output) + " --dump-pages " + Path("pages.jsonl"));
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<json> pages = Dumped(Path("pages.jsonl"));
    const std::string out = ReadFile(Path(c.output));
    // Pages are counted from the output itself, independently of the dump: by pdfinfo for the PDF,
    // and by form feeds for the text, where one ends each page.
    const int printed = std::string(c.mode) == "graphic"
                            ? PdfPages(Path(c.output))
                            : static_cast<int>(std::count(out.begin(), out.end(), '\f'));
    ASSERT_GT(printed, 10);
    ASSERT_EQ(static_cast<int>(pages.size()), printed);
    for (std::size_t i = 0; i < pages.size(); ++i) {
      // Page numbers start at 1 and have no gaps: the line at index 0 is page 1.
      EXPECT_EQ(pages[i]["page"], i + 1);
      EXPECT_EQ(pages[i]["mode"], c.mode);
      EXPECT_FALSE(pages[i]["texts"].empty());
    }
  }
}

TEST_F(PageDumpRun, TheOpeningTermStandsWhereThePdfShowsIt) {
  const std::string pdf = Path("livro.pdf");
  const CliResult r = RunCli("print --quiet --from 01/01/2020 --to 31/03/2020 --terms -o " + pdf +
                             " --dump-pages " + Path("pages.jsonl"));
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<json> pages = Dumped(Path("pages.jsonl"));
  ASSERT_GE(pages.size(), 2u);
  EXPECT_EQ(pages[0]["label"], "Livro 3 – Termo de abertura");
  EXPECT_EQ(pages[1]["label"], "Livro 3 – Folha 1");

  // Each text of page 1 where poppler reads it from the PDF.
  const std::string html = Shell("pdftotext -f 1 -l 1 -bbox " + pdf + " -");
  // Groups 1 to 4 are the left, top, right and bottom edges, and group 5 is the text. The
  // raw-string delimiter keeps the )" inside the pattern from ending the literal.
  const std::regex word(
      R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
  // Coordinates are in points from the top left corner of the page, with y growing downwards.
  struct Seen {
    std::string word;
    double left, top, right, bottom;
  };
  std::vector<Seen> words;
  for (std::sregex_iterator it(html.begin(), html.end(), word), end; it != end; ++it)
    words.push_back({(*it)[5], std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]),
                     std::stod((*it)[4])});
  for (const char* known : {"TERMO DE ABERTURA", "LIVRO REGISTRO DE APURAÇÃO DO ICMS",
                            "Livro nº 0003", "Contribuinte:"}) {
    SCOPED_TRACE(known);
    // Points into `pages`, which stays unchanged while it is used. It remains null when no dumped
    // text equals the known one exactly.
    const json* found = nullptr;
    for (const json& t : pages[0]["texts"]) {
      if (t["text"] == known) found = &t;
    }
    ASSERT_NE(found, nullptr);
    // The PDF carries each text as one run, which poppler reads as one word.
    bool placed = false;
    // The left edge must agree within 0.05 points. The right edge may differ by 2% of the font
    // size, which is 0.2 points at size 10, since rounding adds up over the glyphs.
    for (const Seen& w : words) {
      const double baseline = (*found)["baseline"].get<double>();
      if (w.word != known) continue;
      EXPECT_NEAR(w.left, (*found)["x"].get<double>(), 0.05);
      // The PDF rounds glyph widths to 1/1000 em.
      EXPECT_NEAR(w.right, (*found)["x"].get<double>() + (*found)["width"].get<double>(),
                  0.02 * (*found)["size"].get<double>());
      // As y grows downwards, a baseline inside the word's box is greater than its top and less
      // than its bottom. `placed` stays false if poppler never reports the text, so a missing word
      // fails too.
      placed = w.top < baseline && baseline < w.bottom;
    }
    EXPECT_TRUE(placed) << *found;
  }
  // The opening term needs at least one rule. The first numbered sheet must have more than ten,
  // along with filled or outlined rectangles listed under "rects".
  EXPECT_FALSE(pages[0]["rules"].empty());
  EXPECT_GT(pages[1]["rules"].size(), 10u);
  EXPECT_FALSE(pages[1]["rects"].empty());
}

}  // namespace

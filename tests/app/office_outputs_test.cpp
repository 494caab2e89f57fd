// Outputs for an office on the sample book: one file per establishment, the PDF's outline, page
// labels and metadata, and the closing line.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "cli_runner.h"
#include "support/test_folder.h"

namespace fs = std::filesystem;

namespace {

// Sanitized builds keep their leak report's suppression count off standard error.
constexpr const char* kQuietSanitizer = "LSAN_OPTIONS=\"$LSAN_OPTIONS:print_suppressions=0\"";
// The trailing space lets each test append its own options directly. --terms is needed by
// PagesByEstablishment, which learns the establishment codes from the term lines of the trace.
constexpr const char* kSampleRun = "print --from 01/01/2020 --to 31/03/2020 --terms ";

using Codes = std::pair<int, int>;

// Each test works in its own fresh folder, removed afterwards, so a test may count the files in it
// or check that one is absent.
class OfficeOutputs : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = livro_test::FreshTestFolder("livro-office"); }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  // Drawn pages of each establishment, in the order of the book, read from the trace: terms name
  // their codes, and a header names its establishment as the terms of that establishment do.
  std::vector<std::pair<Codes, int>> PagesByEstablishment(const std::string& trace) const {
    // Headers carry only a name, so the codes are collected from the term lines first, in a loop
    // of their own, before any header is looked up.
    std::map<std::string, Codes> byName;
    // Ordered by page number: several trace lines of one page collapse into one entry, and the
    // walk below meets the pages in book order.
    std::map<int, Codes> pageOwner;
    std::istringstream in(ReadFile(trace));
    std::vector<nlohmann::json> lines;
    for (std::string line; std::getline(in, line);) {
      // An empty line is skipped because the JSON parser throws on empty input.
      if (!line.empty()) lines.push_back(nlohmann::json::parse(line));
    }
    for (const auto& j : lines) {
      if (j["report"] == "terms") {
        // The trace holds the codes as strings, so they are converted to compare and format as
        // numbers.
        byName[j["params"]["pNomeEstabTermo"]] = {
            std::stoi(j["params"]["pCodigoEmpresa"].get<std::string>()),
            std::stoi(j["params"]["pCodigoEstab"].get<std::string>())};
      }
    }
    for (const auto& j : lines) {
      // A two-pass run traces its counting pass as well. Only the second pass stands for drawn
      // pages.
      if (j["pass"] != 2) continue;
      const int page = j["page"];
      if (j["report"] == "terms") {
        pageOwner[page] = byName[j["params"]["pNomeEstabTermo"]];
      } else if (j["section"] == 1) {
        // Outside the terms, section 1 is the header that names the establishment. at() throws
        // when no term gave that name, so an unknown header fails the test instead of being
        // counted under codes 0:0.
        pageOwner[page] = byName.at(j["params"]["pNomeEstab"]);
      }
    }
    // Neighbouring pages with the same codes form one entry. Pages 1 to 3 of 1:1 followed by page
    // 4 of 1:2 give {1:1, 3} and {1:2, 1}. An establishment that came back later in the book would
    // get a second entry.
    std::vector<std::pair<Codes, int>> counts;
    for (const auto& [page, codes] : pageOwner) {
      if (counts.empty() || counts.back().first != codes) counts.push_back({codes, 0});
      ++counts.back().second;
    }
    return counts;
  }

  fs::path dir_;
};

// Gives -1 when pdfinfo reports no page count, which equals no real count, so a missing or
// unreadable PDF fails the comparison in the caller.
int PdfPages(const std::string& pdf) {
  // The match results point into this string, so it has to be a named variable that outlives them.
  const std::string info = Shell("pdfinfo '" + pdf + "'");
  std::smatch m;
  return std::regex_search(info, m, std::regex(R"(Pages:\s+(\d+))")) ? std::stoi(m[1]) : -1;
}

// The field must start a line and be followed by a colon, so a name inside another field's value
// does not match. The field goes into the pattern unescaped, so it must be a plain word. An absent
// field gives "".
std::string PdfInfoField(const std::string& pdf, const std::string& field) {
  const std::string info = Shell("pdfinfo '" + pdf + "'");
  std::smatch m;
  return std::regex_search(info, m, std::regex("(^|\n)" + field + ":\\s+([^\n]*)")) ? m[2].str()
                                                                                    : "";
}

// Depth 0 is the top level, and pages count from 1 within the PDF that was read.
struct OutlineItem {
  int depth;
  int page;
  std::string title;
};

// The outline as poppler reads it back, depth first.
std::vector<OutlineItem> ReadOutline(const std::string& pdf) {
  // The regex iterators below walk this string, so it must stay alive and unchanged until the loop
  // ends.
  const std::string xml = Shell("pdftohtml -xml -stdout -i -q '" + pdf + "'");
  std::vector<OutlineItem> items;
  const auto start = xml.find("<outline>");
  if (start == std::string::npos) return items;
  // Starts at -1 so that the outermost <outline> brings it to 0. An item inside one further
  // <outline> then gets depth 1.
  int depth = -1;
  // Titles are taken as they stand in the XML, without decoding entities, so a title containing
  // "&" would read "&amp;". The custom raw-string delimiter is needed because the pattern itself
  // contains )".
  static const std::regex kToken(R"re(<outline>|</outline>|<item page="(\d+)">([^<]*)</item>)re");
  for (auto it = std::sregex_iterator(xml.begin() + static_cast<long>(start), xml.end(), kToken);
       it != std::sregex_iterator(); ++it) {
    const std::string token = (*it)[0];
    if (token == "<outline>") {
      ++depth;
    } else if (token == "</outline>") {
      --depth;
    } else {
      items.push_back({depth, std::stoi((*it)[1]), (*it)[2]});
    }
  }
  return items;
}

// Returns the first item at or after index `from` whose depth and title both match exactly, or
// nullptr. The pointer refers into `items`, so it lasts only while that vector is unchanged, and
// callers can turn it back into an index.
const OutlineItem* Find(const std::vector<OutlineItem>& items, int depth, const std::string& title,
                        std::size_t from = 0) {
  for (std::size_t i = from; i < items.size(); ++i) {
    if (items[i].depth == depth && items[i].title == title) return &items[i];
  }
  return nullptr;
}

TEST_F(OfficeOutputs, SplitGivesEachEstablishmentItsPagesOfTheSingleBook) {
  const CliResult single =
      RunCli(std::string(kSampleRun) + "-o " + Path("one.pdf") + " --trace " + Path("one.jsonl"));
  ASSERT_EQ(single.status, 0) << single.err;
  const CliResult split = RunCli(std::string(kSampleRun) + "--split -o " + Path("livro.pdf") +
                                 " --trace " + Path("split.jsonl"));
  ASSERT_EQ(split.status, 0) << split.err;

  // The same run: the same sections on the same pages, in the same order.
  EXPECT_EQ(ReadFile(Path("split.jsonl")), ReadFile(Path("one.jsonl")));
  // With --split the name given to -o serves only as a pattern for the file names. No file of that
  // exact name may appear.
  EXPECT_FALSE(fs::exists(Path("livro.pdf")));

  const auto expected = PagesByEstablishment(Path("one.jsonl"));
  // With fewer establishments the loop below would prove little about splitting.
  ASSERT_GE(expected.size(), 3u);
  std::string joinedText;
  for (const auto& [codes, pages] : expected) {
    char name[64];
    // Codes are padded to four digits and put before the extension: establishment 1:2 goes to
    // livro-0001-0002.pdf.
    std::snprintf(name, sizeof name, "livro-%04d-%04d.pdf", codes.first, codes.second);
    SCOPED_TRACE(name);
    ASSERT_TRUE(fs::exists(Path(name)));
    EXPECT_EQ(PdfPages(Path(name)), pages);
    // Its outline holds its own establishment alone, opening on its first page.
    const std::vector<OutlineItem> outline = ReadOutline(Path(name));
    ASSERT_FALSE(outline.empty());
    EXPECT_EQ(outline.front().page, 1);
    // Top-level outline titles end with the unpadded codes, such as "(1:2)", unlike the file
    // names.
    const std::string tag =
        "(" + std::to_string(codes.first) + ":" + std::to_string(codes.second) + ")";
    int tops = 0;
    // The comparison adds 1 for each top-level item. A second one would mean that another
    // establishment's outline got into this file.
    for (const OutlineItem& item : outline) tops += item.depth == 0;
    EXPECT_EQ(tops, 1);
    EXPECT_NE(outline.front().title.find(tag), std::string::npos) << outline.front().title;
    // `expected` follows the order of the book, and pdftotext ends each page with a form feed, so
    // plain concatenation can equal the text of the single PDF.
    joinedText += Shell("pdftotext -layout '" + Path(name) + "' -");
  }
  // Page for page, the files hold the text of the single book.
  EXPECT_EQ(joinedText, Shell("pdftotext -layout '" + Path("one.pdf") + "' -"));
  // Counting the PDFs catches files that the loop above would not look for, such as one for an
  // establishment that has no pages.
  std::size_t files = 0;
  for (const auto& entry : fs::directory_iterator(dir_))
    files += entry.path().extension() == ".pdf";
  EXPECT_EQ(files, expected.size() + 1);  // and one.pdf
  // The closing line gives the count and the first file, then an ellipsis. Only that beginning is
  // checked, not the last name.
  EXPECT_NE(split.err.find(std::to_string(expected.size()) +
                           " arquivos gravados: " + Path("livro-0001-0001.pdf") + " … "),
            std::string::npos)
      << split.err;
}

TEST_F(OfficeOutputs, SplitWorksForTextAndPngPages) {
  const CliResult text = RunCli(
      "print --from 01/01/2020 --to 31/01/2020 --establishment 1:2 "
      "--establishment 2:1 --split -o " +
      Path("livro.txt"));
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_TRUE(fs::exists(Path("livro-0001-0002.txt")));
  EXPECT_TRUE(fs::exists(Path("livro-0002-0001.txt")));
  EXPECT_NE(ReadFile(Path("livro-0001-0002.txt")).find("FILIAL CAXIAS DO SUL"), std::string::npos);
  EXPECT_EQ(ReadFile(Path("livro-0001-0002.txt")).find("SERRANA"), std::string::npos);

  const CliResult png = RunCli(
      "print --from 01/01/2020 --to 31/01/2020 --establishment 1:2 "
      "--split -o " +
      Path("prev.png"));
  ASSERT_EQ(png.status, 0) << png.err;
  // PNG output is one file per page, so the three-digit page number follows the establishment
  // codes. The codes are added even though only one establishment was chosen.
  EXPECT_TRUE(fs::exists(Path("prev-0001-0002-001.png")));
}

TEST_F(OfficeOutputs, OutlineOpensEachPartOfTheBookOnItsPage) {
  const CliResult r =
      RunCli(std::string(kSampleRun) + "-o " + Path("one.pdf") + " --trace " + Path("one.jsonl"));
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<OutlineItem> outline = ReadOutline(Path("one.pdf"));
  ASSERT_FALSE(outline.empty());

  // Establishments at the top, each opening on its first page, in the order of the book.
  const auto pages = PagesByEstablishment(Path("one.jsonl"));
  std::vector<int> tops;
  for (const OutlineItem& item : outline) {
    if (item.depth == 0) tops.push_back(item.page);
  }
  // A running sum of the page counts: counts of 3 and 1 give first pages 1 and 4.
  std::vector<int> firstPages;
  int page = 1;
  for (const auto& [codes, count] : pages) {
    firstPages.push_back(page);
    page += count;
  }
  EXPECT_EQ(tops, firstPages);
  EXPECT_EQ(outline.front().title, "COMERCIAL GAÚCHA - MATRIZ (1:1)");

  // Book, terms, periods and blocks of the first establishment, on the pages the trace has.
  struct Expected {
    int depth;
    const char* title;
    int page;
  };
  // Must stay in outline order, because each search starts after the item found before. Entries
  // may be left out between two listed ones. The closing term is the last page of the first
  // establishment, one before the second establishment begins.
  const Expected first[] = {
      {1, "Livro 3", 1},
      {2, "TERMO DE ABERTURA", 1},
      {2, "Período 01/01/2020 a 31/01/2020", 2},
      {3, "ENTRADAS", 2},
      {3, "SAÍDAS", 3},
      {3, "DÉBITO DO IMPOSTO", 4},
      {3, "ICMS A RECOLHER", 4},
      {3, "ICMS - SUBSTITUIÇÃO TRIBUTÁRIA OUTROS ESTADOS - SANTA CATARINA", 5},
      {2, "Período 01/02/2020 a 29/02/2020", 8},
      {3, "ICMS - SUBSTITUIÇÃO TRIBUTÁRIA NO ESTADO", 11},
      {2, "TERMO DE ENCERRAMENTO", firstPages.at(1) - 1},
  };
  // Block titles can recur in each period. Moving past every item found ties a block to the period
  // listed above it, so the block expected on page 11 is looked for only after the February entry.
  std::size_t from = 0;
  for (const Expected& e : first) {
    SCOPED_TRACE(e.title);
    const OutlineItem* item = Find(outline, e.depth, e.title, from);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->page, e.page);
    // The distance from the start of the vector is the item's index: an item at index 2 makes the
    // next search begin at 3.
    from = static_cast<std::size_t>(item - outline.data()) + 1;
  }
  // The trace agrees: the exits of January begin on page 3.
  std::istringstream in(ReadFile(Path("one.jsonl")));
  int exitsPage = 0;
  // 0 means not found yet, as pages count from 1. The loop stops at the first matching header,
  // which is where the exits begin.
  for (std::string line; std::getline(in, line) && exitsPage == 0;) {
    const auto j = nlohmann::json::parse(line);
    if (j["pass"] == 2 && j["section"] == 1 && j["params"]["pTipoMovimento"] == "S A Í D A S") {
      exitsPage = j["page"];
    }
  }
  EXPECT_EQ(exitsPage, 3);
}

TEST_F(OfficeOutputs, PdfCarriesMetadataAndPageLabels) {
  const CliResult r = RunCli(std::string(kSampleRun) + "--establishment 1:2 -o " + Path("b.pdf"));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(PdfInfoField(Path("b.pdf"), "Title"),
            "Livro Registro de Apuração do ICMS — COMERCIAL GAÚCHA - FILIAL CAXIAS DO SUL");
  EXPECT_EQ(PdfInfoField(Path("b.pdf"), "Author"), "COMERCIAL GAÚCHA DE ALIMENTOS LTDA");
  EXPECT_EQ(PdfInfoField(Path("b.pdf"), "Subject"), "Período 01/01/2020 a 31/03/2020");
  // rfind with position 0 tests only the beginning, so the rest of the version number may change.
  EXPECT_EQ(PdfInfoField(Path("b.pdf"), "Creator").rfind("livro-icms 1.", 0), 0u);
  // The date differs from run to run, so only its presence is checked.
  EXPECT_NE(PdfInfoField(Path("b.pdf"), "CreationDate"), "");

  // Page labels: the terms by name, numbered pages by book and sheet.
  const auto json =
      nlohmann::json::parse(Shell("qpdf --json --json-key=pagelabels '" + Path("b.pdf") + "'"));
  // Each range becomes "index prefix|style start". Indexes count from 0: the opening term is page
  // 0, the decimal (/D) sheets fill 1 to 19 as Folha 1 to 19, and the closing term is page 20. A
  // term has no style, so its label is the prefix alone.
  std::vector<std::string> ranges;
  for (const auto& range : json["pagelabels"]) {
    ranges.push_back(std::to_string(range["index"].get<int>()) + " " +
                     range["label"].value("/P", std::string()) + "|" +
                     range["label"].value("/S", std::string()) +
                     std::to_string(range["label"].value("/St", 0)));
  }
  const std::vector<std::string> expected = {"0 u:Livro 1 – Termo de abertura|1",
                                             "1 u:Livro 1 – Folha |/D1",
                                             "20 u:Livro 1 – Termo de encerramento|1"};
  EXPECT_EQ(ranges, expected);
}

TEST_F(OfficeOutputs, QuietLeavesOnlyErrors) {
  const CliResult quiet = RunCli(
      "print --from 01/01/2020 --to 31/01/2020 --quiet -o " + Path("q.pdf"), kQuietSanitizer);
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.err, "");
  // The dates are reversed to force an error, which must still be printed in full under --quiet.
  const CliResult failed = RunCli(
      "print --from 31/01/2020 --to 01/01/2020 --quiet -o " + Path("q.pdf"), kQuietSanitizer);
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(failed.err, "livro-icms: A data inicial deve ser menor que a data final!\n");
}

TEST_F(OfficeOutputs, EveryRunEndsWithOneClosingLine) {
  const CliResult r =
      RunCli("print --from 01/01/2020 --to 31/01/2020 --establishment 1:2 -o " + Path("c.pdf"),
             kQuietSanitizer);
  ASSERT_EQ(r.status, 0) << r.err;
  // The page count comes from the PDF itself, so the message is checked against what was really
  // written.
  const int pages = PdfPages(Path("c.pdf"));
  // Comparing the whole of standard error also proves that no progress text is written when it is
  // not a terminal.
  EXPECT_EQ(r.err, "livro-icms: " + std::to_string(pages) +
                       " páginas, 1 livro, 1 estabelecimento; 1 arquivo gravado: " + Path("c.pdf") +
                       "\n");
}

}  // namespace

namespace {

// On a terminal (a pseudo-terminal through script(1)) the progress names the pass, the
// establishment and the page; --quiet keeps it off.
TEST(Progress, NamesWhatItCountsOnATerminal) {
  const std::string run = std::string(LIVRO_BINARY_DIR "/bin/livro-icms ") + kSampleRun;
  // script -c runs the command on a pseudo-terminal and copies its output to standard output. Its
  // own log goes to /dev/null, and standard input is /dev/null so that nothing waits for typing.
  const std::string shown =
      Shell("script -qec '" + run + " -o " +
            (fs::temp_directory_path() / "livro-progress.pdf").string() + "' /dev/null </dev/null");
  EXPECT_NE(shown.find("1ª passagem (contagem de folhas) — estabelecimento "), std::string::npos)
      << shown;
  EXPECT_NE(shown.find("2ª passagem — estabelecimento "), std::string::npos) << shown;
  EXPECT_NE(shown.find(" — página "), std::string::npos) << shown;
  const std::string quiet =
      Shell("script -qec '" + run + " --quiet -o " +
            (fs::temp_directory_path() / "livro-progress.pdf").string() + "' /dev/null </dev/null");
  // This word occurs in the progress text of both passes, so its absence shows that neither was
  // printed.
  EXPECT_EQ(quiet.find("passagem"), std::string::npos) << quiet;
  // This test has no fixture folder to clean up after it, so it removes its output itself.
  fs::remove(fs::temp_directory_path() / "livro-progress.pdf");
}

}  // namespace

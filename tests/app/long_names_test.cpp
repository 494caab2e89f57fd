// Names and addresses as long as the registry allows (150 characters) print whole in the terms
// and the page header: wrapped within their boxes, inside the page, over nothing else.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "cli_runner.h"
#include "host/db/database.h"
#include "support/test_folder.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kNameLength = 150;
constexpr double kPageWidth = 842;
constexpr std::size_t kTextColumns = 144;

/// A name of exactly kNameLength characters made of numbered words ("ESTAB01 ESTAB02 …"), so
/// that each word can be found whole and in its place.
std::string LongName(const std::string& word) {
  std::string name;
  for (int i = 1; name.size() < kNameLength; ++i) {
    name += (name.empty() ? "" : " ") + word + (i < 10 ? "0" : "") + std::to_string(i);
  }
  return name.substr(0, kNameLength);
}

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

struct PdfWord {
  double xMin, yMin, xMax, yMax;
  std::string text;
};

/// Words of each page with their glyph boxes, as poppler reads them back.
std::vector<std::vector<PdfWord>> PdfPages(const std::string& pdf) {
  const std::string html = Shell("pdftotext -bbox '" + pdf + "' -");
  const std::regex word(
      R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
  std::vector<std::vector<PdfWord>> pages;
  std::istringstream in(html);
  for (std::string line; std::getline(in, line);) {
    if (line.find("<page ") != std::string::npos) pages.emplace_back();
    std::smatch m;
    if (!pages.empty() && std::regex_search(line, m, word)) {
      pages.back().push_back(
          {std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4]), m[5]});
    }
  }
  return pages;
}

/// Whether `words` holds `expected` in that order (other words may come between).
bool InOrder(const std::vector<std::string>& words, const std::vector<std::string>& expected) {
  std::size_t next = 0;
  for (const std::string& w : words)
    if (next < expected.size() && w == expected[next]) ++next;
  return next == expected.size();
}

class LongNames : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = livro_test::FreshTestFolder("livro-nomes");
    db_ = (root_ / "livro.db").string();
    ASSERT_EQ(RunCli("sample-db '" + db_ + "'").status, 0);
    livro::Database::OpenFile(db_).ExecScript(
        "update ESTAB set NOMEESTAB = '" + LongName("ESTAB") + "', ENDERECO = '" + LongName("RUA") +
        "', MUNICIPIO = '" + LongName("CIDADE") +
        "' where CODIGOEMPRESA = 1 and CODIGOESTAB = 1;"
        "update EMPRESA set NOMEEMPRESA = '" +
        LongName("EMPRESA") + "', NOMERESPONSAVEL = '" + LongName("SOCIO") +
        "' where CODIGOEMPRESA = 1;"
        "update CONTADOR set NOMECONT = '" +
        LongName("CONTADOR") + "' where CODIGOCONT = 1;");
  }
  void TearDown() override { fs::remove_all(root_); }

  CliResult Run(const std::string& path, const std::string& extra) {
    return RunCli("print --db '" + db_ +
                  "' --establishment 1:1 --from 01/01/2020 --to 31/01/2020 --terms "
                  "--partner-signs --accountant-signs --accountant-code 1 -o '" +
                  path + "' " + extra);
  }
  std::string Print(const std::string& output, const std::string& extra = "") {
    const std::string path = (root_ / output).string();
    const CliResult r = Run(path, extra);
    EXPECT_EQ(r.status, 0) << r.err;
    return path;
  }

  fs::path root_;
  std::string db_;
};

const char* const kLongTexts[] = {"ESTAB", "EMPRESA", "RUA", "CIDADE", "SOCIO", "CONTADOR"};

TEST_F(LongNames, TheGraphicLayoutWrapsThemInsideThePageOverNothingElse) {
  // Six texts of three lines do not leave the opening term room for the authentication band.
  const std::vector<std::vector<PdfWord>> pages = PdfPages(Print("livro.pdf", "--auth-space 0"));
  ASSERT_GE(pages.size(), 3u);  // opening term, a book page, closing term
  const auto wordsOf = [](const std::vector<PdfWord>& page) {
    std::vector<std::string> words;
    // A drawn line may come back as one "word": its words are split at its spaces.
    for (const PdfWord& w : page)
      for (std::string& piece : Words(w.text)) words.push_back(std::move(piece));
    return words;
  };
  // The opening term holds every long text whole; the book's first page the establishment's.
  for (const char* text : kLongTexts)
    EXPECT_TRUE(InOrder(wordsOf(pages.front()), Words(LongName(text)))) << text;
  EXPECT_TRUE(InOrder(wordsOf(pages[1]), Words(LongName("ESTAB"))));
  for (std::size_t p = 0; p < pages.size(); ++p) {
    const std::vector<PdfWord>& page = pages[p];
    for (std::size_t i = 0; i < page.size(); ++i) {
      const PdfWord& a = page[i];
      EXPECT_GE(a.xMin, 0) << "page " << p + 1 << ": " << a.text;
      EXPECT_LE(a.xMax, kPageWidth) << "page " << p + 1 << ": " << a.text;
      // No two words overlap: a grown label pushed what lies below it.
      for (std::size_t j = i + 1; j < page.size(); ++j) {
        const PdfWord& b = page[j];
        const double across = std::min(a.xMax, b.xMax) - std::max(a.xMin, b.xMin);
        const double down = std::min(a.yMax, b.yMax) - std::max(a.yMin, b.yMin);
        EXPECT_FALSE(across > 0.5 && down > 0.5)
            << "page " << p + 1 << ": " << a.text << " over " << b.text;
      }
    }
  }
}

TEST_F(LongNames, TheTextLayoutWrapsThemAtWordsWithin144Columns) {
  const std::string book = ReadFile(Print("livro.txt"));
  std::vector<std::string> pages(1);
  std::istringstream in(book);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line[0] == '\f') {
      pages.emplace_back();
      line.erase(0, 1);
    }
    std::size_t columns = 0;
    for (char c : line) columns += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    EXPECT_LE(columns, kTextColumns) << line;
    pages.back() += line + "\n";
  }
  ASSERT_GE(pages.size(), 3u);
  for (const char* text : kLongTexts)
    EXPECT_TRUE(InOrder(Words(pages.front()), Words(LongName(text)))) << text;
  EXPECT_TRUE(InOrder(Words(pages[1]), Words(LongName("ESTAB"))));
  // The labels under a grown name keep their own lines.
  EXPECT_NE(pages.front().find("\n            Empresa:            EMPRESA01 "), std::string::npos);
  EXPECT_NE(pages[1].find("\nInscrição Estadual: "), std::string::npos);
}

// The room the opening term leaves for the authentication counts the lines the names add: a
// term that no longer fits below it is refused before anything is written.
TEST_F(LongNames, ATermTheirLinesPushPastTheAuthenticationBandIsRefused) {
  const std::string path = (root_ / "livro.pdf").string();
  const CliResult r = Run(path, "--auth-space 70");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("O termo de abertura não cabe na página com o espaço de 70 mm"),
            std::string::npos)
      << r.err;
  EXPECT_FALSE(fs::exists(path));
}

}  // namespace

// Printed pages keep everything, in both layouts: long observations go on over pages, cells hold
// or wrap their texts, decomposed texts print as composed ones, code pages decode back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli_runner.h"
#include "host/db/database.h"
#include "host/engine/layout.h"
#include "support/test_folder.h"

namespace fs = std::filesystem;

namespace {

// The lines are joined with newlines into one observation, and the first test asks for them on at
// least two pages, so the count has to stay above what one page holds.
constexpr int kObservationLines = 70;
constexpr int kParagraphWords = 800;  // 9,600 characters

/// One establishment, one month: long codes, the largest amounts and their negatives, a
/// 33-character description, long descriptions, two long observations and `extraObservation`.
std::string FixtureSql(const std::string& extraObservation, bool observations = true) {
  std::string observation;
  for (int i = 1; i <= kObservationLines; ++i) {
    // The newline goes before each line except the first, so the observation does not end in an
    // empty line. The parentheses make the right side a std::string first, since two character
    // literals cannot be added.
    observation += (i > 1 ? "\n" : "") + ("Linha " + std::to_string(i) + " da observação longa");
  }
  std::string paragraph;
  for (int i = 1; i <= kParagraphWords; ++i) {
    // "palavra0001" is 11 characters plus the terminating zero, so 16 bytes are enough. The four
    // fixed digits also matter to the test, whose pattern takes exactly four.
    char word[16];
    std::snprintf(word, sizeof word, "palavra%04d", i);
    // Only spaces separate the words, so the program has to find the line breaks of this paragraph
    // itself, unlike those of the observation above.
    paragraph += (i > 1 ? " " : "") + std::string(word);
  }
  // The observation texts are spliced between the quotes of SQL literals, one piece of the script
  // ending in an opening quote and the next starting with the closing one. A text with an
  // apostrophe, `extraObservation` included, would therefore end its literal early. With
  // `observations` false no CONTROLELIVROOBS row is written and `extraObservation` is ignored.
  return R"sql(
INSERT INTO EMPRESA VALUES (1, 'COMÉRCIO SÃO JOÃO LTDA', 'MARIA SÓCIA');
INSERT INTO ESTADO VALUES ('RS', 'RIO GRANDE DO SUL', '1');
INSERT INTO ESTAB VALUES (1, 1, 'LOJA CENTRO', 1, '12345678000195', '0961234567', '2019-01-01',
  NULL, 'RS', 'RUA A, 1', 'PORTO ALEGRE');
INSERT INTO PERIODOAPURADOFIS VALUES (1, 1, 1, '2020-01-01', '2020-01-31');
INSERT INTO OPCAOICMSRS VALUES (1, 1, '2019-01-01', '1', 1, 1);
INSERT INTO CFOP VALUES ('1556', 'COMPRA DE MATERIAL P/ USO/CONSUMO'),
  ('1102', 'Compra para comercialização de mercadorias adquiridas ou recebidas de terceiros'),
  ('5102', 'Venda de mercadoria adquirida ou recebida de terceiros, em operação interna');
INSERT INTO LCTOFIS (CODIGOEMPRESA, CODIGOESTAB, ID, DATALCTOFIS, ORIGEM, CODIGOCFOP, CONTACTBLIVRO,
  VALORCONTABIL, BASEICMS, VALORICMS, ISENTASICMS, OUTRASICMS, SIGLAESTADO) VALUES
  (1, 1, 1, '2020-01-10', 'A', '1556', '1.01.03.001.00011234', 999999999999.99, 999999999999.99,
   179999999999.99, -999999999999.99, 0, 'RS'),
  (1, 1, 2, '2020-01-11', 'A', '1102', '2.01.01.002.00045678', 1234.56, 1234.56, 209.88, 0, 0, 'RS'),
  (1, 1, 3, '2020-01-20', 'B', '5102', '3.01.01.001.00099999', 2000, 2000, 340, -999999999999.99,
   999999999999.99, 'RS');
INSERT INTO APURACAOICMS VALUES
  (1, 1, '2020-01-01', '2020-01-31', 1, 1000, NULL, 'DÉBITOS', NULL),
  (1, 1, '2020-01-01', '2020-01-31', 1, 1010, '1', '(+) resumo0 resumo1 resumo2 resumo3 resumo4 '
   || 'resumo5 resumo6 resumo7 resumo8 resumo9 resumo10 resumo11 resumo12 resumo13 resumo14', 1234.56);
INSERT INTO CONTROLELIVRO (CODIGOEMPRESA, CODIGOESTAB, TIPOLIVRO, INCLIVROMES, FOLHAFINAL,
  TEXTOFOLHA, TODASPAGINAS, FRENTEVERSO, LIVROINICIAL, FOLHAINICIAL) VALUES
  (1, 1, 6, NULL, 500, 'Folha', '1', '0', 1, 1);
)sql" + (observations
             ? R"sql(INSERT INTO CONTROLELIVROOBS VALUES (1, 1, 6, '2020-01-01', '2020-01-31', 1, ')sql" +
                   observation + R"sql(');
INSERT INTO CONTROLELIVROOBS VALUES (1, 1, 6, '2020-01-01', '2020-01-31', 2, ')sql" +
                   paragraph + R"sql(');
INSERT INTO CONTROLELIVROOBS VALUES (1, 1, 6, '2020-01-01', '2020-01-31', 3, ')sql" +
                   extraObservation + "');\n"
             : std::string());
}

/// `text` with every precomposed Portuguese letter written decomposed (letter + combining mark).
std::string Decomposed(std::string text) {
  const std::map<std::string, std::string> marks = {
      {"á", "a\u0301"}, {"é", "e\u0301"}, {"í", "i\u0301"}, {"ó", "o\u0301"}, {"ú", "u\u0301"},
      {"â", "a\u0302"}, {"ê", "e\u0302"}, {"ô", "o\u0302"}, {"ã", "a\u0303"}, {"õ", "o\u0303"},
      {"ç", "c\u0327"}, {"Á", "A\u0301"}, {"É", "E\u0301"}, {"Ó", "O\u0301"}, {"Ã", "A\u0303"},
      {"Ç", "C\u0327"}, {"Ê", "E\u0302"}};
  for (const auto& [composed, decomposed] : marks) {
    // The search goes on behind the bytes just written: a two-byte letter replaced at 4 by three
    // bytes is followed by a search from 7.
    for (std::size_t at = text.find(composed); at != std::string::npos;
         at = text.find(composed, at + decomposed.size())) {
      text.replace(at, composed.size(), decomposed);
    }
  }
  return text;
}

// Splits at newlines and drops them. A form feed is not a separator, so it stays as the first
// character of the line after it, which the tests below use to recognise a new page.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

/// Columns (characters, not bytes) at which `c` stands in `line`.
std::set<std::size_t> Positions(const std::string& line, char c) {
  std::set<std::size_t> at;
  std::size_t column = 0;
  for (char byte : line) {
    // Bytes of the form 10xxxxxx continue a UTF-8 character and take no column. In "ã|" the bytes
    // are C3 A3 7C, and the bar is found at column 1, not 2. The comparison below looks at single
    // bytes, so `c` has to be ASCII.
    if ((static_cast<unsigned char>(byte) & 0xC0) == 0x80) continue;
    if (byte == c) at.insert(column);
    ++column;
  }
  return at;
}

// Each test works in a fresh folder that is removed afterwards, so tests can use the same file
// names. The usual path is MakeDatabase, then Print, then reading the output back through Path.
class PrintFidelity : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = livro_test::FreshTestFolder("livro-fidelity"); }
  void TearDown() override { fs::remove_all(dir_); }

  std::string MakeDatabase(const std::string& name, const std::string& sql) const {
    const std::string path = Path(name);
    livro::Database db = livro::Database::OpenFile(path);
    // The schema has to run before `sql`, whose inserts need its tables. The handle goes out of
    // scope on return, before a caller names the file to the program.
    db.ExecScript(ReadFile(LIVRO_SOURCE_DIR "/host/fiscal/schema.sql"));
    db.ExecScript(sql);
    return path;
  }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  /// Prints `db` to `output` (and its trace beside it); returns the run.
  CliResult Print(const std::string& db, const std::string& output,
                  const std::string& extra = "") const {
    // The trace of "livro.txt" becomes "livro.txt.trace", so outputs with different names in one
    // folder keep separate traces. The names are joined into the command unquoted and must hold no
    // spaces.
    return RunCli("print --db " + db + " --from 01/01/2020 --to 31/01/2020 -o " + Path(output) +
                  " --trace " + Path(output + ".trace") + " " + extra);
  }
  // Leaves livro.db and livro.txt in the folder, and the code page test prints that same database
  // again. The status is checked with EXPECT because ASSERT needs a function that returns void, so
  // after a failed run the file is still read.
  std::string TextBook(const std::string& extra = "") {
    const std::string db = MakeDatabase("livro.db", FixtureSql("Observação final"));
    const CliResult r = Print(db, "livro.txt", extra);
    EXPECT_EQ(r.status, 0) << r.err;
    return ReadFile(Path("livro.txt"));
  }

  fs::path dir_;
};

TEST_F(PrintFidelity, TextLayoutPrintsEveryLineOfALongObservationInOrderAcrossPages) {
  const std::string book = TextBook();
  ASSERT_FALSE(book.empty());
  EXPECT_EQ(book.back(), '\f') << "the printer ejects the last page";

  // The 70 lines, each once, in order, and the observation fills more than one page.
  std::vector<int> seen;
  std::set<int> pagesWithLines;
  int page = 1;
  for (const std::string& line : Lines(book)) {
    // Pages are counted by the form feeds that open their first lines, starting from page 1.
    if (!line.empty() && line[0] == '\f') ++page;
    std::smatch m;
    if (std::regex_search(line, m, std::regex(R"(Linha (\d+) da observação longa)"))) {
      seen.push_back(std::stoi(m[1]));
      pagesWithLines.insert(page);
    }
  }
  std::vector<int> expected;
  for (int i = 1; i <= kObservationLines; ++i) expected.push_back(i);
  // Comparing the whole sequence catches a line that is missing, printed twice or out of order.
  EXPECT_EQ(seen, expected);
  EXPECT_GE(pagesWithLines.size(), 2u);

  // Every word of the 9,600-character paragraph, in order, and the observation after it.
  std::vector<int> words;
  const std::regex wordPattern(R"(palavra(\d{4}))");
  // The pattern runs over the whole book, not line by line, since wrapping puts several words on
  // one line. A word broken between two lines would not match and would lower the count.
  for (std::sregex_iterator it(book.begin(), book.end(), wordPattern), end; it != end; ++it) {
    words.push_back(std::stoi((*it)[1]));
  }
  // This has to stop the test on a mismatch, because the loop below reads 800 elements by index.
  ASSERT_EQ(words.size(), static_cast<std::size_t>(kParagraphWords));
  for (int i = 0; i < kParagraphWords; ++i) EXPECT_EQ(words[static_cast<std::size_t>(i)], i + 1);
  EXPECT_GT(book.find("Observação final"), book.rfind("palavra0800"));
}

TEST_F(PrintFidelity, TextLayoutCellsNeverReachIntoTheNextCell) {
  const std::string book = TextBook();
  // Every table row keeps the rules of its table's heading at their columns, and no rule or
  // cell text stands where another cell's text should be.
  // The rules are those of the rule line under a heading (above one, the heading's own lines
  // follow, which are not checked).
  std::set<std::size_t> rules;
  std::string previous;
  int rows = 0;
  for (const std::string& line : Lines(book)) {
    // The form feed before a page's first line would shift each column of that line by one, so it
    // is taken off before positions are compared.
    const std::string bare = !line.empty() && line[0] == '\f' ? line.substr(1) : line;
    const bool underHeading = !previous.empty() && previous[0] == '|';
    previous = bare;
    // A rule line right after a '|' line gives the columns that the following rows must match, and
    // one after other text clears them until the heading has passed. For example "+---+--+" gives
    // 0, 4 and 7, and the row "|a  |b |" has its bars at the same places.
    if (bare.rfind("+-", 0) == 0) {
      rules = underHeading ? Positions(bare, '+') : std::set<std::size_t>();
      continue;
    }
    if (bare.empty() || bare[0] != '|' || rules.empty()) continue;
    ++rows;
    // The sets must be equal, so a bar that is missing, moved or added by a text running over its
    // cell fails the row.
    EXPECT_EQ(Positions(bare, '|'), rules) << bare;
  }
  // Without a minimum the loop could pass by finding no row to compare.
  EXPECT_GE(rows, 8);
  // The bars on both sides show the cell widths. The negative amount fills its 19 characters
  // exactly and the positive one, with 18, gets a space on the left. "COMPRA DE MATERIAL" has 18
  // characters and its cell 15, so the first line breaks after "DE".
  for (const char* whole : {"|1.01.03.001.00011234|", "| 999.999.999.999,99|",
                            "|-999.999.999.999,99|", "|COMPRA DE      |"})
    EXPECT_NE(book.find(whole), std::string::npos) << whole;
  // A summary line longer than its text cell wraps there and leaves its value alone.
  std::vector<std::string> summary;
  for (const std::string& line : Lines(book))
    if (line.find("resumo") != std::string::npos) summary.push_back(line);
  // The words resumo0 to resumo14 with their spaces take 124 characters, more than the 100 of the
  // cell, which gives two lines. Both are read by index below, so another count ends the test
  // here.
  ASSERT_EQ(summary.size(), 2u);
  EXPECT_NE(summary[0].find("1.   resumo0"), std::string::npos) << summary[0];
  EXPECT_NE(summary[0].rfind("1.234,56"), std::string::npos) << summary[0];
  EXPECT_NE(summary[1].find("resumo14"), std::string::npos) << summary[1];
  for (const std::string& line : summary) {
    // The description's cell is columns 1 to 100; the value stands right of column 110.
    EXPECT_LE(line.rfind("resumo") + std::string("resumo14").size(), 101u) << line;
  }
  // The value's eight characters must be the last ones of the line, with nothing printed behind
  // them.
  EXPECT_EQ(summary[0].size() - summary[0].rfind("1.234,56"), std::string("1.234,56").size());
  EXPECT_NE(book.find("CNPJ: 12.345.678/0001-95"), std::string::npos);
  EXPECT_NE(book.find("Operações com Crédito do Imposto"), std::string::npos);
  EXPECT_NE(book.find("Operações com Débito do Imposto"), std::string::npos);
}

/// The x edges of the table's columns in the graphic layout, in PDF points.
std::vector<double> GraphicColumnEdges() {
  // The edges come from the layout file that the program ships, so the test follows a change of
  // the column positions.
  auto layout = livro::pqLayout::LoadFile(LIVRO_SOURCE_DIR "/layouts/livro_grafico.json");
  std::vector<double> edges;
  // Section 10 has to exist, as the result is used without a check. Each vertical line's Left is
  // counted from the left margin, which is added to compare it with positions on the page.
  for (const auto& shape : layout->FindSection(10)->Shapes)
    if (shape->Kind == livro::ShapeKind::VerticalLine)
      edges.push_back(layout->MarginLeft + shape->Left);
  // The test searches these edges with std::upper_bound, which needs them in ascending order.
  std::sort(edges.begin(), edges.end());
  return edges;
}

// Coordinates are in points with y growing downwards, so a larger yMin is lower on the page. The
// order of the members is the order in which PdfWords fills them.
struct PdfWord {
  double xMin, yMin, xMax;
  std::string text;
};

/// Words of each page, with their boxes, as poppler reads the glyphs back.
std::vector<std::vector<PdfWord>> PdfWords(const std::string& pdf) {
  const std::string html = Shell("pdftotext -bbox " + pdf + " -");
  std::vector<std::vector<PdfWord>> pages;
  // The raw string needs a delimiter of its own because the pattern contains a parenthesis
  // followed by a quote. The yMax value is matched but not captured, so the fourth group is the
  // text, with XML entities left as they are.
  const std::regex word(
      R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="[\d.]+">([^<]*)</word>)re");
  for (const std::string& line : Lines(html)) {
    // A page element opens a new list, and the words that follow go into the last one. Pages
    // without words still get an empty list.
    if (line.find("<page ") != std::string::npos) pages.emplace_back();
    std::smatch m;
    if (!pages.empty() && std::regex_search(line, m, word))
      pages.back().push_back({std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), m[4]});
  }
  return pages;
}

TEST_F(PrintFidelity, GraphicLayoutRunsNoTextAcrossItsColumnsEdge) {
  // Without observations: table pages hold only the tables.
  const std::string db = MakeDatabase("livro.db", FixtureSql("", false));
  const CliResult r = Print(db, "livro.pdf");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<double> edges = GraphicColumnEdges();
  // The number of edges is fixed, so a column added to the layout has to be counted here too.
  ASSERT_EQ(edges.size(), 9u);
  int checked = 0;
  for (const std::vector<PdfWord>& page : PdfWords(Path("livro.pdf"))) {
    // Table pages: the rows are below the heading's last caption line ("Outras").
    double headingEnd = -1;
    // Five points below the top of the caption keeps the words on that caption's own line out of
    // the check: with yMin 100, words down to 105 are skipped. If the word occurs more than once
    // on a page, the last one found counts.
    for (const PdfWord& w : page)
      if (w.text == "Outras") headingEnd = w.yMin + 5;
    if (headingEnd < 0) continue;
    for (const PdfWord& w : page) {
      if (w.yMin <= headingEnd) continue;
      // The first edge strictly right of the word's start closes its column. With edges 50, 120
      // and 200, a word from 60 to 118 fits before 120, while one from 60 to 125 crosses it. A
      // word that starts right of the last edge has no such edge and stops the test. The 0.01
      // absorbs rounding in the printed coordinates.
      const auto right = std::upper_bound(edges.begin(), edges.end(), w.xMin);
      ASSERT_NE(right, edges.end()) << w.text;
      EXPECT_LE(w.xMax, *right + 0.01) << "\"" << w.text << "\" crosses the edge at " << *right;
      ++checked;
    }
  }
  EXPECT_GE(checked, 30);
  const std::string text = Shell("pdftotext " + Path("livro.pdf") + " -");
  for (const char* whole : {"1.01.03.001.00011234", "-999.999.999.999,99", "CNPJ:"})
    EXPECT_NE(text.find(whole), std::string::npos) << whole;
}

TEST_F(PrintFidelity, DecomposedAndComposedTextsGiveTheSamePages) {
  const std::string sql = FixtureSql("Atenção: revisão da apuração de março");
  // If the rewriting changed nothing, both databases would be equal and the comparison below would
  // prove nothing.
  ASSERT_NE(Decomposed(sql), sql);
  const std::string composedDb = MakeDatabase("nfc.db", sql);
  const std::string decomposedDb = MakeDatabase("nfd.db", Decomposed(sql));
  for (const char* extension : {"txt", "pdf"}) {
    const std::string nfc = std::string("nfc.") + extension, nfd = std::string("nfd.") + extension;
    ASSERT_EQ(Print(composedDb, nfc).status, 0);
    ASSERT_EQ(Print(decomposedDb, nfd).status, 0);
    EXPECT_EQ(ReadFile(Path(nfc + ".trace")), ReadFile(Path(nfd + ".trace"))) << extension;
  }
  EXPECT_EQ(ReadFile(Path("nfc.txt")), ReadFile(Path("nfd.txt")));
  // The PDF files are compared by the text extracted from them, not by their bytes, while the text
  // outputs above must match byte for byte.
  EXPECT_EQ(Shell("pdftotext " + Path("nfc.pdf") + " -"),
            Shell("pdftotext " + Path("nfd.pdf") + " -"));
}

TEST_F(PrintFidelity, CodePagesForMatrixPrintersDecodeBackToTheUtf8Text) {
  const std::string utf8 = TextBook();
  const std::string db = Path("livro.db");
  // Each pair holds the program's own option value and the name iconv uses for the same code page.
  for (const auto& [option, iconvName] : std::vector<std::pair<std::string, std::string>>{
           {"cp850", "CP850"}, {"iso-8859-1", "ISO-8859-1"}}) {
    const std::string out = "livro-" + option + ".txt";
    const CliResult r = Print(db, out, "--encoding " + option);
    ASSERT_EQ(r.status, 0) << r.err;
    // An accented letter takes two bytes in UTF-8 and one in these code pages, so an output of
    // equal size would mean that the option had no effect.
    EXPECT_LT(ReadFile(Path(out)).size(), utf8.size());
    // Decoding must give the whole UTF-8 book again, so a character dropped or replaced by a
    // similar one fails here.
    EXPECT_EQ(Shell("iconv -f " + iconvName + " -t UTF-8 " + Path(out)), utf8) << option;
  }
}

TEST_F(PrintFidelity, ACharacterWithoutAPlaceInTheCodePageFailsTheRunNamingIt) {
  const std::string db = MakeDatabase("euro.db", FixtureSql("Multa de 10 € (euro)"));
  const CliResult r = Print(db, "livro.txt", "--encoding iso-8859-1");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("O caractere \"€\" (U+20AC) não existe na codificação iso-8859-1."),
            std::string::npos)
      << r.err;
  // The failed run must not leave a partly written book under the output's name.
  EXPECT_FALSE(fs::exists(Path("livro.txt")));
  const CliResult pdf = Print(db, "livro.pdf", "--encoding cp850");
  EXPECT_EQ(pdf.status, 2) << "a code page is for the text output only";
}

}  // namespace

// The page dump: texts where the PDF draws them, rules and frames as stroked, one line a page,
// written whole or not at all.
#include "host/render/page_dump.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include "host/engine/text_measure.h"
#include "host/render/output.h"
#include "render_test_support.h"

namespace {

using json = nlohmann::json;

// Pages received, counted.
class CountingSink : public livro::PageSink {
 public:
  // Pages are counted and dropped, which is enough to see that a dump passes them on.
  void AddPage(const livro::Page&) override { ++pages; }
  int pages = 0;
};

// Where poppler finds each word on the first page of a PDF: its text and left edge.
std::vector<std::pair<std::string, double>> WordsOf(const std::string& pdf) {
  // -bbox prints an element with its box for each word, and -f 1 -l 1 limits the output to the
  // first page.
  const std::string html = RunCommand("pdftotext -f 1 -l 1 -bbox " + pdf + " -");
  const std::regex word(
      R"re(<word xMin="([\d.]+)" yMin="[\d.]+" xMax="[\d.]+" yMax="[\d.]+">([^<]*)</word>)re");
  std::vector<std::pair<std::string, double>> words;
  // Group 2 is the word and group 1 its xMin. The default-built end iterator marks the end of the
  // matches.
  for (std::sregex_iterator it(html.begin(), html.end(), word), end; it != end; ++it)
    words.emplace_back((*it)[2], std::stod((*it)[1]));
  return words;
}

TEST(PageDump, TextsStandWhereThePdfDrawsThem) {
  // Right-aligned Direita ends at 100 + 200 = 300, so its x is 300 less the text's width.
  // ForaDaPágina has a box reaching 1000 and Negativo one starting at -20; the dump must still
  // agree with the PDF there.
  struct Case {
    const char* text;
    double x, width;
    int alignment;
    int style;
  };
  // One word each, so poppler's words are the texts.
  const Case cases[] = {
      {"Esquerda", 100, 200, 0, 0},      {"Direita", 100, 200, 1, 0},
      {"Centro", 100, 200, 2, fsBold},   {"SemLargura", 300, 0, 0, fsItalic},
      {"ForaDaPágina", 700, 300, 1, 0},  {"Negativo", -20, 200, 0, fsBold | fsItalic},
      {"CentradoLargo", 400, 500, 2, 0}, {"Acentuação", 50, 80, 1, fsBold},
  };
  ScratchFolder dir;
  livro::Page page = GraphicPage();
  // Rows start at 30 and are 40 apart, so the eight texts of height 12 run down to 310 without
  // overlapping.
  double y = 30;
  for (const Case& c : cases) {
    livro::PageText text = Text(c.x, y, c.width, c.text, c.alignment);
    text.Height = 12;
    text.Font.Size = 9;
    text.Font.Style = c.style;
    page.Texts.push_back(text);
    y += 40;
  }
  const json dumped = json::parse(PageDumpLine(page));
  ASSERT_EQ(dumped["texts"].size(), std::size(cases));

  const std::string pdf = dir.File("p.pdf");
  auto out = CreateOutput(pdf, livro::LayoutMode::Graphic);
  out->AddPage(page);
  out->Finish();
  const auto words = WordsOf(pdf);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const json& t = dumped["texts"][i];
    SCOPED_TRACE(cases[i].text);
    EXPECT_EQ(t["text"], cases[i].text);
    EXPECT_EQ(t["weight"], (cases[i].style & fsBold) ? "bold" : "normal");
    EXPECT_EQ(t["style"], (cases[i].style & fsItalic) ? "italic" : "normal");
    // The dumped width is that of the measured text, not of the box.
    EXPECT_NEAR(t["width"].get<double>(), MeasureTextWidth(cases[i].text, page.Texts[i].Font),
                0.001);
    EXPECT_DOUBLE_EQ(t["y"].get<double>(), page.Texts[i].Y);
    EXPECT_GT(t["baseline"].get<double>(), page.Texts[i].Y + 5);
    EXPECT_LT(t["baseline"].get<double>(), page.Texts[i].Y + 12);
    // Without this flag a word missing from the PDF would skip the comparison and pass unnoticed.
    bool seen = false;
    for (const auto& [word, left] : words) {
      if (word != cases[i].text) continue;
      seen = true;
      EXPECT_NEAR(t["x"].get<double>(), left, 0.05);
    }
    EXPECT_TRUE(seen);
  }
}

TEST(PageDump, ShapesAreTheStrokesOfThePainter) {
  struct Case {
    livro::ShapeKind kind;
    double x, y, width, height, lineWidth;
    const char* list;
    std::vector<double> expected;  // x1 y1 x2 y2 width, or x y width height width
  };
  // A straight line runs through the middle of its box: the first has y = 100 + 2 / 2 = 101 and
  // ends at x = 20 + 802 = 822, the second has x = 300 + 4 / 2 = 302. The diagonal goes from
  // corner to corner, the frame keeps its box, and a line width of 0 becomes 0.1.
  const Case cases[] = {
      {livro::ShapeKind::HorizontalLine, 20, 100, 802, 2, 0.5, "rules", {20, 101, 822, 101, 0.5}},
      {livro::ShapeKind::VerticalLine, 300, 50, 4, 200, 1, "rules", {302, 50, 302, 250, 1}},
      {livro::ShapeKind::DiagonalLine, 10, 10, 30, 40, 0.25, "rules", {10, 10, 40, 50, 0.25}},
      {livro::ShapeKind::HorizontalLine, 0, 5, 10, 0, 0, "rules", {0, 5, 10, 5, 0.1}},  // thinnest
      {livro::ShapeKind::Frame, 20, 20, 802, 555, 1.5, "rects", {20, 20, 802, 555, 1.5}},
  };
  for (const Case& c : cases) {
    livro::Page page = GraphicPage();
    livro::PageShape shape = Shape(c.kind, c.x, c.y, c.width, c.height);
    shape.LineWidth = c.lineWidth;
    page.Shapes.push_back(shape);
    const json dumped = json::parse(PageDumpLine(page));
    ASSERT_EQ(dumped[c.list].size(), 1u);
    const json& s = dumped[c.list][0];
    const std::vector<const char*> keys =
        std::string(c.list) == "rules"
            ? std::vector<const char*>{"x1", "y1", "x2", "y2", "line_width"}
            : std::vector<const char*>{"x", "y", "width", "height", "line_width"};
    for (std::size_t k = 0; k < keys.size(); ++k)
      EXPECT_DOUBLE_EQ(s[keys[k]].get<double>(), c.expected[k]) << keys[k];
    // The entry found above must be the only one, so a shape may not land in both lists.
    EXPECT_EQ(dumped["rules"].size() + dumped["rects"].size(), 1u);
  }
}

TEST(PageDump, ALineAPageWithItsLinesAndCleanedCharacters) {
  livro::Page page = GraphicPage();
  page.Number = 7;
  page.Label = "Livro 2 – Folha 9";
  page.CompanyCode = 1;
  page.EstablishmentCode = 3;
  page.Texts.push_back(Text(100, 100, 0, "primeira\nsegunda"));
  // The literal is split because \x01c would be read as one hexadecimal escape. The tab and the
  // control character each come out as a space.
  page.Texts.push_back(Text(100, 200, 0,
                            "a\tb\x01"
                            "c"));
  // An empty text gives no entry, while the newline splits the first text in two, so the three
  // texts yield 2 + 1 + 0 = 3.
  page.Texts.push_back(Text(100, 300, 0, ""));
  const std::string line = PageDumpLine(page);
  EXPECT_EQ(line.find('\n'), std::string::npos);
  const json dumped = json::parse(line);
  EXPECT_EQ(dumped["page"], 7);
  EXPECT_EQ(dumped["label"], "Livro 2 – Folha 9");
  EXPECT_EQ(dumped["establishment"], 3);
  ASSERT_EQ(dumped["texts"].size(), 3u);
  EXPECT_EQ(dumped["texts"][0]["text"], "primeira");
  EXPECT_EQ(dumped["texts"][1]["text"], "segunda");
  EXPECT_GT(dumped["texts"][1]["y"].get<double>(), dumped["texts"][0]["y"].get<double>() + 5);
  EXPECT_EQ(dumped["texts"][2]["text"], "a b c");
}

TEST(PageDump, TextPagesGiveTheirGrid) {
  livro::Page page = TextPage(40, 5);
  page.Texts.push_back(Text(0, 0, 40, "TÍTULO", 2));
  page.Shapes.push_back(Shape(livro::ShapeKind::HorizontalLine, 0, 2, 40, 1));
  const json dumped = json::parse(PageDumpLine(page));
  EXPECT_EQ(dumped["mode"], "text");
  ASSERT_EQ(dumped["texts"].size(), 2u);
  // Centring counts characters, not bytes: TÍTULO has 6, so (40 - 6) / 2 = 17 spaces precede it.
  EXPECT_EQ(dumped["texts"][0]["text"], std::string(17, ' ') + "TÍTULO");
  EXPECT_EQ(dumped["texts"][1]["line"], 2);
  EXPECT_EQ(dumped["texts"][1]["text"], std::string(40, '-'));
}

TEST(PageDump, TheFileIsWholeOrAbsent) {
  ScratchFolder dir;
  const std::string path = dir.File("pages.jsonl");
  CountingSink next;
  {
    livro::PageDump dump(path, next);
    dump.AddPage(GraphicPage());
    dump.AddPage(GraphicPage());
    // Pages go on to the next sink as they arrive, before Finish.
    EXPECT_EQ(next.pages, 2);
    EXPECT_EQ(ReadFile(path), "");  // not under its name before Finish
  }
  EXPECT_TRUE(dir.Entries().empty());  // abandoned: nothing left
  {
    livro::PageDump dump(path, next);
    dump.AddPage(GraphicPage());
    dump.AddPage(TextPage(10, 2));
    dump.Finish();
  }
  const std::string written = ReadFile(path);
  EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 2);
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"pages.jsonl"});
  // The constructor itself fails when the folder does not exist.
  EXPECT_THROW(livro::PageDump(dir.File("none/pages.jsonl"), next), Exception);
}

}  // namespace

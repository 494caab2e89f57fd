// PDF and PNG drawing: text comes out intact, fonts are embedded, pages and images are right.
#include <gtest/gtest.h>

#include <regex>

#include "host/base/exception.h"
#include "host/engine/text_measure.h"
#include "host/render/output.h"
#include "render_test_support.h"

namespace {

// The four texts use four faces (bold, plain, italic and serif), and the check for at least 4
// fonts in the first PDF test rests on that. Dropping or merging a style here makes that count
// fail. The ordinal, the accents and the amount are the strings searched for later.
livro::Page BookPage(const std::string& title) {
  livro::Page page = GraphicPage();
  livro::PageText heading = Text(20, 20, 802, title, 2);
  heading.Font.Size = 12;
  heading.Font.Style = fsBold;
  page.Texts.push_back(heading);
  page.Texts.push_back(Text(20, 60, 100, "1º:"));
  livro::PageText amount = Text(600, 60, 100, "1.234.567,89", 1);
  amount.Font.Style = fsItalic | fsUnderline;
  page.Texts.push_back(amount);
  livro::PageText serif = Text(20, 80, 400, "Operações isentas ou não tributadas");
  serif.Font.Name = "DejaVu Serif";
  page.Texts.push_back(serif);
  page.Shapes.push_back(Shape(livro::ShapeKind::Frame, 20, 50, 802, 40));
  page.Shapes.push_back(Shape(livro::ShapeKind::HorizontalLine, 20, 100, 802, 0));
  page.Shapes.push_back(Shape(livro::ShapeKind::VerticalLine, 300, 50, 0, 40));
  page.Shapes.push_back(Shape(livro::ShapeKind::DiagonalLine, 20, 110, 802, 400));
  return page;
}

// Draws two pages, then reads the finished file back with the poppler tools, so the checks see
// what a PDF reader would see and not the renderer's own state.
TEST(PdfOutput, KeepsAccentsAndOrdinalsAndEmbedsTheFonts) {
  ScratchFolder dir;
  const std::string path = dir.File("livro.pdf");
  auto out = CreateOutput(path, livro::LayoutMode::Graphic);
  out->AddPage(BookPage("S A Í D A S"));
  out->AddPage(BookPage("E N T R A D A S"));
  out->Finish();

  const std::string text = RunCommand("pdftotext " + path + " -");
  EXPECT_NE(text.find("S A Í D A S"), std::string::npos) << text;
  EXPECT_NE(text.find("E N T R A D A S"), std::string::npos) << text;
  EXPECT_NE(text.find("1º:"), std::string::npos) << text;
  EXPECT_NE(text.find("1.234.567,89"), std::string::npos) << text;
  EXPECT_NE(text.find("Operações isentas ou não tributadas"), std::string::npos) << text;
  EXPECT_NE(text.find('\f'), std::string::npos) << "two pages";

  const std::string info = RunCommand("pdfinfo " + path);
  // pdfinfo pads its labels with blanks, so the gap is part of the string. The line break after
  // the 2 keeps a count such as 20 from matching.
  EXPECT_NE(info.find("Pages:           2\n"), std::string::npos) << info;
  // The size equals the 842 by 595 of GraphicPage, so one unit of a graphic page is one PDF point.
  EXPECT_NE(info.find("842 x 595 pts"), std::string::npos) << info;

  // name type encoding emb sub uni object ID: every font embedded as a subset.
  const std::string fonts = RunCommand("pdffonts " + path);
  int fontRows = 0;
  std::istringstream lines(fonts);
  std::string line;
  while (std::getline(lines, line)) {
    // A subset font's name carries a tag and a plus sign, as in ABCDEF+DejaVuSans. A font without
    // the tag is skipped here too, and so would show only as a lower count below.
    if (line.find('+') == std::string::npos) continue;  // header lines
    ++fontRows;
    EXPECT_NE(line.find("yes yes"), std::string::npos) << line;
  }
  // The style flags must pick real faces of the family: bold gives Bold, and italic gives Oblique,
  // the slanted face of DejaVu Sans.
  EXPECT_NE(fonts.find("DejaVuSans-Bold"), std::string::npos) << fonts;
  EXPECT_NE(fonts.find("DejaVuSans-Oblique"), std::string::npos) << fonts;
  EXPECT_NE(fonts.find("DejaVuSerif"), std::string::npos) << fonts;
  EXPECT_GE(fontRows, 4) << fonts;
}

// The PDF draws a text exactly as wide as the engine measured it (the wrapping relies on it):
// each text right-aligned in a box of its measured width starts where the box starts.
TEST(PdfOutput, DrawsTextsAsWideAsTheEngineMeasuresThem) {
  struct Case {
    const char* text;
    double size;
    int style;
  };
  // The texts hold no blanks on purpose: pdftotext -bbox reports one entry per word, so a text
  // with a blank would come back in pieces and match no case.
  const Case cases[] = {{"-999.999.999.999,99", 8, 0},
                        {"COMPRA/MATERIAL/USO/CONSUMO", 8, 0},
                        {"Operações/com/Débito", 7, fsBold},
                        {"Observação/itálica", 11, fsItalic}};
  ScratchFolder dir;
  const std::string path = dir.File("larguras.pdf");
  auto out = CreateOutput(path, livro::LayoutMode::Graphic);
  livro::Page page = GraphicPage();
  std::vector<double> widths;
  double y = 40;
  for (const Case& c : cases) {
    // The width is 0 at first because it can be measured only once the size and style are set.
    livro::PageText text = Text(100, y, 0, c.text, 1);
    text.Font.Size = c.size;
    text.Font.Style = c.style;
    text.Width = MeasureTextWidth(c.text, text.Font);
    text.Height = 20;
    widths.push_back(text.Width);
    page.Texts.push_back(text);
    // Steps of 40 with boxes 20 high keep the texts on separate lines, so their words can't run
    // together.
    y += 40;
  }
  out->AddPage(page);
  out->Finish();
  const std::string html = RunCommand("pdftotext -bbox " + path + " -");
  // Group 1 is the left edge, group 2 the right edge and group 3 the word.
  const std::regex word(
      R"re(<word xMin="([\d.]+)" yMin="[\d.]+" xMax="([\d.]+)" yMax="[\d.]+">([^<]*)</word>)re");
  std::size_t found = 0;
  for (std::sregex_iterator it(html.begin(), html.end(), word), end; it != end; ++it) {
    for (std::size_t i = 0; i < std::size(cases); ++i) {
      // The output is markup, where an ampersand is written as an entity, so the expected text is
      // escaped the same way before comparing.
      if ((*it)[3] != std::regex_replace(cases[i].text, std::regex("&"), "&amp;")) continue;
      ++found;
      EXPECT_NEAR(std::stod((*it)[1]), 100, 0.05) << cases[i].text;
      // Never wider; narrower only by the PDF's rounding of glyph widths to 1/1000 em.
      const double right = std::stod((*it)[2]);
      EXPECT_LE(right, 100 + widths[i] + 0.01) << cases[i].text;
      // The slack is 0.02 em: 0.16 points at size 8 and 0.22 at size 11. It has room for 20 glyphs
      // that each lose a full 1/1000 em.
      EXPECT_GE(right, 100 + widths[i] - 0.02 * cases[i].size) << cases[i].text;
    }
  }
  // Without this count the test would pass when the pattern matches nothing, since the checks
  // above run only for words found.
  EXPECT_EQ(found, std::size(cases)) << html;
}

TEST(PdfOutput, DrawsTextPagesAsTheirGrid) {
  ScratchFolder dir;
  const std::string path = dir.File("texto.pdf");
  auto out = CreateOutput(path, livro::LayoutMode::Text);
  // On a text page the units are character cells, so this is 144 columns by 66 lines and the
  // positions below are column and line.
  livro::Page page = TextPage(144, 66);
  page.Texts.push_back(Text(0, 0, 144, "S A Í D A S", 2));
  page.Texts.push_back(Text(0, 2, 10, "1º:"));
  page.Shapes.push_back(Shape(livro::ShapeKind::HorizontalLine, 0, 3, 144, 1));
  out->AddPage(page);
  out->Finish();
  const std::string text = RunCommand("pdftotext " + path + " -");
  EXPECT_NE(text.find("S A Í D A S"), std::string::npos) << text;
  EXPECT_NE(text.find("1º:"), std::string::npos) << text;
  // A horizontal line on a text page is drawn as a row of hyphens, so it can be extracted as text
  // like the rest.
  EXPECT_NE(text.find(std::string(100, '-')), std::string::npos) << text;
  EXPECT_NE(RunCommand("pdffonts " + path).find("DejaVuSansMono"), std::string::npos);
}

TEST(PdfOutput, WritesAValidDocumentWithoutPages) {
  ScratchFolder dir;
  const std::string path = dir.File("vazio.pdf");
  auto out = CreateOutput(path, livro::LayoutMode::Graphic);
  out->Finish();
  // Searching backwards from position 0 can match only at the very start, so this checks the
  // file's first bytes.
  EXPECT_EQ(ReadFile(path).rfind("%PDF-", 0), 0u);
}

// Width and height of a PNG from its header.
std::pair<int, int> PngSize(const std::string& data) {
  // PNG stores its numbers with the high byte first: 03 4A is 3 * 256 + 74 = 842. The casts matter
  // where char is signed, as a byte from 0x80 up would otherwise turn negative and spoil the sum.
  const auto be32 = [&](std::size_t at) {
    return (static_cast<unsigned char>(data[at]) << 24) |
           (static_cast<unsigned char>(data[at + 1]) << 16) |
           (static_cast<unsigned char>(data[at + 2]) << 8) |
           static_cast<unsigned char>(data[at + 3]);
  };
  // The signature takes 8 bytes, the first chunk's length and type 4 each, so the width starts at
  // 16 and the height at 20. The data must hold at least 24 bytes.
  return {be32(16), be32(20)};
}

TEST(PngOutput, WritesOneNumberedImagePerPage) {
  ScratchFolder dir;
  livro::FileOutputOptions options;
  // At 72 dots per inch a point is one pixel, so the image should measure the page's own 842 by
  // 595.
  options.PngResolution = 72;
  auto out = CreateOutput(dir.File("previa.png"), livro::LayoutMode::Graphic, options);
  for (int i = 0; i < 3; ++i) out->AddPage(BookPage("S A Í D A S"));
  out->Finish();
  // The whole folder is compared, so a file under the plain name previa.png would fail the test
  // too.
  EXPECT_EQ(dir.Entries(),
            (std::vector<std::string>{"previa-001.png", "previa-002.png", "previa-003.png"}));
  const std::string image = ReadFile(dir.File("previa-002.png"));
  // Stops the test here when the file is missing or short, because PngSize reads up to byte 23.
  ASSERT_GT(image.size(), 24u);
  EXPECT_EQ(image.substr(0, 8), "\x89PNG\r\n\x1a\n");
  EXPECT_EQ(PngSize(image), std::make_pair(842, 595));
}

TEST(PngOutput, RejectsAnAbsurdResolution) {
  ScratchFolder dir;
  livro::FileOutputOptions options;
  options.PngResolution = 0;
  // The refusal comes from creating the output, before a page is added.
  EXPECT_THROW(CreateOutput(dir.File("x.png"), livro::LayoutMode::Graphic, options), Exception);
}

}  // namespace

// The PDF writer read back with poppler: a table of pages (fonts and weights, accents, blanks,
// rules and frames, an empty page, a page of 1,000 texts), the archival parts, and parts joined
// with one subset per font.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "../render/render_test_support.h"
#include "host/pdf/pdf_numbers.h"
#include "host/render/output.h"
#include "host/render/pdf_join.h"

namespace {

// Builds a text with a fixed width of 400 and a height of 1.2 times the font size, so size 10
// gives 12. An empty family leaves the choice of face to the writer; the cases below expect DejaVu
// Sans for it.
livro::PageText Text(double x, double y, const std::string& text, const std::string& family = "",
                     int style = 0, double size = 10) {
  livro::PageText t;
  t.X = x;
  t.Y = y;
  t.Width = 400;
  t.Height = size * 1.2;
  t.Text = text;
  t.Font.Name = family;
  t.Font.Size = size;
  t.Font.Style = style;
  return t;
}

// An empty A4 portrait page in points, to which the page builders below add texts or shapes.
livro::Page GraphicPage() {
  livro::Page page;
  page.Mode = livro::LayoutMode::Graphic;
  page.Width = 595;
  page.Height = 842;
  return page;
}

// Writes `pages` to `path` as the program writes a PDF.
void WritePdf(const std::string& path, const std::vector<livro::Page>& pages,
              const livro::FileOutputOptions& options = {}) {
  std::unique_ptr<livro::FileOutput> out = CreateOutput(path, livro::LayoutMode::Graphic, options);
  int number = 0;
  // Each page is taken by value so that it can be numbered from 1 without changing the caller's
  // copy.
  for (livro::Page page : pages) {
    page.Number = ++number;
    out->AddPage(page);
  }
  // Must come after the last page: the tests read the file once this returns.
  out->Finish();
}

// The fonts pdffonts lists: "name type emb sub uni" for each, subset tags dropped.
std::vector<std::string> Fonts(const std::string& pdf) {
  const std::string listing = RunCommand("pdffonts " + pdf + " 2>&1");
  std::vector<std::string> fonts;
  std::istringstream in(listing);
  std::string line;
  // The first two lines of the listing are the column titles and a row of dashes.
  std::getline(in, line);
  std::getline(in, line);
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string x; words >> x;) w.push_back(x);
    // A font row has at least a name, a type, an encoding, three flags and a two-number object ID;
    // shorter lines are no font.
    if (w.size() < 7) continue;
    // Cuts a subset tag such as "ABCDEF+". Without a plus sign, find gives npos, and npos + 1
    // wraps to 0, which keeps the whole name.
    const std::string name = w[0].substr(w[0].find('+') + 1);
    const std::size_t n = w.size();
    // The flags are counted from the end because the type can be several words, as in "CID
    // TrueType". The last two words are the object ID, so emb, sub and uni are at n - 5, n - 4 and
    // n - 3.
    fonts.push_back(name + " " + w[n - 5] + " " + w[n - 4] + " " + w[n - 3]);
  }
  return fonts;
}

// Judges the printed report, not an exit status: the success sentence must be there and no warning
// beside it, which is why stderr is merged in.
bool QpdfClean(const std::string& pdf) {
  const std::string check = RunCommand("qpdf --check " + pdf + " 2>&1");
  return check.find("No syntax or stream encoding errors") != std::string::npos &&
         check.find("WARNING") == std::string::npos;
}

// `Make` is a plain function pointer, so the page is built when its test runs. `FontsListed` is
// compared in order, and an empty list means the page must bring in no font.
struct PageCase {
  const char* Name;
  livro::Page (*Make)();
  const char* RawText;  // pdftotext -raw of the page
  std::vector<std::string> FontsListed;
};

// One text for each of eight faces, in the order in which the expected font list names them. Style
// flags combine with a bitwise or.
livro::Page FontsAndWeights() {
  livro::Page p = GraphicPage();
  p.Texts = {Text(40, 40, "Sans normal"),
             Text(40, 60, "Sans negrito", "DejaVu Sans", fsBold),
             Text(40, 80, "Sans itálico", "DejaVu Sans", fsItalic),
             Text(40, 100, "Sans negrito itálico", "DejaVu Sans", fsBold | fsItalic),
             Text(40, 120, "Mono 0123", "DejaVu Sans Mono"),
             Text(40, 140, "Mono negrito", "DejaVu Sans Mono", fsBold),
             Text(40, 160, "Serif normal", "DejaVu Serif"),
             Text(40, 180, "Serif negrito", "DejaVu Serif", fsBold)};
  return p;
}

// Mixes accented Latin letters with the en dash, the euro sign and curly quotes, which lie outside
// Latin-1, to check that they map back to the same characters.
livro::Page Accents() {
  livro::Page p = GraphicPage();
  p.Texts = {Text(40, 40, "APURAÇÃO DO ICMS – Crédito, Débito, São Paulo, Goiânia"),
             Text(40, 60, "ção ÇÃÕÉÍÓÚ àèìòù ñ ü º ª € “aspas”")};
  return p;
}

// Inner and doubled blanks must survive. The text of three blanks reads back as a line of its own,
// while the empty text leaves no line at all.
livro::Page Blanks() {
  livro::Page p = GraphicPage();
  p.Texts = {Text(40, 40, "S A Í D A S"), Text(40, 60, "dois  espaços"), Text(40, 80, "   "),
             Text(40, 100, ""), Text(40, 120, "fim")};
  return p;
}

// Glyph codes and marked texts holding the bytes a literal string escapes: in DejaVu Sans "E",
// "F", "y", "*" and "'" are glyphs 0x28, 0x29, 0x5C, 0x0D and 0x0A; the blanks make the second
// text carry its characters, parentheses and backslash among them.
livro::Page EscapedCodes() {
  livro::Page p = GraphicPage();
  p.Texts = {Text(40, 40, "EFy*'EF"), Text(40, 60, "a (b) \\ c'*"),
             Text(40, 80, "Fy*'", "DejaVu Sans", fsBold)};
  return p;
}

// One shape of each kind, 2 points thick. The horizontal rule has no height and the vertical one
// no width. The gray-level test samples these same coordinates, so moving a shape means moving its
// samples too.
livro::Page RulesAndFrames() {
  livro::Page p = GraphicPage();
  for (const auto& [kind, x, y, w, h] :
       std::vector<std::tuple<livro::ShapeKind, double, double, double, double>>{
           {livro::ShapeKind::HorizontalLine, 50, 100, 400, 0},
           {livro::ShapeKind::VerticalLine, 300, 200, 0, 300},
           {livro::ShapeKind::Frame, 60, 600, 200, 100},
           {livro::ShapeKind::DiagonalLine, 400, 600, 100, 100}}) {
    livro::PageShape s;
    s.Kind = kind;
    s.X = x;
    s.Y = y;
    s.Width = w;
    s.Height = h;
    s.LineWidth = 2;
    p.Shapes.push_back(s);
  }
  return p;
}

livro::Page Empty() {
  return GraphicPage();
}

// A grid of 10 columns 55 points apart and 100 rows 8 points apart. The last text, i = 999, lands
// at x = 20 + 9 * 55 = 515 and y = 20 + 99 * 8 = 812, still on the page.
livro::Page ThousandTexts() {
  livro::Page p = GraphicPage();
  for (int i = 0; i < 1000; ++i) {
    char text[8];
    std::snprintf(text, sizeof text, "t%04d", i + 1);
    p.Texts.push_back(Text(20 + (i % 10) * 55, 20 + (i / 10) * 8, text, "", 0, 6));
  }
  return p;
}

// Follows the same grid row by row: the first line is "t0001 t0002" and so on to "t0010", parted
// by single blanks. A change to the grid must be made in both functions.
std::string ThousandTextsRaw() {
  std::string raw;
  for (int row = 0; row < 100; ++row) {
    for (int col = 0; col < 10; ++col) {
      char text[8];
      std::snprintf(text, sizeof text, "t%04d", row * 10 + col + 1);
      raw += (col > 0 ? " " : "") + std::string(text);
    }
    raw += "\n";
  }
  return raw;
}

class PdfWriterPages : public testing::TestWithParam<PageCase> {};

// Writes the case's page as a one-page PDF, then checks its structure, page count, text and fonts
// with separate tools.
TEST_P(PdfWriterPages, ReadBackByPoppler) {
  ScratchFolder dir;
  const std::string pdf = dir.File("p.pdf");
  WritePdf(pdf, {GetParam().Make()});
  EXPECT_TRUE(QpdfClean(pdf)) << RunCommand("qpdf --check " + pdf + " 2>&1");
  EXPECT_TRUE(std::regex_search(RunCommand("pdfinfo " + pdf), std::regex("Pages: +1\n")));
  const std::string raw = RunCommand("pdftotext -raw " + pdf + " -");
  // The name is turned into a std::string because comparing two char pointers would compare
  // addresses. pdftotext ends each page with a form feed, so even an empty page reads as "\f".
  const std::string expected = GetParam().Name == std::string("ThousandTexts")
                                   ? ThousandTextsRaw() + "\f"
                                   : std::string(GetParam().RawText) + "\f";
  EXPECT_EQ(raw, expected);
  EXPECT_EQ(Fonts(pdf), GetParam().FontsListed);
}

// The case name becomes part of the test name, so it must be unique and hold just letters, digits
// or underscores. ThousandTexts leaves its raw text empty because the test computes it.
INSTANTIATE_TEST_SUITE_P(
    Pages, PdfWriterPages,
    testing::Values(
        PageCase{"FontsAndWeights",
                 FontsAndWeights,
                 "Sans normal\nSans negrito\nSans itálico\nSans negrito itálico\nMono 0123\n"
                 "Mono negrito\nSerif normal\nSerif negrito\n",
                 {"DejaVuSans yes yes yes", "DejaVuSans-Bold yes yes yes",
                  "DejaVuSans-Oblique yes yes yes", "DejaVuSans-BoldOblique yes yes yes",
                  "DejaVuSansMono yes yes yes", "DejaVuSansMono-Bold yes yes yes",
                  "DejaVuSerif yes yes yes", "DejaVuSerif-Bold yes yes yes"}},
        PageCase{"Accents",
                 Accents,
                 "APURAÇÃO DO ICMS – Crédito, Débito, São Paulo, Goiânia\n"
                 "ção ÇÃÕÉÍÓÚ àèìòù ñ ü º ª € “aspas”\n",
                 {"DejaVuSans yes yes yes"}},
        PageCase{
            "Blanks", Blanks, "S A Í D A S\ndois  espaços\n   \nfim\n", {"DejaVuSans yes yes yes"}},
        PageCase{"EscapedCodes",
                 EscapedCodes,
                 "EFy*'EF\na (b) \\ c'*\nFy*'\n",
                 {"DejaVuSans yes yes yes", "DejaVuSans-Bold yes yes yes"}},
        PageCase{"RulesAndFrames", RulesAndFrames, "", {}}, PageCase{"Empty", Empty, "", {}},
        PageCase{"ThousandTexts", ThousandTexts, "", {"DejaVuSans yes yes yes"}}),
    [](const testing::TestParamInfo<PageCase>& c) { return std::string(c.param.Name); });

// The gray level of pixel (x, y) of page 1 drawn by poppler at 72 dpi (0 black, 255 white).
int Gray(const std::string& pdf, const std::string& dir, int x, int y) {
  // At 72 dpi one pixel is one point, so layout coordinates serve as pixel coordinates. With
  // -singlefile the image is named g.pgm, without a page number.
  RunCommand("pdftoppm -r 72 -gray -singlefile " + pdf + " " + dir + "/g");
  const std::string image = ReadFile(dir + "/g.pgm");
  std::istringstream in(image);
  std::string magic;
  int width = 0, height = 0, max = 0;
  in >> magic >> width >> height >> max;
  // A single whitespace byte parts the header from the pixels. Skipping exactly one matters, as a
  // pixel may itself have the value of a blank.
  in.get();
  const std::size_t header = static_cast<std::size_t>(in.tellg());
  if (magic != "P5" || x >= width || y >= height) return -1;
  // Pixels are one byte each, row by row from the top: (200, 100) in an image 595 wide is at 100 *
  // 595 + 200 = 59700 past the header. The cast keeps white at 255 where char is signed.
  return static_cast<unsigned char>(
      image[header + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
            static_cast<std::size_t>(x)]);
}

// Samples on a stroke must be dark and samples off it light. The rule at y = 100 is 2 thick, so y
// = 110 is clear of it, and (160, 650) is the centre of the frame.
TEST(PdfWriterShapes, RulesAndFramesAreDrawnWhereLaidOut) {
  ScratchFolder dir;
  const std::string pdf = dir.File("r.pdf");
  WritePdf(pdf, {RulesAndFrames()});
  EXPECT_LT(Gray(pdf, dir.File(""), 200, 100), 128);  // the horizontal rule
  EXPECT_LT(Gray(pdf, dir.File(""), 300, 350), 128);  // the vertical rule
  EXPECT_LT(Gray(pdf, dir.File(""), 60, 650), 128);   // the frame's left side
  EXPECT_LT(Gray(pdf, dir.File(""), 450, 650), 128);  // the diagonal
  EXPECT_GT(Gray(pdf, dir.File(""), 160, 650), 200);  // inside the frame: not filled
  EXPECT_GT(Gray(pdf, dir.File(""), 200, 110), 200);  // beside the rule
}

// The archival parts every PDF carries: PDF/A identification in XMP mirroring the information,
// the sRGB output intent, the ID, every font embedded.
TEST(PdfWriterArchive, APdfIsPdfA2bAndWithItsDataPdfA3b) {
  ScratchFolder dir;
  livro::FileOutputOptions options;
  options.Info = {"Livro — Apuração", "Empresa Ltda", "Período 2020", "livro-icms teste"};
  WritePdf(dir.File("a.pdf"), {Accents(), Empty()}, options);
  // The callback gets the first and last page numbers and returns the data to attach. Setting it
  // is the one difference between the two files, and it moves the expected PDF/A part from 2 to 3.
  options.Pdf.AttachedData = [](int first, int last) {
    return "pagina_inicial,pagina_final\r\n" + std::to_string(first) + "," + std::to_string(last) +
           "\r\n";
  };
  WritePdf(dir.File("b.pdf"), {Accents(), Empty()}, options);
  for (const auto& [file, part] : {std::pair{"a.pdf", "2"}, std::pair{"b.pdf", "3"}}) {
    SCOPED_TRACE(file);
    const std::string pdf = dir.File(file);
    EXPECT_TRUE(QpdfClean(pdf));
    const std::string meta = RunCommand("pdfinfo -meta " + pdf);
    EXPECT_NE(meta.find(std::string("<pdfaid:part>") + part + "</pdfaid:part>"), std::string::npos);
    EXPECT_NE(meta.find("<pdfaid:conformance>B</pdfaid:conformance>"), std::string::npos);
    EXPECT_NE(meta.find("<rdf:li xml:lang=\"x-default\">Livro — Apuração</rdf:li>"),
              std::string::npos);
    EXPECT_NE(meta.find("<rdf:li>Empresa Ltda</rdf:li>"), std::string::npos);
    EXPECT_NE(meta.find("<xmp:CreatorTool>livro-icms teste</xmp:CreatorTool>"), std::string::npos);
    const std::string info = RunCommand("pdfinfo " + pdf);
    EXPECT_NE(info.find("Title:           Livro — Apuração\n"), std::string::npos);
    // The QDF form, with object streams disabled, leaves the dictionaries as plain text that can
    // be searched.
    const std::string qdf = RunCommand("qpdf --qdf --object-streams=disable " + pdf + " -");
    EXPECT_NE(qdf.find("/S /GTS_PDFA1"), std::string::npos);
    EXPECT_NE(qdf.find("/OutputConditionIdentifier (sRGB IEC61966-2.1)"), std::string::npos);
    // The ID is a pair of 16-byte strings, each written as 32 hex digits.
    EXPECT_TRUE(std::regex_search(qdf, std::regex("/ID \\[\\s*<[0-9a-f]{32}>\\s*<[0-9a-f]{32}>")));
    for (const std::string& font : Fonts(pdf))
      EXPECT_NE(font.find(" yes yes yes"), std::string::npos);
  }
  const std::string list = RunCommand("pdfdetach -list " + dir.File("b.pdf"));
  // The attachment is named after the PDF, with "csv" as its extension.
  EXPECT_NE(list.find("1: b.csv"), std::string::npos) << list;
  RunCommand("pdfdetach -save 1 -o " + dir.File("b.csv") + " " + dir.File("b.pdf"));
  // The file has two pages, so the callback was given 1 and 2; the bytes, CRLF included, must come
  // back unchanged.
  EXPECT_EQ(ReadFile(dir.File("b.csv")), "pagina_inicial,pagina_final\r\n1,2\r\n");
  EXPECT_NE(RunCommand("qpdf --qdf " + dir.File("b.pdf") + " -").find("/AFRelationship /Data"),
            std::string::npos);
}

TEST(PdfWriterArchive, AMissingColourProfileFailsNamingThePackageAndLeavesNoFile) {
  ScratchFolder dir;
  livro::FileOutputOptions options;
  // The path lies in the fresh scratch folder, where nothing creates the profile.
  options.Pdf.ColourProfile = dir.File("nao-existe.icc");
  try {
    WritePdf(dir.File("x.pdf"), {Accents()}, options);
    // Reached if the write does not throw.
    FAIL() << "a PDF/A without its profile was written";
  } catch (const Exception& e) {
    EXPECT_NE(e.Message().find("icc-profiles-free"), std::string::npos) << e.Message();
  }
  // The output path was already handed to the writer, so an empty folder shows that the failed
  // write left nothing partial behind.
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{});
}

// Parts written to be joined: the joined file has one subset of each face (the glyphs of every
// part), and each part's text still reads through it.
TEST(PdfWriterJoin, PartsShareOneSubsetPerFace) {
  ScratchFolder dir;
  livro::FileOutputOptions options;
  options.Pdf.JoinablePart = true;
  std::vector<std::string> parts;
  // Each part uses letters that others lack, so a subset taken from a single part could not show
  // the whole joined text.
  const std::vector<std::string> words = {"alfa ÁÉ", "beta çõ", "gama €", "delta ñ"};
  std::string expected;
  for (std::size_t i = 0; i < words.size(); ++i) {
    livro::Page page = GraphicPage();
    page.Texts = {Text(40, 40, words[i]), Text(40, 60, "negrito " + std::to_string(i), "", fsBold)};
    parts.push_back(dir.File("part" + std::to_string(i) + ".pdf"));
    WritePdf(parts.back(), {page}, options);
    // Each part is one page: a normal line, a bold line, then the form feed that ends the page.
    expected += words[i] + "\nnegrito " + std::to_string(i) + "\n\f";
  }
  const std::string joined = dir.File("joined.pdf");
  JoinPdfFiles(parts, joined, {"Livro", "", "", ""});
  EXPECT_TRUE(QpdfClean(joined)) << RunCommand("qpdf --check " + joined + " 2>&1");
  // Four parts with two faces each would list eight fonts if their subsets were merely copied;
  // sharing leaves two.
  EXPECT_EQ(Fonts(joined),
            (std::vector<std::string>{"DejaVuSans yes yes yes", "DejaVuSans-Bold yes yes yes"}));
  // Pages must follow the order of `parts`, and text must still map back to characters after the
  // glyphs move to the shared subsets.
  EXPECT_EQ(RunCommand("pdftotext -raw " + joined + " -"), expected);
  // The parts' reports stay out of the joined file.
  EXPECT_EQ(RunCommand("qpdf --qdf " + joined + " -").find("/LivroFonts"), std::string::npos);
  EXPECT_NE(RunCommand("pdfinfo -meta " + joined).find("<pdfaid:part>2</pdfaid:part>"),
            std::string::npos);
}

TEST(PdfNumbers, FormattedWithoutPrintf) {
  // Numbers are rounded to three decimals and lose trailing zeros: 595.2756 gives "595.276" and
  // 0.0005 rounds up to "0.001". A negative value that rounds to zero, such as -0.0001, gives "0"
  // without a minus sign.
  const std::vector<std::pair<double, std::string>> cases = {
      {0, "0"},    {-0.0001, "0"},        {12.5, "12.5"}, {-3.125, "-3.125"},
      {1e-9, "0"}, {595.2756, "595.276"}, {100, "100"},   {0.0005, "0.001"}};
  for (const auto& [value, text] : cases) {
    std::string out;
    livro::pdf::AppendNumber(out, value);
    EXPECT_EQ(out, text) << value;
  }
  // ASCII text stays a literal string, with parentheses and backslashes escaped.
  EXPECT_EQ(livro::pdf::TextString("Folha (1) \\"), "(Folha \\(1\\) \\\\)");
  // Other text becomes hexadecimal UTF-16, high byte first after the mark FEFF: 00C7 for the first
  // letter and 20AC for the euro sign.
  EXPECT_EQ(livro::pdf::TextString("Ç€"), "<FEFF00C720AC>");
  // A character above U+FFFF takes a surrogate pair. For U+1D11E, subtracting 0x10000 leaves
  // 0xD11E; its high bits 0x34 give D834 and its low ten bits 0x11E give DD1E.
  EXPECT_EQ(livro::pdf::TextString("𝄞"), "<FEFFD834DD1E>");
  // In a name, the blank and the number sign are written as # and their hex codes, 20 and 23.
  EXPECT_EQ(livro::pdf::Name("DejaVu Sans#"), "/DejaVu#20Sans#23");
  // Each code is written as two bytes, high byte first, and each byte is escaped by itself: 0x2829
  // is both parentheses, 0x5C0D a backslash and a carriage return. The first expected string needs
  // its explicit length because it starts with a zero byte.
  const std::vector<std::pair<std::uint32_t, std::string>> codes = {
      {0x0041, std::string("\0A", 2)}, {0x2829, "\\(\\)"}, {0x5C0D, "\\\\\\r"}, {0x0A7E, "\\n~"}};
  for (const auto& [code, bytes] : codes) {
    std::string out;
    livro::pdf::AppendLiteralBytes(out, code, 2);
    EXPECT_EQ(out, bytes) << code;
  }
  // Escaping works on the bytes of the UTF-16 text, so a backslash comes between the two bytes of
  // each parenthesis. The length of 12 is explicit because the string holds zero bytes.
  EXPECT_EQ(livro::pdf::Utf16Literal("(Ç)"), std::string("(\xFE\xFF\0\\(\0\xC7\0\\))", 12));
  EXPECT_EQ(livro::pdf::Utf16Literal("𝄞"), "(\xFE\xFF\xD8\x34\xDD\x1E)");
}

}  // namespace

// Text output: the character grid of a page, alignment, rules, form feeds, unsafe characters.
#include <gtest/gtest.h>

#include "host/base/exception.h"
#include "host/render/output.h"
#include "host/render/text_grid.h"
#include "render_test_support.h"

namespace {

// Checks how a page becomes plain text, first as a grid of cells and then as a written file. The
// grid tests put texts and shapes on a page and compare the lines of TextPageLines, or the cells
// of SplitCharacters, with exact strings. Joined ends each line with a newline, so a blank row
// shows as a lone newline and a page reads as one literal. The output tests take pages through
// CreateOutput, AddPage and Finish in a scratch folder, then look at the bytes, the error or the
// files left there.
std::string Joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\n";
  return s;
}

// The last argument of Text picks the alignment: 0 starts at the cell, 1 ends at the right edge of
// the width, 2 centres. For column 2, width 10 and three characters the text starts at 2, at 2 +
// 10 - 3 = 9 and at 2 + 3 = 5, the odd spare cell falling on the right.
TEST(TextGrid, PlacesTextsAtTheirCellsAlignedInTheirWidth) {
  struct Case {
    livro::PageText text;
    std::string line;
  };
  const Case cases[] = {
      {Text(2, 0, 10, "abc", 0), "  abc"},
      {Text(2, 0, 10, "abc", 1), "         abc"},
      {Text(2, 0, 10, "abc", 2), "     abc"},
      {Text(0, 0, 8, "1.234,56", 1), "1.234,56"},
      {Text(0, 0, 9, "Crédito", 1), "  Crédito"},  // accents take one cell
      {Text(0, 0, 4, "º:", 2), " º:"},
      {Text(3, 0, 0, "xy", 1), " xy"},          // no width: a right-aligned text ends at its cell
      {Text(4, 0, 3, "123456", 1), " 123456"},  // longer than its width: runs to the left
      {Text(17, 0, 5, "abcdef", 0), "                 abc"},  // the page edge cuts
  };
  // Each case gets its own one-row page of 20 cells, which is why the text at column 17 keeps just
  // cells 17, 18 and 19.
  for (const Case& c : cases) {
    livro::Page page = TextPage(20, 1);
    page.Texts.push_back(c.text);
    EXPECT_EQ(TextPageLines(page), std::vector<std::string>{c.line}) << c.text.Text;
  }
}

// Where the vertical line meets the frame, column 5 of rows 0 and 3, the expected cell is a plus
// sign like the corners. Row 4 holds nothing but still comes out as an empty line, because row 5
// has a rule.
TEST(TextGrid, DrawsShapesAsRuleCharacters) {
  livro::Page page = TextPage(12, 6);
  page.Shapes.push_back(Shape(livro::ShapeKind::Frame, 0, 0, 12, 4));
  page.Shapes.push_back(Shape(livro::ShapeKind::VerticalLine, 5, 0, 1, 4));
  page.Shapes.push_back(Shape(livro::ShapeKind::HorizontalLine, 0, 5, 6, 1));
  page.Texts.push_back(Text(1, 1, 4, "CFOP"));
  page.Texts.push_back(Text(6, 2, 5, "9,99", 1));
  EXPECT_EQ(Joined(TextPageLines(page)),
            "+----+-----+\n"
            "|CFOP|     |\n"
            "|    | 9,99|\n"
            "+----+-----+\n"
            "\n"
            "------\n");
}

// The box ends at cell 4 + 6 = 10: "um" starts at 8, and the nine characters of "dois três" start
// at 1, left of the box. A line break with no row left in the box becomes a space, so the text
// cannot run into the row below.
TEST(TextGrid, KeepsMultiLineTextsInsideTheirBox) {
  livro::Page page = TextPage(16, 4);
  livro::PageText twoLines = Text(4, 0, 6, "um\ndois\ntrês", 1);
  twoLines.Height = 2;  // the third line joins the second
  page.Texts.push_back(twoLines);
  page.Texts.push_back(Text(0, 2, 16, "a\nb"));  // one line high: "a b"
  page.Texts.push_back(Text(0, 3, 16, "fim"));
  EXPECT_EQ(Joined(TextPageLines(page)), "        um\n dois três\na b\nfim\n");
}

// The width is cut to the page before aligning. From column 1 a 20-cell page leaves 19 cells: the
// centred text starts at 1 + (19 - 3) / 2 = 9, the right-aligned one at 20 - 3 = 17.
TEST(TextGrid, AlignsABoxReachingPastThePageWithinThePage) {
  livro::Page page = TextPage(20, 2);
  page.Texts.push_back(Text(1, 0, 750, "abc", 2));
  page.Texts.push_back(Text(1, 1, 750, "xyz", 1));
  EXPECT_EQ(Joined(TextPageLines(page)), "         abc\n                 xyz\n");
}

TEST(TextGrid, NeutralisesControlCharactersAndBadBytes) {
  // A form feed let through would look like the end of a page, so it turns into a space, as the
  // tab does.
  EXPECT_EQ(SplitCharacters("a\fb\tc"), (std::vector<std::string>{"a", " ", "b", " ", "c"}));
  // A lead byte without its continuation becomes U+FFFD, whose UTF-8 form is these three bytes.
  EXPECT_EQ(SplitCharacters("\xC3"), (std::vector<std::string>{"\xEF\xBF\xBD"}));
  EXPECT_EQ(SplitCharacters("e\xCC\x81x"), (std::vector<std::string>{"e\xCC\x81", "x"}));
  EXPECT_EQ(SplitCharacters("S A Í"), (std::vector<std::string>{"S", " ", "A", " ", "Í"}));
  // A mark joins whatever came before it, a replaced character too; a leading one stands alone.
  EXPECT_EQ(SplitCharacters("\t\xCC\x81"
                            "a"),
            (std::vector<std::string>{" \xCC\x81", "a"}));
  // The literal is split because a hex escape takes in every hex digit that follows, and the
  // letter a is one.
  EXPECT_EQ(SplitCharacters("\xCC\x81"
                            "a"),
            (std::vector<std::string>{"\xCC\x81", "a"}));
  const std::string manyMarks = "e\xCC\x81\xCC\x82\xCC\x83\xCC\x84";
  EXPECT_EQ(SplitCharacters("x" + manyMarks + "y"),
            (std::vector<std::string>{"x", manyMarks, "y"}));
}

TEST(TextGrid, KeepsCharactersOfAnyLengthInTheirCell) {
  const std::string manyMarks = "e\xCC\x81\xCC\x82\xCC\x83\xCC\x84";  // 9 bytes, one cell
  livro::Page page = TextPage(10, 2);
  // Four cells but 20 bytes: the text starts at 10 - 4 = 6, which a count of bytes would get
  // wrong.
  page.Texts.push_back(Text(0, 0, 10, "x" + manyMarks + manyMarks + "y", 1));
  page.Texts.push_back(Text(0, 1, 10, "a" + manyMarks + "b"));
  // The rule shares its cell with a character, and the text wins. Once pop_back takes that text
  // away the dash appears, which proves the rule was there.
  page.Shapes.push_back(Shape(livro::ShapeKind::HorizontalLine, 1, 1, 1, 1));
  EXPECT_EQ(Joined(TextPageLines(page)),
            "      x" + manyMarks + manyMarks + "y\na" + manyMarks + "b\n");
  page.Texts.pop_back();
  EXPECT_EQ(Joined(TextPageLines(page)), "      x" + manyMarks + manyMarks + "y\n -\n");
}

// Empty rows below the last text are dropped, so the blank page is a form feed alone. The newline
// after the first form feed is the second page's empty row 0, not part of the separator.
TEST(TextOutput, EndsEveryPageWithAFormFeedTheLastOneToo) {
  ScratchFolder dir;
  const std::string path = dir.File("livro.txt");
  auto out = CreateOutput(path, livro::LayoutMode::Text);
  livro::Page first = TextPage(20, 5);
  first.Texts.push_back(Text(0, 0, 20, "S A Í D A S", 2));
  first.Texts.push_back(Text(0, 2, 3, "1º:"));
  first.Texts.push_back(Text(10, 2, 10, "1.000,00", 1));
  livro::Page second = TextPage(20, 5);
  second.Texts.push_back(Text(0, 1, 5, "fim"));
  livro::Page blank = TextPage(20, 5);
  out->AddPage(first);
  out->AddPage(second);
  out->AddPage(blank);
  out->Finish();
  EXPECT_EQ(ReadFile(path),
            "    S A Í D A S\n"
            "\n"
            "1º:         1.000,00\n"
            "\f\n"
            "fim\n"
            "\f"
            "\f");
  EXPECT_EQ(out->PageCount(), 3);
  EXPECT_EQ(out->Files(), std::vector<std::string>{path});
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"livro.txt"});
}

// A page with every kind of character the book prints: accents of Portuguese, ordinals, signs.
livro::Page AccentedPage() {
  livro::Page page = TextPage(60, 3);
  page.Texts.push_back(Text(0, 0, 60, "OBSERVAÇÕES: Apuração do mês; 1º e 2ª parcelas, nº 5"));
  page.Texts.push_back(Text(0, 1, 60, "ÁÉÍÓÚ áéíóú ÂÊÔ âêô ÃÕ ãõ Çç Üü À à -1.234,56 § °"));
  // The tilde is a separate combining mark, which neither single-byte code page can hold, so the
  // writer has to compose it with its letter.
  page.Texts.push_back(
      Text(0, 2, 60, "Descri\xC3\xA7" "a\xCC\x83" "o decomposta"));  // "ção" as c + a + ~
  return page;
}

TEST(TextOutput, SingleByteCodePagesDecodeBackToTheText) {
  ScratchFolder dir;
  const std::string utf8Path = dir.File("utf8.txt");
  {
    auto out = CreateOutput(utf8Path, livro::LayoutMode::Text);
    out->AddPage(AccentedPage());
    out->Finish();
  }
  const std::string utf8 = ReadFile(utf8Path);
  ASSERT_NE(utf8.find("Descrição decomposta"), std::string::npos) << "written composed";
  struct Case {
    livro::TextCharset encoding;
    const char* iconvName;
  };
  for (const Case& c :
       {Case{livro::TextCharset::Cp850, "CP850"}, Case{livro::TextCharset::Latin1, "ISO-8859-1"}}) {
    const std::string path = dir.File(std::string("x-") + c.iconvName + ".txt");
    livro::FileOutputOptions options;
    options.TextEncoding = c.encoding;
    auto out = CreateOutput(path, livro::LayoutMode::Text, options);
    out->AddPage(AccentedPage());
    out->Finish();
    const std::string bytes = ReadFile(path);
    EXPECT_LT(bytes.size(), utf8.size()) << "one byte a character";
    // The UTF-8 file is the reference for both code pages, so layout and form feeds are compared
    // along with the letters.
    EXPECT_EQ(RunCommand(std::string("iconv -f ") + c.iconvName + " -t UTF-8 " + path), utf8)
        << c.iconvName;
  }
}

// The error has to come from AddPage. In the third case the stray byte has already become U+FFFD,
// so the message names the replacement, not the byte.
TEST(TextOutput, ACharacterWithoutAPlaceInTheCodePageIsAnErrorNamingIt) {
  struct Case {
    livro::TextCharset encoding;
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {livro::TextCharset::Latin1, "Total 10 €",
       "Saída em texto, página 1: O caractere \"€\" (U+20AC) não existe na codificação "
       "iso-8859-1."},
      {livro::TextCharset::Cp850, "seta →",
       "Saída em texto, página 1: O caractere \"→\" (U+2192) não existe na codificação cp850."},
      {livro::TextCharset::Cp850, "byte \xFF inválido",
       "Saída em texto, página 1: O caractere \"\xEF\xBF\xBD\" (U+FFFD) não existe na "
       "codificação cp850."},
  };
  for (const Case& c : cases) {
    ScratchFolder dir;
    livro::FileOutputOptions options;
    options.TextEncoding = c.encoding;
    auto out = CreateOutput(dir.File("x.txt"), livro::LayoutMode::Text, options);
    livro::Page page = TextPage(40, 2);
    page.Texts.push_back(Text(0, 0, 40, c.text));
    try {
      out->AddPage(page);
      ADD_FAILURE() << "no error for " << c.text;
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
    // The output is destroyed without Finish; whatever it had begun to write must be gone by then.
    out.reset();
    EXPECT_TRUE(dir.Entries().empty()) << "nothing left behind";
  }
}

TEST(TextEncodingNames, AreTheOptionsValues) {
  EXPECT_EQ(TextEncodingByName("utf-8"), livro::TextCharset::Utf8);
  EXPECT_EQ(TextEncodingByName("CP850"), livro::TextCharset::Cp850);
  EXPECT_EQ(TextEncodingByName("iso-8859-1"), livro::TextCharset::Latin1);
  // An unknown name gives no value rather than a default encoding.
  EXPECT_EQ(TextEncodingByName("latin9"), std::nullopt);
}

TEST(TextOutput, RefusesGraphicPages) {
  ScratchFolder dir;
  auto out = CreateOutput(dir.File("x.txt"), livro::LayoutMode::Text);
  EXPECT_THROW(out->AddPage(GraphicPage()), Exception);
}

}  // namespace

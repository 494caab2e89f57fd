// Text output: the exact bytes of tricky pages in each code page, and the file over many pages.
#include <gtest/gtest.h>

#include <functional>

#include "host/base/exception.h"
#include "host/render/output.h"
#include "render_test_support.h"

namespace {

// The bytes a page gives in one code page, or the error it raises ("" when it raises none).
struct Expected {
  std::string Bytes;
  std::string Error;
};

Expected Fails(const std::string& message) {
  // The page number is fixed at 1 because the cases that fail have a single page.
  return {"", "Saída em texto, página 1: " + message};
}

// The output of `pages` in `encoding`: the file's bytes, or the message of the error raised.
Expected Written(const std::vector<livro::Page>& pages, livro::TextCharset encoding) {
  // Built anew in each call and removed on return, so repeated calls in one test can't see each
  // other's file.
  ScratchFolder dir;
  livro::FileOutputOptions options;
  options.TextEncoding = encoding;
  const std::string path = dir.File("livro.txt");
  auto out = CreateOutput(path, livro::LayoutMode::Text, options);
  try {
    // Only adding pages is guarded: the errors expected here come from drawing or encoding a page.
    // One raised by creating or finishing the output fails the test instead.
    for (const livro::Page& page : pages) out->AddPage(page);
  } catch (const Exception& e) {
    return {"", e.Message()};
  }
  out->Finish();
  // The file is read while the folder still exists; dir is destroyed after the result is built.
  return {ReadFile(path), ""};
}

livro::Page PageOf(int columns, int lines, std::vector<livro::PageText> texts,
                   std::vector<livro::PageShape> shapes = {}) {
  livro::Page page = TextPage(columns, lines);
  page.Texts = std::move(texts);
  page.Shapes = std::move(shapes);
  return page;
}

livro::PageText Boxed(livro::PageText text, double height) {
  text.Height = height;
  return text;
}

TEST(TextOutputBytes, TrickyPagesInEachCodePage) {
  struct Case {
    const char* name;
    livro::Page page;
    Expected utf8, cp850, latin1;
  };
  // XY is right-aligned in columns 3 to 6 and lands on 5 and 6, while d and e survive because the
  // unused part of a box covers nothing. The blanks inside "a  b" do replace the 3 and 4 below
  // them.
  const std::string ascii1 = "abcdeXYhij\n01a  b6789\n\f";
  // The first text starts at column 17 of 20 and keeps 3 letters. The second has 6 digits
  // right-aligned in 3 columns, so it would start at column -3 and loses 123.
  const std::string cut = "                 abc\n456\n\f";
  const std::string blanks = "\nab\n\nx\n\f";
  const std::string rules =
      "+--+----+\n"
      "|ab+----+\n"
      "|  |\\ CD|\n"
      "+--+-\\--+\n"
      "\f";
  // The tab, the control byte and the line breaks each become one blank, and the last is trimmed.
  // In the case's text the literal is split after \x01, since a following c would be read as part
  // of the hex number.
  const std::string controls = "a b c d\n\f";
  // Positions count characters and not bytes: the 21 characters of the accented line centred in 30
  // columns get 4 blanks in all three encodings, though the UTF-8 form has more bytes. A combining
  // mark joins the letter before it even when that letter came from another text.
  const Case cases[] = {
      {"texts drawn later cover earlier ones, their own blanks too",
       PageOf(12, 2,
              {Text(0, 0, 10, "abcdefghij"), Text(3, 0, 4, "XY", 1), Text(0, 1, 10, "0123456789"),
               Text(2, 1, 4, "a  b")}),
       {ascii1, ""},
       {ascii1, ""},
       {ascii1, ""}},
      {"the page edges cut texts",
       PageOf(20, 2, {Text(17, 0, 5, "abcdef"), Text(0, 1, 3, "123456", 1)}),
       {cut, ""},
       {cut, ""},
       {cut, ""}},
      {"trailing blanks, blank lines kept above a line, the foot's left to the form feed",
       PageOf(10, 6,
              {Text(0, 1, 10, "ab   "), Text(0, 2, 10, "     "), Text(0, 3, 3, "xyz"),
               Text(1, 3, 3, "   "), Text(0, 4, 10, "    ")}),
       {blanks, ""},
       {blanks, ""},
       {blanks, ""}},
      {"rules, their crossings, a diagonal and texts over them",
       PageOf(9, 6, {Text(1, 1, 2, "ab"), Text(5, 2, 3, "CD", 1)},
              {Shape(livro::ShapeKind::Frame, 0, 0, 9, 4),
               Shape(livro::ShapeKind::VerticalLine, 3, 0, 1, 4),
               Shape(livro::ShapeKind::HorizontalLine, 3, 1, 6, 1),
               Shape(livro::ShapeKind::DiagonalLine, 4, 2, 1, 2)}),
       {rules, ""},
       {rules, ""},
       {rules, ""}},
      {"control characters are blanks, a text's line breaks past its box too",
       PageOf(10, 1,
              {Boxed(Text(0, 0, 10,
                          "a\tb\x01"
                          "c\nd\n"),
                     1)}),
       {controls, ""},
       {controls, ""},
       {controls, ""}},
      {"accents and signs of the book",
       PageOf(30, 1, {Text(0, 0, 30, "Apuração 1º 2ª 5° § Ü", 2)}),
       {"    Apuração 1º 2ª 5° § Ü\n\f", ""},
       {"    Apura\x87\xC6o 1\xA7 2\xA6 5\xF8 \xF5 \x9A\n\f", ""},
       {"    Apura\xE7\xE3o 1\xBA 2\xAA 5\xB0 \xA7 \xDC\n\f", ""}},
      {"decomposed accents composed, with a letter of another text too",
       PageOf(10, 2,
              {Text(0, 0, 10, "ca\xCC\x83o"), Text(0, 1, 1, "e"), Text(1, 1, 3, "\xCC\x81x")}),
       {"c\xC3\xA3o\n\xC3\xA9x\n\f", ""},
       {"c\xC6o\n\x82x\n\f", ""},
       {"c\xE3o\n\xE9x\n\f", ""}},
      {"a mark left on a blank stays, and has no place in a code page",
       PageOf(10, 1, {Boxed(Text(0, 0, 10, "a\n\xCC\x81"), 1)}),
       {"a \xCC\x81\n\f", ""},
       Fails("O caractere \"\xCC\x81\" (U+0301) não existe na codificação cp850."),
       Fails("O caractere \"\xCC\x81\" (U+0301) não existe na codificação iso-8859-1.")},
      {"box drawing, in cp850 only",
       PageOf(10, 1, {Text(0, 0, 10, "\xE2\x94\x80\xE2\x94\xBC")}),
       {"\xE2\x94\x80\xE2\x94\xBC\n\f", ""},
       {"\xC4\xC5\n\f", ""},
       Fails("O caractere \"\xE2\x94\x80\" (U+2500) não existe na codificação iso-8859-1.")},
      {"a bad byte is the replacement character, in UTF-8 only",
       PageOf(10, 2, {Text(0, 0, 10, "\xC3\xA9"), Text(0, 1, 10, "x\xFFy")}),
       {"\xC3\xA9\nx\xEF\xBF\xBDy\n\f", ""},
       Fails("O caractere \"\xEF\xBF\xBD\" (U+FFFD) não existe na codificação cp850."),
       Fails("O caractere \"\xEF\xBF\xBD\" (U+FFFD) não existe na codificação iso-8859-1.")},
  };
  for (const Case& c : cases) {
    for (const auto& [encoding, expected] : {std::pair{livro::TextCharset::Utf8, c.utf8},
                                             std::pair{livro::TextCharset::Cp850, c.cp850},
                                             std::pair{livro::TextCharset::Latin1, c.latin1}}) {
      const Expected written = Written({c.page}, encoding);
      // Bytes and error are both compared, so a case that should fail must give no bytes, and one
      // that should succeed no error.
      EXPECT_EQ(written.Bytes, expected.Bytes) << c.name << " in " << TextEncodingName(encoding);
      EXPECT_EQ(written.Error, expected.Error) << c.name << " in " << TextEncodingName(encoding);
    }
  }
}

TEST(TextOutputBytes, EachPageDrawnOnAFreshGridWhateverCameBefore) {
  const livro::Page full = PageOf(8, 3, {Text(0, 0, 8, "12345678"), Text(0, 2, 8, "abcdefgh")},
                                  {Shape(livro::ShapeKind::VerticalLine, 4, 0, 1, 3)});
  // Both smaller than the page before it and drawn with a box wider than itself. The box of 8 is
  // cut to the 3 columns before aligning, so xyz fills the line instead of starting at column 5.
  const livro::Page narrow = PageOf(3, 2, {Text(0, 1, 8, "xyz", 1)});
  const livro::Page accented = PageOf(8, 3, {Text(0, 0, 8, "e\xCC\x81")});
  const livro::Page blank = PageOf(8, 3, {});
  // The order puts the full page before and after a blank, a smaller and an accented one. Leftover
  // cells or a grid kept at the wrong size would change the bytes; the blank page must give a lone
  // form feed.
  EXPECT_EQ(Written({full, blank, narrow, full, accented, full}, livro::TextCharset::Utf8).Bytes,
            "12345678\n    |\nabcdefgh\n\f"
            "\f"
            "\nxyz\n\f"
            "12345678\n    |\nabcdefgh\n\f"
            "\xC3\xA9\n\f"
            "12345678\n    |\nabcdefgh\n\f");
}

TEST(TextOutputBytes, APageThatCannotBeEncodedLeavesNothingOfItInTheFile) {
  ScratchFolder dir;
  livro::FileOutputOptions options;
  options.TextEncoding = livro::TextCharset::Latin1;
  const std::string path = dir.File("livro.txt");
  auto out = CreateOutput(path, livro::LayoutMode::Text, options);
  out->AddPage(PageOf(10, 2, {Text(0, 0, 10, "um")}));
  // The first line can be encoded and the euro sign on the second can't. The page must therefore
  // be encoded in full before its bytes join the output, or "dois" would stay behind.
  EXPECT_THROW(out->AddPage(PageOf(10, 2, {Text(0, 0, 10, "dois"), Text(0, 1, 10, "10 €")})),
               Exception);
  // The output must still accept pages after the failure.
  out->AddPage(PageOf(10, 2, {Text(0, 1, 10, "três")}));
  out->Finish();
  EXPECT_EQ(ReadFile(path), "um\n\f\ntr\xEAs\n\f");
}

TEST(TextOutputBytes, ABookOfManyPagesIsWrittenWhole) {
  // Full book pages, some megabytes: written in several blocks.
  livro::Page page = TextPage(136, 66);
  std::string expectedPage;
  for (int l = 0; l < 66; ++l) {
    std::string line;
    // The characters run from ! to z, with no blank to be trimmed and one byte each. The shift of
    // 7 per line makes the 66 lines differ, so lost or swapped lines are noticed.
    for (int c = 0; c < 136; ++c) line += static_cast<char>('!' + (l * 7 + c) % 90);
    // Lies past column 136 and must be cut off whole. The expected line can then be cut by bytes,
    // as its first 136 are plain ASCII.
    line += "ção";
    page.Texts.push_back(Text(0, l, 136, line));
    expectedPage += line.substr(0, 136) + "\n";
  }
  expectedPage += "\f";
  std::string expected;
  // A page is 66 lines of 137 bytes plus the form feed, 9043 bytes, so 300 pages make about 2.7
  // million.
  const int pages = 300;
  for (int p = 0; p < pages; ++p) expected += expectedPage;
  EXPECT_EQ(Written(std::vector<livro::Page>(pages, page), livro::TextCharset::Utf8).Bytes,
            expected);
}

}  // namespace

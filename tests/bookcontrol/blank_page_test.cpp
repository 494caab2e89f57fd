// Pages without figures: the no-movement page and the blank back page with their diagonal, captions
// and fonts, and the padding of a period in front-and-back printing.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "book_rig.h"
#include "host/base/strings.h"

namespace bookcontrol_test {
namespace {

using livro_test::OfSection;
using livro_test::ParamValues;
using livro_test::Sections;
using livro_test::Select;
using Tokens = std::vector<std::string>;

// Runs small scripted books and checks the pages that carry no figures. One group prints a single
// period as a no-movement or blank page and compares the traced sections, the texts and the fonts
// drawn with a diagonal built here, where a line is a number of spaces followed by two asterisks.
// The other group prints ordinary periods and compares the page tokens of the first pass, to see
// where a blank back page is added.
std::string Diagonal(int espacos) {
  return std::string(static_cast<std::size_t>(espacos), ' ') + "**";
}

/// A run whose only period prints a page without figures.
void ImprimirSoPaginaEmBranco(BookRig& rig, bool emBranco) {
  rig.Db().AddControleLivro(1, 1);
  rig.Periodos = {{Mes(2023, 1)}};
  rig.ImprimirPeriodo = [emBranco](TLivroTeste& l, const PeriodoTeste&) {
    // RodarPeriodos sets the heading kind to 1 just before this callback, so it is cleared here; a
    // 1 found after the run then comes from the blank page itself.
    l.FTipoCabecalho = 0;
    l.ImprimirPaginaEmBranco(emBranco);
  };
  rig.RodarLivro();
}

// Returns the first text equal to the whole string, in page order, or null. The pointer refers
// into the given pages, so they must outlive it and stay unchanged.
const livro::PageText* FindText(const std::vector<livro::Page>& pages, const std::string& text) {
  for (const auto& page : pages) {
    for (const auto& t : page.Texts) {
      if (t.Text == text) return &t;
    }
  }
  return nullptr;
}

struct CaptionCase {
  const char* Name;
  friend void PrintTo(const CaptionCase& c, std::ostream* os) { *os << c.Name; }
  bool EmBranco;
  bool Text;
  const char* Legenda;
  int Style;    // font style of the caption
  double Size;  // font size of the caption
};

class BlankPageTest : public ::testing::TestWithParam<CaptionCase> {};

TEST_P(BlankPageTest, CrossesThePageWithADiagonalAroundTheCaption) {
  const CaptionCase& c = GetParam();
  LayoutSpec spec;
  spec.Text = c.Text;
  // The 49 lines of height 1 must share one page with the header and heading: 2 + 1 + 49 = 52 of
  // 60 in text mode, and 20 + 10 + 49 = 79 of 200 in graphic mode, which leaves room for the
  // closing section of 10.
  spec.PageHeight = c.Text ? 60 : 200;
  spec.LineHeight = c.Text ? 1 : 10;
  spec.TextHeight = 1;
  BookRig rig(spec);
  TkpqLabel& eti = rig.Report().LabelByName("etiTexto");
  eti.Font.Style = fsItalic;  // the no-movement caption keeps the font it finds
  eti.Font.Size = 9;
  ImprimirSoPaginaEmBranco(rig, c.EmBranco);

  const auto main = Select(rig.Trace(), 0, "main");
  std::vector<std::string> esperado;
  for (int i = 1; i <= 24; ++i) esperado.push_back(Diagonal(3 * i));
  esperado.push_back(c.Legenda);
  // The lower half does not continue from the 72 spaces of the upper half: it jumps to 3 * 59 =
  // 177 and ends at 3 * 82 = 246, leaving the middle free for the caption.
  for (int i = 1; i <= 24; ++i) esperado.push_back(Diagonal(3 * (i + 58)));
  EXPECT_EQ(ParamValues(main, 12, "pTexto"), esperado);
  EXPECT_EQ(esperado[23], Diagonal(72));
  EXPECT_EQ(esperado[25], Diagonal(177));
  EXPECT_EQ(esperado[48], Diagonal(246));

  std::vector<int> secoes(1, 1);
  secoes.push_back(9);  // the heading follows the header: the page sets heading kind 1
  secoes.insert(secoes.end(), 49, 12);
  // Section 17 closes the page in graphic mode only.
  if (!c.Text) secoes.push_back(17);
  EXPECT_EQ(Sections(main), secoes);

  // The drawn pages hold the alignment and font in force when the text was printed, so the caption
  // can be checked although the same label was changed again for the lower lines.
  const livro::PageText* legenda = FindText(rig.Pages(), c.Legenda);
  ASSERT_NE(legenda, nullptr);
  EXPECT_EQ(legenda->Alignment, 2);
  EXPECT_EQ(legenda->Font.Style, c.Style);
  EXPECT_DOUBLE_EQ(legenda->Font.Size, c.Size);
  const livro::PageText* primeira = FindText(rig.Pages(), Diagonal(3));
  ASSERT_NE(primeira, nullptr);
  EXPECT_EQ(primeira->Alignment, 0);
  const livro::PageText* ultima = FindText(rig.Pages(), Diagonal(246));
  ASSERT_NE(ultima, nullptr);
  EXPECT_EQ(ultima->Alignment, 0);
  EXPECT_EQ(ultima->Font.Style, 0);
  EXPECT_DOUBLE_EQ(ultima->Font.Size, 8);

  // The label ends with plain defaults, not with the italic 9 it was given above, so whatever is
  // printed through it later does not inherit the caption's look.
  EXPECT_EQ(eti.Alignment, 0);
  EXPECT_EQ(eti.Font.Style, 0);
  EXPECT_DOUBLE_EQ(eti.Font.Size, 8);
  EXPECT_EQ(rig.Livro().FTipoCabecalho, 1);
  EXPECT_EQ(rig.Report().GetParams().GetValues("pTexto"), Diagonal(246));
}

INSTANTIATE_TEST_SUITE_P(
    Captions, BlankPageTest,
    ::testing::Values(CaptionCase{"NoMovementGraphic", false, false, kLegendaSemMovimento, fsItalic,
                                  9},
                      CaptionCase{"BlankGraphic", true, false, kLegendaEmBranco, fsBold, 12},
                      CaptionCase{"NoMovementText", false, true, kLegendaSemMovimento, fsItalic, 9},
                      CaptionCase{"BlankText", true, true, kLegendaEmBranco, fsBold, 12}),
    CaseName());

// Counted in characters, not bytes: the accented letter of the no-movement caption takes two bytes
// in UTF-8, so its byte length is 44.
TEST(BlankPage, CaptionsAreFortyThreeCharacters) {
  EXPECT_EQ(::Utf8Length(kLegendaSemMovimento), 43);
  EXPECT_EQ(::Utf8Length(kLegendaEmBranco), 43);
}

TEST(BlankPage, LowerLinesThatDoNotFitAreSkipped) {
  LayoutSpec spec;
  // 20 + 10 + 24 + 1 + 5 = 60, so half a unit is left and the sixth lower line, of height 1, does
  // not fit.
  spec.PageHeight = 60.5;  // header, heading, upper diagonal, caption and five lower lines
  spec.TextHeight = 1;
  BookRig rig(spec);
  ImprimirSoPaginaEmBranco(rig, true);
  const auto main = Select(rig.Trace(), 0, "main");
  const auto textos = ParamValues(main, 12, "pTexto");
  ASSERT_EQ(textos.size(), 30u);
  // The last line printed is the fifth of the lower half, with 3 * 63 = 189 spaces; the rest are
  // dropped instead of opening a second page.
  EXPECT_EQ(textos.back(), Diagonal(3 * (5 + 58)));
  EXPECT_TRUE(OfSection(main, 17).empty()) << "the closing line did not fit either";
  EXPECT_EQ(livro_test::PageCount(main), 1);
}

TEST(BlankPage, UpperDiagonalGoesOnAcrossPagesUnderTheHeading) {
  LayoutSpec spec;
  spec.PageHeight = 40;  // ten lines of section 12 under header and heading
  spec.TextHeight = 1;
  BookRig rig(spec);
  ImprimirSoPaginaEmBranco(rig, false);
  const auto main = Select(rig.Trace(), 0, "main");
  EXPECT_EQ(livro_test::PageCount(main), 3);
  int page = 0;
  // Looks at the first trace line of each page and requires the header and then the heading.
  // Starting from page 0 makes the first page count as a change too.
  for (std::size_t i = 0; i < main.size(); ++i) {
    if (main[i].Page == page) continue;
    page = main[i].Page;
    ASSERT_LT(i + 1, main.size());
    EXPECT_EQ(main[i].Section, 1);
    EXPECT_EQ(main[i + 1].Section, 9) << "page " << page;
  }
  // 24 upper lines and the caption take 25 lines; five lower lines fit on the third page.
  EXPECT_EQ(ParamValues(main, 12, "pTexto").size(), 30u);
}

// Pages holds the expected tokens in the form Roteiro returns: P1.2 is sheet 2 of book 1, P- an
// unnumbered page and BRANCO a blank one.
struct PaddingCase {
  const char* Name;
  friend void PrintTo(const PaddingCase& c, std::ostream* os) { *os << c.Name; }
  bool FrenteVerso;
  bool TodasPaginas;
  const char* Meses;
  std::vector<PeriodoTeste> Periodos;
  Tokens Pages;
};

class PaddingTest : public ::testing::TestWithParam<PaddingCase> {};

TEST_P(PaddingTest, PadsAPeriodThatEndsOnAFrontPage) {
  const PaddingCase& c = GetParam();
  BookRig rig;
  // The book-break case starts in December 2022, before the rig's default start date, so the range
  // is widened for every case.
  rig.DataInicial = EncodeDate(2022, 12, 1);
  // A limit of 500 sheets is far above what these cases print, so a new book can come only from
  // the book months.
  rig.Db().AddControleLivro(1, 1, c.Meses, 500, c.TodasPaginas, c.FrenteVerso);
  rig.Periodos = {c.Periodos};
  rig.RodarLivro();
  EXPECT_EQ(Roteiro(rig.Trace(), 1), c.Pages);
}

// The default layout takes four rows a page, (70 - 20 - 10) / 10, so 9 rows give three pages and 5
// rows give two. An odd count gains a blank back when printing on both sides; with every page
// numbered that back uses up a sheet number, hence BRANCO1.2.
INSTANTIATE_TEST_SUITE_P(
    FrontAndBack, PaddingTest,
    ::testing::Values(
        PaddingCase{"OddCount",
                    true,
                    false,
                    "",
                    {Mes(2023, 1), Mes(2023, 2)},
                    {"P1.1", "BRANCO", "P1.2", "BRANCO"}},
        PaddingCase{"OddCountOfThreePages",
                    true,
                    false,
                    "",
                    {Mes(2023, 1, 9)},
                    {"P1.1", "P-", "P1.2", "BRANCO"}},
        PaddingCase{"EvenCount", true, false, "", {Mes(2023, 1, 5)}, {"P1.1", "P-"}},
        PaddingCase{"BookBreak",
                    true,
                    false,
                    "1",
                    {Mes(2022, 12), Mes(2023, 1)},
                    // The back of the book's last sheet stays blank and unnumbered: the next
                    // book begins on a front.
                    {"P1.1", "BRANCO", "P2.1", "BRANCO"}},
        PaddingCase{"OneSidedPrinting", false, false, "", {Mes(2023, 1)}, {"P1.1"}},
        PaddingCase{"EveryPageNumbered", true, true, "", {Mes(2023, 1)}, {"P1.1", "BRANCO1.2"}}),
    CaseName());

}  // namespace
}  // namespace bookcontrol_test

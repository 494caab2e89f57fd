// Book and sheet numbers in the page header: front pages only or every page, their texts, the
// heading that follows the header, and the front/back count across periods.
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "book_rig.h"

namespace bookcontrol_test {
namespace {

using livro_test::ParamValues;
using livro_test::Sections;
using livro_test::Select;

// Prints small books through the rig and reads the book and sheet texts back from the recorded
// page headers, section 1 of the main report. Row counts decide how many pages come out, at four
// rows to a page, and the numbering row added before the run decides which of them carry a number.
// Other tests follow the header into the heading section and compare how the front/back count
// behaves between periods with and without terms.
struct NumberingCase {
  const char* Name;
  friend void PrintTo(const NumberingCase& c, std::ostream* os) { *os << c.Name; }
  bool TodasPaginas;
  int Linhas;  // rows of one period, four to a page
  // One entry for each printed page, in order; an empty text stands for a back page, which prints
  // its header without a number.
  std::vector<std::string> Livros;
  std::vector<std::string> Folhas;
};

class PageNumberingTest : public ::testing::TestWithParam<NumberingCase> {};

TEST_P(PageNumberingTest, NumbersTheFrontPagesOrEveryPage) {
  const NumberingCase& c = GetParam();
  BookRig rig;
  // A final sheet of 500 lies far above what these cases print, so the book never fills up and all
  // numbers belong to book 1.
  rig.Db().AddControleLivro(1, 1, {}, 500, c.TodasPaginas);
  rig.Periodos = {{Mes(2023, 1, c.Linhas)}};
  rig.RodarLivro();
  const auto main = Select(rig.Trace(), 0, "main");
  EXPECT_EQ(ParamValues(main, 1, "pNumLivro"), c.Livros);
  EXPECT_EQ(ParamValues(main, 1, "pNumFolha"), c.Folhas);
}

// Twenty rows make five pages. Pages 1, 3 and 5 are fronts and take sheets 1, 2 and 3, while pages
// 2 and 4 stay empty. With every page numbered, twelve rows make three pages and sheets 1 to 3
// without gaps.
INSTANTIATE_TEST_SUITE_P(
    Pages, PageNumberingTest,
    ::testing::Values(
        NumberingCase{"FrontPagesOnly",
                      false,
                      20,
                      {"Livro: 0001", "", "Livro: 0001", "", "Livro: 0001"},
                      {"Folha: 0001", "", "Folha: 0002", "", "Folha: 0003"}},
        NumberingCase{
            "FrontPagesOnlyEvenCount", false, 8, {"Livro: 0001", ""}, {"Folha: 0001", ""}},
        NumberingCase{"EveryPage",
                      true,
                      12,
                      {"Livro: 0001", "Livro: 0001", "Livro: 0001"},
                      {"Folha: 0001", "Folha: 0002", "Folha: 0003"}}),
    CaseName());

struct TextCase {
  const char* Name;
  friend void PrintTo(const TextCase& c, std::ostream* os) { *os << c.Name; }
  int LivroInicial;
  int FolhaInicial;
  const char* TextoFolha;
  const char* Livro;
  const char* Folha;
};

class NumberTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(NumberTextTest, FormatsBookAndSheetWithFourDigitsAtLeast) {
  const TextCase& c = GetParam();
  BookRig rig;
  // The final sheet must lie above the highest starting sheet of the table, 54321, so that the
  // first page still belongs to the starting book.
  rig.Db().AddControleLivro(1, 1, {}, 99999, true);
  // The starting numbers are written over the row just added, and this has to happen before the
  // run reads it.
  rig.Db().Exec(
      fmt::format("update CONTROLELIVRO set LIVROINICIAL = {}, FOLHAINICIAL = {}, TEXTOFOLHA = {};",
                  c.LivroInicial, c.FolhaInicial, livro_test::SqlText(c.TextoFolha)));
  rig.Periodos = {{Mes(2023, 1, 1)}};
  rig.RodarLivro();
  const auto main = Select(rig.Trace(), 0, "main");
  EXPECT_EQ(ParamValues(main, 1, "pNumLivro"), std::vector<std::string>{c.Livro});
  EXPECT_EQ(ParamValues(main, 1, "pNumFolha"), std::vector<std::string>{c.Folha});
  // One row gives one page, so the current numbers still equal the starting ones: the first page
  // uses the starting sheet itself, not the one after it. The report's own page number follows the
  // sheet.
  EXPECT_EQ(rig.Livro().FLivAtual, c.LivroInicial);
  EXPECT_EQ(rig.Livro().FFolhaAtual, c.FolhaInicial);
  EXPECT_EQ(rig.Report().PageNo(), c.FolhaInicial);
}

// Four digits are a minimum: 12 becomes 0012, but 12345 is printed whole. A caption of its own
// replaces only the word before the sheet number; the book keeps "Livro".
INSTANTIATE_TEST_SUITE_P(
    Texts, NumberTextTest,
    ::testing::Values(TextCase{"Padded", 12, 7, "Folha", "Livro: 0012", "Folha: 0007"},
                      TextCase{"OwnCaption", 3, 45, "Página", "Livro: 0003", "Página: 0045"},
                      TextCase{"FiveDigits", 12345, 54321, "Folha", "Livro: 12345",
                               "Folha: 54321"}),
    CaseName());

struct HeadingCase {
  const char* Name;
  friend void PrintTo(const HeadingCase& c, std::ostream* os) { *os << c.Name; }
  bool Text;
  int TipoCabecalho;
  std::vector<int> Sections;  // printed on the page, in order
};

class HeadingTest : public ::testing::TestWithParam<HeadingCase> {};

TEST_P(HeadingTest, FollowsThePageHeaderByHeadingKindAndLayout) {
  const HeadingCase& c = GetParam();
  LayoutSpec spec;
  spec.Text = c.Text;
  // Page and line heights change together: 8 lines of height 1 in the text layout, 7 of height 10
  // in the graphic one, so the few sections of a case fit on one page.
  spec.PageHeight = c.Text ? 8 : 70;
  spec.LineHeight = c.Text ? 1 : 10;
  BookRig rig(spec);
  rig.Db().AddControleLivro(1, 1);
  rig.Periodos = {{Mes(2023, 1)}};
  // The heading kind must be set before section 10 is printed, because that print brings out the
  // heading the test looks for.
  rig.ImprimirPeriodo = [&c](TLivroTeste& l, const PeriodoTeste&) {
    l.FTipoCabecalho = c.TipoCabecalho;
    l.Relatorio().RepPrintSection(10);
  };
  rig.RodarLivro();
  EXPECT_EQ(Sections(Select(rig.Trace(), 0, "main")), c.Sections);
  if (c.Text) {
    EXPECT_EQ(rig.Report().GetAjusteModoTexto(), 144);
  } else {
    EXPECT_EQ(rig.Report().GetAjusteModoTexto(), 0);
    // Kind 2 alone hides this line; it stays visible for kind 0 too, although no heading section
    // is printed there.
    EXPECT_EQ(rig.Report().ShapeByName("Linha1D11").Visible, c.TipoCabecalho != 2);
  }
}

// Kind 1 prints section 9 in both layouts. Kind 2 prints section 19 in the graphic layout only; in
// the text layout it gives the same sections as kind 0.
INSTANTIATE_TEST_SUITE_P(Kinds, HeadingTest,
                         ::testing::Values(HeadingCase{"NoneGraphic", false, 0, {1, 10}},
                                           HeadingCase{"BlockGraphic", false, 1, {1, 9, 10}},
                                           HeadingCase{"SummaryGraphic", false, 2, {1, 19, 10}},
                                           HeadingCase{"NoneText", true, 0, {1, 10}},
                                           HeadingCase{"BlockText", true, 1, {1, 9, 10}},
                                           HeadingCase{"SummaryText", true, 2, {1, 10}}),
                         CaseName());

TEST(PageNumbering, OtherSectionsLeaveTheNumbersAlone) {
  BookRig rig;
  rig.Db().AddControleLivro(1, 1, {}, 500, true);
  rig.Periodos = {{Mes(2023, 1, 3)}};
  rig.RodarLivro();
  // One numbered page: three rows under one header did not fetch numbers of their own.
  EXPECT_EQ(rig.Livro().FFolhaAtual, 1);
  EXPECT_EQ(rig.Livro().FTotPagina, 0);  // without terms the count restarts after the period
}

TEST(PageNumbering, WithoutTermsEveryPeriodStartsOnAFrontPage) {
  BookRig rig;
  rig.Db().AddControleLivro(1, 1);
  // January and February fill one page each, and both count as fronts: sheets 1 and 2. The five
  // rows of March need two pages, a front with sheet 3 and a back without a number.
  rig.Periodos = {{Mes(2023, 1, 1), Mes(2023, 2, 1), Mes(2023, 3, 5)}};
  rig.RodarLivro();
  const auto main = Select(rig.Trace(), 0, "main");
  EXPECT_EQ(ParamValues(main, 1, "pNumFolha"),
            (std::vector<std::string>{"Folha: 0001", "Folha: 0002", "Folha: 0003", ""}));
}

TEST(PageNumbering, WithTermsTheFrontBackCountRunsOnThroughTheBook) {
  BookRig rig;
  rig.Db().AddControleLivro(1, 1);
  rig.Livro().FImprimirTermos = true;
  // The same one-page periods now share one count: January is a front, February the back of the
  // same sheet and so unnumbered, March the next front with sheet 2.
  rig.Periodos = {{Mes(2023, 1, 1), Mes(2023, 2, 1), Mes(2023, 3, 1)}};
  rig.RodarLivro();
  // Terms make the run lay the pages out twice, so a single pass is selected to avoid seeing each
  // header twice.
  const auto main = Select(rig.Trace(), 2, "main");
  EXPECT_EQ(ParamValues(main, 1, "pNumFolha"),
            (std::vector<std::string>{"Folha: 0001", "", "Folha: 0002"}));
}

}  // namespace
}  // namespace bookcontrol_test

// CFOP item rows: totals arithmetic, description rows, amounts and the page foot.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/movement/movement_fixture.h"

namespace movement_test {
namespace {

// Prints CFOP item rows on a small test layout and compares the trace of printed sections with the
// expected texts. The print cases run a lambda through the bench's Imprimir, then either narrow
// the trace with Linhas or find the item with ItemNoRodape. The foot cases first fill the page and
// set FControleBorda by hand, because that flag decides whether an item is preceded by the room
// test. They share one set of amounts, so 1.234,50 stands for the same field throughout.
const char* const kParametros[] = {"pContaCtb",    "pCodigoCFOP",   "pDescrCFOP", "pValorContabil",
                                   "pBaseCalculo", "pValorImposto", "pIsentas",   "pOutras"};

// True when none of the eight row parameters holds text. A single space, which is what an empty
// description prints, already makes a row count as filled.
bool Vazia(const Impresso& linha) {
  for (const char* p : kParametros)
    if (!linha.Param(p).empty()) return false;
  return true;
}

// Keeps the section 10 rows in print order, blank filler rows included, so a test can index the
// rows of an item across a page end without the headings in between.
std::vector<Impresso> Linhas(const std::vector<Impresso>& trace) {
  std::vector<Impresso> result;
  for (const Impresso& i : trace)
    if (i.Section == 10) result.push_back(i);
  return result;
}

// The first two amounts exercise the formatting: 1234.5 needs a thousands point and a padded zero
// (1.234,50), while -1234.567 needs the sign and rounding (-1.234,57). The other three differ, so
// swapped columns show up.
const TTotaisCFOP kValores{1234.5, -1234.567, 3, 4, 5};

struct CasoTotal {
  TTotaisCFOP Totais;
  bool Esperado;
};

TEST(TotaisCFOP, TemTotalOnlyAboveZero) {
  BancadaMovimento bancada(LayoutKind::Text);
  // The five amounts are judged as one sum: 10 and -10 cancel to 0 and give false although one of
  // them is positive, while -5 and 6 leave 1 and give true.
  const CasoTotal casos[] = {{{10, -10, 0, 0, 0}, false},
                             {{0.01, 0, 0, 0, 0}, true},
                             {{0, 0, 0, 0, 0}, false},
                             {{0, 0, 0, 0, -0.01}, false},
                             {{-5, 0, 0, 0, 6}, true}};
  for (const CasoTotal& c : casos)
    EXPECT_EQ(bancada.Livro().TemTotal(c.Totais), c.Esperado)
        << c.Totais.ValorContabil << " " << c.Totais.BaseCalculo << " " << c.Totais.Outras;
}

TEST(TotaisCFOP, SomarAddsEachAmountAndZerarClearsThem) {
  BancadaMovimento bancada(LayoutKind::Text);
  // Each field starts with its own value, so an amount added to the wrong field shows: 1 + 10 must
  // give 11 here, and 5 + 50 must give 55 in the last one.
  TTotaisCFOP t{1, 2, 3, 4, 5};
  bancada.Livro().SomarTotais(t, {10, 20, 30, 40, 50});
  EXPECT_EQ(t.ValorContabil, 11);
  EXPECT_EQ(t.BaseCalculo, 22);
  EXPECT_EQ(t.ValorImposto, 33);
  EXPECT_EQ(t.Isentas, 44);
  EXPECT_EQ(t.Outras, 55);
  bancada.Livro().ZerarTotais(t);
  EXPECT_EQ(t.ValorContabil + t.BaseCalculo + t.ValorImposto + t.Isentas + t.Outras, 0);
  EXPECT_EQ(t.Outras, 0);
}

// Descricao is the raw text and Linhas the rows it must become, one entry for each printed row in
// order. Nome ends up in the test name, so it must be unique and made of letters, digits or
// underscores.
struct CasoDescricao {
  const char* Nome;
  std::string Descricao;
  std::vector<std::string> Linhas;
};

class DescricaoTabela : public ::testing::TestWithParam<CasoDescricao> {};

// The description column is 24 cells wide: only a list text above 35 characters is re-flowed.
TEST_P(DescricaoTabela, RowsOfAnItem) {
  const CasoDescricao& caso = GetParam();
  BancadaMovimento bancada(LayoutKind::Text);
  const auto linhas = Linhas(bancada.Imprimir(
      [&](LivroTeste& l) { l.ImprimirLinhasDescricao("1.102", caso.Descricao, kValores); }));
  // Stops here on a mismatch, because the loop indexes both vectors with the same i.
  ASSERT_EQ(linhas.size(), caso.Linhas.size());
  for (std::size_t i = 0; i < linhas.size(); ++i) {
    // The code belongs to the first row and the amounts to the last. With a single row both hold
    // at once: i is 0 and i + 1 equals the size 1.
    const bool ultima = i + 1 == linhas.size();
    EXPECT_EQ(linhas[i].Param("pDescrCFOP"), caso.Linhas[i]) << i;
    EXPECT_EQ(linhas[i].Param("pCodigoCFOP"), i == 0 ? "1.102" : "") << i;
    EXPECT_EQ(linhas[i].Param("pValorContabil"), ultima ? "1.234,50" : "") << i;
    EXPECT_EQ(linhas[i].Param("pBaseCalculo"), ultima ? "-1.234,57" : "") << i;
    EXPECT_EQ(linhas[i].Param("pValorImposto"), ultima ? "3,00" : "") << i;
    EXPECT_EQ(linhas[i].Param("pIsentas"), ultima ? "4,00" : "") << i;
    EXPECT_EQ(linhas[i].Param("pOutras"), ultima ? "5,00" : "") << i;
  }
  // Printing an item leaves the flag on, so the item after it gets the room test.
  EXPECT_TRUE(bancada.Livro().FControleBorda);
}

// Repeats a whole string and not a char, so a letter of several bytes such as "ç" stays intact.
std::string Repetir(const std::string& s, int n) {
  std::string r;
  for (int i = 0; i < n; ++i) r += s;
  return r;
}

// The limit lies between 33 and 34 characters: 33 stay on one row, although that is more than 24
// cells, and 34 break at a space into rows of 21 and 12. The accented case shows that characters
// are counted, not bytes, since 33 "ç" take 66 bytes in UTF-8. Both \n and \r\n end a row and
// leave nothing behind in it.
INSTANTIATE_TEST_SUITE_P(Descricao, DescricaoTabela,
                         ::testing::Values(CasoDescricao{"ThirtyThreeCharactersStayOnOneRow",
                                                         "abcdefghij abcdefghij abcdefghijk",
                                                         {"abcdefghij abcdefghij abcdefghijk"}},
                                           CasoDescricao{
                                               "ThirtyThreeAccentedCharactersStayOnOneRow",
                                               Repetir("ç", 33),
                                               {Repetir("ç", 33)}},
                                           CasoDescricao{"ThirtyFourCharactersAreWrapped",
                                                         "abcdefghij abcdefghij abcdefghij x",
                                                         {"abcdefghij abcdefghij", "abcdefghij x"}},
                                           CasoDescricao{"TwoLineBreaksGiveThreeRows",
                                                         "linha um\nlinha dois\r\nlinha tres",
                                                         {"linha um", "linha dois", "linha tres"}},
                                           CasoDescricao{"EmptyDescriptionIsOneSpace", "", {" "}}),
                         [](const auto& caso) { return std::string(caso.param.Nome); });

/// An item "1.102" with account "2.1.3" printed at the foot of a full page (not the table's first
/// item); `item` is its position in the returned trace, which has at least three lines before it.
std::vector<Impresso> ItemNoRodape(LayoutKind kind, std::size_t& item) {
  BancadaMovimento bancada(kind);
  auto trace = bancada.Imprimir([](LivroTeste& l) {
    // The page must be full and the flag on before the item is printed; with the flag off the item
    // would stay on this page.
    livro_test::FillUntilNoRoomFor18(l.Relatorio());
    l.FControleBorda = true;
    // The account is set apart, since the call below takes only code, description and amounts. It
    // is therefore already present when the page end is handled.
    l.RepParam("pContaCtb", "2.1.3");
    l.ImprimirLinhaCFOP("1.102", "Compra", kValores);
  });
  // Ends at trace.size() when no row carries the code, so a caller has to check item before
  // indexing with it.
  item = 0;
  while (item < trace.size() && trace[item].Param("pCodigoCFOP") != "1.102") ++item;
  return trace;
}

TEST(PeRodape, RowBeforeAPageEndInTheTextLayoutIsBlank) {
  std::size_t item = 0;
  const auto trace = ItemNoRodape(LayoutKind::Text, item);
  ASSERT_LT(item, trace.size());
  // Keeps the unsigned item - 3 below from wrapping round.
  ASSERT_GE(item, 3u);
  EXPECT_EQ(trace[item - 2].Section, 1);
  EXPECT_EQ(trace[item - 1].Section, 9);
  const Impresso& enchimento = trace[item - 3];
  EXPECT_EQ(enchimento.Section, 10);
  EXPECT_EQ(enchimento.Page + 1, trace[item].Page);
  // The account was set before the filler was printed, so it has to be held back for this row and
  // still reach the item on the next page.
  EXPECT_TRUE(Vazia(enchimento)) << "filler carried " << enchimento.Param("pContaCtb");
  EXPECT_EQ(trace[item].Param("pContaCtb"), "2.1.3");
  EXPECT_EQ(trace[item].Param("pDescrCFOP"), "Compra");
  EXPECT_EQ(trace[item].Param("pValorContabil"), "1.234,50");
}

TEST(PeRodape, ItemReachingTheFootAfterItsFirstRowGoesOnAfterABlankRow) {
  BancadaMovimento bancada(LayoutKind::Text);
  std::size_t antes = 0;
  const auto linhas = Linhas(bancada.Imprimir([&](LivroTeste& l) {
    // Leave room for the room test and less than two rows more: the item's third row is at the
    // foot.
    while (l.Relatorio().CodeCanPrintSection(std::vector<int>{10, 2, 18, 1}))
      l.Relatorio().RepPrintSection(10);
    l.FControleBorda = true;
    l.ImprimirLinhaCFOP("1.102", "l1\nl2\nl3\nl4\nl5", kValores);
  }));
  while (antes < linhas.size() && linhas[antes].Param("pCodigoCFOP").empty()) ++antes;
  // Five description rows plus one blank row before the page end make six.
  ASSERT_EQ(linhas.size(), antes + 6);
  // The empty third entry is the blank row: l1 and l2 fit, the foot is found before l3, and the
  // item goes on with l3 on the next page. The code is not repeated there, and the amounts wait
  // for l5 at index 5.
  const std::vector<std::string> descricoes{"l1", "l2", "", "l3", "l4", "l5"};
  const int pagina = linhas[antes].Page;
  for (std::size_t i = 0; i < descricoes.size(); ++i) {
    const Impresso& linha = linhas[antes + i];
    EXPECT_EQ(linha.Param("pDescrCFOP"), descricoes[i]) << i;
    EXPECT_EQ(linha.Page, i < 3 ? pagina : pagina + 1) << i;
    EXPECT_EQ(linha.Param("pCodigoCFOP"), i == 0 ? "1.102" : "") << i;
    EXPECT_EQ(linha.Param("pValorContabil"), i == 5 ? "1.234,50" : "") << i;
  }
  EXPECT_TRUE(Vazia(linhas[antes + 2])) << "the row before the page end is blank";
}

TEST(PeRodape, GraphicItemThatNoLongerFitsGetsTheClosingLineAndMovesOn) {
  std::size_t item = 0;
  const auto trace = ItemNoRodape(LayoutKind::Graphic, item);
  ASSERT_LT(item, trace.size());
  ASSERT_GE(item, 3u);
  // In the graphic layout the closing line, section 11, takes the place that the blank row has in
  // the text layout.
  EXPECT_EQ(trace[item - 3].Section, 11);
  EXPECT_EQ(trace[item - 2].Section, 1);
  EXPECT_EQ(trace[item - 1].Section, 9);
  EXPECT_EQ(trace[item - 3].Page + 1, trace[item].Page);
  EXPECT_EQ(trace[item].Param("pContaCtb"), "2.1.3");
}

TEST(PeRodape, FirstItemOfATableIsNotPrecededByTheFootTest) {
  BancadaMovimento bancada(LayoutKind::Text);
  const auto linhas = Linhas(bancada.Imprimir([](LivroTeste& l) {
    livro_test::FillUntilNoRoomFor18(l.Relatorio());
    // The page is as full as in ItemNoRodape; only this flag differs, and it keeps the item on the
    // same page as the row before it.
    l.FControleBorda = false;
    l.ImprimirLinhaCFOP("1.102", "Compra", kValores);
  }));
  ASSERT_FALSE(linhas.empty());
  EXPECT_EQ(linhas.back().Param("pCodigoCFOP"), "1.102");
  EXPECT_EQ(linhas.back().Page, linhas[linhas.size() - 2].Page) << "no page end before it";
}

TEST(LinhaCFOP, LimparParametrosLinhaEmptiesTheEightRowParameters) {
  BancadaMovimento bancada(LayoutKind::Text);
  LivroTeste& livro = bancada.Livro();
  for (const char* p : kParametros) livro.RepParam(p, "x");
  // A parameter outside the eight, set to show that the clearing leaves the heading texts alone.
  livro.RepParam("pTipoMovimento", "E N T R A D A S");
  livro.LimparParametrosLinha();
  for (const char* p : kParametros) EXPECT_EQ(livro.RepParam(p), "") << p;
  EXPECT_EQ(livro.RepParam("pTipoMovimento"), "E N T R A D A S");
}

}  // namespace
}  // namespace movement_test

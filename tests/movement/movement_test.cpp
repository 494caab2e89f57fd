// Entries and exits by CFOP: items, totals by origin, grand total, closing and page foot.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/movement/movement_fixture.h"

namespace movement_test {
namespace {

/// "section|code|description|accounting value" of every body row.
std::vector<std::string> Resumir(const std::vector<Impresso>& trace) {
  // A parameter without text reads as empty, so a blank row becomes "10|||" and a closing line
  // "11|||" or "15|||".
  std::vector<std::string> result;
  for (const Impresso& i : Corpo(trace))
    result.push_back(std::to_string(i.Section) + "|" + i.Param("pCodigoCFOP") + "|" +
                     i.Param("pDescrCFOP") + "|" + i.Param("pValorContabil"));
  return result;
}

// Builds a record of origin "A" whose other four amounts are 0, so valor alone decides whether a
// total is above zero.
Lancamento Entrada(const std::string& codigo, double valor, const std::string& conta = "") {
  return {"A", codigo, valor, 0, 0, 0, 0, conta};
}

// The code 4102 is left out on purpose: an item without an entry here prints a single space as its
// description. The keys have four digits, and a record coded 1102001 still gets the text of 1102.
const std::vector<std::pair<std::string, std::string>> kCFOPs = {
    {"1102", "Compra para comercialização"}, {"1403", "Compra com ST"},
    {"2102", "Compra de outro estado"},      {"3101", "Compra do exterior"},
    {"4101", "Operação sem origem"},         {"5102", "Venda no estado"}};

// ModeloImpressao is given apart from Layout because the bench derives only 1 or 2 from the
// layout, and model 3 needs a case as well. Esperado holds the rows in the form that Resumir
// builds.
struct CasoMovimento {
  const char* Nome;
  LayoutKind Layout;
  int ModeloImpressao;
  std::vector<Lancamento> Lancamentos;
  std::vector<std::string> Esperado;
};

class MovimentoTabela : public ::testing::TestWithParam<CasoMovimento> {};

TEST_P(MovimentoTabela, PrintsItemsTotalsAndClosing) {
  const CasoMovimento& caso = GetParam();
  // The tall page keeps page ends out of the run, so the expected rows contain no filler or foot
  // line.
  BancadaMovimento bancada(caso.Layout, true);
  auto detalhe = CriarDetalhe(caso.Lancamentos);
  auto cfop = CriarCFOP(kCFOPs);
  LivroTeste& livro = bancada.Livro();
  livro.cdsDetalhe = detalhe.get();
  livro.cdsCFOP = cfop.get();
  // Position of DESCRCFOP in the dataset from CriarCFOP, counted from 0 after CODIGOCFOP.
  livro.ixCFOP_DESCRCFOP = 1;
  // Has to come after the bench is built, since its constructor sets the model from the layout.
  livro.FModeloImpressao = caso.ModeloImpressao;

  const auto trace = bancada.Imprimir([](LivroTeste& l) { l.ImprimirMovimento("A"); });
  EXPECT_EQ(Resumir(trace), caso.Esperado);
  EXPECT_EQ(livro.FTipoCabecalho, 1);
  EXPECT_TRUE(livro.FControleBorda);
}

// In ThreeOrigins, 100 + 1134.5 make one item of 1.234,50; 10 more give the group total 1.244,50,
// and 20 and 30 lead to 1.294,50. A group whose sum is 0 loses its total but keeps its blank row.
// Codes starting with 1 and 5 share one running total, so the second "Total No Estado" is 10 + 5 =
// 15, while the grand total counts each record once and is also 15. Model 1 closes with section
// 11, model 2 with section 15, and model 3 with neither.
INSTANTIATE_TEST_SUITE_P(
    Movimento, MovimentoTabela,
    ::testing::Values(
        CasoMovimento{
            "ThreeOrigins",
            LayoutKind::Graphic,
            1,
            {Entrada("1102", 100), Entrada("1102", 1134.5), Entrada("1403", 10),
             Entrada("2102", 20), Entrada("3101", 30)},
            {"10|1.102|Compra para comercialização|1.234,50", "10|1.403|Compra com ST|10,00",
             "10|***|Total No Estado|1.244,50", "10|||", "10|2.102|Compra de outro estado|20,00",
             "10|***|Total Outro Estado|20,00", "10|||", "10|3.101|Compra do exterior|30,00",
             "10|***|Total Exterior|30,00", "10|||", "10|***|Total Geral|1.294,50", "11|||"}},
        CasoMovimento{"OriginFourHasNoTotalButCountsInGrandTotal",
                      LayoutKind::Text,
                      2,
                      {Entrada("1102", 10), Entrada("4101", 5), Entrada("4102", 7)},
                      {"10|1.102|Compra para comercialização|10,00", "10|***|Total No Estado|10,00",
                       "10|||", "10|4.101|Operação sem origem|5,00", "10|4.102| |7,00", "10|||",
                       "10|***|Total Geral|22,00", "15|||"}},
        CasoMovimento{
            "GroupTotallingZeroHasNoTotal",
            LayoutKind::Graphic,
            1,
            {Entrada("1102", 10), Entrada("1403", -10), Entrada("2102", 20)},
            {"10|1.102|Compra para comercialização|10,00", "10|1.403|Compra com ST|-10,00", "10|||",
             "10|2.102|Compra de outro estado|20,00", "10|***|Total Outro Estado|20,00", "10|||",
             "10|***|Total Geral|20,00", "11|||"}},
        CasoMovimento{"SevenDigitCodesSharingFourDigitsMakeOneItem",
                      LayoutKind::Graphic,
                      3,
                      {Entrada("1102001", 1), Entrada("1102002", 2)},
                      {"10|1.102|Compra para comercialização|3,00", "10|***|Total No Estado|3,00",
                       "10|||", "10|***|Total Geral|3,00"}},
        CasoMovimento{"OriginTotalsRunOnAcrossBothDigitsOfAPair",
                      LayoutKind::Text,
                      2,
                      {Entrada("1102", 10), Entrada("5102", 5)},
                      {"10|1.102|Compra para comercialização|10,00", "10|***|Total No Estado|10,00",
                       "10|||", "10|5.102|Venda no estado|5,00", "10|***|Total No Estado|15,00",
                       "10|||", "10|***|Total Geral|15,00", "15|||"}},
        CasoMovimento{"NothingAboveZeroPrintsNoGrandTotal",
                      LayoutKind::Graphic,
                      1,
                      {Entrada("1102", 0)},
                      {"10|1.102|Compra para comercialização|0,00", "10|||", "11|||"}}),
    [](const auto& caso) { return std::string(caso.param.Nome); });

// Owns the datasets of a test, because the report object is given plain pointers. The bench is a
// local of the test body and is gone before these members are destroyed.
class MovimentoTest : public ::testing::Test {
 protected:
  // Call it before printing. A second call replaces both datasets and frees the earlier ones, so a
  // bench prepared before would be left pointing at them.
  void Preparar(BancadaMovimento& bancada, const std::vector<Lancamento>& lancamentos) {
    detalhe_ = CriarDetalhe(lancamentos);
    cfop_ = CriarCFOP(kCFOPs);
    bancada.Livro().cdsDetalhe = detalhe_.get();
    bancada.Livro().cdsCFOP = cfop_.get();
    bancada.Livro().ixCFOP_DESCRCFOP = 1;
  }
  std::unique_ptr<TkClientDataSetMem> detalhe_;
  std::unique_ptr<TkClientDataSetMem> cfop_;
};

TEST_F(MovimentoTest, ItemCarriesAllAmountsAndTheAccountOfItsLastRecord) {
  BancadaMovimento bancada(LayoutKind::Graphic);
  // The two 1102 records merge into one item: 1000 + 234.5 gives 1.234,50, and the account 1.1.02
  // of the second replaces that of the first. The record of origin "B" must stay out of the
  // entries.
  Preparar(bancada, {{"A", "1102", 1000, -1234.567, 1, 0, 0, "1.1.01"},
                     {"A", "1102", 234.5, 0, 0, 1000000, 0, "1.1.02"},
                     {"B", "5102", 99, 0, 0, 0, 0, "9.9"}});
  const auto corpo = Corpo(bancada.Imprimir([](LivroTeste& l) { l.ImprimirMovimento("A"); }));
  ASSERT_GE(corpo.size(), 1u);
  const Impresso& item = corpo[0];
  EXPECT_EQ(item.Param("pContaCtb"), "1.1.02");
  EXPECT_EQ(item.Param("pCodigoCFOP"), "1.102");
  EXPECT_EQ(item.Param("pValorContabil"), "1.234,50");
  EXPECT_EQ(item.Param("pBaseCalculo"), "-1.234,57");
  EXPECT_EQ(item.Param("pValorImposto"), "1,00");
  EXPECT_EQ(item.Param("pIsentas"), "1.000.000,00");
  EXPECT_EQ(item.Param("pOutras"), "0,00");
  for (std::size_t i = 1; i < corpo.size(); ++i) {
    EXPECT_EQ(corpo[i].Param("pContaCtb"), "") << i;  // totals and blank rows carry no account
    EXPECT_NE(corpo[i].Param("pCodigoCFOP"), "5.102") << "an exit leaked into the entries";
  }
  // The run leaves the dataset filtered on its origin and read to the end, so whoever reads it
  // next sees only the entries until the filter is changed.
  EXPECT_EQ(detalhe_->Filter(), "ORIGEM = 'A'");
  EXPECT_TRUE(detalhe_->Filtered());
  EXPECT_TRUE(detalhe_->Eof());
}

/// The page header and the block heading of `page` must carry the texts of one movement.
void ExpectCabecalho(const std::vector<Impresso>& trace, int page, const std::string& movimento,
                     const std::string& op, const std::string& imposto) {
  // Counts both headings, so a page that lacks one fails too and does not pass merely because
  // nothing was compared.
  int cabecalhos = 0;
  for (const Impresso& i : trace) {
    if (i.Page != page) continue;
    // The page header is checked for the movement name only; the operation and tax texts are
    // checked on the block heading, section 9.
    if (i.Section == 1) {
      ++cabecalhos;
      EXPECT_EQ(i.Param("pTipoMovimento"), movimento) << "page " << page;
    } else if (i.Section == 9) {
      ++cabecalhos;
      EXPECT_EQ(i.Param("pTipoMovimento"), movimento) << "page " << page;
      EXPECT_EQ(i.Param("pTipoOp"), op) << "page " << page;
      EXPECT_EQ(i.Param("pTipoImposto"), imposto) << "page " << page;
    }
  }
  EXPECT_EQ(cabecalhos, 2) << "page header and block heading on page " << page;
}

TEST_F(MovimentoTest, HeadingTextsOfEntriesAndExits) {
  BancadaMovimento bancada(LayoutKind::Graphic);
  Preparar(bancada, {Entrada("1102", 10), {"B", "5102", 5, 0, 0, 0, 0, ""}});
  // Both movements run in one print, so the texts set for the entries have to be replaced before
  // the header of the first exits page is printed.
  const auto trace = bancada.Imprimir([](LivroTeste& l) {
    l.ImprimirMovimento("A");
    l.ImprimirMovimento("B");
  });
  ASSERT_GE(trace.size(), 2u);
  EXPECT_EQ(trace[0].Section, 1);
  EXPECT_EQ(trace[1].Section, 9);
  ExpectCabecalho(trace, trace[0].Page, "E N T R A D A S", "Crédito", "Creditado");
  // Stays 0 when no exit row was printed, which the comparison with the first page then catches.
  int paginaSaidas = 0;
  for (const Impresso& i : trace)
    if (i.Param("pCodigoCFOP") == "5.102") paginaSaidas = i.Page;
  ASSERT_GT(paginaSaidas, trace[0].Page) << "the exits begin on a page of their own";
  ExpectCabecalho(trace, paginaSaidas, "S A Í D A S", "Débito", "Debitado");
}

TEST_F(MovimentoTest, EmptyExitsPrintTheNoMovementPageUnderTheExitsHeading) {
  BancadaMovimento bancada(LayoutKind::Graphic);
  // The only record has origin "A", so the exits find nothing to print.
  Preparar(bancada, {Entrada("1102", 10)});
  const auto trace = bancada.Imprimir([](LivroTeste& l) { l.ImprimirMovimento("B"); });
  ASSERT_FALSE(trace.empty());
  EXPECT_EQ(trace[0].Section, 1);
  ExpectCabecalho(trace, trace[0].Page, "S A Í D A S", "Débito", "Debitado");
  bool legenda = false;
  // With no records there are no item rows and no closing line of either layout, only the legend
  // in section 12.
  for (const Impresso& i : trace) {
    EXPECT_NE(i.Section, 10);
    EXPECT_NE(i.Section, 11);
    EXPECT_NE(i.Section, 15);
    if (i.Section == 12 && i.Param("pTexto") == "P E R Í O D O    S E M    M O V I M E N T O")
      legenda = true;
  }
  EXPECT_TRUE(legenda);
}

TEST_F(MovimentoTest, ItemThatNoLongerFitsClosesThePageAndGoesOnUnderTheHeading) {
  BancadaMovimento bancada(LayoutKind::Graphic);
  std::vector<Lancamento> lancamentos;
  std::vector<std::string> codigos;
  // Thirty codes give thirty items, enough for several page ends on the small layout. The
  // remainder runs from 101 to 130, so the expected text such as 1.101 needs no zero padding.
  for (int c = 1101; c <= 1130; ++c) {
    lancamentos.push_back(Entrada(std::to_string(c), 1));
    codigos.push_back(std::to_string(c / 1000) + "." + std::to_string(c % 1000));
  }
  Preparar(bancada, lancamentos);
  const auto trace = bancada.Imprimir([](LivroTeste& l) { l.ImprimirMovimento("A"); });

  std::vector<std::string> impressos;
  int quebras = 0;
  for (std::size_t i = 0; i < trace.size(); ++i) {
    const Impresso& s = trace[i];
    // Leaves out blank rows and totals, so that only real items are compared with the list of
    // codes.
    if (s.Section != 10 || s.Param("pCodigoCFOP").empty() || s.Param("pCodigoCFOP") == "***")
      continue;
    impressos.push_back(s.Param("pCodigoCFOP"));
    // An item that opens a later page is preceded by page header and block heading, and before
    // those by the closing line of the old page. Asking for i > 2 leaves out the first item of the
    // run, which has no page before it, and keeps i - 3 in range.
    if (i > 2 && trace[i - 2].Section == 1) {
      ++quebras;
      EXPECT_EQ(trace[i - 1].Section, 9);
      EXPECT_EQ(trace[i - 1].Param("pTipoMovimento"), "E N T R A D A S");
      EXPECT_EQ(trace[i - 3].Section, 11) << "page foot before " << s.Param("pCodigoCFOP");
      EXPECT_EQ(trace[i - 3].Page + 1, s.Page);
    }
  }
  // Equality of the whole list shows that no item is lost, repeated or reordered at a page end.
  EXPECT_EQ(impressos, codigos);
  EXPECT_GE(quebras, 2);
  for (const Impresso& s : trace) {
    if (s.Section == 10 && s.Param("pCodigoCFOP").empty()) {
      EXPECT_EQ(s.Param("pDescrCFOP"), "") << "only the blank row after the group has no code";
    }
  }
}

TEST_F(MovimentoTest, BadCodeFailsTheIntegerConversion) {
  BancadaMovimento bancada(LayoutKind::Graphic);
  Preparar(bancada, {Entrada("X102", 10)});
  // The conversion error is not swallowed on the way: it leaves ImprimirMovimento and the print
  // run and reaches the caller.
  EXPECT_THROW(bancada.Imprimir([](LivroTeste& l) { l.ImprimirMovimento("A"); }), Exception);
}

// A table starts with the page-foot test off, whatever the table before left: an item longer than
// a page is broken by the engine itself, without the blank filler row.
TEST_F(MovimentoTest, FirstItemOfATableAfterAnotherGetsNoFillerRow) {
  BancadaMovimento bancada(LayoutKind::Text);
  // Twenty lines in one description make a single item that is longer than a page.
  std::string descricao = "linha 1";
  for (int i = 2; i <= 20; ++i) descricao += "\nlinha " + std::to_string(i);
  detalhe_ = CriarDetalhe({Entrada("1102", 10, "1.1")});
  cfop_ = CriarCFOP({{"1102", descricao}});
  LivroTeste& livro = bancada.Livro();
  livro.cdsDetalhe = detalhe_.get();
  livro.cdsCFOP = cfop_.get();
  livro.ixCFOP_DESCRCFOP = 1;
  livro.FControleBorda = true;  // as the previous table left it
  const auto trace = bancada.Imprimir([](LivroTeste& l) { l.ImprimirMovimento("A"); });

  std::vector<std::string> linhas;
  int paginas = 0;
  for (const Impresso& i : trace) {
    if (i.Section == 1) ++paginas;
    // The loop stops after "linha 20", because the total rows that follow carry a description too
    // and would raise the count above 20.
    if (i.Section == 10 && !i.Param("pDescrCFOP").empty()) linhas.push_back(i.Param("pDescrCFOP"));
    if (i.Param("pDescrCFOP") == "linha 20") break;
  }
  ASSERT_EQ(linhas.size(), 20u) << "every row of the item holds its own line";
  EXPECT_EQ(linhas.front(), "linha 1");
  EXPECT_EQ(linhas.back(), "linha 20");
  // The header of the first page is counted as well, so 2 means one page end inside the item.
  EXPECT_GE(paginas, 2) << "the item runs over a page end";
  std::size_t vazias = 0;
  for (const Impresso& i : trace)
    if (i.Section == 10 && i.Param("pDescrCFOP").empty()) ++vazias;
  // A filler row at the page end would have made it 2.
  EXPECT_EQ(vazias, 1u) << "only the blank row after the origin group";
}

}  // namespace
}  // namespace movement_test

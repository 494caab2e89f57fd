// The ICMS to collect and the overdue own debits: titles, heading rows, rows, room and closing.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/base/date_time.h"
#include "summaries_bench.h"

namespace summaries_test {
namespace {

using livro_test::OfSection;
using livro_test::Sections;

// Checks the printed summary blocks for ICMS instalments, overdue debits and, in one test,
// observations. A test builds a bench, loads its records, prints through a callback and then
// inspects the returned trace lines by section, page and parameter. In that trace 1 is the page
// header, 13 a block title, 12 a row (the heading row included) and 17 the closing line. Records
// have to be loaded before printing starts. Parameterised suites run one body over several blocks,
// and the last test calls the label adjustment directly, without printing.
TDateTime Dt(int y, int m, int d) {
  return EncodeDate(y, m, d);
}

// Starts from the two-column row on purpose: the checks on width and visibility at the end can
// then pass only if the block itself went back to one column.
TEST(IcmsARecolher, PrintsTitleHeadingRowAndClosingThenRestoresTheOneColumnRow) {
  BancadaBlocos b(LayoutKind::Graphic);
  b.SetParcelas({{1, Dt(2020, 2, 20), 1234.5, 0}, {2, Dt(2020, 3, 20), 1000000.256, -1234.567}});
  b.Livro().AjustarEtiquetasResumo(true);
  const auto lines = b.Imprimir([](LivroBlocos& l) { l.ImprimirICMSARecolher(); });

  // Title, heading row, two instalments, closing line.
  const std::vector<int> blocks = {13, 12, 12, 12, 17};
  std::vector<int> printed = Sections(lines);
  printed.erase(printed.begin());  // the page header
  EXPECT_EQ(printed, blocks);
  EXPECT_EQ(OfSection(lines, 13).at(0).Param("pTipoResumo"), "ICMS A RECOLHER");
  const auto rows = OfSection(lines, 12);
  struct Row {
    const char *texto, *valor1, *valor2;
  };
  // Values are rounded to two decimals, with a dot for thousands and a comma for decimals:
  // 1000000.256 gives 1.000.000,26 and -1234.567 gives -1.234,57. A zero is printed as 0,00, not
  // left blank.
  const Row expected[] = {{"Data", "ICMS Próprio", "ICMS ST"},
                          {"1º:  20/02/2020", "1.234,50", "0,00"},
                          {"2º:  20/03/2020", "1.000.000,26", "-1.234,57"}};
  // Stops the test on a wrong count, so the loop cannot read past the end of `expected`.
  ASSERT_EQ(rows.size(), std::size(expected));
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].Param("pTexto"), expected[i].texto) << i;
    EXPECT_EQ(rows[i].Param("pValor1"), expected[i].valor1) << i;
    EXPECT_EQ(rows[i].Param("pValor2"), expected[i].valor2) << i;
  }
  TkrwReport& r = b.Relatorio();
  // 750 is the one-column width; with two columns the label is 144 wide.
  EXPECT_EQ(r.LabelByName("etiTexto").Width, 750);
  EXPECT_FALSE(r.LabelByName("etiValor1").Visible);
  EXPECT_FALSE(r.LabelByName("etiValor2").Visible);
  EXPECT_TRUE(r.ShapeByName("etiLinhaVerticalResumo").Visible);
  // The text of the last row must not stay behind for whatever prints next.
  EXPECT_EQ(r.GetParams().GetValues("pTexto"), "");
  EXPECT_EQ(b.Livro().FTipoCabecalho, 0);
}

// One case of a suite that runs on both blocks. `name` becomes part of the test name, so it may
// hold only letters, digits and underscores; `icms` picks the instalments when true and the debits
// when false.
struct EmptyBlock {
  const char* name;
  bool icms;
};

class EmptyBlocks : public ::testing::TestWithParam<EmptyBlock> {};

// No records are loaded, so both blocks are empty. Everything a block with rows would alter is
// first set to a known value, then checked for being unchanged.
TEST_P(EmptyBlocks, PrintNothingMakeNoRoomTestAndChangeNothing) {
  BancadaBlocos b(LayoutKind::Graphic);
  // A marker value: the check at the end fails if the empty block resets it.
  b.Livro().FTipoCabecalho = 1;
  int pagesClosed = 0;
  b.Relatorio().OnAfterPage = [&](TObject*) { ++pagesClosed; };
  std::vector<TraceLine> before;
  const auto lines = b.Imprimir([&](LivroBlocos& l) {
    // With the page this full, a room test would end it and raise `pagesClosed`, which is how an
    // unwanted test shows up.
    b.FillUntilNoRoomFor18();
    // Selects two columns, the opposite of what a printed block leaves behind, so a stray reset to
    // 750 would be noticed.
    l.AjustarEtiquetasResumo(true);
    // Taken after the filling, so pages closed by the filling itself do not count.
    const int closedBefore = pagesClosed;
    if (GetParam().icms) {
      l.ImprimirICMSARecolher();
    } else {
      l.ImprimirDebitosVencidos();
    }
    // Compared inside the callback, so a page closed after it returns does not disturb the count.
    EXPECT_EQ(pagesClosed, closedBefore);
  });
  EXPECT_TRUE(OfSection(lines, 13).empty());
  EXPECT_EQ(b.Relatorio().LabelByName("etiTexto").Width, 144);
  EXPECT_TRUE(b.Relatorio().LabelByName("etiValor1").Visible);
  EXPECT_EQ(b.Livro().FTipoCabecalho, 1);
}

INSTANTIATE_TEST_SUITE_P(Blocks, EmptyBlocks,
                         ::testing::Values(EmptyBlock{"IcmsARecolher", true},
                                           EmptyBlock{"DebitosVencidos", false}),
                         [](const auto& p) { return std::string(p.param.name); });

class FullPage : public ::testing::TestWithParam<EmptyBlock> {};

// Both data sets get one record, so the same body serves either block. The page is filled
// beforehand, which forces the block to move to page 2 before its title.
TEST_P(FullPage, EndsThePageFirstAndTitlesTheNextPageWithoutHeading) {
  BancadaBlocos b(LayoutKind::Graphic);
  b.SetParcelas({{1, Dt(2020, 2, 20), 10, 1}});
  b.SetDebitos({{5, 10}});
  const auto lines = b.Imprimir([&](LivroBlocos& l) {
    b.FillUntilNoRoomFor18();
    if (GetParam().icms) {
      l.ImprimirICMSARecolher();
    } else {
      l.ImprimirDebitosVencidos();
    }
  });
  const std::vector<int> printed = Sections(lines);
  // Position of the first title. It is used for `lines` as well, which relies on Sections giving
  // one entry per trace line in the same order.
  const auto title =
      static_cast<std::size_t>(std::find(printed.begin(), printed.end(), 13) - printed.begin());
  // Also keeps `title - 2` below a valid index.
  ASSERT_GT(title, 1u);
  EXPECT_EQ(printed[title - 1], 1);  // right after the next page header, no block heading
  EXPECT_EQ(lines[title].Page, 2);
  // The line before the new page header still belongs to page 1, so there was exactly one page
  // change between them.
  EXPECT_EQ(lines[title - 2].Page, 1);
}

INSTANTIATE_TEST_SUITE_P(Blocks, FullPage,
                         ::testing::Values(EmptyBlock{"IcmsARecolher", true},
                                           EmptyBlock{"DebitosVencidos", false}),
                         [](const auto& p) { return std::string(p.param.name); });

// A fresh test page holds twelve rows: the title, the heading row and ten instalments fill it.
TEST(IcmsARecolher, ClosingLineOnlyWhenItStillFits) {
  // With 9 instalments the title, heading row and rows take 1 + 1 + 9 = 11 of the twelve places,
  // leaving one for the closing line. With 10 the page is full and the line is dropped; the page
  // count of 1 shows it is not carried over to a new page.
  for (int parcelas : {9, 10}) {
    BancadaBlocos b(LayoutKind::Graphic);
    std::vector<Parcela> rows;
    // The counter is also the day of February 2020.
    for (int i = 1; i <= parcelas; ++i) rows.push_back({i, Dt(2020, 2, i), 1, 0});
    b.SetParcelas(rows);
    const auto lines = b.Imprimir([](LivroBlocos& l) { l.ImprimirICMSARecolher(); });
    EXPECT_EQ(OfSection(lines, 17).size(), parcelas == 9 ? 1u : 0u) << parcelas;
    EXPECT_EQ(livro_test::PageCount(lines), 1) << parcelas;
  }
}

// Days arrive as numbers and are rounded, not cut: 7.6 prints as "08" and 5 as "05". The
// instalment block is printed first, so the test also shows that its second value column does not
// leak into the debits.
TEST(DebitosVencidos, DayTwoDigitsAndTheSecondValueColumnAlwaysEmpty) {
  BancadaBlocos b(LayoutKind::Graphic);
  b.SetParcelas({{1, Dt(2020, 2, 20), 10, 0}});
  b.SetDebitos({{5, 1234.5}, {25, 0}, {7.6, 1}});
  const auto lines = b.Imprimir([](LivroBlocos& l) {
    l.ImprimirICMSARecolher();
    l.ImprimirDebitosVencidos();
  });
  const auto titles = livro_test::ParamValues(lines, 13, "pTipoResumo");
  ASSERT_EQ(titles.size(), 2u);
  EXPECT_EQ(titles[1], "DÉBITOS PRÓPRIOS VENCIDOS NA OCORRÊNCIA DO FATO GERADOR E NÃO PAGOS");
  // Both blocks fit on one page, 4 lines and then 6 of the twelve, so each has room for its
  // closing line.
  EXPECT_EQ(OfSection(lines, 17).size(), 2u);

  std::vector<TraceLine> rows;
  // Both blocks print their rows as section 12, so the section alone cannot tell them apart. The
  // flag follows the latest title and collects the rows after the debits title.
  bool inDebits = false;
  for (const TraceLine& t : lines) {
    if (t.Section == 13) inDebits = t.Param("pTipoResumo") != "ICMS A RECOLHER";
    if (inDebits && t.Section == 12) rows.push_back(t);
  }
  // The first pair is the heading row; the other three keep the order in which the debits were
  // loaded.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"Dia", "Valor"}, {"05", "1.234,50"}, {"25", "0,00"}, {"08", "1,00"}};
  ASSERT_EQ(rows.size(), expected.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].Param("pTexto"), expected[i].first) << i;
    EXPECT_EQ(rows[i].Param("pValor1"), expected[i].second) << i;
    EXPECT_EQ(rows[i].Param("pValor2"), "") << i;
  }
}

// Which of the two framed blocks a case prints.
enum class Bloco { Icms, Debitos };

void ImprimirBloco(LivroBlocos& l, Bloco bloco) {
  if (bloco == Bloco::Icms) {
    l.ImprimirICMSARecolher();
  } else {
    l.ImprimirDebitosVencidos();
  }
}

struct CasoContinuacao {
  const char* name;
  Bloco bloco;
  // Number of records, without the heading row. It also serves as a day of February 2020, so it
  // must not exceed 29.
  int linhas;
  std::vector<int> pagina1;  // sections of the first page, its header left out
  std::vector<int> pagina2;  // sections of the next page, its header left out
};

class Continuacao : public ::testing::TestWithParam<CasoContinuacao> {};

// A fresh test page holds twelve rows; the engine breaks the page itself inside the rows.
TEST_P(Continuacao, RowsGoOnWithoutTitleHeadingRowOrBlockHeading) {
  const CasoContinuacao& caso = GetParam();
  BancadaBlocos b(LayoutKind::Graphic);
  std::vector<Parcela> parcelas;
  std::vector<std::pair<double, double>> debitos;
  // Both data sets are filled alike, whichever block the case prints.
  for (int i = 1; i <= caso.linhas; ++i) {
    parcelas.push_back({i, Dt(2020, 2, i), 1.0 * i, 0});
    debitos.push_back({1.0 * i, 1.0 * i});
  }
  b.SetParcelas(parcelas);
  b.SetDebitos(debitos);
  b.Livro().FTipoCabecalho = 1;  // the block sets its own: no section 9 on the next page
  const auto lines = b.Imprimir([&](LivroBlocos& l) { ImprimirBloco(l, caso.bloco); });

  std::vector<int> paginas[2];
  std::vector<std::string> textos;
  for (const TraceLine& t : lines) {
    // These two limits protect the index `t.Page - 1` into the two-element array below.
    ASSERT_GE(t.Page, 1);
    ASSERT_LE(t.Page, 2);
    if (t.Section == 12) textos.push_back(t.Param("pTexto"));
    // Only page headers are left out. A repeated title, or a block heading on page 2, would land
    // in the list and break the comparison.
    if (t.Section != 1) paginas[t.Page - 1].push_back(t.Section);
  }
  EXPECT_EQ(paginas[0], caso.pagina1);
  EXPECT_EQ(paginas[1], caso.pagina2);
  // One more than the records, for the heading row, which must appear once and not again on page
  // 2.
  ASSERT_EQ(textos.size(), static_cast<std::size_t>(caso.linhas) + 1);
  // For 12 rows the last text is "12º:  12/02/2020" for the instalments and "12" for the debits.
  // The debits branch adds no leading zero, so it suits cases of 10 rows or more.
  EXPECT_EQ(textos.back(), caso.bloco == Bloco::Icms ? std::to_string(caso.linhas) +
                                                           "º:  " + (caso.linhas < 10 ? "0" : "") +
                                                           std::to_string(caso.linhas) + "/02/2020"
                                                     : std::to_string(caso.linhas));
}

// Twelve places: the title, the heading row and ten records. Of 12 records two therefore go to
// page 2, followed by the closing line; with 10 records nothing is left for page 2, not even that
// line.
const std::vector<int> kPaginaCheia = {13, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12};

INSTANTIATE_TEST_SUITE_P(
    Blocks, Continuacao,
    ::testing::Values(
        CasoContinuacao{"IcmsRowsOverThePageEnd", Bloco::Icms, 12, kPaginaCheia, {12, 12, 17}},
        CasoContinuacao{
            "DebitosRowsOverThePageEnd", Bloco::Debitos, 12, kPaginaCheia, {12, 12, 17}},
        CasoContinuacao{
            "DebitosClosingLineOnlyWhenItStillFits", Bloco::Debitos, 10, kPaginaCheia, {}}),
    [](const auto& p) { return std::string(p.param.name); });

class LayoutTexto : public ::testing::TestWithParam<EmptyBlock> {};

// In the graphic layout a block hides the rule and shows it again afterwards. Here it is hidden
// beforehand, so a block that showed it again in the text layout would be caught.
TEST_P(LayoutTexto, TheVerticalRuleOfTheFrameIsNeverTouched) {
  BancadaBlocos b(LayoutKind::Text);
  b.SetParcelas({{1, Dt(2020, 2, 20), 10, 1}});
  b.SetDebitos({{5, 10}});
  livro::pqShape& regua = b.Relatorio().ShapeByName("etiLinhaVerticalResumo");
  regua.Visible = false;
  const auto lines = b.Imprimir(
      [&](LivroBlocos& l) { ImprimirBloco(l, GetParam().icms ? Bloco::Icms : Bloco::Debitos); });
  EXPECT_EQ(OfSection(lines, 13).size(), 1u);
  EXPECT_FALSE(regua.Visible);
  // The return to the one-column width applies to the text layout as well.
  EXPECT_EQ(b.Relatorio().LabelByName("etiTexto").Width, 750);
}

INSTANTIATE_TEST_SUITE_P(Blocks, LayoutTexto,
                         ::testing::Values(EmptyBlock{"IcmsARecolher", true},
                                           EmptyBlock{"DebitosVencidos", false}),
                         [](const auto& p) { return std::string(p.param.name); });

// The first record has a real zero, the second has nulls in both value columns; the two must look
// the same on paper.
TEST(IcmsARecolher, ZeroAndNullValuesPrintAsZeroWithTwoDecimals) {
  BancadaBlocos b(LayoutKind::Graphic);
  b.SetParcelas({{1, Dt(2020, 2, 20), 0, 1000000.5}});
  // Appended straight to the data set, because nulls are needed here. The values go in by column
  // position: number, date, own ICMS, ICMS ST.
  b.Livro().cdsICMS->AppendRecord(
      {2, TVariant::Date(Dt(2020, 3, 20)), TVariant::Null(), TVariant::Null()});
  const auto lines = b.Imprimir([](LivroBlocos& l) { l.ImprimirICMSARecolher(); });
  const auto rows = OfSection(lines, 12);
  // Row 0 is the heading row, so the records are rows 1 and 2.
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[1].Param("pValor1"), "0,00");
  EXPECT_EQ(rows[1].Param("pValor2"), "1.000.000,50");
  EXPECT_EQ(rows[2].Param("pValor1"), "0,00");
  EXPECT_EQ(rows[2].Param("pValor2"), "0,00");
}

// The instalments leave two free rows on the page: less than section 18 needs.
TEST(DebitosVencidos, AfterTheIcmsBlockTheRoomTestIsMadeAgain) {
  BancadaBlocos b(LayoutKind::Graphic);
  std::vector<Parcela> parcelas;
  // Title, heading row, seven instalments and closing line use 10 of the twelve rows. The debits
  // must then measure the room left at that moment and move to page 2.
  for (int i = 1; i <= 7; ++i) parcelas.push_back({i, Dt(2020, 2, i), 1, 0});
  b.SetParcelas(parcelas);
  b.SetDebitos({{5, 10}});
  const auto lines = b.Imprimir([](LivroBlocos& l) {
    l.ImprimirICMSARecolher();
    l.ImprimirDebitosVencidos();
  });
  const auto titles = OfSection(lines, 13);
  ASSERT_EQ(titles.size(), 2u);
  EXPECT_EQ(titles[0].Page, 1);
  EXPECT_EQ(titles[1].Page, 2);
  const auto closings = OfSection(lines, 17);
  ASSERT_EQ(closings.size(), 2u);
  EXPECT_EQ(closings[0].Page, 1) << "the ICMS block closes on its own page";
  const std::vector<int> printed = Sections(lines);
  const auto second =
      static_cast<std::size_t>(std::find(printed.begin() + 1, printed.end(), 13) - printed.begin());
  EXPECT_EQ(printed[second - 1], 1) << "the debits title opens the next page";
}

struct CasoRegua {
  const char* name;
  int bloco;  // 0 ICMS to collect, 1 overdue debits, 2 observations
};

class ReguaGrafica : public ::testing::TestWithParam<CasoRegua> {};

// The vertical rule of the frame is hidden on every section of the block and shown again after.
TEST_P(ReguaGrafica, HiddenWhileTheBlockPrintsAndShownAfter) {
  BancadaBlocos b(LayoutKind::Graphic);
  b.SetParcelas({{1, Dt(2020, 2, 20), 10, 1}});
  b.SetDebitos({{5, 10}});
  // The observations come from a provider, so the record is added when that provider runs; without
  // it the third case would have nothing to print.
  b.Providers().OnRun(livro_test::kProvObs, [](livro_test::FixtureProvider& p) {
    p.DataSet("kClientDataSet").AppendRecord({"Observação"});
  });
  livro::pqShape& regua = b.Relatorio().ShapeByName("etiLinhaVerticalResumo");
  // A value different from the 0 that the observations set, so the last check can tell a block
  // that changes the alignment from one that leaves it alone.
  b.Relatorio().LabelByName("etiTexto").Alignment = 2;
  std::vector<bool> visivel;
  // This handler takes the event over, so it must call DoAfterSection itself to keep the book's
  // own handling. The visibility is recorded before that call, as it was when the section printed.
  b.Relatorio().OnAfterSection = [&](TObject* sender, int section) {
    // The page header is not part of the block, so the rule may be visible there.
    if (section != 1) visivel.push_back(regua.Visible);
    b.Livro().DoAfterSection(sender, section);
  };
  const int bloco = GetParam().bloco;
  b.Imprimir([&](LivroBlocos& l) {
    if (bloco == 0) l.ImprimirICMSARecolher();
    if (bloco == 1) l.ImprimirDebitosVencidos();
    if (bloco == 2) l.ImprimirObservacoes();
  });
  // Guards against an empty list, on which the loop below would pass without checking anything.
  ASSERT_GE(visivel.size(), 3u);
  for (std::size_t i = 0; i < visivel.size(); ++i) EXPECT_FALSE(visivel[i]) << i;
  EXPECT_TRUE(regua.Visible);
  // Only the observations align the text column; the framed value blocks leave it as it is.
  EXPECT_EQ(b.Relatorio().LabelByName("etiTexto").Alignment, bloco == 2 ? 0 : 2);
}

INSTANTIATE_TEST_SUITE_P(Blocks, ReguaGrafica,
                         ::testing::Values(CasoRegua{"IcmsARecolher", 0},
                                           CasoRegua{"DebitosVencidos", 1},
                                           CasoRegua{"Observacoes", 2}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(AjustarEtiquetasResumo, WidthVisibilityAndEmptyRowParameters) {
  struct Caso {
    bool duasColunas;
    double largura;
  };
  // Each case gets a new bench, so nothing carries over from the case before.
  for (const Caso& c : {Caso{true, 144}, Caso{false, 750}, Caso{true, 144}}) {
    BancadaBlocos b(LayoutKind::Graphic);
    TkrwReport& r = b.Relatorio();
    // The labels start in the opposite state, so the checks pass only if the call really sets
    // them, both to shown and to hidden.
    r.LabelByName("etiValor1").Visible = !c.duasColunas;
    r.LabelByName("etiValor2").Visible = !c.duasColunas;
    // With a second argument RepParam writes the parameter, with one it reads it. The leftover
    // text must be gone after the call, whichever number of columns is chosen.
    for (const char* p : {"pTexto", "pValor1", "pValor2"}) b.Livro().RepParam(p, "resto");
    b.Livro().AjustarEtiquetasResumo(c.duasColunas);
    EXPECT_EQ(r.LabelByName("etiTexto").Width, c.largura);
    EXPECT_EQ(r.LabelByName("etiValor1").Visible, c.duasColunas);
    EXPECT_EQ(r.LabelByName("etiValor2").Visible, c.duasColunas);
    for (const char* p : {"pTexto", "pValor1", "pValor2"})
      EXPECT_EQ(b.Livro().RepParam(p), "") << p;
  }
}

}  // namespace
}  // namespace summaries_test

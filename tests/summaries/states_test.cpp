// Substitution and DIFAL/FCP by state: the state loop, titles, numbering and the last line of a
// page.
#include <gtest/gtest.h>

#include "host/db/database.h"
#include "summaries_bench.h"

namespace summaries_test {
namespace {

using livro_test::FixtureProvider;
using livro_test::OfSection;
using livro_test::Sections;

// These tests fill the two state providers, run ImprimirSubstTribDifal and check the sections,
// parameters and pages in the trace; a few call MontarTituloUF or ImprimirLinhaUF directly. A
// provider delivers a list of states and, apart from it, the rows of those states, so a state can
// be listed without having a row. In the trace, section 13 is a block's title, 14 a numbered line
// and 15 the separator that closes a block or a page. FTipoCabecalho is shared with the blocks
// printed earlier and decides which heading follows a page header, so many tests set it first.
struct Linha {
  std::string uf;
  int tipo;  // DIFAL/FCP: "TIPOREGISTRO"
  std::string descr;
  double valor;
};

// Registers the data for the substitution provider; it takes effect when the provider runs, so
// call it before Imprimir. The lists are captured by value and outlive the caller's variables.
// `tipo` is not passed on, since these records hold only state, description and value.
void SetSubstTrib(BancadaBlocos& b, std::vector<std::string> ufs, std::vector<Linha> rows) {
  b.Providers().OnRun(livro_test::kProvSubstTrib, [ufs, rows](FixtureProvider& p) {
    for (const std::string& uf : ufs) p.ListaUF().Add(uf);
    for (const Linha& r : rows) p.DataSet("cdsDados").AppendRecord({r.uf, r.descr, r.valor});
  });
}

// As SetSubstTrib, but each record carries `tipo` in second place. AppendRecord takes the values
// by position, so the order matters.
void SetDifal(BancadaBlocos& b, std::vector<std::string> ufs, std::vector<Linha> rows) {
  b.Providers().OnRun(livro_test::kProvDifalFCP, [ufs, rows](FixtureProvider& p) {
    for (const std::string& uf : ufs) p.ListaUF().Add(uf);
    for (const Linha& r : rows) {
      p.DataSet("cdsDados").AppendRecord({r.uf, r.tipo, r.descr, r.valor});
    }
  });
}

const std::string kST = "S U B S T I T U I Ç Ã O   T R I B U T Á R I A";
const std::string kDifal = "D I F A L / F C P";

TEST(EstadosTitulos, OwnStateOtherStatesAndAStateTheTableLacks) {
  BancadaBlocos b(LayoutKind::Graphic);
  struct Case {
    std::string uf;
    int tipo;
    std::string title;
  };
  // The bench's own state is RS. Here 13 selects the substitution title and 77 the DIFAL/FCP one.
  // XX is not in the state table, so its title ends without a name. The lower-case "rs" counts
  // neither as the own state nor as a known one: the comparison is case-sensitive.
  const Case cases[] = {
      {"RS", 13, "I C M S  -  " + kST + "   N O   E S T A D O"},
      {"RS", 77, "I C M S  -  " + kDifal + "   N O   E S T A D O"},
      {"SC", 77, "I C M S  -   " + kDifal + "   O U T R O S   E S T A D O S  -  SANTA CATARINA"},
      {"SC", 13, "I C M S  -   " + kST + "   O U T R O S   E S T A D O S  -  SANTA CATARINA"},
      {"XX", 13, "I C M S  -   " + kST + "   O U T R O S   E S T A D O S"},
      {"rs", 13, "I C M S  -   " + kST + "   O U T R O S   E S T A D O S"},
  };
  for (const Case& c : cases) EXPECT_EQ(b.Livro().MontarTituloUF(c.uf, c.tipo), c.title) << c.uf;
  // Spelled out in full, so the exact spacing is pinned without the shared constants: two spaces
  // after the dash for the own state, three for the others.
  EXPECT_EQ("I C M S  -  S U B S T I T U I Ç Ã O   T R I B U T Á R I A   N O   E S T A D O",
            b.Livro().MontarTituloUF("RS", 13));
  EXPECT_EQ("I C M S  -   D I F A L / F C P   O U T R O S   E S T A D O S  -  SANTA CATARINA",
            b.Livro().MontarTituloUF("SC", 77));
}

TEST(EstadosLaco, MergedListOwnStateFirstEachStateOnANewPage) {
  BancadaBlocos b(LayoutKind::Graphic);
  // RS is listed second but must be printed first.
  SetSubstTrib(b, {"SC", "RS"}, {{"RS", 0, "ST retido", 10}, {"SC", 0, "ST a recolher", 20}});
  // SC is in both lists and must give one state with two blocks, not two states. The PR row of
  // type 1 is a group row and must not be printed.
  SetDifal(b, {"PR", "SC"},
           {{"PR", 1, "DIFAL", 0}, {"PR", 2, "DIFAL devido", 30}, {"SC", 2, "FCP devido", 40}});
  // The bench starts with 1; with 0 no heading section follows the page headers.
  b.Livro().FTipoCabecalho = 0;
  const auto lines = b.Imprimir([](LivroBlocos& l) { l.ImprimirSubstTribDifal(); });
  const auto titles = livro_test::ParamValues(lines, 13, "pTipoResumo");
  // The own state leads, then SC before PR, so the merged list is not in alphabetical order.
  const std::vector<std::string> expected = {
      "I C M S  -  " + kST + "   N O   E S T A D O",
      "I C M S  -   " + kST + "   O U T R O S   E S T A D O S  -  SANTA CATARINA",
      "I C M S  -   " + kDifal + "   O U T R O S   E S T A D O S  -  SANTA CATARINA",
      "I C M S  -   " + kDifal + "   O U T R O S   E S T A D O S  -  PARANA"};
  EXPECT_EQ(titles, expected);
  // Each state begins on a page of its own, after the separator that closes the page before.
  const auto titleLines = OfSection(lines, 13);
  ASSERT_EQ(titleLines.size(), 4u);
  // Page 1 holds only the separator that closes it, so the first title is already on page 2. The
  // two SC blocks share page 3.
  EXPECT_EQ(titleLines[0].Page, 2);
  EXPECT_EQ(titleLines[1].Page, 3);
  EXPECT_EQ(titleLines[2].Page, 3);
  EXPECT_EQ(titleLines[3].Page, 4);
  EXPECT_EQ(Sections(lines).at(1), 15);
  // The numbering starts again at 01 in each block, also in the second block of the same state.
  EXPECT_EQ(livro_test::ParamValues(lines, 14, "pTexto"),
            (std::vector<std::string>{"01 - ST retido", "01 - ST a recolher", "01 - FCP devido",
                                      "01 - DIFAL devido"}));
  EXPECT_EQ(livro_test::ParamValues(lines, 14, "pValor"),
            (std::vector<std::string>{"10,00", "20,00", "40,00", "30,00"}));
  EXPECT_EQ(b.Livro().FTipoCabecalho, 0);
  // Both providers ran with the period.
  for (const char* provider : {livro_test::kProvSubstTrib, livro_test::kProvDifalFCP}) {
    const auto runs = b.Providers().RunsOf(provider);
    ASSERT_EQ(runs.size(), 1u) << provider;
    EXPECT_EQ(runs[0].Param("pDataInicial"), "01/01/2020");
    EXPECT_EQ(runs[0].Param("pDataFinal"), "31/01/2020");
  }
}

TEST(EstadosLaco, NoStatesPrintNothingButBothProvidersRun) {
  BancadaBlocos b(LayoutKind::Graphic);
  const auto lines = b.Imprimir([](LivroBlocos& l) { l.ImprimirSubstTribDifal(); });
  // Not even the opening separator is printed when there is no state to follow it.
  EXPECT_TRUE(lines.empty());
  EXPECT_EQ(b.Providers().RunsOf(livro_test::kProvSubstTrib).size(), 1u);
  EXPECT_EQ(b.Providers().RunsOf(livro_test::kProvDifalFCP).size(), 1u);
  const auto& runs = b.Providers().Runs();
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].ClassName, livro_test::kProvSubstTrib) << "substitution first";
  EXPECT_EQ(runs[1].ClassName, livro_test::kProvDifalFCP);
}

TEST(DifalFCP, GroupRowsAreSkippedWithoutAGapInTheNumbering) {
  BancadaBlocos b(LayoutKind::Graphic);
  // Rows of type 1 are left out before counting. Were they counted, the two printed lines would be
  // numbered 02 and 04.
  SetDifal(b, {"SC"},
           {{"SC", 1, "DIFAL", 0},
            {"SC", 2, "DIFAL devido", 1},
            {"SC", 1, "FCP", 0},
            {"SC", 2, "FCP devido", 2}});
  const auto lines = b.Imprimir([](LivroBlocos& l) { l.ImprimirSubstTribDifal(); });
  EXPECT_EQ(livro_test::ParamValues(lines, 14, "pTexto"),
            (std::vector<std::string>{"01 - DIFAL devido", "02 - FCP devido"}));
}

TEST(DifalFCP, NoBlockForPeriodsBeforeTheNewAssessment) {
  // The period starts on 01/01/2015. SC appears only in the DIFAL/FCP data, so any trace of that
  // block would add a second title to the list below.
  BancadaBlocos b(LayoutKind::Graphic, EncodeDate(2015, 1, 1));
  SetSubstTrib(b, {"RS"}, {{"RS", 0, "ST retido", 10}});
  SetDifal(b, {"SC"}, {{"SC", 2, "DIFAL devido", 1}});
  const auto lines = b.Imprimir([](LivroBlocos& l) { l.ImprimirSubstTribDifal(); });
  EXPECT_EQ(livro_test::ParamValues(lines, 13, "pTipoResumo"),
            std::vector<std::string>{"I C M S  -  " + kST + "   N O   E S T A D O"});
}

TEST(SubstTrib, NumberingGrowsPast99AndTheLastLineOfAPageClosesTheBlock) {
  BancadaBlocos b(LayoutKind::Graphic);
  std::vector<Linha> rows;
  // Enough rows both to reach three-digit numbers and to run over the end of a page.
  for (int i = 1; i <= 101; ++i) rows.push_back({"RS", 0, "linha " + std::to_string(i), 1.0 * i});
  SetSubstTrib(b, {"RS"}, rows);
  const auto lines = b.Imprimir([](LivroBlocos& l) { l.ImprimirSubstTribDifal(); });
  const auto texts = livro_test::ParamValues(lines, 14, "pTexto");
  ASSERT_EQ(texts.size(), 101u);
  // Two digits are a minimum width: 1 is padded to 01, while 100 is printed whole.
  EXPECT_EQ(texts[0], "01 - linha 1");
  EXPECT_EQ(texts[98], "99 - linha 99");
  EXPECT_EQ(texts[99], "100 - linha 100");
  EXPECT_EQ(texts[100], "101 - linha 101");

  // The last line that fits: 14, 15 on its page, then the next page's header and 17.
  const std::vector<int> printed = Sections(lines);
  // Finds the first line followed directly by a separator. The block's very last line can match
  // too, but then nothing of a next page follows it.
  size_t i = 0;
  while (i + 1 < printed.size() && !(printed[i] == 14 && printed[i + 1] == 15)) ++i;
  // Fails when no line closed a page in mid-block, and keeps the indexes below in range.
  ASSERT_LT(i + 3, printed.size());
  EXPECT_EQ(printed[i + 2], 1);
  EXPECT_EQ(printed[i + 3], 17);
  // The separator must still fit on the page of the line it closes; only the header after it moves
  // to the next page.
  EXPECT_EQ(lines[i + 1].Page, lines[i].Page);
  EXPECT_EQ(lines[i + 2].Page, lines[i].Page + 1);
}

// One case of the single-line test. The name becomes part of the generated test's name, so it must
// be unique and hold only letters and digits.
struct CasoLinhaUF {
  const char* name;
  bool fimDePagina;           // the page-end flag is set before the line
  std::vector<int> esperado;  // sections after the title, page headers left out
};

class LinhaUF : public ::testing::TestWithParam<CasoLinhaUF> {};

// Section 14 is made so tall that two of them and a separator fit on no page: the list form of
// the room test answers false wherever it is asked.
TEST_P(LinhaUF, RoomTestOnlyWhileThePageEndFlagIsNotSet) {
  const CasoLinhaUF& caso = GetParam();
  BancadaBlocos b(LayoutKind::Graphic);
  b.Relatorio().Layout().FindSection(14)->Height = 80;
  b.Livro().FTipoCabecalho = 0;
  // Sets up by hand what the state loop would have done: a printed title and the parameters of one
  // line, which must be set before ImprimirLinhaUF prints them.
  const auto lines = b.Imprimir([&](LivroBlocos& l) {
    l.RepParam("pTipoResumo", "T");
    l.Relatorio().RepPrintSection(13);
    // Set after the title and right before the line, so that the flag is in force when
    // ImprimirLinhaUF decides whether to ask for room.
    if (caso.fimDePagina) l.Relatorio().SetCSLIsPageEnd(true);
    l.RepParam("pTexto", "01 - linha");
    l.RepParam("pValor", "1,00");
    l.ImprimirLinhaUF();
  });
  // Page headers are dropped, so the expected lists show only the order of the block's own
  // sections.
  std::vector<int> printed;
  for (int s : Sections(lines))
    if (s != 1) printed.push_back(s);
  EXPECT_EQ(printed, caso.esperado);
  EXPECT_EQ(livro_test::ParamValues(lines, 14, "pTexto"), std::vector<std::string>{"01 - linha"});
}

// Without the flag the room test fails: the line is closed by 15 and the next page opens with 17.
// With the flag set no test is made, so nothing follows the 14.
INSTANTIATE_TEST_SUITE_P(
    Estados, LinhaUF,
    ::testing::Values(CasoLinhaUF{"LastLineOfThePage", false, {13, 14, 15, 17}},
                      CasoLinhaUF{"PageEndAlreadySet", true, {13, 14}}),
    [](const auto& p) { return std::string(p.param.name); });

// One combination of blocks for a single state, with the heading kind before and after the run.
// The name is used as a test name suffix.
struct CasoBlocosUF {
  const char* name;
  int tipoCabecalho;  // as the blocks before left it
  bool substituicao, difal;
  std::vector<int> esperado;  // sections after the opening line, page headers left out
  int tipoDepois;
};

class BlocosUF : public ::testing::TestWithParam<CasoBlocosUF> {};

// Both providers list SC; each holds a row for it only when the case says so.
TEST_P(BlocosUF, SeparatorsAndTheHeadingAfterThePageHeaderOfTheState) {
  const CasoBlocosUF& caso = GetParam();
  BancadaBlocos b(LayoutKind::Graphic);
  std::vector<Linha> st, difal;
  if (caso.substituicao) st.push_back({"SC", 0, "ST a recolher", 20});
  if (caso.difal) difal.push_back({"SC", 2, "DIFAL devido", 30});
  SetSubstTrib(b, {"SC"}, st);
  SetDifal(b, {"SC"}, difal);
  // The page header that comes with the section 17 below is printed under kind 0. The case's own
  // kind is set only after it; otherwise a heading could stand before the 17.
  b.Livro().FTipoCabecalho = 0;
  const auto lines = b.Imprimir([&](LivroBlocos& l) {
    l.Relatorio().RepPrintSection(17);  // the page the observations left open
    l.FTipoCabecalho = caso.tipoCabecalho;
    l.ImprimirSubstTribDifal();
  });
  std::vector<int> printed;
  for (int s : Sections(lines))
    if (s != 1) printed.push_back(s);
  // Guards the erase, which drops the section 17 the test printed itself.
  ASSERT_FALSE(printed.empty());
  printed.erase(printed.begin());
  EXPECT_EQ(printed, caso.esperado);
  EXPECT_EQ(b.Livro().FTipoCabecalho, caso.tipoDepois);
}

// Each list begins with the 15 that closes the open page. With substitution a kind of 2 becomes 0
// and no heading appears. With DIFAL/FCP alone the 2 stays, so the new page's header is followed
// by section 19 before the title.
INSTANTIATE_TEST_SUITE_P(
    Estados, BlocosUF,
    ::testing::Values(
        CasoBlocosUF{
            "BothBlocksEachClosedBySection15", 0, true, true, {15, 13, 14, 15, 13, 14, 15}, 0},
        CasoBlocosUF{"SubstitutionSetsNoHeading", 2, true, false, {15, 13, 14, 15}, 0},
        CasoBlocosUF{
            "DifalKeepsTheHeadingOfTheObservations", 2, false, true, {15, 19, 13, 14, 15}, 2}),
    [](const auto& p) { return std::string(p.param.name); });

// The state table is read once and kept until the print run clears it at the start of a pass.
TEST(EstadosTitulos, StateTableIsReadOnceAPass) {
  BancadaBlocos b(LayoutKind::Graphic);
  const std::string outro = "I C M S  -   " + kST + "   O U T R O S   E S T A D O S  -  ";
  EXPECT_EQ(b.Livro().MontarTituloUF("SC", 13), outro + "SANTA CATARINA");
  // Kept to compare addresses: the same pointer later means that the table was not loaded again.
  const TkClientDataSet* tabela = b.Livro().curEstado.get();
  ASSERT_NE(tabela, nullptr);
  // Changes the name in the database behind the loaded table. The old name must still come out
  // until the table is dropped.
  kDMSQLDataSet().Database().ExecScript(
      "update ESTADO set NOMEESTADO = 'SC NOVO' where SIGLAESTADO = 'SC';");
  EXPECT_EQ(b.Livro().MontarTituloUF("SC", 13), outro + "SANTA CATARINA");
  EXPECT_EQ(b.Livro().MontarTituloUF("PR", 77),
            "I C M S  -   " + kDifal + "   O U T R O S   E S T A D O S  -  PARANA");
  EXPECT_EQ(b.Livro().curEstado.get(), tabela);
  // Frees the table, so `tabela` must not be used from here on. The next title loads it again and
  // shows the new name.
  b.Livro().curEstado.reset();  // as the next pass starts
  EXPECT_EQ(b.Livro().MontarTituloUF("SC", 13), outro + "SC NOVO");
}

}  // namespace
}  // namespace summaries_test

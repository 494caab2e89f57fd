// Opening and closing terms: when they print, what they state in each pass, and that every book
// that was opened gets exactly one closing term after all of its pages.
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "book_rig.h"

namespace bookcontrol_test {
namespace {

using livro_test::ParamValues;
using livro_test::Select;
using Tokens = std::vector<std::string>;

// The tests run books through BookRig and compare what was printed as a list of tokens: ABRE and
// FECHA with book/folhas for the terms, P with book.page for numbered pages, P- for unnumbered
// ones and BRANCO for padding. With terms on there are two passes: the closings of the first
// supply the numbers that the openings of the second state, which is why first-pass openings read
// 0/0. Control rows, flags and periods must be in place before RodarLivro. A few tests call
// ImprimirTermo directly and therefore set up the sub-report, the establishment fields and the
// closing table themselves.
TEST(Terms, NoneWithoutTheTermsParameter) {
  BookRig rig;
  // Break months, a limit of one folha and periods that cross January would all split the book, so
  // the terms flag left unset is what keeps the terms away.
  rig.Db().AddControleLivro(1, 1, "1;7", 1, true, true);
  rig.Periodos = {{Mes(2022, 12, 1), Mes(2023, 1, 6), Mes(2023, 2, 1)}};
  rig.RodarLivro();
  const auto all = rig.Trace();
  EXPECT_TRUE(Select(all, 0, "terms").empty());
  EXPECT_TRUE(Select(all, 2).empty()) << "a run without terms has one pass";
  EXPECT_TRUE(rig.Terms().Requested().empty());
  EXPECT_EQ(rig.Report().LabelByName("etiDuasPassagens").Text, "");
}

TEST(Terms, SecondPassOpeningsStateWhatTheClosingsHadInTheFirst) {
  BookRig rig;
  // At most 2 folhas per book and every page numbered. Four rows fit on a page, so each five-row
  // month takes two pages and fills a book, and the one-row month gets a third book to itself.
  rig.Db().AddControleLivro(1, 1, {}, 2, true);
  rig.Livro().FImprimirTermos = true;
  rig.Periodos = {{Mes(2023, 1, 5), Mes(2023, 2, 5), Mes(2023, 3, 1)}};
  rig.RodarLivro();
  const auto all = rig.Trace();
  // A closing states one more than the last page number of its book: pages 1.1 and 1.2 give 1/3,
  // and the single page 3.1 gives 3/2. Openings stay at 0/0 even after an earlier book has closed.
  EXPECT_EQ(Roteiro(all, 1), (Tokens{"ABRE 0/0", "P1.1", "P1.2", "FECHA 1/3", "ABRE 0/0", "P2.1",
                                     "P2.2", "FECHA 2/3", "ABRE 0/0", "P3.1", "FECHA 3/2"}));
  EXPECT_EQ(Roteiro(all, 2), (Tokens{"ABRE 1/3", "P1.1", "P1.2", "FECHA 1/3", "ABRE 2/3", "P2.1",
                                     "P2.2", "FECHA 2/3", "ABRE 3/2", "P3.1", "FECHA 3/2"}));
  // The label gets this text in a run with terms; the run without them leaves it empty.
  EXPECT_EQ(rig.Report().LabelByName("etiDuasPassagens").Text, "@PageCount");
  EXPECT_EQ(rig.Terms().Requested(), Tokens{livro_test::kTermsGraphic});
  EXPECT_EQ(rig.Livro().cdsConfigLivro, nullptr) << "released after the drawing pass";
  EXPECT_EQ(rig.Livro().FDMRepAE, nullptr);
  EXPECT_TRUE(rig.Report().Mensagens().empty());
}

TEST(Terms, TwelveParametersOfTheSubReport) {
  BookRig rig({}, {Estab(3, 8)});
  rig.Db().AddControleLivro(3, 8);
  TLivroTeste& l = rig.Livro();
  l.FImprimirTermos = true;
  // The terms state the book's own period, not the establishment's range.
  l.FPeriodoTermoIni = EncodeDate(2022, 1, 15);
  l.FPeriodoTermoFim = EncodeDate(2023, 12, 31);
  TkpqPowerParam& params = rig.Report().GetParams();
  params.SetValues("pAssinCont", "1");
  params.SetValues("pCodigoCont", "42");
  params.SetValues("pAssinSocio", "0");
  params.SetValues("pDataEncExercSocial", "31/12/2023");
  rig.Periodos = {{Mes(2023, 1, 1), Mes(2023, 2, 1)}};
  rig.RodarLivro();
  const auto& prints = rig.Terms().Prints();
  // One book gives an opening and a closing in each of two passes, so index 2 is the second
  // opening and index 3 the second closing. The assertion stops the test before those indexes
  // could run past the end.
  ASSERT_EQ(prints.size(), 4u);
  const livro_test::ProviderRun& fecha = prints[3];
  const std::map<std::string, std::string> expected = {{"pTermo", "2"},
                                                       {"pTipoLivro", "6"},
                                                       {"pNumeroLivro", "1"},
                                                       {"pNumeroFolha", "2"},
                                                       {"pDataInicial", "01/01/2023"},
                                                       {"pDataFinal", "28/02/2023"},
                                                       {"pAssinCont", "1"},
                                                       {"pCodigoCont", "42"},
                                                       {"pAssinSocio", "0"},
                                                       {"pCodigoEmpresa", "3"},
                                                       {"pCodigoEstab", "8"},
                                                       {"pDataEncExercSocial", "31/12/2023"}};
  // The lookup uses at(), so a parameter name that the map does not know raises instead of being
  // skipped.
  for (const auto& name : livro_test::TermsParamNames()) {
    EXPECT_EQ(fecha.Param(name), expected.at(name)) << name;
  }
  // With a single book, the second-pass opening must state the same book and folha numbers as the
  // closing checked above.
  EXPECT_EQ(prints[2].Param("pTermo"), "1");
  EXPECT_EQ(prints[2].Param("pNumeroLivro"), "1");
  EXPECT_EQ(prints[2].Param("pNumeroFolha"), "2");
  EXPECT_FALSE(l.FTermo);
}

TEST(Terms, FullBookClosesAndReopensInTheMiddleOfATable) {
  BookRig rig;
  rig.Db().AddControleLivro(1, 1, {}, 2, true);
  rig.Livro().FImprimirTermos = true;
  // Fourteen rows at four to a page make pages of 4, 4, 4 and 2 rows, so the limit of two folhas
  // falls between rows 8 and 9 of the same table.
  rig.Periodos = {{Mes(2023, 1, 14)}};
  rig.RodarLivro();
  const auto all = rig.Trace();
  EXPECT_EQ(Roteiro(all, 2), (Tokens{"ABRE 1/3", "P1.1", "P1.2", "FECHA 1/3", "ABRE 2/3", "P2.1",
                                     "P2.2", "FECHA 2/3"}));
  // The table goes on under its heading on the first page of the new book, no row lost.
  const auto main = Select(all, 2, "main");
  std::vector<int> sections;
  std::vector<std::string> rows;
  for (const auto& line : main) {
    // If page 1.1 is page n, then 1.2 is n+1, the closing n+2, the next opening n+3 and page 2.1
    // is n+4. That page must repeat sections 1 and 9 before its four rows of section 10.
    if (line.Page == main[0].Page + 4) sections.push_back(line.Section);  // after two term pages
    if (line.Section == 10) rows.push_back(line.Param("pLinha"));
  }
  EXPECT_EQ(sections, (std::vector<int>{1, 9, 10, 10, 10, 10}));
  // The count is asserted first because the loop below indexes all fourteen rows. Their numbers
  // must run on from 8 to 9 across the two terms.
  ASSERT_EQ(rows.size(), 14u);
  for (std::size_t r = 0; r < 14; ++r) EXPECT_EQ(rows[r], fmt::format("31/01/2023-{}", r + 1));
}

TEST(Terms, PageAfterAClosingTermIsAFrontPage) {
  BookRig rig;
  // Without the every-page flag only front pages take a number. Twenty rows make five pages: 1.1,
  // an unnumbered back, and 1.2, which reaches the limit of 2 and closes the book after three
  // physical pages.
  rig.Db().AddControleLivro(1, 1, {}, 2);
  rig.Livro().FImprimirTermos = true;
  rig.Periodos = {{Mes(2023, 1, 20)}};
  rig.RodarLivro();
  // Without the reset the fourth page would count as a back page and stay unnumbered.
  EXPECT_EQ(Roteiro(rig.Trace(), 2), (Tokens{"ABRE 1/3", "P1.1", "P-", "P1.2", "FECHA 1/3",
                                             "ABRE 2/2", "P2.1", "P-", "FECHA 2/2"}));
}

struct MonthBreakCase {
  const char* Name;
  friend void PrintTo(const MonthBreakCase& c, std::ostream* os) { *os << c.Name; }
  // Month numbers separated by semicolons; the book breaks before a period in one of these months.
  // "01" is expected not to match January, and an empty text gives no breaks.
  const char* Meses;
  Tokens Pass2;
};

class MonthBreakTest : public ::testing::TestWithParam<MonthBreakCase> {};

TEST_P(MonthBreakTest, BreaksTheBookBeforeTheConfiguredMonths) {
  const MonthBreakCase& c = GetParam();
  BookRig rig;
  rig.DataInicial = EncodeDate(2022, 11, 1);
  // Six one-row periods cannot reach 500 folhas, so a break here can come only from the months.
  // With every page numbered, the folhas stated are the number of periods in the book plus one.
  rig.Db().AddControleLivro(1, 1, c.Meses, 500, true);
  rig.Livro().FImprimirTermos = true;
  // With "1;7" November and December form book 1, January and June book 2, and July and August
  // book 3. Each has two pages and closes at 3, while one unbroken book of six closes at 7.
  rig.Periodos = {
      {Mes(2022, 11), Mes(2022, 12), Mes(2023, 1), Mes(2023, 6), Mes(2023, 7), Mes(2023, 8)}};
  rig.RodarLivro();
  EXPECT_EQ(Roteiro(rig.Trace(), 2), c.Pass2);
}

INSTANTIATE_TEST_SUITE_P(
    Months, MonthBreakTest,
    ::testing::Values(
        MonthBreakCase{"JanuaryAndJuly",
                       "1;7",
                       {"ABRE 1/3", "P1.1", "P1.2", "FECHA 1/3", "ABRE 2/3", "P2.1", "P2.2",
                        "FECHA 2/3", "ABRE 3/3", "P3.1", "P3.2", "FECHA 3/3"}},
        MonthBreakCase{"LeadingZeroNeverMatches",
                       "01",
                       {"ABRE 1/7", "P1.1", "P1.2", "P1.3", "P1.4", "P1.5", "P1.6", "FECHA 1/7"}},
        MonthBreakCase{"NoMonths",
                       "",
                       {"ABRE 1/7", "P1.1", "P1.2", "P1.3", "P1.4", "P1.5", "P1.6", "FECHA 1/7"}}),
    CaseName());

// One sequence of periods with the control settings applied to both establishments. The last two
// fields have defaults so that rows of the table can leave them out.
struct MendCase {
  const char* Name;
  friend void PrintTo(const MendCase& c, std::ostream* os) { *os << c.Name; }
  // When true, a period that ends on a front page is followed by a blank one, so the next period
  // starts on a front. One page gets a BRANCO; five rows fill two pages and need none.
  bool FrenteVerso;
  // Highest folha number a book may reach; 500 keeps the book from filling up in cases about
  // something else.
  int FolhaFinal;
  // The outer index is the establishment, in the order of the rig's list, and the inner lists are
  // its periods.
  std::vector<std::vector<PeriodoTeste>> Periodos;
  Tokens Pass2;
  const char* Meses = "";
  // When true, backs and padding take numbers as well, as in BRANCO1.2; otherwise just the fronts
  // count. Padding after a book has reached its limit stays unnumbered even then.
  bool TodasPaginas = false;
};

// A period that is in the list but prints no page. Placed last, it checks that the closing term
// still comes although the final period prints nothing.
PeriodoTeste Pulado(int ano, int mes) {
  PeriodoTeste p = Mes(ano, mes);
  p.Pular = true;
  return p;
}

/// A month whose establishment closed its activity on `dia`.
PeriodoTeste Encerrado(int ano, int mes, int dia, int linhas = 1) {
  PeriodoTeste p = Mes(ano, mes, linhas);
  // The period ends on this day rather than at the end of the month: Encerrado(2023, 3, 15) ends
  // on 15/03/2023.
  p.FimEfetivo = EncodeDate(ano, mes, dia);
  return p;
}

class ClosingTermTest : public ::testing::TestWithParam<MendCase> {};

TEST_P(ClosingTermTest, EveryOpenedBookGetsOneClosingAfterAllItsPages) {
  const MendCase& c = GetParam();
  BookRig rig({}, {Estab(1, 1), Estab(1, 2)});
  rig.DataInicial = EncodeDate(2022, 12, 1);
  rig.Db().AddControleLivro(1, 1, c.Meses, c.FolhaFinal, c.TodasPaginas, c.FrenteVerso);
  rig.Db().AddControleLivro(1, 2, c.Meses, c.FolhaFinal, c.TodasPaginas, c.FrenteVerso);
  rig.Livro().FImprimirTermos = true;
  rig.Periodos = c.Periodos;
  // Cases that list one establishment get an empty period list for the second, which must then add
  // nothing to the sequence.
  rig.Periodos.resize(2);
  rig.RodarLivro();
  const auto all = rig.Trace();
  EXPECT_EQ(Roteiro(all, 2), c.Pass2);
  // The first pass has the same pages; its openings do not know their books yet.
  Tokens pass1 = Roteiro(all, 1);
  // The first-pass expectation is derived from the second: "ABRE 2/3" becomes "ABRE 0/0" and all
  // other tokens stay. Closings must therefore be equal in both passes, since they count pages
  // already printed.
  Tokens pass2 = c.Pass2;
  for (auto& t : pass2) {
    // rfind with position 0 can match only at the start, which makes this a prefix test.
    if (t.rfind("ABRE", 0) == 0) t = "ABRE 0/0";
  }
  EXPECT_EQ(pass1, pass2);
}

// The rule behind the sequences is that a full book or a break month closes the book, but the next
// one opens only when there is a page to put in it. December followed by a skipped January, with a
// break on "1", ends after FECHA 1/2; add a printed February and book 2 opens for it. In the same
// way, five rows with a limit of one folha open book 2 at once for the fifth row, while a single
// row does not.
INSTANTIATE_TEST_SUITE_P(
    Sequences, ClosingTermTest,
    ::testing::Values(MendCase{"LastPeriodSkippedForItsRegime",
                               false,
                               500,
                               {{Mes(2023, 1), Pulado(2023, 2)}},
                               {"ABRE 1/2", "P1.1", "FECHA 1/2"}},
                      MendCase{"SeveralLastPeriodsSkipped",
                               false,
                               500,
                               {{Mes(2023, 1), Mes(2023, 2), Pulado(2023, 3), Pulado(2023, 4)}},
                               {"ABRE 1/2", "P1.1", "P-", "FECHA 1/2"}},
                      MendCase{"PaddingAfterTheLastPeriod",
                               true,
                               500,
                               {{Mes(2023, 1)}},
                               {"ABRE 1/2", "P1.1", "BRANCO", "FECHA 1/2"}},
                      MendCase{"PaddingThenSkippedPeriod",
                               true,
                               500,
                               {{Mes(2023, 1), Pulado(2023, 2)}},
                               {"ABRE 1/2", "P1.1", "BRANCO", "FECHA 1/2"}},
                      MendCase{"PaddingOfAFullSheetBeforeTheBookEnds",
                               true,
                               1,
                               {{Mes(2023, 1), Mes(2023, 2)}},
                               {"ABRE 1/2", "P1.1", "BRANCO", "FECHA 1/2", "ABRE 2/2", "P2.1",
                                "BRANCO", "FECHA 2/2"}},
                      // Every page numbered: the back of the full book's last sheet stays blank
                      // and unnumbered (the book never passes FOLHAFINAL); the next book starts
                      // after its closing term.
                      MendCase{"EveryPageFullBookLeavesItsLastBackUnnumbered",
                               true,
                               3,
                               {{Mes(2023, 1, 12), Mes(2023, 2, 8)}},
                               {"ABRE 1/4", "P1.1", "P1.2", "P1.3", "BRANCO", "FECHA 1/4",
                                "ABRE 2/3", "P2.1", "P2.2", "FECHA 2/3"},
                               "",
                               true},
                      MendCase{"EveryPagePaddingBeforeTheBookIsFull",
                               true,
                               4,
                               {{Mes(2023, 1, 4), Mes(2023, 2, 12)}},
                               {"ABRE 1/5", "P1.1", "BRANCO1.2", "P1.3", "P1.4", "FECHA 1/5",
                                "ABRE 2/3", "P2.1", "BRANCO2.2", "FECHA 2/3"},
                               "",
                               true},
                      MendCase{"NoPaddingAfterAnEvenCount",
                               true,
                               500,
                               {{Mes(2023, 1, 5)}},
                               {"ABRE 1/2", "P1.1", "P-", "FECHA 1/2"}},
                      MendCase{"BookFullOnTheLastPrintedPage",
                               false,
                               1,
                               {{Mes(2023, 1), Pulado(2023, 2)}},
                               {"ABRE 1/2", "P1.1", "FECHA 1/2"}},
                      MendCase{"BreakBeforeASkippedLastPeriod",
                               false,
                               500,
                               {{Mes(2022, 12), Pulado(2023, 1)}},
                               {"ABRE 1/2", "P1.1", "FECHA 1/2"},
                               "1"},
                      MendCase{"BreakBeforeASkippedPeriodThenAPrintedOne",
                               false,
                               500,
                               {{Mes(2022, 12), Pulado(2023, 1), Mes(2023, 2)}},
                               {"ABRE 1/2", "P1.1", "FECHA 1/2", "ABRE 2/2", "P2.1", "FECHA 2/2"},
                               "1",
                               true},
                      MendCase{"BookFullMidPeriodStillOpensAtOnce",
                               false,
                               1,
                               {{Mes(2023, 1, 5), Pulado(2023, 2)}},
                               {"ABRE 1/2", "P1.1", "FECHA 1/2", "ABRE 2/2", "P2.1", "FECHA 2/2"},
                               "",
                               true},
                      // The last month of a closed establishment is a break month: its book
                      // ends there, and the next establishment's book does not break for it.
                      MendCase{"BreakAfterTheLastPeriodDoesNotReachTheNextEstablishment",
                               false,
                               500,
                               {{Encerrado(2023, 3, 15)}, {Mes(2023, 1, 9)}},
                               {"ABRE 1/2", "P1.1", "FECHA 1/2", "ABRE 1/4", "P1.1", "P1.2", "P1.3",
                                "FECHA 1/4"},
                               "3",
                               true},
                      MendCase{"TwoEstablishmentsEachClosedOnce",
                               true,
                               500,
                               {{Mes(2023, 1), Pulado(2023, 2)}, {Mes(2023, 1), Mes(2023, 2, 9)}},
                               {"ABRE 1/2", "P1.1", "BRANCO", "FECHA 1/2", "ABRE 1/4", "P1.1",
                                "BRANCO", "P1.2", "P-", "P1.3", "BRANCO", "FECHA 1/4"}}),
    CaseName());

// A row of the closing table as the first pass would leave it; the company is fixed at 1 when the
// row is inserted.
struct ClosingRow {
  int Estab;
  // End of the period in which the book closed. It ranks before the book number in the search.
  TDateTime Data;
  int Livro;
  int Folhas;
};

struct NearestCase {
  const char* Name;
  friend void PrintTo(const NearestCase& c, std::ostream* os) { *os << c.Name; }
  std::vector<ClosingRow> Rows;
  // False stands for an opening in the first pass, which must state zeros even when a matching row
  // exists.
  bool SegundaPassagem;
  const char* Livro;
  const char* Folhas;
};

class OpeningNumbersTest : public ::testing::TestWithParam<NearestCase> {};

// An opening of book 2 (the current book is 1) for a period that ends on 31/03/2023.
TEST_P(OpeningNumbersTest, ComeFromTheClosingRowThatFindNearestFinds) {
  const NearestCase& c = GetParam();
  BookRig rig;
  rig.Db().AddControleLivro(1, 1);
  rig.Livro().FImprimirTermos = true;
  rig.Executar([&c](TLivroTeste& l) {
    // The callback prints in the drawing pass alone, so exactly one term is recorded and prints[0]
    // is the one under test.
    if (!l.Relatorio().IsDrawNormal()) return;
    TkClientDataSet& lista = *l.Relatorio().EstablishmentList();
    lista.First();
    // ImprimirTermo is called here without the normal run around it, so the establishment fields
    // are bound by hand to the first row of the list.
    l.fldCodigoEmpresa = &lista.FieldByName("CodigoEmpresa");
    l.fldCodigoEstab = &lista.FieldByName("CodigoEstab");
    auto dm = CriarDMNovo(livro_test::kTermsGraphic, nullptr);
    // Ownership moves in two steps because the member holds the derived type. If the cast raised,
    // dm would still own the object; once the member has taken it, release() keeps dm from
    // deleting it a second time.
    l.FDMRepAE.reset(&CastAs<TkDMReport>(dm.get()));
    dm.release();
    // The table has to exist before the closing rows can be inserted.
    l.CriarConfigLivro();
    for (const ClosingRow& r : c.Rows) {
      l.cdsConfigLivro->InsertRecord({1, r.Estab, TVariant::Date(r.Data), r.Livro, r.Folhas});
    }
    l.FSegundaPassagem = c.SegundaPassagem;
    l.FPeriodoFinal = EncodeDate(2023, 3, 31);
    // The opening is for the book after the current one, so the search looks for book 2 of
    // establishment 1 at 31/03/2023.
    l.FLivAtual = 1;
    // The first argument is the kind of term, 1 for an opening and 2 for a closing. The zeros are
    // what an opening states when no closing row supplies its numbers.
    l.ImprimirTermo(1, 0, 0);
    l.FDMRepAE.reset();
    l.cdsConfigLivro.reset();
  });
  const auto& prints = rig.Terms().Prints();
  ASSERT_EQ(prints.size(), 1u);
  EXPECT_EQ(prints[0].Param("pTermo"), "1");
  EXPECT_EQ(prints[0].Param("pNumeroLivro"), c.Livro);
  EXPECT_EQ(prints[0].Param("pNumeroFolha"), c.Folhas);
}

// The search takes the first row at or after the key in order of establishment, date and book, or
// the last row if there is none. For 31/03/2023 and book 2, the row of book 1 on the same date is
// passed over and 2/9 is found. With rows at 31/01 and 30/06 it lands on June, although that row
// was inserted first. With January and February alone it falls back to February and gives 1/6.
INSTANTIATE_TEST_SUITE_P(
    Rows, OpeningNumbersTest,
    ::testing::Values(
        // Book 1 filled up during March too: the key's book number passes over its row.
        NearestCase{"ClosingInTheSamePeriod",
                    {{1, EncodeDate(2023, 3, 31), 1, 5},
                     {1, EncodeDate(2023, 3, 31), 2, 9},
                     {1, EncodeDate(2023, 6, 30), 3, 4}},
                    true,
                    "2",
                    "9"},
        NearestCase{"FirstClosingAfterThePeriod",
                    {{1, EncodeDate(2023, 6, 30), 2, 7}, {1, EncodeDate(2023, 1, 31), 1, 5}},
                    true,
                    "2",
                    "7"},
        NearestCase{"NoRowAtOrAfterTheKeyTakesTheLastRow",
                    {{1, EncodeDate(2023, 1, 31), 1, 5}, {1, EncodeDate(2023, 2, 28), 1, 6}},
                    true,
                    "1",
                    "6"},
        NearestCase{"AnotherEstablishmentsRowIsWhereItLands",
                    {{2, EncodeDate(2023, 1, 31), 4, 3}},
                    true,
                    "4",
                    "3"},
        NearestCase{"EmptyTableGivesZeros", {}, true, "0", "0"},
        NearestCase{
            "FirstPassOpeningStatesZeros", {{1, EncodeDate(2023, 3, 31), 2, 9}}, false, "0", "0"}),
    CaseName());

TEST(Terms, NoneWhenTheSubReportCouldNotBeCreated) {
  BookRig rig;
  rig.Db().AddControleLivro(1, 1, {}, 1, true);
  rig.Livro().FImprimirTermos = true;
  // The flag still asks for terms, but there is no sub-report to print them. The book must split
  // all the same: five rows need two pages, and with a limit of one folha the second is numbered
  // 2.1.
  rig.CriarTermos = false;
  rig.Periodos = {{Mes(2023, 1, 5)}};
  rig.RodarLivro();
  EXPECT_EQ(Roteiro(rig.Trace(), 2), (Tokens{"P1.1", "P2.1"}));
}

/// A terms sub-report whose printing fails.
class FailingTerms : public TkDMReport {
 public:
  // The base class is built from a layout, so a minimal one with a single section is supplied;
  // nothing from it gets printed.
  FailingTerms()
      : TkDMReport(livro::pqLayout::LoadJson(
            R"({"mode": "graphic", "page": {"width": 100, "height": 100, "margins": [0, 0, 0, 0]},
                "sections": [{"number": 1, "height": 10}]})")) {}
  void Print(livro::SubReportPrinter&) override { throw Exception("falha ao imprimir o termo"); }
};

TEST(Terms, TermFlagIsClearedWhenTheSubReportRaises) {
  BookRig rig;
  TLivroTeste& l = rig.Livro();
  l.FImprimirTermos = true;
  rig.Report().GetParams().SetValues("pImprimirTermos", "0");
  // This member is the script that the book runs in place of its normal one, not the Roteiro
  // function that turns a trace into tokens.
  l.Roteiro = [](TLivroTeste& livro) {
    TkClientDataSet& lista = *livro.Relatorio().EstablishmentList();
    livro.fldCodigoEmpresa = &lista.FieldByName("CodigoEmpresa");
    livro.fldCodigoEstab = &lista.FieldByName("CodigoEstab");
    livro.FDMRepAE = std::make_unique<FailingTerms>();
    // EXPECT_THROW catches the exception, so the script goes on and can read the flag. The opening
    // and the closing are both tried, because a flag left set by either would outlast the failed
    // print.
    EXPECT_THROW(livro.ImprimirTermo(1, 0, 0), Exception);
    EXPECT_FALSE(livro.FTermo);
    EXPECT_THROW(livro.ImprimirTermo(2, 1, 5), Exception);
    EXPECT_FALSE(livro.FTermo);
    livro.FDMRepAE.reset();
  };
  rig.Report().Execute([&l] { l.ImprimirInterno(); });
}

TEST(Terms, EstablishmentWithoutPeriodsOpensNoBook) {
  BookRig rig({}, {Estab(1, 1), Estab(1, 2)});
  rig.Db().AddControleLivro(1, 1);
  rig.Db().AddControleLivro(1, 2);
  rig.Livro().FImprimirTermos = true;
  // The second establishment has a control row but no periods, so it must add neither an opening
  // nor a closing. The first ends with a skipped period, so its closing cannot depend on a later
  // page being printed.
  rig.Periodos = {{Mes(2023, 1), Pulado(2023, 2)}, {}};
  rig.RodarLivro();
  EXPECT_EQ(Roteiro(rig.Trace(), 2), (Tokens{"ABRE 1/2", "P1.1", "FECHA 1/2"}));
}

}  // namespace
}  // namespace bookcontrol_test

// The print run's books across establishments: a break asked for after an establishment's last
// period ends that establishment's book only.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "support/case_name.h"
#include "support/report_harness.h"

namespace livro_test {
namespace {

/// "estab: kind:book/sheets ..." of the terms printed, one text per establishment in a row.
std::vector<std::string> TermsByEstab(const std::vector<ProviderRun>& prints) {
  std::vector<std::string> out;
  std::string estab;
  for (const ProviderRun& print : prints) {
    if (out.empty() || print.Param("pCodigoEstab") != estab) {
      estab = print.Param("pCodigoEstab");
      out.push_back(estab + ":");
    }
    out.back() += " " + print.Param("pTermo") + ":" + print.Param("pNumeroLivro") + "/" +
                  print.Param("pNumeroFolha");
  }
  return out;
}

struct BreakCase {
  const char* Name;
  friend void PrintTo(const BreakCase& c, std::ostream* os) { *os << c.Name; }
  const char* Meses;  // INCLIVROMES of both establishments
  std::vector<std::string> Terms;
};

class BookBreakAcrossEstablishments : public ::testing::TestWithParam<BreakCase> {};

// The first establishment closed on 15/05 inside its May period; the month of that period decides
// whether its book breaks after it. The second prints May over several pages.
TEST_P(BookBreakAcrossEstablishments, EveryEstablishmentKeepsOneBook) {
  const BreakCase& c = GetParam();
  ReportHarness h;
  FixtureTermsReport terms;
  EstablishmentRow a;
  a.DataEncerAtiv = Dt(2020, 5, 15);
  EstablishmentRow b;
  b.CodigoEstab = 2;
  b.NomeEstab = "Filial";
  h.SetEstablishments({a, b});
  h.SetRange(Dt(2020, 5, 1), Dt(2020, 5, 31));
  h.SetParam("pImprimirTermos", "1");
  for (int estab : {1, 2}) {
    h.Db.AddControleLivro(1, estab, c.Meses, 500, true);
    h.Db.AddOpcao(1, estab, Dt(2020, 1, 1), 1);
    h.Db.AddPeriodo(1, estab, Dt(2020, 5, 1), Dt(2020, 5, 31));
  }
  h.Run();
  // Both passes print the same terms; the first one does not know its books' sheets yet.
  const std::vector<ProviderRun>& prints = terms.Prints();
  ASSERT_EQ(prints.size() % 2, 0u);
  const auto half = prints.begin() + static_cast<std::ptrdiff_t>(prints.size() / 2);
  const std::vector<ProviderRun> pass1(prints.begin(), half);
  const std::vector<ProviderRun> pass2(half, prints.end());
  EXPECT_EQ(TermsByEstab(pass2), c.Terms);
  std::vector<std::string> first = c.Terms;
  for (std::string& t : first) t.replace(t.find(" 1:") + 3, 3, "0/0");
  EXPECT_EQ(TermsByEstab(pass1), first);
}

INSTANTIATE_TEST_SUITE_P(
    Months, BookBreakAcrossEstablishments,
    ::testing::Values(BreakCase{"BreakMonth", "5", {"1: 1:1/7 2:1/7", "2: 1:1/7 2:1/7"}},
                      BreakCase{"NoBreakMonth", "", {"1: 1:1/7 2:1/7", "2: 1:1/7 2:1/7"}}),
    CaseName());

struct BookPeriodCase {
  const char* Name;
  friend void PrintTo(const BookPeriodCase& c, std::ostream* os) { *os << c.Name; }
  const char* Meses;
  std::optional<TDateTime> InicioAtiv;
  std::optional<TDateTime> EncerAtiv;
  std::vector<int> Regimes;        // regime of each month of 2020 from January
  std::vector<std::string> Terms;  // "kind:book dd/mm/yyyy-dd/mm/yyyy" of the drawing pass
};

class BookPeriods : public ::testing::TestWithParam<BookPeriodCase> {};

// Each book's terms state the period that book covers, the closing one dated at its end.
TEST_P(BookPeriods, EveryBookStatesItsOwnPeriod) {
  const BookPeriodCase& c = GetParam();
  ReportHarness h;
  FixtureTermsReport terms;
  EstablishmentRow row;
  row.DataInicioAtiv = c.InicioAtiv;
  row.DataEncerAtiv = c.EncerAtiv;
  h.SetEstablishments({row});
  h.SetRange(Dt(2020, 1, 1), Dt(2020, 12, 31));
  h.SetParam("pImprimirTermos", "1");
  h.Db.AddControleLivro(1, 1, c.Meses, 500, true);
  for (int m = 1; m <= static_cast<int>(c.Regimes.size()); ++m) {
    const TDateTime inicio = Dt(2020, m, 1);
    h.Db.AddPeriodo(1, 1, inicio, IncDay(m == 12 ? Dt(2021, 1, 1) : Dt(2020, m + 1, 1), -1));
    h.Db.AddOpcao(1, 1, inicio, c.Regimes[static_cast<std::size_t>(m - 1)]);
  }
  h.Run();
  const std::vector<ProviderRun>& prints = terms.Prints();
  std::vector<std::string> drawn;
  for (std::size_t i = prints.size() / 2; i < prints.size(); ++i) {
    drawn.push_back(prints[i].Param("pTermo") + ":" + prints[i].Param("pNumeroLivro") + " " +
                    prints[i].Param("pDataInicial") + "-" + prints[i].Param("pDataFinal"));
  }
  EXPECT_EQ(drawn, c.Terms);
}

INSTANTIATE_TEST_SUITE_P(
    Books, BookPeriods,
    ::testing::Values(BookPeriodCase{"NewBookInJuly",
                                     "7",
                                     std::nullopt,
                                     std::nullopt,
                                     std::vector<int>(12, 1),
                                     {"1:1 01/01/2020-30/06/2020", "2:1 01/01/2020-30/06/2020",
                                      "1:2 01/07/2020-31/12/2020", "2:2 01/07/2020-31/12/2020"}},
                      BookPeriodCase{"ActivityInsideTheRange",
                                     "",
                                     Dt(2020, 2, 10),
                                     Dt(2020, 4, 20),
                                     std::vector<int>(12, 1),
                                     {"1:1 10/02/2020-20/04/2020", "2:1 10/02/2020-20/04/2020"}},
                      BookPeriodCase{"LastPeriodsSkipped",
                                     "",
                                     std::nullopt,
                                     std::nullopt,
                                     {1, 1, 1, 2, 2},
                                     {"1:1 01/01/2020-31/03/2020", "2:1 01/01/2020-31/03/2020"}},
                      BookPeriodCase{"FirstPeriodSkipped",
                                     "",
                                     std::nullopt,
                                     std::nullopt,
                                     {2, 1, 1},
                                     {"1:1 01/02/2020-31/03/2020", "2:1 01/02/2020-31/03/2020"}}),
    CaseName());

}  // namespace
}  // namespace livro_test

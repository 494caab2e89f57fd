// The print run's books across establishments: a break asked for after an establishment's last
// period ends that establishment's book only.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace livro_test

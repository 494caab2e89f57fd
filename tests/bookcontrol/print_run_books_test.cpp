// Books through the module's own print run: every opened book is closed once, after its pages.
#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "book_rig.h"
#include "support/report_harness.h"

namespace bookcontrol_test {
namespace {

using livro_test::Dt;
using Tokens = std::vector<std::string>;

// Runs the whole report over a prepared database and turns its trace into page tokens for each
// pass: "ABRE n/f" opens a book, "FECHA n/f" closes it, and the tokens between them are its pages.
// Helpers then walk the tokens in order and check that the books are well formed, that no sheet
// repeats and that openings agree with closings. Tokens are told apart by how they begin, so the
// helpers depend on the exact words at the start.
bool IsTerm(const std::string& t, const char* kind) {
  return t.rfind(kind, 0) == 0;
}

/// Terms alternate opening and closing, begin with an opening and the last token is a closing.
void ExpectEveryBookClosedOnce(const Tokens& tokens) {
  // An empty list must stop here, because the last check reads the final token. The assertion
  // leaves only this helper; the calling test goes on.
  ASSERT_FALSE(tokens.empty());
  bool aberto = false;
  for (const auto& t : tokens) {
    if (IsTerm(t, "ABRE")) {
      EXPECT_FALSE(aberto) << "an opening inside an open book";
      aberto = true;
    } else if (IsTerm(t, "FECHA")) {
      EXPECT_TRUE(aberto) << "a closing without an open book";
      aberto = false;
    } else {
      EXPECT_TRUE(aberto) << "a page outside a book: " << t;
    }
  }
  // Catches a run that ends with a book still open, which the checks inside the loop cannot see.
  EXPECT_FALSE(aberto) << "a book without a closing term";
  EXPECT_TRUE(IsTerm(tokens.back(), "FECHA"));
}

/// In the drawing pass every opening states the book number and sheet count of its closing.
void ExpectOpeningsStateTheirClosings(const Tokens& tokens) {
  std::string abertura;
  for (const auto& t : tokens) {
    // The offsets skip "ABRE " and "FECHA ", so "ABRE 1/3" and "FECHA 1/3" both leave "1/3" to
    // compare. The opening is kept until its closing arrives.
    if (IsTerm(t, "ABRE")) abertura = t.substr(5);
    if (IsTerm(t, "FECHA")) {
      EXPECT_EQ(abertura, t.substr(6));
    }
  }
}

int Count(const Tokens& tokens, const char* kind) {
  int n = 0;
  for (const auto& t : tokens) n += IsTerm(t, kind) ? 1 : 0;
  return n;
}

struct RunCase {
  const char* Name;
  friend void PrintTo(const RunCase& c, std::ostream* os) { *os << c.Name; }
  bool FrenteVerso;
  std::vector<int> Regimes;  // regime of each month from January 2023
  // Zero replaces the exact count with a lower bound of two closings for each establishment.
  int Livros;                // books per establishment; 0: several (the pages decide)
  int FolhaFinal = 500;
  int Estabelecimentos = 1;
  bool TodasPaginas = false;
};

/// No sheet number is printed twice inside a book (numbered blank pages included).
void ExpectNoSheetTwiceInABook(const Tokens& tokens) {
  std::set<std::string> folhas;
  for (const auto& t : tokens) {
    // Sheet numbers start again in a new book, so the set is emptied at each opening.
    if (IsTerm(t, "ABRE")) folhas.clear();
    // "P-" and a bare "BRANCO" are pages without a number. They must be left out, because with no
    // digit to find, the substr below would throw.
    const bool numerada =
        (t.rfind("P", 0) == 0 && t != "P-") || (IsTerm(t, "BRANCO") && t != "BRANCO");
    if (numerada) {
      // Only the part from the first digit is stored, so "P1.2" and "BRANCO1.2" both give "1.2"
      // and a blank page cannot reuse the number of a printed one.
      EXPECT_TRUE(folhas.insert(t.substr(t.find_first_of("0123456789"))).second)
          << "sheet " << t << " printed twice in a book";
    }
  }
}

class PrintRunBooksTest : public ::testing::TestWithParam<RunCase> {};

TEST_P(PrintRunBooksTest, ClosesEveryBookOnceAfterItsLastPage) {
  const RunCase& c = GetParam();
  livro_test::ReportHarness h;
  // The terms report has to live through the run, since its recorded prints are counted at the
  // end.
  livro_test::FixtureTermsReport terms;
  std::vector<livro_test::EstablishmentRow> estabs;
  h.Db.AddEmpresa(1);
  const int meses = static_cast<int>(c.Regimes.size());
  for (int e = 1; e <= c.Estabelecimentos; ++e) {
    estabs.push_back(Estab(1, e));
    h.Db.AddEstab(1, e);
    h.Db.AddControleLivro(1, e, {}, c.FolhaFinal, c.TodasPaginas, c.FrenteVerso);
    for (int m = 1; m <= meses; ++m) {
      const PeriodoTeste p = Mes(2023, m);
      h.Db.AddPeriodo(1, e, p.Inicio, p.Fim);
      // Months count from 1 and the vector from 0, hence m - 1.
      h.Db.AddOpcao(1, e, p.Inicio, c.Regimes[static_cast<std::size_t>(m - 1)]);
    }
  }
  h.SetEstablishments(estabs);
  h.SetRange(Dt(2023, 1, 1), Mes(2023, meses).Fim);
  h.SetParam("pImprimirTermos", "1");
  h.Run();
  const auto trace = h.Trace();
  for (int pass : {1, 2}) {
    SCOPED_TRACE(pass);
    const Tokens tokens = Roteiro(trace, pass);
    ExpectEveryBookClosedOnce(tokens);
    ExpectNoSheetTwiceInABook(tokens);
    if (c.Livros > 0) {
      EXPECT_EQ(Count(tokens, "FECHA"), c.Livros * c.Estabelecimentos);
    } else {
      EXPECT_GE(Count(tokens, "FECHA"), 2 * c.Estabelecimentos);
    }
    // The first pass is left out because its openings are printed before the closings are known.
    if (pass == 2) {
      ExpectOpeningsStateTheirClosings(tokens);
    }
  }
  // Two terms a book in each pass.
  EXPECT_EQ(terms.Prints().size(), 4 * static_cast<std::size_t>(Count(Roteiro(trace, 2), "FECHA")));
}

// The values after the regimes are the book count, the final sheet, the number of establishments
// and the numbering of every page. FullBooks, with 0, 1, 2, therefore has one sheet to a book and
// two establishments, and expects at least four closings in each pass.
INSTANTIATE_TEST_SUITE_P(
    Sequences, PrintRunBooksTest,
    ::testing::Values(
        RunCase{"AllPrinted", false, {1, 1}, 1}, RunCase{"LastSkipped", false, {1, 2}, 1},
        RunCase{"LastTwoSkipped", false, {3, 1, 2, 2}, 1},
        RunCase{"MiddleSkipped", false, {1, 2, 1}, 1}, RunCase{"FrontAndBack", true, {1}, 1},
        RunCase{"FrontAndBackLastSkipped", true, {1, 1, 2}, 1},
        RunCase{"TwoEstablishmentsLastSkipped", true, {1, 2}, 1, 500, 2},
        RunCase{"FullBooks", false, {1, 1}, 0, 1, 2},
        RunCase{"FullBooksLastSkipped", true, {1, 2, 1, 2, 2}, 0, 1, 2},
        RunCase{"EveryPageFrontAndBackFullBooks", true, {1, 1, 1}, 0, 3, 1, true},
        RunCase{"EveryPageFrontAndBackSmallBooks", true, {1, 1, 2, 1}, 0, 1, 2, true}),
    CaseName());

}  // namespace
}  // namespace bookcontrol_test

// Every combination of book size, page counts, numbering mode and front/back printing gives a
// sound book: each book opens and closes once with its own number, sheets and period, no sheet
// number repeats inside a book, and both passes lay out the same pages.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "book_rig.h"

namespace bookcontrol_test {
namespace {

using Tokens = std::vector<std::string>;

constexpr int kLinhasPorPagina = 4;  // rows of section 10 on a page of the rig's layout

/// FOLHAFINAL, every page numbered, front and back, pages of January, February and March.
using SweepParam = std::tuple<int, bool, bool, int, int, int>;

/// What a book of the drawing pass shows: its terms, its sheets and the periods of its rows.
struct Livro {
  std::string Abertura;  // "n/f" of the opening term
  std::string Fechamento;
  std::vector<std::pair<int, int>> Folhas;  // book and sheet of its numbered pages, in order
  std::vector<std::string> FinsPeriodo;     // period end of each row, in order
};

/// Splits "P1.2" or "BRANCO1.2" into book 1, sheet 2; false for an unnumbered page.
bool FolhaDoToken(const std::string& token, std::pair<int, int>& folha) {
  const std::size_t start = token.find_first_of("0123456789");
  const std::size_t dot = token.find('.');
  if (start == std::string::npos || dot == std::string::npos) return false;
  folha = {std::stoi(token.substr(start, dot - start)), std::stoi(token.substr(dot + 1))};
  return true;
}

/// The books of a pass from its page tokens; a page outside a book fails the test.
std::vector<Livro> Livros(const Tokens& tokens) {
  std::vector<Livro> livros;
  bool aberto = false;
  for (const std::string& t : tokens) {
    if (t.rfind("ABRE ", 0) == 0) {
      EXPECT_FALSE(aberto) << "an opening inside an open book";
      aberto = true;
      livros.emplace_back();
      livros.back().Abertura = t.substr(5);
    } else if (t.rfind("FECHA ", 0) == 0) {
      EXPECT_TRUE(aberto) << "a closing without an open book";
      aberto = false;
      if (!livros.empty()) livros.back().Fechamento = t.substr(6);
    } else {
      EXPECT_TRUE(aberto) << "a page outside a book: " << t;
      std::pair<int, int> folha;
      if (aberto && FolhaDoToken(t, folha)) livros.back().Folhas.push_back(folha);
    }
  }
  EXPECT_FALSE(aberto) << "a book without a closing term";
  return livros;
}

class BookSweep : public ::testing::TestWithParam<SweepParam> {};

TEST_P(BookSweep, EveryBookIsSound) {
  const auto [folhaFinal, todasPaginas, frenteVerso, jan, fev, mar] = GetParam();
  BookRig rig;
  rig.Db().AddControleLivro(1, 1, {}, folhaFinal, todasPaginas, frenteVerso);
  rig.Livro().FImprimirTermos = true;
  const std::vector<PeriodoTeste> periodos = {Mes(2023, 1, jan * kLinhasPorPagina),
                                              Mes(2023, 2, fev * kLinhasPorPagina),
                                              Mes(2023, 3, mar * kLinhasPorPagina)};
  rig.Periodos = {periodos};
  rig.RodarLivro();
  const auto trace = rig.Trace();
  const Tokens pass2 = Roteiro(trace, 2);
  const std::vector<Livro> livros = Livros(pass2);
  ASSERT_FALSE(livros.empty()) << ::testing::PrintToString(pass2);

  // The rows of each book, read from the drawing pass in order.
  std::vector<std::vector<std::string>> fins(livros.size());
  int livro = -1;
  int linhas = 0;
  for (const auto& line : trace) {
    if (line.Pass != 2) continue;
    if (line.Report == "terms" && line.Param("pTermo") == "1" && line.Section == 1) ++livro;
    if (line.Report == "main" && line.Section == 10 && livro >= 0) {
      const std::string linha = line.Param("pLinha");
      fins[static_cast<std::size_t>(livro)].push_back(linha.substr(0, linha.find('-')));
      ++linhas;
    }
  }
  EXPECT_EQ(linhas, (jan + fev + mar) * kLinhasPorPagina) << "every row printed once";

  // Both terms of every book state its own number, its sheet count and the period it covers.
  const auto& prints = rig.Terms().Prints();
  ASSERT_EQ(prints.size(), 4 * livros.size()) << "two terms a book in each pass";
  for (std::size_t b = 0; b < livros.size(); ++b) {
    SCOPED_TRACE("book " + std::to_string(b + 1) + ": " + ::testing::PrintToString(pass2));
    const Livro& l = livros[b];
    const int numero = static_cast<int>(b) + 1;
    ASSERT_FALSE(l.Folhas.empty());
    for (std::size_t i = 0; i < l.Folhas.size(); ++i) {
      EXPECT_EQ(l.Folhas[i].first, numero) << "a page of another book";
      EXPECT_EQ(l.Folhas[i].second, static_cast<int>(i) + 1) << "sheets run 1, 2, 3… once each";
    }
    const std::string estado = std::to_string(numero) + "/" + std::to_string(l.Folhas.size() + 1);
    EXPECT_EQ(l.Abertura, estado);
    EXPECT_EQ(l.Fechamento, estado);
    ASSERT_FALSE(fins[b].empty());
    TDateTime primeiroFim = StrToDateDef(fins[b].front(), 0);
    const std::string inicio = DateToStr(EncodeDate(YearOf(primeiroFim), MonthOf(primeiroFim), 1));
    for (const auto* print :
         {&prints[livros.size() * 2 + b * 2], &prints[livros.size() * 2 + b * 2 + 1]}) {
      EXPECT_EQ(print->Param("pNumeroLivro"), std::to_string(numero));
      EXPECT_EQ(print->Param("pDataInicial"), inicio);
      EXPECT_EQ(print->Param("pDataFinal"), fins[b].back());
    }
  }

  // The first pass lays out the same pages; its openings do not know their books yet.
  Tokens esperado = pass2;
  for (std::string& t : esperado) {
    if (t.rfind("ABRE", 0) == 0) t = "ABRE 0/0";
  }
  EXPECT_EQ(Roteiro(trace, 1), esperado);
}

std::string SweepName(const ::testing::TestParamInfo<SweepParam>& p) {
  const auto [folhaFinal, todasPaginas, frenteVerso, jan, fev, mar] = p.param;
  return "Folhas" + std::to_string(folhaFinal) + (todasPaginas ? "TodasPaginas" : "Frentes") +
         (frenteVerso ? "FrenteVerso" : "UmLado") + "_" + std::to_string(jan) +
         std::to_string(fev) + std::to_string(mar);
}

INSTANTIATE_TEST_SUITE_P(Books, BookSweep,
                         ::testing::Combine(::testing::Range(1, 5), ::testing::Bool(),
                                            ::testing::Bool(), ::testing::Range(1, 5),
                                            ::testing::Range(1, 5), ::testing::Range(1, 5)),
                         SweepName);

}  // namespace
}  // namespace bookcontrol_test

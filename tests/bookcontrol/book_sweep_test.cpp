// Every combination of book size, page counts, numbering mode and front/back printing gives a
// sound book: each book opens and closes once with its own number, sheets and period, no sheet
// number repeats inside a book, both passes lay out the same pages, and printed as one two-sided
// stream every sheet of paper belongs to one book. A range printed in several runs gives the
// pages and sheets of one run over it, and reprints in one run.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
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

/// The page is numbered ("P1.2", "BRANCO1.2").
bool Numerada(const std::string& t) {
  std::pair<int, int> folha;
  return t.rfind("ABRE", 0) != 0 && t.rfind("FECHA", 0) != 0 && FolhaDoToken(t, folha);
}

/// The pages of one two-sided stream (every page of a pass in order, side 0 the front of the
/// first sheet): no sheet of paper holds pages of two books, every term begins on a front, the
/// numbered pages are fronts when only fronts are numbered, and each book's first numbered page
/// is a front when every page is.
void ExpectWholeSheets(const Tokens& lados, bool todasPaginas) {
  SCOPED_TRACE(::testing::PrintToString(lados));
  EXPECT_EQ(lados.size() % 2, 0u) << "the stream ends on a back";
  std::map<std::size_t, int> livroDaFolha;
  int livro = 0;
  bool primeiraNumerada = false;
  for (std::size_t i = 0; i < lados.size(); ++i) {
    const std::string& t = lados[i];
    const bool frente = i % 2 == 0;
    if (t.rfind("ABRE", 0) == 0) {
      ++livro;
      primeiraNumerada = true;
      EXPECT_TRUE(frente) << "the opening term of book " << livro << " on a back (page " << i + 1
                          << ")";
    } else if (t.rfind("FECHA", 0) == 0) {
      EXPECT_TRUE(frente) << "the closing term of book " << livro << " on a back (page " << i + 1
                          << ")";
    } else if (Numerada(t)) {
      if (!todasPaginas) {
        EXPECT_TRUE(frente) << t << " numbered on a back (page " << i + 1 << ")";
      }
      if (todasPaginas && primeiraNumerada) {
        EXPECT_TRUE(frente) << "book " << livro << " begins on a back (page " << i + 1 << ")";
      }
      primeiraNumerada = false;
    }
    const auto [at, novo] = livroDaFolha.emplace(i / 2, livro);
    EXPECT_TRUE(novo || at->second == livro)
        << "sheet " << i / 2 + 1 << " holds pages of books " << at->second << " and " << livro;
  }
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
    EXPECT_LE(static_cast<int>(l.Folhas.size()), folhaFinal) << "a book past FOLHAFINAL";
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
  Tokens esperado = Lados(trace, 2);
  for (std::string& t : esperado) {
    if (t.rfind("ABRE", 0) == 0) t = "ABRE 0/0";
  }
  EXPECT_EQ(Lados(trace, 1), esperado);
  if (frenteVerso) ExpectWholeSheets(Lados(trace, 2), todasPaginas);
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

/// FOLHAFINAL, every page numbered, front and back, the book months, pages of January, February
/// and March.
using RunsParam = std::tuple<int, bool, bool, const char*, int, int, int>;

/// A printed range: its pages of the book (terms and the blank backs of their sheets left out)
/// and the pages of its stream.
struct Impressao {
  Tokens Livro;
  Tokens Lados;
};

/// Prints the months `de` to `ate` (1-based, of 2023) of `meses` with terms, storing the
/// numbering, on the rig's database; what the drawing pass printed.
Impressao Imprimir(BookRig& rig, const std::vector<PeriodoTeste>& meses, int de, int ate) {
  const std::size_t antes = rig.Trace().size();
  rig.DataInicial = meses[static_cast<std::size_t>(de - 1)].Inicio;
  rig.DataFinal = meses[static_cast<std::size_t>(ate - 1)].Fim;
  rig.Periodos = {std::vector<PeriodoTeste>(meses.begin() + de - 1, meses.begin() + ate)};
  rig.Livro().FImprimirTermos = true;
  rig.Livro().FAtualizarControleLivro = true;
  rig.RodarLivro();
  const auto trace = rig.Trace();
  const std::vector<livro_test::TraceLine> desta(trace.begin() + static_cast<long>(antes),
                                                 trace.end());
  Impressao impressao;
  impressao.Lados = Lados(desta, 2);
  for (const std::string& t : Roteiro(desta, 2)) {
    if (t.rfind("ABRE", 0) != 0 && t.rfind("FECHA", 0) != 0) impressao.Livro.push_back(t);
  }
  return impressao;
}

class BookRuns : public ::testing::TestWithParam<RunsParam> {
 protected:
  /// A rig over a database with the book's settings and the three months as assessment periods.
  std::unique_ptr<BookRig> NovoRig() {
    const auto [folhaFinal, todasPaginas, frenteVerso, meses, jan, fev, mar] = GetParam();
    auto rig = std::make_unique<BookRig>();
    rig->Db().AddControleLivro(1, 1, meses, folhaFinal, todasPaginas, frenteVerso);
    for (const PeriodoTeste& p : Meses()) rig->Db().AddPeriodo(1, 1, p.Inicio, p.Fim);
    return rig;
  }
  std::vector<PeriodoTeste> Meses() const {
    const auto [folhaFinal, todasPaginas, frenteVerso, meses, jan, fev, mar] = GetParam();
    return {Mes(2023, 1, jan * kLinhasPorPagina), Mes(2023, 2, fev * kLinhasPorPagina),
            Mes(2023, 3, mar * kLinhasPorPagina)};
  }
};

TEST_P(BookRuns, SeveralRunsGiveTheBookOfOneRun) {
  const auto [folhaFinal, todasPaginas, frenteVerso, meses, jan, fev, mar] = GetParam();
  const std::vector<PeriodoTeste> periodos = Meses();
  Impressao umaVez;
  {
    auto rig = NovoRig();
    umaVez = Imprimir(*rig, periodos, 1, 3);
  }
  // Runs ending after January, after February, and after each month.
  const std::vector<std::vector<std::pair<int, int>>> divisoes = {
      {{1, 1}, {2, 3}}, {{1, 2}, {3, 3}}, {{1, 1}, {2, 2}, {3, 3}}};
  for (const auto& divisao : divisoes) {
    SCOPED_TRACE(::testing::PrintToString(divisao));
    auto rig = NovoRig();
    Tokens juntas;
    for (const auto& [de, ate] : divisao) {
      const Impressao parte = Imprimir(*rig, periodos, de, ate);
      if (frenteVerso) ExpectWholeSheets(parte.Lados, todasPaginas);
      juntas.insert(juntas.end(), parte.Livro.begin(), parte.Livro.end());
    }
    EXPECT_EQ(juntas, umaVez.Livro) << "the runs differ from one run over the range";
    // The stored numbering reprints the whole range in one run, page for page.
    Impressao reimpressao;
    ASSERT_NO_THROW(reimpressao = Imprimir(*rig, periodos, 1, 3));
    EXPECT_EQ(reimpressao.Livro, umaVez.Livro) << "the reprint differs";
    EXPECT_EQ(reimpressao.Lados, umaVez.Lados);
  }
}

std::string RunsName(const ::testing::TestParamInfo<RunsParam>& p) {
  const auto [folhaFinal, todasPaginas, frenteVerso, meses, jan, fev, mar] = p.param;
  std::string livroMeses = meses;
  for (char& c : livroMeses) {
    if (c == ';') c = '_';
  }
  return "Folhas" + std::to_string(folhaFinal) + (todasPaginas ? "TodasPaginas" : "Frentes") +
         (frenteVerso ? "FrenteVerso" : "UmLado") + "_Meses" +
         (livroMeses.empty() ? std::string("Nenhum") : livroMeses) + "_" + std::to_string(jan) +
         std::to_string(fev) + std::to_string(mar);
}

INSTANTIATE_TEST_SUITE_P(Books, BookRuns,
                         ::testing::Combine(::testing::Range(1, 5), ::testing::Bool(),
                                            ::testing::Bool(), ::testing::Values("", "2", "3"),
                                            ::testing::Range(1, 4), ::testing::Range(1, 4),
                                            ::testing::Range(1, 4)),
                         RunsName);

/// A numbering that reaches 999.999: the sheets of a book go up to 999.998 (its closing term
/// states 999.999 sheets) and the next book starts again at sheet 1; the book after 999.999 is
/// book 1. Both passes, the terms, the stored numbering and a later run agree.
struct RecomecoCase {
  const char* Name;
  int LivroInicial;
  int FolhaInicial;
  int FolhaFinal;  // 0: no limit of its own
  int Jan;         // pages of January and of February
  int Fev;
  Tokens Livro;  // the drawing pass of January and February, terms included
  std::vector<std::string> Gravados;  // "first/sheet-last/sheet" stored for January, February
  const char* Marco;                  // the first page of a later run over March
};

class NumberingRestart : public ::testing::TestWithParam<RecomecoCase> {};

TEST_P(NumberingRestart, NumbersPastTheLastNumberFromOneAgain) {
  const RecomecoCase& c = GetParam();
  BookRig rig;
  rig.Db().AddControleLivro(1, 1, {}, c.FolhaFinal, true, false);
  rig.Db().Exec(fmt::format("update CONTROLELIVRO set LIVROINICIAL = {}, FOLHAINICIAL = {}",
                            c.LivroInicial, c.FolhaInicial));
  const std::vector<PeriodoTeste> meses = {Mes(2023, 1, c.Jan * kLinhasPorPagina),
                                           Mes(2023, 2, c.Fev * kLinhasPorPagina),
                                           Mes(2023, 3, kLinhasPorPagina)};
  for (const PeriodoTeste& p : meses) rig.Db().AddPeriodo(1, 1, p.Inicio, p.Fim);

  Imprimir(rig, meses, 1, 2);
  const auto trace = rig.Trace();
  EXPECT_EQ(Roteiro(trace, 2), c.Livro);
  Tokens primeira = Lados(trace, 2);
  for (std::string& t : primeira) {
    if (t.rfind("ABRE", 0) == 0) t = "ABRE 0/0";
  }
  EXPECT_EQ(Lados(trace, 1), primeira) << "the first pass lays out other pages";

  const char* inicios[] = {"2023-01-01", "2023-02-01"};
  EXPECT_EQ(rig.Db().CountOf("select count(*) from CONTROLELIVROPERIODO"), 2);
  for (std::size_t i = 0; i < c.Gravados.size(); ++i) {
    int livro1 = 0, folha1 = 0, livro2 = 0, folha2 = 0;
    ASSERT_EQ(std::sscanf(c.Gravados[i].c_str(), "%d/%d-%d/%d", &livro1, &folha1, &livro2,
                          &folha2),
              4);
    EXPECT_EQ(rig.Db().CountOf(fmt::format(
                  "select count(*) from CONTROLELIVROPERIODO where DATAINICIAL = '{}' and "
                  "NUMLIVROINICIAL = {} and FOLHAINICIAL = {} and NUMLIVRO = {} and "
                  "FOLHAFINAL = {}",
                  inicios[i], livro1, folha1, livro2, folha2)),
              1)
        << "stored for " << inicios[i] << ": " << c.Gravados[i];
  }

  // A later run continues from the stored numbering.
  const Impressao marco = Imprimir(rig, meses, 3, 3);
  ASSERT_FALSE(marco.Livro.empty());
  EXPECT_EQ(marco.Livro.front(), c.Marco);
}

INSTANTIATE_TEST_SUITE_P(
    Books, NumberingRestart,
    ::testing::Values(
        RecomecoCase{"FolhasRecomecamNoLivroSeguinte",
                     7,
                     999996,
                     0,
                     4,
                     2,
                     {"ABRE 7/999999", "P7.999996", "P7.999997", "P7.999998", "FECHA 7/999999",
                      "ABRE 8/4", "P8.1", "P8.2", "P8.3", "FECHA 8/4"},
                     {"7/999996-8/1", "8/2-8/3"},
                     "P8.4"},
        RecomecoCase{"FolhaFinalAlemDoLimite",
                     7,
                     999997,
                     1000000,
                     3,
                     1,
                     {"ABRE 7/999999", "P7.999997", "P7.999998", "FECHA 7/999999", "ABRE 8/3",
                      "P8.1", "P8.2", "FECHA 8/3"},
                     {"7/999997-8/1", "8/2-8/2"},
                     "P8.3"},
        RecomecoCase{"LivrosRecomecamDepoisDo999999",
                     999999,
                     1,
                     2,
                     3,
                     2,
                     {"ABRE 999999/3", "P999999.1", "P999999.2", "FECHA 999999/3", "ABRE 1/3",
                      "P1.1", "P1.2", "FECHA 1/3", "ABRE 2/2", "P2.1", "FECHA 2/2"},
                     {"999999/1-1/1", "1/2-2/1"},
                     "P2.2"},
        RecomecoCase{"LivrosRecomecamNoMesmoPeriodo",
                     999999,
                     1,
                     1,
                     3,
                     1,
                     {"ABRE 999999/2", "P999999.1", "FECHA 999999/2", "ABRE 1/2", "P1.1",
                      "FECHA 1/2", "ABRE 2/2", "P2.1", "FECHA 2/2", "ABRE 3/2", "P3.1",
                      "FECHA 3/2"},
                     {"999999/1-2/1", "3/1-3/1"},
                     "P4.1"}),
    CaseName());

}  // namespace
}  // namespace bookcontrol_test

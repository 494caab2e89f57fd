// What the run hands the providers and the layout for each establishment and period.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/fiscal/formatting.h"
#include "support/report_harness.h"

namespace livro_test {
namespace {

// Runs the report for small sets of establishments and checks what each one hands on: provider
// parameters, page headers, terms and progress steps. A test fills establishment rows and database
// records, sets the range, calls Run and then reads back what was recorded. Two views of a period
// are kept apart here: providers get it whole, while headers and terms get it clipped by the
// establishment's activity dates. In the fixture, Add collects rows and writes their database
// records, but SetEstablishments still has to pass the rows on after the last Add and before Run.
EstablishmentRow Estab(int empresa, int estab, const std::string& nome) {
  EstablishmentRow r;
  r.CodigoEmpresa = empresa;
  r.CodigoEstab = estab;
  r.NomeEstab = nome;
  return r;
}

// Builds the expected text with the host's own formatter, so the tests check which kind and number
// were chosen and not how they are punctuated.
std::string Federal(TkTipoInscrFederal kind, const std::string& number, int empresa) {
  return FormatarInscrFederal(kind, number, empresa, true);
}

class EstablishmentParams : public ::testing::Test {
 protected:
  // Gives the establishment book numbering and an option dated before the ranges used here, but no
  // period. Each test adds the periods itself, which lets some leave an establishment without one.
  void Add(const EstablishmentRow& r) {
    rows.push_back(r);
    h.Db.AddControleLivro(r.CodigoEmpresa, r.CodigoEstab);
    h.Db.AddOpcao(r.CodigoEmpresa, r.CodigoEstab, Dt(2020, 1, 1), 1);
  }
  ReportHarness h;
  std::vector<EstablishmentRow> rows;
};

TEST_F(EstablishmentParams, ProvidersGetTheirFixedParametersAndTheEstablishment) {
  Add(Estab(7, 2, "Filial"));
  h.SetEstablishments(rows);
  h.SetRange(Dt(2024, 1, 1), Dt(2024, 1, 31));
  h.Db.AddPeriodo(7, 2, Dt(2024, 1, 1), Dt(2024, 1, 31));
  h.Run();
  const auto fisco = h.Providers.RunsOf(kProvFisco);
  ASSERT_EQ(fisco.size(), 1u);
  // The entries before pCodigoEmpresa are switches; the four from there on come from the
  // establishment and its period.
  const std::vector<std::pair<std::string, std::string>> fixed = {
      {"pListarICMS", "1"},        {"pListarIPI", "0"},
      {"pListarSubTribut", "0"},   {"pListarPISCOFINS", "0"},
      {"pListarCompl", "0"},       {"pTotalEstado", "0"},
      {"pTotalCFOP", "1"},         {"pListarDadosPessoa", "0"},
      {"pEntrada", "1"},           {"pSaida", "1"},
      {"pEntradaRet", "0"},        {"pSaidaRet", "0"},
      {"pListarISS", "0"},         {"pCodigoEmpresa", "7"},
      {"pCodigoEstab", "2"},       {"pDataInicial", "01/01/2024"},
      {"pDataFinal", "31/01/2024"}};
  for (const auto& [name, value] : fixed) EXPECT_EQ(fisco[0].Param(name), value) << name;
  const auto icms = h.Providers.RunsOf(kProvICMSRSSimples);
  ASSERT_EQ(icms.size(), 1u);
  EXPECT_EQ(icms[0].Param("pDetalhar"), "0");
  EXPECT_EQ(icms[0].Param("pCodigoEmpresa"), "7");
  EXPECT_EQ(icms[0].Param("pCodigoEstab"), "2");
  EXPECT_EQ(icms[0].Param("pCompetenciaIni"), "01/01/2024");
  EXPECT_EQ(icms[0].Param("pCompetenciaFim"), "31/01/2024");
  for (const char* cls :
       {kProvFisco, kProvObs, kProvSubstTrib, kProvDifalFCP, kProvICMSRSSimples}) {
    EXPECT_EQ(h.Providers.Created(cls), 1) << cls;
  }
}

TEST_F(EstablishmentParams, ChangeBetweenEstablishmentsAndAreClippedByActivity) {
  EstablishmentRow a = Estab(1, 1, "Matriz");
  a.DataInicioAtiv = Dt(2024, 1, 10);  // opens inside its first period
  EstablishmentRow b = Estab(1, 2, "Filial Norte");
  b.TipoInscr = 2;
  b.InscrFederal = "12345678909";
  b.InscrEstad = "1234567890";
  b.DataEncerAtiv = Dt(2024, 2, 20);  // closes inside its last period
  Add(a);
  Add(b);
  h.SetEstablishments(rows);
  h.SetRange(Dt(2024, 1, 1), Dt(2024, 2, 29));
  for (int estab : {1, 2}) {
    h.Db.AddPeriodo(1, estab, Dt(2024, 1, 1), Dt(2024, 1, 31));
    h.Db.AddPeriodo(1, estab, Dt(2024, 2, 1), Dt(2024, 2, 29));
  }
  h.Run();

  // Providers see the establishment and the whole period.
  const auto fisco = h.Providers.RunsOf(kProvFisco);
  ASSERT_EQ(fisco.size(), 4u);
  const std::vector<std::vector<std::string>> expected = {{"1", "1", "01/01/2024", "31/01/2024"},
                                                          {"1", "1", "01/02/2024", "29/02/2024"},
                                                          {"1", "2", "01/01/2024", "31/01/2024"},
                                                          {"1", "2", "01/02/2024", "29/02/2024"}};
  // Two establishments with two periods each give four runs, both periods of the first before
  // those of the second.
  for (size_t i = 0; i < fisco.size(); ++i) {
    EXPECT_EQ(
        (std::vector<std::string>{fisco[i].Param("pCodigoEmpresa"), fisco[i].Param("pCodigoEstab"),
                                  fisco[i].Param("pDataInicial"), fisco[i].Param("pDataFinal")}),
        expected[i])
        << "run " << i;
  }

  // The page headers show the establishment and the period clipped by its activity.
  std::vector<std::vector<std::string>> headers;
  for (const TraceLine& l : OfSection(h.Trace(), 1)) {
    std::vector<std::string> v = {l.Param("pNomeEstab"), l.Param("pInscrFed"),
                                  l.Param("pInscrEstad"), l.Param("pDataPeriodoIni"),
                                  l.Param("pDataPeriodoFim")};
    // A period can print more than one header, so a repeat is dropped. The comparison is with the
    // last entry only, so going back to an earlier establishment or period would still add a line
    // and fail.
    if (headers.empty() || headers.back() != v) headers.push_back(v);
  }
  const std::string fedA = Federal(TkTipoInscrFederal::tifCNPJ, a.InscrFederal, 1);
  const std::string fedB = Federal(TkTipoInscrFederal::tifCPF, b.InscrFederal, 1);
  const std::string ieA = "Inscrição Estadual: " + FormatarInscricaoEstadual(a.InscrEstad);
  const std::string ieB = "Inscrição Estadual: " + FormatarInscricaoEstadual(b.InscrEstad);
  // Only the period that holds the opening or closing date is cut. Matriz starts at 10/01 instead
  // of 01/01 but keeps its whole February; Filial Norte ends at 20/02 instead of 29/02 but keeps
  // its whole January.
  EXPECT_EQ(headers, (std::vector<std::vector<std::string>>{
                         {"Matriz", fedA, ieA, "10/01/2024", "31/01/2024"},
                         {"Matriz", fedA, ieA, "01/02/2024", "29/02/2024"},
                         {"Filial Norte", fedB, ieB, "01/01/2024", "31/01/2024"},
                         {"Filial Norte", fedB, ieB, "01/02/2024", "20/02/2024"}}));
}

TEST_F(EstablishmentParams, EmptyClosingDateMeansStillActive) {
  Add(Estab(1, 1, "Ativa"));
  h.SetEstablishments(rows);
  h.SetRange(Dt(2024, 1, 1), Dt(2024, 1, 31));
  h.Db.AddPeriodo(1, 1, Dt(2024, 1, 1), Dt(2024, 1, 31));
  h.Run();
  // Estab leaves DataEncerAtiv unset. Taken for an early date, it would pull the end of the period
  // back from 31/01/2024.
  const auto ends = Distinct(ParamValues(h.Trace(), 1, "pDataPeriodoFim"));
  EXPECT_EQ(ends, std::vector<std::string>{"31/01/2024"});
  EXPECT_TRUE(h.MessagesWith("Não foi efetuada").empty());
}

struct KindCase {
  int TipoInscr;
  TkTipoInscrFederal Kind;
};

class RegistrationKind : public ::testing::TestWithParam<KindCase> {};

TEST_P(RegistrationKind, MapsTipoInscrAndDefaultsToCnpj) {
  ReportHarness h;
  // A CPF-kind establishment first, so a kind left over from it would show.
  EstablishmentRow first = Estab(1, 1, "Primeiro");
  first.TipoInscr = 2;
  first.InscrFederal = "12345678909";
  EstablishmentRow second = Estab(1, 2, "Segundo");
  second.TipoInscr = GetParam().TipoInscr;
  // The number stays the same in all cases, even where the kind is CPF, since the kind must come
  // from TipoInscr and not from the number's length.
  second.InscrFederal = "12345678000195";
  h.SetEstablishments({first, second});
  h.SetRange(Dt(2024, 1, 1), Dt(2024, 1, 31));
  for (int estab : {1, 2}) {
    h.Db.AddControleLivro(1, estab);
    h.Db.AddOpcao(1, estab, Dt(2020, 1, 1), 1);
    h.Db.AddPeriodo(1, estab, Dt(2024, 1, 1), Dt(2024, 1, 31));
  }
  h.Run();
  const auto feds = Distinct(ParamValues(h.Trace(), 1, "pInscrFed"));
  // Headers come in establishment order, so index 1 is the second one. The two numbers differ,
  // which keeps two distinct values even in the case where both are CPF.
  ASSERT_EQ(feds.size(), 2u);
  EXPECT_EQ(feds[1], Federal(GetParam().Kind, second.InscrFederal, 1));
}

// Codes 1 to 3 have a kind of their own; 0 and 4, just outside them, must give CNPJ.
INSTANTIATE_TEST_SUITE_P(Kinds, RegistrationKind,
                         ::testing::Values(KindCase{1, TkTipoInscrFederal::tifCNPJ},
                                           KindCase{2, TkTipoInscrFederal::tifCPF},
                                           KindCase{3, TkTipoInscrFederal::tifCEI},
                                           KindCase{0, TkTipoInscrFederal::tifCNPJ},
                                           KindCase{4, TkTipoInscrFederal::tifCNPJ}));

TEST_F(EstablishmentParams, TermsStateEachEstablishmentsOwnActivity) {
  FixtureTermsReport terms;
  EstablishmentRow a = Estab(1, 1, "Aberta em fevereiro");
  a.DataInicioAtiv = Dt(2024, 2, 5);
  EstablishmentRow b = Estab(1, 2, "Encerrada em fevereiro");
  b.DataEncerAtiv = Dt(2024, 2, 20);
  EstablishmentRow c = Estab(1, 3, "Ativa");
  Add(a);
  Add(b);
  Add(c);
  h.SetEstablishments(rows);
  h.SetParam("pImprimirTermos", "1");
  // The range is wider than the only period, February, so dates taken from the range would show as
  // 01/01/2024 or 31/03/2024.
  h.SetRange(Dt(2024, 1, 1), Dt(2024, 3, 31));
  for (int estab : {1, 2, 3}) h.Db.AddPeriodo(1, estab, Dt(2024, 2, 1), Dt(2024, 2, 29));
  h.Run();
  std::vector<std::vector<std::string>> seen;
  for (const ProviderRun& p : terms.Prints()) {
    std::vector<std::string> v = {p.Param("pCodigoEstab"), p.Param("pDataInicial"),
                                  p.Param("pDataFinal")};
    // The opening and closing terms of both passes carry the same dates, so four prints of an
    // establishment leave one entry.
    if (std::find(seen.begin(), seen.end(), v) == seen.end()) seen.push_back(v);
  }
  // Each book states the period it covers: its periods clipped by the activity.
  EXPECT_EQ(seen, (std::vector<std::vector<std::string>>{{"1", "05/02/2024", "29/02/2024"},
                                                         {"2", "01/02/2024", "20/02/2024"},
                                                         {"3", "01/02/2024", "29/02/2024"}}));
}

TEST_F(EstablishmentParams, EveryEstablishmentWithPeriodsOpensItsOwnBook) {
  FixtureTermsReport terms;
  Add(Estab(1, 1, "A"));
  Add(Estab(1, 2, "Sem período"));
  Add(Estab(1, 3, "C"));
  h.SetEstablishments(rows);
  h.SetParam("pImprimirTermos", "1");
  h.SetRange(Dt(2024, 1, 1), Dt(2024, 2, 29));
  for (int estab : {1, 3}) {
    h.Db.AddPeriodo(1, estab, Dt(2024, 1, 1), Dt(2024, 1, 31));
    h.Db.AddPeriodo(1, estab, Dt(2024, 2, 1), Dt(2024, 2, 29));
  }
  h.Run();
  // Each pass: an opening and a closing term for each establishment that has periods.
  std::vector<std::string> kinds;
  for (const ProviderRun& p : terms.Prints()) {
    kinds.push_back(p.Param("pCodigoEstab") + ":" + p.Param("pTermo"));
  }
  // An entry is establishment:term, with 1 for opening and 2 for closing. Two periods still share
  // one pair of terms, and establishment 2 has none because it has no period.
  const std::vector<std::string> pass = {"1:1", "1:2", "3:1", "3:2"};
  std::vector<std::string> both = pass;
  both.insert(both.end(), pass.begin(), pass.end());
  EXPECT_EQ(kinds, both);
}

TEST_F(EstablishmentParams, ProgressShowsNOfNAfterEveryEstablishment) {
  Add(Estab(1, 1, "Com período"));
  Add(Estab(1, 2, "Sem período"));
  Add(Estab(1, 3, "Com período"));
  h.SetEstablishments(rows);
  h.SetRange(Dt(2024, 1, 1), Dt(2024, 1, 31));
  h.Db.AddPeriodo(1, 1, Dt(2024, 1, 1), Dt(2024, 1, 31));
  h.Db.AddPeriodo(1, 3, Dt(2024, 1, 1), Dt(2024, 1, 31));
  h.Run();
  // The step {2, 3} belongs to the establishment without a period: it still counts, so the
  // progress moves evenly up to the total.
  EXPECT_EQ(h.UI.Progress(), (std::vector<std::pair<int, int>>{{1, 3}, {2, 3}, {3, 3}}));
}

TEST_F(EstablishmentParams, ProgressRestartsInTheSecondPass) {
  FixtureTermsReport terms;
  Add(Estab(1, 1, "A"));
  Add(Estab(1, 2, "B"));
  h.SetEstablishments(rows);
  // Printing terms makes the run go over the establishments twice, so the count starts again at 1
  // of 2. B has no period and counts in both passes.
  h.SetParam("pImprimirTermos", "1");
  h.SetRange(Dt(2024, 1, 1), Dt(2024, 1, 31));
  h.Db.AddPeriodo(1, 1, Dt(2024, 1, 1), Dt(2024, 1, 31));
  h.Run();
  EXPECT_EQ(h.UI.Progress(), (std::vector<std::pair<int, int>>{{1, 2}, {2, 2}, {1, 2}, {2, 2}}));
}

}  // namespace
}  // namespace livro_test

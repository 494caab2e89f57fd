// Entries, exits and summary of one period through the whole print run with fixture providers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/report_harness.h"

namespace livro_test {
namespace {

// Runs a whole report for one period and checks the entries, the exits and the summary together in
// the resulting trace. The constructor prepares the settings, the establishment and the period;
// the test then registers callbacks that fill the provider datasets, and these must be in place
// before h.Run(). The data covers entries only, so the exits must come out as a page without
// movement.
class MovimentoNaImpressao : public ::testing::Test {
 protected:
  MovimentoNaImpressao() {
    h.Db.AddControleLivro(1, 1);
    h.Db.AddOpcao(1, 1, Dt(2020, 1, 1), 1, "1", 2);
    h.SetEstablishments({EstablishmentRow{}});
    h.SetRange(Dt(2024, 1, 1), Dt(2024, 1, 31));
    h.Db.AddPeriodo(1, 1, Dt(2024, 1, 1), Dt(2024, 1, 31));
  }
  ReportHarness h;
};

TEST_F(MovimentoNaImpressao, EntriesTableNoMovementExitsAndSummaryOfOnePeriod) {
  h.Providers.OnRun(kProvFisco, [](FixtureProvider& p) {
    TkClientDataSetMem& total = p.DataSet("cdsTotalCFOP");
    // Out of order on purpose: the run orders them by origin and code.
    total.AppendRecord({"A", "2102", 20.0, 20.0, 2.4, 0.0, 0.0, "1.1.2"});
    // Shares the digits 1102 with the next record, so both become one item with a tax of 120 +
    // 28.14 = 148,14.
    total.AppendRecord({"A", "1102001", 1000.0, 1000.0, 120.0, 0.0, 0.0, "1.1.1"});
    total.AppendRecord({"A", "1102002", 234.5, 234.5, 28.14, 0.0, 0.0, "1.1.1"});
    TkClientDataSetMem& cfop = p.DataSet("cdsCFOP");
    cfop.AppendRecord({"1102001", "Compra para comercialização"});
    cfop.AppendRecord({"2102", "Compra de outro estado"});
  });
  h.Providers.OnRun(kProvICMSRSSimples, [](FixtureProvider& p) {
    TkClientDataSetMem& dados = p.DataSet("cdsDados");
    // The null sequence makes this record a title, so it appears in section 13 and not among the
    // value lines.
    dados.AppendRecord({1, 0, TVariant::Null(), "Débitos", 0.0});
    dados.AppendRecord({2, 1401, "1", "(-) Saldo credor", 10.0});
    dados.AppendRecord({3, 1416, "2", "Quantidade", 12.4});
  });
  h.Run();
  const auto trace = Select(h.Trace());

  std::vector<std::string> itens;
  for (const TraceLine& l : OfSection(trace, 10))
    itens.push_back(l.Param("pCodigoCFOP") + "|" + l.Param("pDescrCFOP") + "|" +
                    l.Param("pValorImposto") + "|" + l.Param("pContaCtb"));
  // The items follow code order although 2102 was appended first. The grand total is 148,14 + 2,40
  // = 150,54, and only item rows carry an account.
  const std::vector<std::string> esperado{"1.102|Compra para comercialização|148,14|1.1.1",
                                          "***|Total No Estado|148,14|",
                                          "|||",
                                          "2.102|Compra de outro estado|2,40|1.1.2",
                                          "***|Total Outro Estado|2,40|",
                                          "|||",
                                          "***|Total Geral|150,54|"};
  EXPECT_EQ(itens, esperado);

  bool semMovimento = false;
  for (const TraceLine& l : OfSection(trace, 12))
    if (l.Param("pTexto") == "P E R Í O D O    S E M    M O V I M E N T O") semMovimento = true;
  EXPECT_TRUE(semMovimento) << "the exits of the period are empty";

  const auto valores = OfSection(trace, 14);
  // Two numbered records give three value lines, since code 1401 brings an extra line with the
  // establishment type.
  ASSERT_GE(valores.size(), 3u);
  EXPECT_EQ(valores[0].Param("pTexto"), "1.   Saldo credor");
  EXPECT_EQ(valores[0].Param("pValor"), "0,00") << "the value field's name has no year";
  EXPECT_EQ(valores[1].Param("pTexto"), "XX.  Tipo Estabelecimento: Centralizado");
  EXPECT_EQ(valores[1].Param("pValor"), "");
  EXPECT_EQ(valores[2].Param("pTexto"), "2.   Quantidade");
  // Code 1416 prints a whole number, 12 for 12.4, and takes its value even though the field name
  // has no year.
  EXPECT_EQ(valores[2].Param("pValor"), "12");
  EXPECT_EQ(ParamValues(trace, 13, "pTipoResumo"), std::vector<std::string>{"Débitos"});
}

}  // namespace
}  // namespace livro_test

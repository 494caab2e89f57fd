// The observations provider: texts of the book type, establishment and period.
#include <gtest/gtest.h>

#include "provider_database.h"

namespace {

// Runs the observations provider against rows that differ in company, establishment, book type or
// period, so that a condition lost from its query would let a foreign text into the result. The
// fixture loads these rows into the fresh schema, then a test creates the provider by class name,
// runs it and reads its dataset back. The rows are inserted out of order, which means that the
// expected order has to come from the provider.
constexpr const char* kObservations = R"sql(
INSERT INTO CONTROLELIVROOBS VALUES
  (1, 1, 6, '2020-01-01', '2020-01-31', 2, 'Segunda do mês'),
  (1, 1, 6, '2020-01-01', '2020-01-31', 1, 'Linha 1' || char(10) || 'Linha 2'),
  (1, 1, 6, '2019-12-01', '2020-03-31', 1, 'Do trimestre'),
  (1, 1, 5, '2020-01-01', '2020-01-31', 1, 'Outro livro'),
  (1, 2, 6, '2020-01-01', '2020-01-31', 1, 'Outro estabelecimento'),
  (2, 1, 6, '2020-01-01', '2020-01-31', 1, 'Outra empresa'),
  (1, 1, 6, '2020-02-01', '2020-02-29', 1, 'Fevereiro'),
  (1, 1, 6, '2019-12-01', '2019-12-31', 2, 'Dezembro');
)sql";

using Table = std::vector<std::vector<std::string>>;

class ObservationsProviderTest : public ProviderDatabaseTest {
 protected:
  ObservationsProviderTest() { Exec(kObservations); }
};

TEST_F(ObservationsProviderTest, TextsOfTheBookAndPeriodInOneQuery) {
  auto provider = Provider("TkGemDPListarControleLivroObs", {{"pTipoLivro", "6"},
                                                             {"pCodigoEmpresa", "1"},
                                                             {"pCodigoEstab", "1"},
                                                             {"pDataInicial", "01/01/2020"},
                                                             {"pDataFinal", "31/01/2020"}});
  // The count covers the whole run, so collecting the texts row by row with further queries would
  // fail here.
  EXPECT_EQ(RunCountingQueries(*provider), 1);
  auto& obs = DataSet(*provider, "kClientDataSet");
  EXPECT_EQ(Shape(obs), (std::vector<FieldShape>{{"Texto", TFieldType::ftString, "Observação"}}));
  // The earlier start date comes first, then the lower sequence number: December's row precedes
  // the two of January, whose 1 and 2 were inserted the other way round.
  EXPECT_EQ(Rows(obs), (Table{{"Do trimestre"}, {"Linha 1\nLinha 2"}, {"Segunda do mês"}}));

  // The same provider runs again with new dates; the other parameters keep their values and the
  // reference obs stays in use.
  SetParams(*provider, {{"pDataInicial", "01/02/2020"}, {"pDataFinal", "29/02/2020"}});
  provider->Executar();
  EXPECT_EQ(Rows(obs), (Table{{"Do trimestre"}, {"Fevereiro"}}));

  // The quarter's row ends on 2020-03-31, so April matches nothing and the rows of the previous
  // run must be gone.
  SetParams(*provider, {{"pDataInicial", "01/04/2020"}, {"pDataFinal", "30/04/2020"}});
  provider->Executar();
  EXPECT_TRUE(obs.IsEmpty());
}

TEST_F(ObservationsProviderTest, ABookTypeThatIsNotANumberRaises) {
  auto provider = Provider("TkGemDPListarControleLivroObs", {{"pTipoLivro", ""},
                                                             {"pCodigoEmpresa", "1"},
                                                             {"pCodigoEstab", "1"},
                                                             {"pDataInicial", "01/01/2020"},
                                                             {"pDataFinal", "31/01/2020"}});
  // The parameters were set above, outside this check, so the error has to come from the run
  // itself.
  EXPECT_THROW(provider->Executar(), Exception);
}

}  // namespace

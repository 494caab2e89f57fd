// The assessment provider: summary lines, ICMS to collect and overdue debits of a period.
#include <gtest/gtest.h>

#include "provider_database.h"

namespace {

constexpr const char* kAssessment = R"sql(
INSERT INTO APURACAOICMS VALUES
  (1, 1, '2020-01-01', '2020-01-31', 4, 1416, '4', 'Número de empregados', 12),
  (1, 1, '2020-01-01', '2020-01-31', 2, 1201, '2', '(+) Por entradas com crédito', 27.5),
  (1, 1, '2020-01-01', '2020-01-31', 1, 1100, NULL, 'DÉBITO DO IMPOSTO', NULL),
  (1, 1, '2020-01-01', '2020-01-31', 4, 1401, '3', 'Faturamento', 1000),
  (1, 1, '2020-01-01', '2020-01-31', 1, 1101, '1', '(+) Por saídas com débito', 180),
  (1, 1, '2020-01-01', '2020-01-31', 2, 1200, NULL, 'CRÉDITO DO IMPOSTO', NULL),
  (1, 1, '2020-02-01', '2020-02-29', 1, 1101, '1', '(+) Por saídas com débito', 99),
  (1, 2, '2020-01-01', '2020-01-31', 1, 1101, '1', '(+) Por saídas com débito', 555);
INSERT INTO ICMSRECOLHER VALUES
  (1, 1, '2020-01-01', '2020-01-31', 2, '2020-03-10', 50, 0),
  (1, 1, '2020-01-01', '2020-01-31', 1, '2020-02-20', 100.5, 7.25),
  (1, 1, '2020-02-01', '2020-02-29', 1, '2020-03-20', 1, 1);
INSERT INTO DEBITOVENCIDO VALUES
  (1, 1, '2020-01-01', '2020-01-31', 20, 30),
  (1, 1, '2020-01-01', '2020-01-31', 5, 1234.56),
  (1, 2, '2020-01-01', '2020-01-31', 7, 1);
)sql";

using Table = std::vector<std::vector<std::string>>;

class AssessmentProviderTest : public ProviderDatabaseTest {
 protected:
  AssessmentProviderTest() { Exec(kAssessment); }
  // Only builds the provider; each test runs it. The dates are passed as text in dd/mm/yyyy, which
  // lets a test hand in a malformed one.
  std::unique_ptr<TkDMPowerParam> Period(const char* first, const char* last) {
    return Provider("TkFisDPGerarICMSRSSimples", {{"pCodigoEmpresa", "1"},
                                                  {"pCodigoEstab", "1"},
                                                  {"pCompetenciaIni", first},
                                                  {"pCompetenciaFim", last}});
  }
};

TEST_F(AssessmentProviderTest, SummaryLinesComeInClassAndCodeOrderWithTheYearInTheValueField) {
  auto provider = Period("01/01/2020", "31/01/2020");
  // One run costs three queries, as many as the datasets it fills, so a query per row or per
  // period would show here.
  EXPECT_EQ(RunCountingQueries(*provider), 3);
  auto& dados = DataSet(*provider, "cdsDados");
  // The year of the period is part of the value field's name, while its label stays "Valor".
  EXPECT_EQ(Shape(dados),
            (std::vector<FieldShape>{{"CLASSIF", TFieldType::ftInteger, "Classificação"},
                                     {"Codigo", TFieldType::ftInteger, "Código"},
                                     {"Descricao", TFieldType::ftString, "Descrição"},
                                     {"Seq", TFieldType::ftString, "Seq."},
                                     {"Valor2020", TFieldType::ftFloat, "Valor"}}));
  // Rows gives a null as empty text and numbers with a decimal comma. February's 99 and
  // establishment 2's 555 are missing, as they must be.
  EXPECT_EQ(Rows(dados), (Table{{"1", "1100", "DÉBITO DO IMPOSTO", "", ""},
                                {"1", "1101", "(+) Por saídas com débito", "1", "180"},
                                {"2", "1200", "CRÉDITO DO IMPOSTO", "", ""},
                                {"2", "1201", "(+) Por entradas com crédito", "2", "27,5"},
                                {"4", "1401", "Faturamento", "3", "1000"},
                                {"4", "1416", "Número de empregados", "4", "12"}}));
  dados.First();
  EXPECT_TRUE(dados.FieldByName("Seq").IsNull());
  dados.Next();
  EXPECT_FALSE(dados.FieldByName("Seq").IsNull());
}

TEST_F(AssessmentProviderTest, ToCollectAndOverdueDebitsWithTheirLabels) {
  auto provider = Period("01/01/2020", "31/01/2020");
  provider->Executar();
  auto& icms = DataSet(*provider, "cdsICMS");
  EXPECT_EQ(Shape(icms),
            (std::vector<FieldShape>{{"Ordem", TFieldType::ftInteger, "Ordem"},
                                     {"DataVencimento", TFieldType::ftDate, "Data do Vencimento"},
                                     {"ValorProprio", TFieldType::ftFloat, "ICMS Próprio"},
                                     {"ValorST", TFieldType::ftFloat, "ICMS Subst. Tributária"}}));
  // Sorted by Ordem, although order 2 was inserted first.
  EXPECT_EQ(Rows(icms),
            (Table{{"1", "20/02/2020", "100,5", "7,25"}, {"2", "10/03/2020", "50", "0"}}));
  icms.First();
  EXPECT_EQ(icms.FieldByName("DataVencimento").AsDateTime(), EncodeDate(2020, 2, 20));

  auto& fator = DataSet(*provider, "cdsFator");
  EXPECT_EQ(Shape(fator),
            (std::vector<FieldShape>{{"DiaVencimento", TFieldType::ftInteger, "Dia do Vencimento"},
                                     {"ValorProprio", TFieldType::ftFloat, "Valor"}}));
  // Sorted by the due day, 5 before 20; day 7 belongs to establishment 2.
  EXPECT_EQ(Rows(fator), (Table{{"5", "1234,56"}, {"20", "30"}}));
}

TEST_F(AssessmentProviderTest, TheValueFieldFollowsTheYearOfThePeriod) {
  auto provider = Period("01/01/2020", "31/01/2020");
  provider->Executar();
  // Kept as a pointer so that the next run can be checked for identity, not just for equal
  // contents.
  TObject* first = provider->FindComponent("cdsDados");
  // Only the dates are given; the company and establishment set by Period stay in force.
  SetParams(*provider, {{"pCompetenciaIni", "01/02/2020"}, {"pCompetenciaFim", "29/02/2020"}});
  provider->Executar();
  EXPECT_EQ(provider->FindComponent("CDSDADOS"), first);  // same year, same dataset

  SetParams(*provider, {{"pCompetenciaIni", "01/01/2021"}, {"pCompetenciaFim", "31/01/2021"}});
  provider->Executar();
  // Looked up again, because only a run within the same year is expected to keep the dataset.
  auto& dados = DataSet(*provider, "cdsDados");
  EXPECT_EQ(dados.Fields(dados.FieldCount() - 1).FieldName(), "Valor2021");
  // A year without rows still gets its field Valor2021, and all three datasets come out empty
  // instead of keeping the rows of the run before.
  EXPECT_TRUE(dados.IsEmpty());
  EXPECT_TRUE(DataSet(*provider, "cdsICMS").IsEmpty());
  EXPECT_TRUE(DataSet(*provider, "cdsFator").IsEmpty());
}

TEST_F(AssessmentProviderTest, SeveralPeriodsAreSummedUnlessDetailed) {
  auto provider = Period("01/01/2020", "29/02/2020");
  provider->Executar();
  auto& dados = DataSet(*provider, "cdsDados");
  ASSERT_TRUE(dados.FindKey({1, 1101}));
  EXPECT_EQ(dados.FieldByName("Valor2020").AsFloat(), 279);
  EXPECT_EQ(Rows(dados).size(), 6u);

  SetParams(*provider, {{"pDetalhar", "1"}});
  provider->Executar();
  auto rows = Rows(DataSet(*provider, "cdsDados"));
  // Detailed, February's line stands on its own: 6 + 1 = 7. It comes last although its class and
  // code are low, so the period sorts before them.
  ASSERT_EQ(rows.size(), 7u);
  EXPECT_EQ(rows.back(),
            (std::vector<std::string>{"1", "1101", "(+) Por saídas com débito", "1", "99"}));
  // Two rows of January and one of February.
  EXPECT_EQ(Rows(DataSet(*provider, "cdsICMS")).size(), 3u);
}

TEST_F(AssessmentProviderTest, ABadCompetenceDateRaises) {
  // The second date is a real date but in ISO form, which is refused instead of being converted.
  auto provider = Period("01/01/2020", "2020-01-31");
  try {
    provider->Executar();
    FAIL() << "no exception";
  } catch (const Exception& e) {
    // The message has to name the provider, the parameter and the text received, so the exception
    // is caught here instead of only checking its type.
    EXPECT_EQ(e.Message(),
              "TkFisDPGerarICMSRSSimples: o parâmetro pCompetenciaFim deve conter uma data "
              "(dd/mm/aaaa); recebeu '2020-01-31'");
  }
}

}  // namespace

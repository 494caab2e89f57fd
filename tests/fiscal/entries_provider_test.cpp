// The entries provider: totals by origin, CFOP and account, the codes used, its switches.
#include <gtest/gtest.h>

#include "provider_database.h"
#include "support/expect_throw.h"

namespace {

// Runs the entries provider against a small seeded set of entries and compares the rows it leaves
// in cdsTotalCFOP and cdsCFOP. Each test takes a January 2020 provider for company 1,
// establishment 1, changes some parameters and runs it again. Entries 1 to 8 belong to that
// period; 9 and 10 fall one day outside it, 11 is of another establishment and 12 of another
// company. Their amounts of 999 and 777 would show at once in a total that let them in. Later
// tests spoil stored values or parameters and expect the exact message.
constexpr const char* kEntries = R"sql(
INSERT INTO CFOP VALUES ('1102', 'Compra para comercialização'),
  ('1102001', 'Compra de produtor rural'), ('2102', 'Compra de outro estado'),
  ('3102', 'Compra do exterior'), ('5102', 'Venda de mercadoria'),
  ('5949001', 'Outra saída - remessa para demonstração'), ('7102', 'Venda ao exterior');
INSERT INTO LCTOFIS (CODIGOEMPRESA, CODIGOESTAB, ID, DATALCTOFIS, ORIGEM, CODIGOCFOP,
  CONTACTBLIVRO, VALORCONTABIL, BASEICMS, VALORICMS, ISENTASICMS, OUTRASICMS, SIGLAESTADO) VALUES
  (1, 1, 1, '2020-01-01', 'A', '1102', '1.1', 100, 100, 18, 0, 0, 'RS'),
  (1, 1, 2, '2020-01-31', 'A', '1102', '1.1', 50, 50, 9, 0, 0, 'RS'),
  (1, 1, 3, '2020-01-10', 'A', '1102', '1.2', 30, 30, 5.4, 0, 0, 'RS'),
  (1, 1, 4, '2020-01-12', 'A', '1102001', '1.1', 20, 20, 3.6, 0, 0, 'RS'),
  (1, 1, 5, '2020-01-15', 'A', '2102', '1.1', 200, 200, 24, 0, 0, 'SC'),
  (1, 1, 6, '2020-01-20', 'B', '5102', '4.1', 1000, 1000, 180, 0, 0, 'RS'),
  (1, 1, 7, '2020-01-20', 'B', '7102', '4.2', 300, 0, 0, 300, 0, NULL),
  (1, 1, 8, '2020-01-25', 'B', '5949001', '4.9', 40, 0, 0, 0, 40, 'RS'),
  (1, 1, 9, '2020-02-01', 'A', '1102', '1.1', 999, 999, 1, 0, 0, 'RS'),
  (1, 1, 10, '2019-12-31', 'B', '5102', '4.1', 999, 999, 1, 0, 0, 'RS'),
  (1, 2, 11, '2020-01-10', 'A', '3102', '1.1', 777, 777, 1, 0, 0, NULL),
  (2, 1, 12, '2020-01-10', 'A', '3102', '1.1', 777, 777, 1, 0, 0, NULL);
)sql";

using Table = std::vector<std::vector<std::string>>;

class EntriesProviderTest : public ProviderDatabaseTest {
 protected:
  // The base fixture is constructed first, so its database is ready when the entries are inserted
  // here.
  EntriesProviderTest() { Exec(kEntries); }
  // Each call makes a new provider, which has checked and read nothing yet. Dates go in as
  // dd/mm/yyyy although the table stores yyyy-mm-dd. Switches not set here, such as pEntrada,
  // pSaida and pListarICMS, keep their defaults, which list both origins with their ICMS columns.
  std::unique_ptr<TkDMPowerParam> January() {
    return Provider("TkFisDPListarLctoFisFisco", {{"pCodigoEmpresa", "1"},
                                                  {"pCodigoEstab", "1"},
                                                  {"pDataInicial", "01/01/2020"},
                                                  {"pDataFinal", "31/01/2020"}});
  }
};

TEST_F(EntriesProviderTest, TotalsThePeriodByOriginCfopAndAccountInOneQueryPerDataSet) {
  auto provider = January();
  // One query totals the entries and one reads the code table.
  EXPECT_EQ(RunCountingQueries(*provider), 2);
  // Entries 1 and 2 share origin, code and account, so they add up to 100 + 50 = 150 with tax 18 +
  // 9 = 27; entry 3 differs only in account and keeps its own row. Codes sort as text, which puts
  // 1102001 before 2102 and 5949001 before 7102. Amounts read with a decimal comma, as in 5,4.
  EXPECT_EQ(Rows(DataSet(*provider, "cdsTotalCFOP")),
            (Table{{"A", "1102", "150", "150", "27", "0", "0", "1.1"},
                   {"A", "1102", "30", "30", "5,4", "0", "0", "1.2"},
                   {"A", "1102001", "20", "20", "3,6", "0", "0", "1.1"},
                   {"A", "2102", "200", "200", "24", "0", "0", "1.1"},
                   {"B", "5102", "1000", "1000", "180", "0", "0", "4.1"},
                   {"B", "5949001", "40", "0", "0", "0", "40", "4.9"},
                   {"B", "7102", "300", "0", "0", "300", "0", "4.2"}}));
}

TEST_F(EntriesProviderTest, ListsTheCodesUsedWithTheirFourDigitCodesFirst) {
  auto provider = January();
  provider->Executar();
  // 1102001 brings 1102 (already used); 5949001 has no four-digit code in the table; 3102 is
  // not used in the period.
  EXPECT_EQ(Rows(DataSet(*provider, "cdsCFOP")),
            (Table{{"1102", "Compra para comercialização"},
                   {"1102001", "Compra de produtor rural"},
                   {"2102", "Compra de outro estado"},
                   {"5102", "Venda de mercadoria"},
                   {"5949001", "Outra saída - remessa para demonstração"},
                   {"7102", "Venda ao exterior"}}));
}

// Relies on one provider being kept through all the runs: the code table is read in the first and
// reused, so each later run costs only the totals query. The codes listed must still follow the
// current period and establishment, not the first run.
TEST_F(EntriesProviderTest, TheCodeTableIsReadOnceAndServesEveryPeriod) {
  auto provider = January();
  EXPECT_EQ(RunCountingQueries(*provider), 2);
  // Later periods: only the totals are queried; the codes are those of the period.
  SetParams(*provider, {{"pDataInicial", "01/02/2020"}, {"pDataFinal", "29/02/2020"}});
  EXPECT_EQ(RunCountingQueries(*provider), 1);
  // Entry 9 is the only one in February, so 1102 is the only code left of January's list.
  EXPECT_EQ(Rows(DataSet(*provider, "cdsCFOP")), (Table{{"1102", "Compra para comercialização"}}));
  // A period without entries: no codes.
  SetParams(*provider, {{"pDataInicial", "01/03/2020"}, {"pDataFinal", "31/03/2020"}});
  // The totals query runs even when the period turns out empty, since only its result can tell.
  EXPECT_EQ(RunCountingQueries(*provider), 1);
  EXPECT_TRUE(DataSet(*provider, "cdsCFOP").IsEmpty());
  // Another establishment: its own codes.
  SetParams(*provider,
            {{"pCodigoEstab", "2"}, {"pDataInicial", "01/01/2020"}, {"pDataFinal", "31/01/2020"}});
  EXPECT_EQ(RunCountingQueries(*provider), 1);
  // Entry 11 is the only one of establishment 2; its code was in the table from the first run but
  // not listed until now.
  EXPECT_EQ(Rows(DataSet(*provider, "cdsCFOP")), (Table{{"3102", "Compra do exterior"}}));
}

// The stored values of a period's entries are checked once a run: the second pass of a run reads
// the rows the first one checked. A value spoilt after the first check shows which reads check.
TEST_F(EntriesProviderTest, APeriodsEntriesAreCheckedOnceARun) {
  auto provider = January();
  provider->Executar();
  // Entry 3 is in January and entry 9 in February, so both periods tried below hold a bad value.
  Exec("UPDATE LCTOFIS SET VALORCONTABIL = 'x' WHERE ID IN (3, 9)");
  // Same parameters as the checked run, so the bad value now in entry 3 goes unnoticed.
  EXPECT_NO_THROW(provider->Executar());
  // The same period with other origins, another period, a new provider (a new run): checked.
  SetParams(*provider, {{"pSaida", "0"}});
  // Switching the exits off keeps entry 3, which has origin A, in the selection. The run throws
  // because the earlier check was for other origins.
  EXPECT_THROW(provider->Executar(), Exception);
  // The exits are switched back on so that only the period differs from the first run; entry 9 is
  // the one refused.
  SetParams(*provider,
            {{"pSaida", "1"}, {"pDataInicial", "01/02/2020"}, {"pDataFinal", "29/02/2020"}});
  EXPECT_THROW(provider->Executar(), Exception);
  // The parameters equal those of the first run, but what was checked is remembered by the
  // provider, not across providers.
  EXPECT_THROW(January()->Executar(), Exception);
}

TEST_F(EntriesProviderTest, OriginSwitchesSelectEntriesOrExits) {
  auto provider = January();
  SetParams(*provider, {{"pEntrada", "0"}});
  provider->Executar();
  // The three exit groups are 5102, 5949001 and 7102.
  EXPECT_EQ(Rows(DataSet(*provider, "cdsTotalCFOP")).size(), 3u);
  EXPECT_EQ(Rows(DataSet(*provider, "cdsCFOP")),
            (Table{{"5102", "Venda de mercadoria"},
                   {"5949001", "Outra saída - remessa para demonstração"},
                   {"7102", "Venda ao exterior"}}));

  // Parameters stay set between runs, so the entries must be switched on again before the exits go
  // off.
  SetParams(*provider, {{"pEntrada", "1"}, {"pSaida", "0"}});
  provider->Executar();
  auto& totals = DataSet(*provider, "cdsTotalCFOP");
  // Four groups from five entries: 1102 under accounts 1.1 and 1.2, then 1102001 and 2102.
  EXPECT_EQ(Rows(totals).size(), 4u);
  for (totals.First(); !totals.Eof(); totals.Next())
    EXPECT_EQ(totals.FieldByName("ORIGEM").AsString(), "A");
}

TEST_F(EntriesProviderTest, WithoutListarICMSTheTaxColumnsAreZero) {
  auto provider = January();
  SetParams(*provider, {{"pListarICMS", "0"}});
  provider->Executar();
  // Only the accounting value of 150 stays; the base of 150 and the tax of 27 become 0. The
  // grouping by account does not change.
  EXPECT_EQ(Rows(DataSet(*provider, "cdsTotalCFOP")).front(),
            (std::vector<std::string>{"A", "1102", "150", "0", "0", "0", "0", "1.1"}));
}

TEST_F(EntriesProviderTest, ARunReplacesTheRowsAndDropsFilterAndRange) {
  auto provider = January();
  provider->Executar();
  auto& totals = DataSet(*provider, "cdsTotalCFOP");
  // February's only row has origin A, so a filter that survived the next run would hide it and
  // leave no rows.
  totals.SetFilter("ORIGEM = 'B'");
  totals.SetFiltered(true);
  SetParams(*provider, {{"pDataInicial", "01/02/2020"}, {"pDataFinal", "29/02/2020"}});
  provider->Executar();
  // The run refills the same data set object, so references taken before it stay valid.
  EXPECT_EQ(&DataSet(*provider, "cdsTotalCFOP"), &totals);
  EXPECT_EQ(Rows(totals), (Table{{"A", "1102", "999", "999", "1", "0", "0", "1.1"}}));
}

TEST_F(EntriesProviderTest, AnEmptyPeriodLeavesBothDataSetsEmpty) {
  auto provider = January();
  // No entry belongs to establishment 9; that is an empty result, not an error.
  SetParams(*provider, {{"pCodigoEstab", "9"}});
  provider->Executar();
  EXPECT_TRUE(DataSet(*provider, "cdsTotalCFOP").IsEmpty());
  EXPECT_TRUE(DataSet(*provider, "cdsCFOP").IsEmpty());
}

// The totals query flags the groups holding a value the stored-value check refuses; the check
// then names it. Bad values outside the period's entries stop nothing.
struct StoredValueCase {
  // Becomes part of the test's name, so it may hold only letters, digits and underscores.
  const char* Name;
  const char* Update;         // makes one entry's value bad
  const char* Message;        // "" when the period prints
  const char* Off = nullptr;  // an origin's switch set to "0"
};

// Inherits the seeded entries, so every case starts from the same good data and spoils one value.
class EntriesProviderStoredValueTest : public EntriesProviderTest,
                                       public ::testing::WithParamInterface<StoredValueCase> {};

TEST_P(EntriesProviderStoredValueTest, IsRefusedInsideThePeriodOnly) {
  // The value is spoilt before the provider exists, so its first run cannot rest on an earlier
  // check.
  Exec(GetParam().Update);
  auto provider = January();
  // Applied only when a case names a switch; the others run with both origins.
  if (GetParam().Off != nullptr) SetParams(*provider, {{GetParam().Off, "0"}});
  if (std::string(GetParam().Message).empty()) {
    EXPECT_NO_THROW(provider->Executar());
  } else {
    EXPECT_THROW_MSG(provider->Executar(), Exception, GetParam().Message);
  }
}

// Entry 3 is an entry and 8 an exit of the January period; 9 and 11 lie outside it, so their bad
// values pass. The text '2020-01-32' sorts after '2020-01-31' but before '2020-02-01', and is
// still refused as part of January. The last three cases turn one origin off: a bad value stops
// the run only when its own origin is still selected, so the exit's 1e15 passes without the exits
// but is refused without the entries.
INSTANTIATE_TEST_SUITE_P(
    Cases, EntriesProviderStoredValueTest,
    ::testing::Values(
        StoredValueCase{"TextAmount", "UPDATE LCTOFIS SET VALORCONTABIL = '1.234,56' WHERE ID = 3",
                        "Valor inválido no banco de dados (tabela LCTOFIS, coluna VALORCONTABIL, "
                        "empresa 1, estabelecimento 1, período 01/01/2020 a 31/01/2020): "
                        "'1.234,56' não é um número. Corrija o valor gravado e imprima de novo."},
        StoredValueCase{"AmountTooLarge", "UPDATE LCTOFIS SET BASEICMS = 1e15 WHERE ID = 8",
                        "Valor inválido no banco de dados (tabela LCTOFIS, coluna BASEICMS, "
                        "empresa 1, estabelecimento 1, período 01/01/2020 a 31/01/2020): "
                        "1.0e+15 está fora do limite de ±999.999.999.999,99. Corrija o valor "
                        "gravado e imprima de novo."},
        StoredValueCase{"OtherPeriod", "UPDATE LCTOFIS SET VALORCONTABIL = 'x' WHERE ID = 9", ""},
        StoredValueCase{"OtherEstablishment",
                        "UPDATE LCTOFIS SET VALORCONTABIL = 'x' WHERE ID = 11", ""},
        StoredValueCase{"InvalidDateInsideTheRange",
                        "UPDATE LCTOFIS SET DATALCTOFIS = '2020-01-32' WHERE ID = 3",
                        "Valor inválido no banco de dados (tabela LCTOFIS, coluna DATALCTOFIS, "
                        "empresa 1, estabelecimento 1, período 01/01/2020 a 31/01/2020): "
                        "'2020-01-32' não é uma data válida (aaaa-mm-dd). Corrija o valor gravado "
                        "e imprima de novo."},
        StoredValueCase{"FractionalIdOfAnExit", "UPDATE LCTOFIS SET ID = 8.5 WHERE ID = 8",
                        "Valor inválido no banco de dados (tabela LCTOFIS, coluna ID, empresa 1, "
                        "estabelecimento 1, período 01/01/2020 a 31/01/2020): 8.5 não é um "
                        "número inteiro. Corrija o valor gravado e imprima de novo."},
        StoredValueCase{"BadExitWithTheExitsOff", "UPDATE LCTOFIS SET BASEICMS = 1e15 WHERE ID = 8",
                        "", "pSaida"},
        StoredValueCase{"BadExitWithTheEntriesOff",
                        "UPDATE LCTOFIS SET BASEICMS = 1e15 WHERE ID = 8",
                        "Valor inválido no banco de dados (tabela LCTOFIS, coluna BASEICMS, "
                        "empresa 1, estabelecimento 1, período 01/01/2020 a 31/01/2020): "
                        "1.0e+15 está fora do limite de ±999.999.999.999,99. Corrija o valor "
                        "gravado e imprima de novo.",
                        "pEntrada"},
        StoredValueCase{"BadEntryWithTheEntriesOff",
                        "UPDATE LCTOFIS SET DATALCTOFIS = '2020-01-32' WHERE ID = 3", "",
                        "pEntrada"}),
    [](const ::testing::TestParamInfo<StoredValueCase>& p) { return std::string(p.param.Name); });

// One parameter of the January provider, the value that replaces it and the full message expected.
struct BadParamCase {
  const char* Param;
  const char* Value;
  const char* Message;
};

class EntriesProviderBadParamTest : public EntriesProviderTest,
                                    public ::testing::WithParamInterface<BadParamCase> {};

TEST_P(EntriesProviderBadParamTest, RaisesAClearMessage) {
  auto provider = January();
  // The other parameters keep January's valid values, so the message can only come from the one
  // changed here.
  SetParams(*provider, {{GetParam().Param, GetParam().Value}});
  EXPECT_THROW_MSG(provider->Executar(), Exception, GetParam().Message);
}

// The cases fail at different stages. '31/02/2020' has the right form but is no real date, and
// '1a' is refused whole instead of being read as 1. '01/02/2020' is a good date by itself and
// fails only against January's final date of 31/01/2020. The last two hold well-formed switch
// values that ask for a listing the provider does not support.
INSTANTIATE_TEST_SUITE_P(
    Cases, EntriesProviderBadParamTest,
    ::testing::Values(
        BadParamCase{"pDataInicial", "31/02/2020",
                     "TkFisDPListarLctoFisFisco: o parâmetro pDataInicial deve conter uma data "
                     "(dd/mm/aaaa); recebeu '31/02/2020'"},
        BadParamCase{"pDataFinal", "",
                     "TkFisDPListarLctoFisFisco: o parâmetro pDataFinal deve conter uma data "
                     "(dd/mm/aaaa); recebeu ''"},
        BadParamCase{"pDataInicial", "01/02/2020",
                     "TkFisDPListarLctoFisFisco: a data inicial (01/02/2020) é posterior à data "
                     "final (31/01/2020)"},
        BadParamCase{"pCodigoEstab", "1a",
                     "TkFisDPListarLctoFisFisco: o parâmetro pCodigoEstab deve conter um número "
                     "inteiro; recebeu '1a'"},
        BadParamCase{"pSaida", "sim",
                     "TkFisDPListarLctoFisFisco: o parâmetro pSaida deve conter \"0\" ou \"1\"; "
                     "recebeu 'sim'"},
        BadParamCase{"pListarIPI", "1",
                     "TkFisDPListarLctoFisFisco: a opção pListarIPI = \"1\" não é suportada"},
        BadParamCase{"pTotalCFOP", "0",
                     "TkFisDPListarLctoFisFisco: somente a listagem totalizada por CFOP "
                     "(pTotalCFOP = \"1\") é suportada"}));

}  // namespace

// The sample database script loads into the schema and holds what the book shows.
#include <gtest/gtest.h>

#include "host/base/string_list.h"
#include "provider_database.h"

namespace {

// Loads the sample script into the in-memory schema and checks that it still contains the cases
// that the printed book depends on. The first test asks the tables directly, one scalar query per
// fact; the second runs the real providers for August 2020 and checks that they find figures. The
// base fixture has created the schema and set the default connection by the time the script is
// loaded. A change to the sample data can therefore fail here as well as in the tests of the
// printed book.
class SampleDatabaseTest : public ProviderDatabaseTest {
 protected:
  SampleDatabaseTest() { Exec(ReadSourceFile("sample/sample.sql")); }
  // Returns the first column of the first row as text. No database is passed, so the query goes to
  // the default connection, which the base fixture points at its in-memory database.
  static std::string Value(const std::string& sql) {
    auto result = ExecutarSQL(TSqlExpr(sql), {}, true, false);
    result->First();
    // The text is copied out before the result is handed to DestruirSQL; reading the field
    // afterwards would use a dataset already given up.
    std::string text = result->Fields(0).AsString();
    DestruirSQL(result);
    return text;
  }
};

// Expected is a text even for numbers, because Value returns AsString. A condition such as
// COUNT(*) > 3 yields 1 or 0 in SQLite, so "1" there means that the condition holds and not that
// one row was found.
struct SampleFact {
  const char* What;
  const char* Sql;
  const char* Expected;
};

TEST_F(SampleDatabaseTest, HoldsEveryFeatureOfTheBook) {
  // Facts with an exact number are tied to other expectations: the 41 summaries are the 12 + 8 + 9
  // + 12 periods of the four establishments, from which the printed book loses one to the skipped
  // regime. Facts with a lower bound leave room to add sample rows. Where the expected count is
  // "0", the query looks for offending rows, such as entries outside a period or codes without a
  // description.
  const std::vector<SampleFact> facts{
      {"companies", "SELECT COUNT(*) FROM EMPRESA WHERE NOMERESPONSAVEL <> ''", "2"},
      {"accountant", "SELECT COUNT(*) FROM CONTADOR WHERE CRC <> ''", "2"},
      {"RS establishments of company 1",
       "SELECT COUNT(*) FROM ESTAB WHERE CODIGOEMPRESA = 1 AND SIGLAESTADO = 'RS'", "3"},
      {"Brazilian states", "SELECT COUNT(*) FROM ESTADO WHERE ESTADOBRASIL = '1'", "27"},
      {"state names in upper case",
       "SELECT COUNT(*) FROM ESTADO WHERE NOMEESTADO <> UPPER(NOMEESTADO)", "0"},
      {"Santa Catarina", "SELECT NOMEESTADO FROM ESTADO WHERE SIGLAESTADO = 'SC'",
       "SANTA CATARINA"},
      {"twelve periods of 2020",
       "SELECT COUNT(*) FROM PERIODOAPURADOFIS WHERE CODIGOEMPRESA = 1 AND CODIGOESTAB = 1 "
       "AND TIPOIMPOSTO = 1 AND DATAINICIAL LIKE '2020-%'",
       "12"},
      {"a regime that skips a period",
       "SELECT COUNT(*) FROM OPCAOICMSRS WHERE REGIMEAPURACAO NOT IN (1, 3)", "1"},
      {"activity ending mid-year",
       "SELECT COUNT(*) FROM ESTAB WHERE DATAENCERATIV BETWEEN '2020-02-01' AND '2020-11-30'", "1"},
      {"an establishment with periods only from April",
       "SELECT MIN(DATAINICIAL) FROM PERIODOAPURADOFIS WHERE CODIGOEMPRESA = 1 AND "
       "CODIGOESTAB = 3",
       "2020-04-01"},
      {"CFOP origins used",
       "SELECT GROUP_CONCAT(D, '') FROM (SELECT DISTINCT SUBSTR(CODIGOCFOP, 1, 1) AS D "
       "FROM LCTOFIS ORDER BY 1)",
       "123567"},
      {"seven-digit codes used",
       "SELECT COUNT(DISTINCT CODIGOCFOP) > 1 FROM LCTOFIS WHERE LENGTH(CODIGOCFOP) = 7", "1"},
      {"every code used has a description",
       "SELECT COUNT(*) FROM LCTOFIS L WHERE NOT EXISTS "
       "(SELECT 1 FROM CFOP C WHERE C.CODIGOCFOP = L.CODIGOCFOP)",
       "0"},
      {"descriptions long enough to wrap",
       "SELECT COUNT(*) > 3 FROM CFOP WHERE LENGTH(DESCRCFOP) > 90", "1"},
      {"states with ST",
       "SELECT COUNT(DISTINCT SIGLAESTADO) >= 3 FROM LCTOFIS "
       "WHERE VALORICMSST <> 0",
       "1"},
      {"states with DIFAL/FCP",
       "SELECT COUNT(DISTINCT SIGLAESTADO) >= 3 FROM LCTOFIS "
       "WHERE VALORDIFAL <> 0 AND VALORFCP <> 0",
       "1"},
      {"states used are known",
       "SELECT COUNT(*) FROM LCTOFIS L WHERE L.SIGLAESTADO IS NOT NULL AND NOT EXISTS "
       "(SELECT 1 FROM ESTADO E WHERE E.SIGLAESTADO = L.SIGLAESTADO)",
       "0"},
      {"entries only inside the periods",
       "SELECT COUNT(*) FROM LCTOFIS L WHERE NOT EXISTS (SELECT 1 FROM PERIODOAPURADOFIS P "
       "WHERE P.CODIGOEMPRESA = L.CODIGOEMPRESA AND P.CODIGOESTAB = L.CODIGOESTAB "
       "AND L.DATALCTOFIS BETWEEN P.DATAINICIAL AND P.DATAFINAL)",
       "0"},
      {"summary titles", "SELECT COUNT(*) > 0 FROM APURACAOICMS WHERE SEQ IS NULL", "1"},
      {"summary codes 1401 and 1416",
       "SELECT COUNT(DISTINCT CODIGO) FROM APURACAOICMS WHERE CODIGO IN (1401, 1416)", "2"},
      {"a summary per period",
       "SELECT COUNT(DISTINCT CODIGOEMPRESA || '/' || CODIGOESTAB || '/' || DATAINICIAL) "
       "FROM APURACAOICMS",
       "41"},
      {"ICMS in two instalments", "SELECT COUNT(*) FROM ICMSRECOLHER WHERE ORDEM = 2", "1"},
      {"overdue debits", "SELECT COUNT(*) > 1 FROM DEBITOVENCIDO", "1"},
      {"multi-line observations",
       "SELECT COUNT(*) > 1 FROM CONTROLELIVROOBS WHERE INSTR(TEXTO, char(10)) > 0", "1"},
      {"books breaking in January and July",
       "SELECT COUNT(*) FROM CONTROLELIVRO WHERE INCLIVROMES = '1;7'", "1"},
      {"a small final sheet", "SELECT MIN(FOLHAFINAL) < 50 FROM CONTROLELIVRO", "1"},
      {"an establishment without numbering",
       "SELECT COUNT(*) FROM ESTAB E WHERE NOT EXISTS (SELECT 1 FROM CONTROLELIVRO C "
       "WHERE C.CODIGOEMPRESA = E.CODIGOEMPRESA AND C.CODIGOESTAB = E.CODIGOESTAB)",
       "1"},
  };
  // A failed expectation does not end the loop, so one run reports each fact that no longer holds,
  // by its What text.
  for (const auto& fact : facts) EXPECT_EQ(Value(fact.Sql), fact.Expected) << fact.What;
}

TEST_F(SampleDatabaseTest, TheProvidersFindAPeriodsFigures) {
  // Shared by the three providers that take these four parameters. The dates are written day
  // first, unlike the year-first dates stored in the tables.
  const std::initializer_list<std::pair<const char*, const char*>> august{
      {"pCodigoEmpresa", "1"},
      {"pCodigoEstab", "1"},
      {"pDataInicial", "01/08/2020"},
      {"pDataFinal", "31/08/2020"}};
  auto fisco = Provider("TkFisDPListarLctoFisFisco", august);
  fisco->Executar();
  auto& totals = DataSet(*fisco, "cdsTotalCFOP");
  EXPECT_GT(totals.RecordCount(), 5);
  // Origin 'B' marks the exits. The filter stays on, so the later RecordCount calls on totals
  // count exits alone.
  totals.SetFilter("ORIGEM = 'B'");
  totals.SetFiltered(true);
  EXPECT_GT(totals.RecordCount(), 0);
  // The right side is the filtered count halved by integer division, so 5 exit rows would ask for
  // at least 2 descriptions.
  EXPECT_GE(DataSet(*fisco, "cdsCFOP").RecordCount(), totals.RecordCount() / 2);

  auto substitution = Provider("TkFisDPGerarSubTribut", august);
  substitution->Executar();
  // ListaUF comes back as a general object and has to be cast to a string list before it can be
  // counted. August needs at least two states here, and again for DIFAL, so that the book has
  // several state blocks to print.
  EXPECT_GE(CastAs<TStringList>(substitution->GetPropertyValue("ListaUF")).Count(), 2);
  auto difal = Provider("TkFisDPGerarDIFALFCP", august);
  difal->Executar();
  EXPECT_GE(CastAs<TStringList>(difal->GetPropertyValue("ListaUF")).Count(), 2);

  // This provider names its period parameters differently, so the shared list cannot be used:
  // Param raises on a name that the provider does not have.
  auto assessment = Provider("TkFisDPGerarICMSRSSimples", {{"pCodigoEmpresa", "1"},
                                                           {"pCodigoEstab", "1"},
                                                           {"pCompetenciaIni", "01/08/2020"},
                                                           {"pCompetenciaFim", "31/08/2020"}});
  assessment->Executar();
  auto& dados = DataSet(*assessment, "cdsDados");
  // The last column has the year of the requested period in its name, so it is looked up by
  // position and its name is then compared.
  EXPECT_EQ(dados.Fields(dados.FieldCount() - 1).FieldName(), "Valor2020");
  EXPECT_EQ(dados.RecordCount(), 20);
  EXPECT_EQ(DataSet(*assessment, "cdsICMS").RecordCount(), 1);

  // Establishment 2 is asked for here, unlike above, and has a single observation for book type 6
  // in August.
  auto obs = Provider("TkGemDPListarControleLivroObs", {{"pTipoLivro", "6"},
                                                        {"pCodigoEmpresa", "1"},
                                                        {"pCodigoEstab", "2"},
                                                        {"pDataInicial", "01/08/2020"},
                                                        {"pDataFinal", "31/08/2020"}});
  obs->Executar();
  EXPECT_EQ(DataSet(*obs, "kClientDataSet").RecordCount(), 1);
}

}  // namespace

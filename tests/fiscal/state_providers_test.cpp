// The substitution and DIFAL/FCP providers: figures per state, the state index, "ListaUF".
#include <gtest/gtest.h>

#include "host/base/string_list.h"
#include "provider_database.h"

namespace {

// Checks the substitution and DIFAL/FCP providers, which sum the entries of one establishment and
// period per state and expose the states as "ListaUF". Each row has a purpose: one state is in
// lower case with a trailing blank, one is null, the SP row has zero amounts, and the last two
// belong to another month and another establishment. The providers can share one query's sums, so
// the tests also count queries, and there the order of runs matters.
constexpr const char* kEntries = R"sql(
INSERT INTO EMPRESA VALUES (1, 'EMPRESA', NULL);
INSERT INTO ESTAB (CODIGOEMPRESA, CODIGOESTAB, NOMEESTAB, SIGLAESTADO) VALUES (1, 1, 'MATRIZ', 'RS');
INSERT INTO LCTOFIS (CODIGOEMPRESA, CODIGOESTAB, ID, DATALCTOFIS, ORIGEM, CODIGOCFOP,
  SIGLAESTADO, BASEICMSST, VALORICMSST, VALORDIFAL, VALORFCP) VALUES
  (1, 1, 1, '2020-01-03', 'A', '2403', 'SC', 100, 18, 0, 0),
  (1, 1, 2, '2020-01-04', 'B', '6403', 'SC', 120, 20, 0, 0),
  (1, 1, 3, '2020-01-05', 'B', '6403', 'SC', 80, 14, 0, 0),
  (1, 1, 4, '2020-01-06', 'A', '2403', 'pr ', 50, 9, 0, 0),
  (1, 1, 5, '2020-01-07', 'A', '1403', NULL, 10, 1.8, 0, 0),
  (1, 1, 6, '2020-01-08', 'B', '6108', 'MG', 0, 0, 60, 20),
  (1, 1, 7, '2020-01-09', 'B', '6108', 'MG', 0, 0, 40, 0),
  (1, 1, 8, '2020-01-10', 'A', '2556', 'MG', 0, 0, 5, 0),
  (1, 1, 9, '2020-01-11', 'B', '6108', 'BA', 0, 0, 11, 2),
  (1, 1, 10, '2020-01-12', 'B', '6102', 'SP', 0, 0, 0, 0),
  (1, 1, 11, '2020-02-01', 'A', '2403', 'SC', 999, 99, 0, 0),
  (1, 2, 12, '2020-01-03', 'B', '6108', 'AM', 50, 5, 5, 5);
)sql";

using Table = std::vector<std::vector<std::string>>;

class StateProvidersTest : public ProviderDatabaseTest {
 protected:
  StateProvidersTest() { Exec(kEntries); }
  // The provider is returned with its parameters set but not yet run.
  std::unique_ptr<TkDMPowerParam> January(const char* className) {
    return Provider(className, {{"pCodigoEmpresa", "1"},
                                {"pCodigoEstab", "1"},
                                {"pDataInicial", "01/01/2020"},
                                {"pDataFinal", "31/01/2020"}});
  }
  static std::vector<std::string> ListaUF(TkDMPowerParam& provider) {
    return CastAs<TStringList>(provider.GetPropertyValue("ListaUF")).Strings();
  }
};

TEST_F(StateProvidersTest, SubstitutionFiguresPerStateOfTheOtherParty) {
  auto provider = January("TkFisDPGerarSubTribut");
  EXPECT_EQ(RunCountingQueries(*provider), 1);
  // An entry without the other party's state counts for the establishment's own state.
  EXPECT_EQ(ListaUF(*provider), (std::vector<std::string>{"PR", "RS", "SC"}));
  auto& dados = DataSet(*provider, "cdsDados");
  EXPECT_EQ(Shape(dados), (std::vector<FieldShape>{{"UF", TFieldType::ftString, "UF"},
                                                   {"Ordem", TFieldType::ftInteger, "Ordem"},
                                                   {"Descr", TFieldType::ftString, "Descrição"},
                                                   {"Valor", TFieldType::ftFloat, "Valor"}}));
  // Three states with four lines each.
  EXPECT_EQ(dados.RecordCount(), 12);
  // The range works on the state index, so it cuts the view to one state. For SC the exits add up
  // to 120 + 80 = 200 as the base and 20 + 14 = 34 as the tax; the February entry of 999 stays
  // out.
  dados.SetRange({"SC"}, {"SC"});
  EXPECT_EQ(Rows(dados), (Table{{"SC", "1", "Base de cálculo do ICMS ST nas entradas", "100"},
                                {"SC", "2", "ICMS ST nas entradas", "18"},
                                {"SC", "3", "Base de cálculo do ICMS ST nas saídas", "200"},
                                {"SC", "4", "ICMS ST retido nas saídas", "34"}}));
  dados.SetRange({"RS"}, {"RS"});
  // The entry without a state appears under RS with its 1.8, shown with a decimal comma by
  // AsString.
  EXPECT_EQ(Rows(dados)[1], (std::vector<std::string>{"RS", "2", "ICMS ST nas entradas", "1,8"}));
  dados.SetRange({"MG"}, {"MG"});
  EXPECT_TRUE(dados.IsEmpty());
}

TEST_F(StateProvidersTest, DifalFcpGroupsWithHeadingRowsPerState) {
  auto provider = January("TkFisDPGerarDIFALFCP");
  EXPECT_EQ(RunCountingQueries(*provider), 1);
  EXPECT_EQ(ListaUF(*provider), (std::vector<std::string>{"BA", "MG"}));
  auto& dados = DataSet(*provider, "cdsDados");
  EXPECT_EQ(Shape(dados),
            (std::vector<FieldShape>{{"UF", TFieldType::ftString, "UF"},
                                     {"Ordem", TFieldType::ftInteger, "Ordem"},
                                     {"TIPOREGISTRO", TFieldType::ftInteger, "Tipo de Registro"},
                                     {"DESCR", TFieldType::ftString, "Descrição"},
                                     {"VALOR", TFieldType::ftFloat, "Valor"}}));
  // MG has exits of 60 + 40 = 100 and an entry of 5, hence 105 for DIFAL; its FCP of 20 comes from
  // one exit. Rows with TIPOREGISTRO 1 are headings that repeat the total of their group, so
  // adding up the whole column would count amounts more than once.
  dados.SetRange({"MG"}, {"MG"});
  EXPECT_EQ(Rows(dados), (Table{{"MG", "1", "1", "DIFAL", "105"},
                                {"MG", "2", "2", "DIFAL nas saídas", "100"},
                                {"MG", "3", "2", "DIFAL nas entradas", "5"},
                                {"MG", "4", "2", "Total do DIFAL", "105"},
                                {"MG", "5", "1", "FCP", "20"},
                                {"MG", "6", "2", "FCP nas saídas", "20"},
                                {"MG", "7", "2", "FCP nas entradas", "0"},
                                {"MG", "8", "2", "Total do FCP", "20"}}));
  // Without the range both states are visible again, eight rows each.
  dados.CancelRange();
  EXPECT_EQ(dados.RecordCount(), 16);
  dados.SetRange({"SC"}, {"SC"});
  EXPECT_TRUE(dados.IsEmpty());
}

TEST_F(StateProvidersTest, ARunReplacesTheListAndTheRows) {
  auto substitution = January("TkFisDPGerarSubTribut");
  auto difal = January("TkFisDPGerarDIFALFCP");
  substitution->Executar();
  difal->Executar();
  TObject* lista = substitution->GetPropertyValue("ListaUF");
  // The range is left on during the next run. February has SC entries alone, so the four rows
  // expected below are all within it.
  DataSet(*substitution, "cdsDados").SetRange({"SC"}, {"SC"});
  for (auto* provider : {substitution.get(), difal.get()}) {
    SetParams(*provider, {{"pDataInicial", "01/02/2020"}, {"pDataFinal", "29/02/2020"}});
    provider->Executar();
  }
  // The name is found regardless of case, and the run refills the same list object, so a pointer
  // taken earlier remains usable.
  EXPECT_EQ(substitution->GetPropertyValue("listauf"), lista);
  EXPECT_EQ(ListaUF(*substitution), (std::vector<std::string>{"SC"}));
  EXPECT_EQ(DataSet(*substitution, "cdsDados").RecordCount(), 4);
  // The February entry has no DIFAL or FCP amounts, so a run without results has to empty both the
  // list and the rows.
  EXPECT_TRUE(ListaUF(*difal).empty());
  EXPECT_TRUE(DataSet(*difal, "cdsDados").IsEmpty());
}

// Both kinds of provider read the sums of a period from one query: the second one asking for the
// same period, establishment and database takes the first one's rows; anything new queries.
TEST_F(StateProvidersTest, TheSecondKindTakesTheSumsOfTheFirstOnesQuery) {
  // The figures of each kind run alone, for comparison.
  const auto alone = [this](const char* className) {
    // The provider is destroyed when the lambda returns, so the sums it left cannot serve the
    // counted runs below.
    auto provider = January(className);
    provider->Executar();
    return std::make_pair(ListaUF(*provider), Rows(DataSet(*provider, "cdsDados")));
  };
  const auto substitutionAlone = alone("TkFisDPGerarSubTribut");
  const auto difalAlone = alone("TkFisDPGerarDIFALFCP");

  // Both orders are tried, since either kind may be the one that queries and the other the one
  // that takes the rows.
  for (const char* first : {"TkFisDPGerarSubTribut", "TkFisDPGerarDIFALFCP"}) {
    SCOPED_TRACE(first);
    auto substitution = January("TkFisDPGerarSubTribut");
    auto difal = January("TkFisDPGerarDIFALFCP");
    const bool substitutionFirst = std::string(first) == "TkFisDPGerarSubTribut";
    // Here a is the provider that runs first and b the second, while the figures are still
    // compared by kind.
    TkDMPowerParam& a = substitutionFirst ? *substitution : *difal;
    TkDMPowerParam& b = substitutionFirst ? *difal : *substitution;
    EXPECT_EQ(RunCountingQueries(a), 1);
    EXPECT_EQ(RunCountingQueries(b), 0);
    // Each kind has to give the same list and rows whether it ran the query itself or took the
    // sums of the other.
    EXPECT_EQ(std::make_pair(ListaUF(*substitution), Rows(DataSet(*substitution, "cdsDados"))),
              substitutionAlone);
    EXPECT_EQ(std::make_pair(ListaUF(*difal), Rows(DataSet(*difal, "cdsDados"))), difalAlone);
    // Taken once: asked again, the second one queries; its own query's rows are read back
    // when it asks again (the second pass of a run), and shared in turn.
    EXPECT_EQ(RunCountingQueries(b), 1);
    EXPECT_EQ(RunCountingQueries(b), 0);
    // Another period, another establishment: a query of their own.
    EXPECT_EQ(RunCountingQueries(a), 0);
    SetParams(b, {{"pDataInicial", "01/02/2020"}, {"pDataFinal", "29/02/2020"}});
    EXPECT_EQ(RunCountingQueries(b), 1);
    // The period is still January; changing the establishment alone is enough to need a new query.
    SetParams(a, {{"pCodigoEstab", "2"}});
    EXPECT_EQ(RunCountingQueries(a), 1);
  }

  // What a provider left is gone with it: a later provider reads the rows as they are then.
  {
    // The inner block destroys this provider after its run, before the data is changed.
    auto substitution = January("TkFisDPGerarSubTribut");
    substitution->Executar();
  }
  // With its amounts cleared, BA has to disappear from the list. Sums kept from the earlier run
  // would show as a query count of 0 and as BA still being listed.
  Exec("UPDATE LCTOFIS SET VALORDIFAL = 0, VALORFCP = 0 WHERE SIGLAESTADO = 'BA'");
  auto difal = January("TkFisDPGerarDIFALFCP");
  EXPECT_EQ(RunCountingQueries(*difal), 1);
  EXPECT_EQ(ListaUF(*difal), (std::vector<std::string>{"MG"}));
}

TEST_F(StateProvidersTest, OtherPropertiesAreAbsent) {
  auto provider = January("TkFisDPGerarSubTribut");
  // An unknown property gives null instead of raising, so a caller has to test the result before
  // casting it.
  EXPECT_EQ(provider->GetPropertyValue("ListaCFOP"), nullptr);
}

}  // namespace

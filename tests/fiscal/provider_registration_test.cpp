// The five providers are registered at load time with their parameters and datasets.
#include <gtest/gtest.h>

#include <algorithm>

#include "provider_database.h"

namespace {

// Checks what a provider offers right after it is created by class name, before any run: its
// parameters with their defaults, and its datasets with their fields. The tests use no database
// fixture, so creation has to work without a connection. The expected lists are compared as
// ordered vectors, which makes the order of parameters and fields part of what is checked.
struct RegisteredProvider {
  const char* ClassName;
  std::vector<std::string> Params;
  std::vector<std::string> DataSets;
};

// Parameter names stand in the order that Names() returns them; a new parameter has to be entered
// here at the same position, as pListarISS is at the end of its list.
const std::vector<RegisteredProvider> kProviders{
    {"TkFisDPListarLctoFisFisco",
     {"pCodigoEmpresa", "pCodigoEstab", "pDataInicial", "pDataFinal", "pListarICMS", "pListarIPI",
      "pListarSubTribut", "pListarPISCOFINS", "pListarCompl", "pTotalEstado", "pTotalCFOP",
      "pListarDadosPessoa", "pEntrada", "pSaida", "pEntradaRet", "pSaidaRet", "pListarISS"},
     {"cdsTotalCFOP", "cdsCFOP"}},
    {"TkGemDPListarControleLivroObs",
     {"pCodigoEmpresa", "pCodigoEstab", "pTipoLivro", "pDataInicial", "pDataFinal"},
     {"kClientDataSet"}},
    {"TkFisDPGerarSubTribut",
     {"pCodigoEmpresa", "pCodigoEstab", "pDataInicial", "pDataFinal"},
     {"cdsDados"}},
    {"TkFisDPGerarDIFALFCP",
     {"pCodigoEmpresa", "pCodigoEstab", "pDataInicial", "pDataFinal"},
     {"cdsDados"}},
    {"TkFisDPGerarICMSRSSimples",
     {"pCodigoEmpresa", "pCodigoEstab", "pCompetenciaIni", "pCompetenciaFim", "pDetalhar"},
     {"cdsDados", "cdsICMS", "cdsFator"}},
};

TEST(ProviderRegistrationTest, EveryProviderIsCreatedByNameWithItsParametersAndDataSets) {
  for (const auto& expected : kProviders) {
    // Names the provider in a failure message, since the checks below are shared by the whole
    // table.
    SCOPED_TRACE(expected.ClassName);
    std::unique_ptr<TkDataModule> module = CriarDMNovo(expected.ClassName, nullptr);
    auto& provider = CastAs<TkDMPowerParam>(module.get());
    EXPECT_EQ(provider.Params().Names(), expected.Params);
    for (const auto& name : expected.DataSets) {
      // The fields exist before the first run while the rows do not, so callers can set up columns
      // from an unexecuted provider.
      TkClientDataSetMem& dataset = CDSM(provider.FindComponent(name));
      EXPECT_TRUE(dataset.IsEmpty()) << name;
      EXPECT_GT(dataset.FieldCount(), 0) << name;
    }
    // The two lookups treat an unknown name differently: FindComponent returns null, which the
    // caller has to test, while Param raises.
    EXPECT_EQ(provider.FindComponent("cdsOutro"), nullptr);
    EXPECT_THROW(provider.Param("pNaoExiste"), Exception);
  }
}

TEST(ProviderRegistrationTest, FixedParametersHaveTheirDefaults) {
  auto module = CriarDMNovo("TkFisDPListarLctoFisFisco", nullptr);
  auto& fisco = CastAs<TkDMPowerParam>(module.get());
  // Flags are held as the texts "1" and "0". Without further settings the entries provider lists
  // ICMS with totals per CFOP, for entries and exits.
  for (const char* on : {"pListarICMS", "pTotalCFOP", "pEntrada", "pSaida"})
    EXPECT_EQ(fisco.Param(on).Value(), "1") << on;
  for (const char* off : {"pListarIPI", "pListarISS", "pEntradaRet", "pSaidaRet"})
    EXPECT_EQ(fisco.Param(off).Value(), "0") << off;

  auto assessment = CriarDMNovo("TkFisDPGerarICMSRSSimples", nullptr);
  EXPECT_EQ(CastAs<TkDMPowerParam>(assessment.get()).Param("pDetalhar").Value(), "0");
}

TEST(ProviderRegistrationTest, EntriesDataSetFieldsAndLabels) {
  auto module = CriarDMNovo("TkFisDPListarLctoFisFisco", nullptr);
  auto& provider = CastAs<TkDMPowerParam>(module.get());
  // Shape compares name, type and label field by field in position order. The mixed case of the
  // names, ORIGEM beside CodigoCFOP, has to match too, because the comparison is between plain
  // strings.
  EXPECT_EQ(
      Shape(DataSet(provider, "cdsTotalCFOP")),
      (std::vector<FieldShape>{{"ORIGEM", TFieldType::ftString, "Origem"},
                               {"CodigoCFOP", TFieldType::ftString, "CFOP"},
                               {"ValorContabil", TFieldType::ftFloat, "Valor Contábil"},
                               {"BaseImposto", TFieldType::ftFloat, "Base de Cálculo"},
                               {"ValorImposto", TFieldType::ftFloat, "Imposto"},
                               {"IsentasImposto", TFieldType::ftFloat, "Isentas ou Não Tributadas"},
                               {"OutrasImposto", TFieldType::ftFloat, "Outras"},
                               {"ContaCtbLivro", TFieldType::ftString, "Conta Contábil"}}));
  EXPECT_EQ(Shape(DataSet(provider, "cdsCFOP")),
            (std::vector<FieldShape>{{"CODIGOCFOP", TFieldType::ftString, "CFOP"},
                                     {"DESCRCFOP", TFieldType::ftString, "Descrição"}}));
}

}  // namespace

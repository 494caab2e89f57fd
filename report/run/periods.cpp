// The assessment periods of the current establishment that start in the requested range.
#include "host/db/database.h"
#include "report/livro_apuracao_icms_rs_simples.h"

namespace {

// Opens the ICMS periods of the current establishment that start within the requested range; one
// that began before FDataInicial is left out even if it ends inside it. The query is created at
// the first establishment of a pass and afterwards refreshed with new values.
constexpr const char* kSqlPeriodos =
    "select DATAINICIAL, DATAFINAL from PERIODOAPURADOFIS where CODIGOEMPRESA = :CodigoEmpresa "
    "and CODIGOESTAB = :CodigoEstab and TIPOIMPOSTO = :ICMS and DATAINICIAL between :DataInicial "
    "and :DataFinal ";
constexpr int kImpostoICMS = 1;

}  // namespace

void TkFisORLivroApuracaoICMSRSSimples::AbrirPeriodos() {
  const std::vector<TVariant> valores = {FCodigoEmpresa, FCodigoEstab, kImpostoICMS,
                                         TVariant::Date(FDataInicial), TVariant::Date(FDataFinal)};
  if (cdsPeriodo == nullptr) {
    cdsPeriodo = ExecutarSQL(kSqlPeriodos, valores, true, true, -1, {}, nullptr, true);
  } else {
    RefreshSQL(*cdsPeriodo, valores, true);
  }
  FMapPeriodo = &GetMapPeriodo(*cdsPeriodo);
  // ImprimirEstabelecimento relies on this order to find the earliest start in the first row.
  cdsPeriodo->SetIndexFieldNames("DATAINICIAL");
}

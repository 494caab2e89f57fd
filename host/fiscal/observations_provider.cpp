// Observations provider: one query over CONTROLELIVROOBS.
#include "host/fiscal/observations_provider.h"

#include "host/db/db_activity.h"
#include "host/fiscal/provider_support.h"

namespace {

// An observation belongs to every period its own period overlaps, so one recorded for a
// quarter shows in each of its months.
constexpr const char* kObservationsSql =
    "SELECT O.TEXTO FROM CONTROLELIVROOBS O "
    "WHERE O.CODIGOEMPRESA = :CodigoEmpresa AND O.CODIGOESTAB = :CodigoEstab "
    "AND O.TIPOLIVRO = :TipoLivro "
    "AND O.DATAINICIAL < :DataFinalMaisUm AND O.DATAFINAL >= :DataInicial "
    "ORDER BY O.DATAINICIAL, O.SEQ";

}  // namespace

// The parameter names and the single field are declared here once; Executar then works from both
// and declares neither.
TkGemDPListarControleLivroObs::TkGemDPListarControleLivroObs()
    : kClientDataSet_(AddDataSet("kClientDataSet")) {
  // Param raises for a name the list lacks, so these must exist before Executar reads them.
  for (const char* name :
       {"pCodigoEmpresa", "pCodigoEstab", "pTipoLivro", "pDataInicial", "pDataFinal"})
    Params().Add(name);
  // FieldTypes derives the column types of the query from this field list, and columns are matched
  // by position. A field added here needs a column at the same place in kObservationsSql.
  kClientDataSet_.AddField("Texto", TFieldType::ftString, "Observação");
  kClientDataSet_.CreateDataSet();
}

TkGemDPListarControleLivroObs::~TkGemDPListarControleLivroObs() = default;

void TkGemDPListarControleLivroObs::Executar() {
  const livro::ProviderScope scope = ReadScope(*this, kClassName, "pDataInicial", "pDataFinal");
  const int tipoLivro = ReadIntegerParam(*this, kClassName, "pTipoLivro");
  // Lives to the end of the method, so it spans both the query and the refill.
  const livro::DbActivity activity("ler as observações do livro (CONTROLELIVROOBS) da " +
                                   ScopeText(scope));
  // The values follow the order in which the SQL names its parameters. For 01/02/2020 to
  // 29/02/2020 they bind 2020-03-01 and 2020-02-01, so an observation running from 01/01 to 31/03
  // matches.
  auto rows = QueryRows(kObservationsSql,
                        {scope.CodigoEmpresa, scope.CodigoEstab, tipoLivro,
                         SqlDate(IncDay(scope.DataFinal)), SqlDate(scope.DataInicial)},
                        FieldTypes(kClientDataSet_));
  // No index fields are named: the query's ORDER BY already gives the order.
  RefillDataSet(kClientDataSet_, std::move(rows), {});
}

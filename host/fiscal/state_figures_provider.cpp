// Grouping of the period's entries by state of the other party, shared by ST and DIFAL/FCP.
#include "host/fiscal/state_figures_provider.h"

#include <fmt/format.h>

#include <cmath>

#include "host/base/strings.h"
#include "host/db/db_activity.h"

namespace {

// Named parameters in this order: company, establishment, first day, day after the last.
constexpr const char* kSumsByStateSql =
    "SELECT UPPER(COALESCE(NULLIF(TRIM(L.SIGLAESTADO), ''), E.SIGLAESTADO, '')) AS UF, {} "
    "FROM LCTOFIS L LEFT JOIN ESTAB E "
    "ON E.CODIGOEMPRESA = L.CODIGOEMPRESA AND E.CODIGOESTAB = L.CODIGOESTAB "
    "WHERE L.CODIGOEMPRESA = :CodigoEmpresa AND L.CODIGOESTAB = :CodigoEstab "
    "AND L.DATALCTOFIS >= :DataInicial AND L.DATALCTOFIS < :DataFinalMaisUm "
    "GROUP BY 1 HAVING {} ORDER BY 1";

}  // namespace

double RoundCents(double value) {
  return std::round(value * 100.0) / 100.0;
}

TkStateFiguresProvider::TkStateFiguresProvider(std::string className)
    : className_(std::move(className)), cdsDados_(AddDataSet("cdsDados")) {
  for (const char* name : {"pCodigoEmpresa", "pCodigoEstab", "pDataInicial", "pDataFinal"})
    Params().Add(name);
}

TkStateFiguresProvider::~TkStateFiguresProvider() = default;

TObject* TkStateFiguresProvider::GetPropertyValue(const std::string& name) {
  if (SameText(name, "ListaUF")) return &listaUF_;
  return TkDMPowerParam::GetPropertyValue(name);
}

std::vector<std::vector<TVariant>> TkStateFiguresProvider::QuerySumsByState(
    const TkProviderScope& scope, const std::string& sumColumns, int sumCount,
    const std::string& nonZeroTest) {
  const TkDbActivity activity("ler os lançamentos por estado (LCTOFIS) da " + ScopeText(scope));
  std::vector<TFieldType> types{TFieldType::ftString};
  types.insert(types.end(), static_cast<std::size_t>(sumCount), TFieldType::ftFloat);
  return QueryRows(fmt::format(kSumsByStateSql, sumColumns, nonZeroTest),
                   {scope.CodigoEmpresa, scope.CodigoEstab, SqlDate(scope.DataInicial),
                    SqlDate(IncDay(scope.DataFinal))},
                   types);
}

void TkStateFiguresProvider::Publish(std::vector<std::vector<TVariant>> rows) {
  listaUF_.Clear();
  for (const auto& row : rows) {
    const std::string uf = row.front().AsString();
    if (listaUF_.Count() == 0 || listaUF_[listaUF_.Count() - 1] != uf) listaUF_.Add(uf);
  }
  RefillDataSet(cdsDados_, std::move(rows), "UF;Ordem");
}

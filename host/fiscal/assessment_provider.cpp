// Assessment provider: one query for each of the summary, the ICMS to collect and the overdue
// debits.
#include "host/fiscal/assessment_provider.h"

#include <fmt/format.h>

#include "host/base/strings.h"
#include "host/db/db_activity.h"
#include "host/db/stored_values.h"
#include "host/fiscal/provider_support.h"

namespace {

// Rows of the periods that start in the range. Named parameters in this order: company,
// establishment, first day, day after the last.
constexpr const char* kPeriodsFilter =
    "CODIGOEMPRESA = :CodigoEmpresa AND CODIGOESTAB = :CodigoEstab "
    "AND DATAINICIAL >= :CompetenciaIni AND DATAINICIAL < :CompetenciaFimMaisUm";

// Title rows keep their null SEQ and VALOR (the SUM of nulls is null).
const std::string kSummarySql = fmt::format(
    "SELECT CLASSIF, CODIGO, MIN(DESCRICAO), MIN(SEQ), ROUND(SUM(VALOR), 2) "
    "FROM APURACAOICMS WHERE {} GROUP BY CLASSIF, CODIGO ORDER BY CLASSIF, CODIGO",
    kPeriodsFilter);
const std::string kSummaryDetailSql = fmt::format(
    "SELECT CLASSIF, CODIGO, DESCRICAO, SEQ, VALOR "
    "FROM APURACAOICMS WHERE {} ORDER BY DATAINICIAL, CLASSIF, CODIGO",
    kPeriodsFilter);
const std::string kToCollectSql = fmt::format(
    "SELECT ORDEM, DATAVENCIMENTO, VALORPROPRIO, VALORST "
    "FROM ICMSRECOLHER WHERE {} ORDER BY DATAINICIAL, ORDEM",
    kPeriodsFilter);
const std::string kOverdueSql = fmt::format(
    "SELECT DIAVENCIMENTO, VALORPROPRIO "
    "FROM DEBITOVENCIDO WHERE {} ORDER BY DATAINICIAL, DIAVENCIMENTO",
    kPeriodsFilter);

constexpr const char* kSummaryIndex = "CLASSIF;Codigo";

}  // namespace

TkFisDPGerarICMSRSSimples::TkFisDPGerarICMSRSSimples()
    : cdsDados_(NewSummaryDataSet("Valor")),
      cdsICMS_(AddDataSet("cdsICMS")),
      cdsFator_(AddDataSet("cdsFator")) {
  for (const char* name : {"pCodigoEmpresa", "pCodigoEstab", "pCompetenciaIni", "pCompetenciaFim"})
    Params().Add(name);
  Params().Add("pDetalhar", "0");

  cdsICMS_.AddField("Ordem", TFieldType::ftInteger, "Ordem");
  cdsICMS_.AddField("DataVencimento", TFieldType::ftDate, "Data do Vencimento");
  cdsICMS_.AddField("ValorProprio", TFieldType::ftFloat, "ICMS Próprio");
  cdsICMS_.AddField("ValorST", TFieldType::ftFloat, "ICMS Subst. Tributária");
  cdsICMS_.CreateDataSet();

  cdsFator_.AddField("DiaVencimento", TFieldType::ftInteger, "Dia do Vencimento");
  cdsFator_.AddField("ValorProprio", TFieldType::ftFloat, "Valor");
  cdsFator_.CreateDataSet();
}

TkFisDPGerarICMSRSSimples::~TkFisDPGerarICMSRSSimples() = default;

std::unique_ptr<TkClientDataSetMem> TkFisDPGerarICMSRSSimples::NewSummaryDataSet(
    const std::string& valueField) {
  auto dataset = std::make_unique<TkClientDataSetMem>();
  dataset->AddField("CLASSIF", TFieldType::ftInteger, "Classificação");
  dataset->AddField("Codigo", TFieldType::ftInteger, "Código");
  dataset->AddField("Descricao", TFieldType::ftString, "Descrição");
  dataset->AddField("Seq", TFieldType::ftString, "Seq.");
  dataset->AddField(valueField, TFieldType::ftFloat, "Valor");
  dataset->CreateDataSet();
  dataset->SetIndexFieldNames(kSummaryIndex);
  return dataset;
}

TObject* TkFisDPGerarICMSRSSimples::FindComponent(const std::string& name) {
  if (SameText(name, "cdsDados")) return cdsDados_.get();
  return TkDMPowerParam::FindComponent(name);
}

void TkFisDPGerarICMSRSSimples::Executar() {
  const livro::ProviderScope scope =
      ReadScope(*this, kClassName, "pCompetenciaIni", "pCompetenciaFim");
  const bool detalhar = ReadSwitchParam(*this, kClassName, "pDetalhar");
  const std::vector<TVariant> values{scope.CodigoEmpresa, scope.CodigoEstab,
                                     SqlDate(scope.DataInicial), SqlDate(IncDay(scope.DataFinal))};

  // The value field carries the year of the period; a new year means a new dataset.
  const std::string valueField = fmt::format("Valor{}", YearOf(scope.DataFinal));
  std::unique_ptr<TkClientDataSetMem> summary;
  if (cdsDados_->Fields(cdsDados_->FieldCount() - 1).FieldName() != valueField)
    summary = NewSummaryDataSet(valueField);
  TkClientDataSetMem& target = summary ? *summary : *cdsDados_;

  const livro::DbActivity activity(
      "ler a apuração (APURACAOICMS, ICMSRECOLHER, DEBITOVENCIDO) da " + ScopeText(scope));
  // The sums run in SQL, where a text would count as its numeric prefix: the rows are checked.
  CheckStoredValues("APURACAOICMS", "A", kPeriodsFilter, values, ScopeText(scope));
  auto summaryRows =
      QueryRows(detalhar ? kSummaryDetailSql : kSummarySql, values, FieldTypes(target));
  auto toCollect = QueryRows(kToCollectSql, values, FieldTypes(cdsICMS_));
  auto overdue = QueryRows(kOverdueSql, values, FieldTypes(cdsFator_));

  // Per-period lines keep their period order.
  RefillDataSet(target, std::move(summaryRows), detalhar ? "" : kSummaryIndex);
  RefillDataSet(cdsICMS_, std::move(toCollect), {});
  RefillDataSet(cdsFator_, std::move(overdue), {});
  if (summary) cdsDados_ = std::move(summary);
}

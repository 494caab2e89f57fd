// The test bench of the framed blocks.
#include "summaries_bench.h"

#include "host/data/map_periodo.h"

namespace summaries_test {

namespace {

// Builds a report that can print single blocks without the whole book. The constructor joins the
// report, its trace, the LivroBlocos object and the datasets that the blocks read, and creates the
// providers by class name through CreateProvider. The bench keeps ownership of the datasets and
// hands out plain pointers. SetParcelas and SetDebitos fill them before a run.
std::unique_ptr<TkDMPowerParam> CreateProvider(const char* className) {
  std::unique_ptr<TkDataModule> module = CriarDMNovo(className, nullptr);
  auto* provider = dynamic_cast<TkDMPowerParam*>(module.get());
  // On a wrong class `module` still owns the object and frees it; ownership moves only after the
  // cast has succeeded.
  if (provider == nullptr) return nullptr;
  module.release();
  return std::unique_ptr<TkDMPowerParam>(provider);
}

}  // namespace

BancadaBlocos::BancadaBlocos(LayoutKind kind, TDateTime inicioPeriodo)
    : report_(livro_test::MakeTestReport(kind)),
      trace_(std::make_unique<livro_test::TraceCapture>(*report_)),
      livro_(std::make_unique<LivroBlocos>(*report_)),
      periodo_(std::make_unique<TkClientDataSet>()),
      icms_(std::make_unique<TkClientDataSet>()),
      fator_(std::make_unique<TkClientDataSet>()) {
  db_.AddEstado("RS", "RIO GRANDE DO SUL");
  db_.AddEstado("SC", "SANTA CATARINA");
  db_.AddEstado("PR", "PARANA");
  // Passes each printed section on to LivroBlocos, which is how the heading gets printed after a
  // page header.
  report_->OnAfterSection = [this](TObject* sender, int section) {
    livro_->DoAfterSection(sender, section);
  };
  LivroBlocos& l = *livro_;
  l.FModeloImpressao = kind == LayoutKind::Graphic ? 1 : 2;
  l.FTipoCabecalho = 1;
  l.FEstado = "RS";
  l.FStrLista = std::make_unique<TStringList>();
  // Set only for the graphic layout, where the observations are wrapped to this label.
  if (kind == LayoutKind::Graphic) l.FEtqObs = &report_->LabelByName("etiTexto");
  l.FDMObs = CreateProvider(livro_test::kProvObs);
  l.FDMSubstTrib = CreateProvider(livro_test::kProvSubstTrib);
  l.FDMDifalFCP = CreateProvider(livro_test::kProvDifalFCP);

  periodo_->AddField("DATAINICIAL", TFieldType::ftDate);
  periodo_->AddField("DATAFINAL", TFieldType::ftDate);
  periodo_->CreateDataSet();
  // The end is 30 days after the start: 01/01/2020 gives 31/01/2020.
  periodo_->AppendRecord({TVariant::Date(inicioPeriodo), TVariant::Date(inicioPeriodo + 30)});
  periodo_->First();
  l.FMapPeriodo = &GetMapPeriodo(*periodo_);

  icms_->AddField("Ordem", TFieldType::ftInteger);
  icms_->AddField("DataVencimento", TFieldType::ftDate);
  icms_->AddField("ValorProprio", TFieldType::ftFloat, "ICMS Próprio");
  icms_->AddField("ValorST", TFieldType::ftFloat, "ICMS ST");
  icms_->CreateDataSet();
  l.cdsICMS = icms_.get();
  fator_->AddField("DiaVencimento", TFieldType::ftFloat, "Dia");
  fator_->AddField("ValorProprio", TFieldType::ftFloat, "Valor");
  fator_->CreateDataSet();
  l.cdsFator = fator_.get();
}

BancadaBlocos::~BancadaBlocos() {
  // Members are destroyed in reverse order, so livro_ goes before report_. Detaching the handler
  // keeps the report from calling into a destroyed object.
  report_->OnAfterSection = nullptr;
}

void BancadaBlocos::SetParcelas(const std::vector<Parcela>& rows) {
  // Replaces the rows of an earlier call instead of adding to them.
  icms_->EmptyDataSet();
  for (const Parcela& p : rows) {
    icms_->AppendRecord({p.Ordem, TVariant::Date(p.Vencimento), p.Proprio, p.ST});
  }
}

void BancadaBlocos::SetDebitos(const std::vector<std::pair<double, double>>& rows) {
  fator_->EmptyDataSet();
  for (const auto& [dia, valor] : rows) fator_->AppendRecord({dia, valor});
}

}  // namespace summaries_test

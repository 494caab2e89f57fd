// Test bench of the entries, exits and summary printers: the report class with its protected
// members opened, fixture datasets and the trace of printed sections on the small test layout.
#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "host/data/client_dataset.h"
#include "host/engine/report.h"
#include "report/livro_apuracao_icms_rs_simples.h"
#include "support/open_report.h"
#include "support/test_layout.h"
#include "support/trace_capture.h"

namespace movement_test {

/// The report class with its protected members open.
using LivroTeste = livro_test::TLivroAberto;

/// One printed section of the trace.
using Impresso = livro_test::TraceLine;
using livro_test::LayoutKind;

/// A report on the small test layout, the report object bound to its after-section event (the
/// block heading after each page header), and the trace of what was printed.
class BancadaMovimento {
 public:
  /// `paginaAlta`: a page tall enough for a whole small table (no page foot).
  explicit BancadaMovimento(LayoutKind kind, bool paginaAlta = false)
      : relatorio_(livro_test::MakeTestReport(kind)),
        trace_(std::make_unique<livro_test::TraceCapture>(*relatorio_)),
        livro_(std::make_unique<LivroTeste>(*relatorio_)) {
    if (paginaAlta) relatorio_->Layout().PageHeight = kind == LayoutKind::Graphic ? 842 : 80;
    relatorio_->OnAfterSection = [this](TObject* sender, int section) {
      livro_->DoAfterSection(sender, section);
    };
    livro_->FModeloImpressao = kind == LayoutKind::Graphic ? 1 : 2;
    livro_->FTipoCabecalho = 1;
    livro_->FStrLista = std::make_unique<TStringList>();
    livro_->FEtqDescrCFOP = &relatorio_->LabelByName("etiDescrCFOP");
  }
  ~BancadaMovimento() { relatorio_->OnAfterSection = nullptr; }

  LivroTeste& Livro() { return *livro_; }
  TkrwReport& Relatorio() { return *relatorio_; }

  /// Runs `corpo` as the print run of a one-pass report and returns what it printed.
  template <class F>
  std::vector<Impresso> Imprimir(F corpo) {
    relatorio_->Execute([&] { corpo(*livro_); });
    return trace_->Lines();
  }

 private:
  std::unique_ptr<TkrwReport> relatorio_;
  std::unique_ptr<livro_test::TraceCapture> trace_;
  std::unique_ptr<LivroTeste> livro_;
};

/// A movement record of the entries-listing provider.
struct Lancamento {
  std::string Origem;
  std::string CodigoCFOP;
  double ValorContabil = 0, BaseImposto = 0, ValorImposto = 0, IsentasImposto = 0,
         OutrasImposto = 0;
  std::string ContaCtb;
};

inline std::unique_ptr<TkClientDataSetMem> CriarDetalhe(const std::vector<Lancamento>& linhas) {
  auto cds = std::make_unique<TkClientDataSetMem>();
  cds->AddField("ORIGEM", TFieldType::ftString);
  cds->AddField("CODIGOCFOP", TFieldType::ftString);
  cds->AddField("VALORCONTABIL", TFieldType::ftFloat);
  cds->AddField("BASEIMPOSTO", TFieldType::ftFloat);
  cds->AddField("VALORIMPOSTO", TFieldType::ftFloat);
  cds->AddField("ISENTASIMPOSTO", TFieldType::ftFloat);
  cds->AddField("OUTRASIMPOSTO", TFieldType::ftFloat);
  cds->AddField("CONTACTBLIVRO", TFieldType::ftString);
  cds->CreateDataSet();
  for (const Lancamento& l : linhas)
    cds->AppendRecord({l.Origem, l.CodigoCFOP, l.ValorContabil, l.BaseImposto, l.ValorImposto,
                       l.IsentasImposto, l.OutrasImposto, l.ContaCtb});
  cds->SetIndexFieldNames("ORIGEM;CODIGOCFOP");
  return cds;
}

inline std::unique_ptr<TkClientDataSetMem> CriarCFOP(
    const std::vector<std::pair<std::string, std::string>>& codigos) {
  auto cds = std::make_unique<TkClientDataSetMem>();
  cds->AddField("CODIGOCFOP", TFieldType::ftString);
  cds->AddField("DESCRCFOP", TFieldType::ftString);
  cds->CreateDataSet();
  for (const auto& [codigo, descricao] : codigos) cds->AppendRecord({codigo, descricao});
  cds->SetIndexFieldNames("CODIGOCFOP");
  return cds;
}

/// Printed sections other than the page header and the block heading.
inline std::vector<Impresso> Corpo(const std::vector<Impresso>& trace) {
  std::vector<Impresso> result;
  for (const Impresso& i : trace)
    if (i.Section != 1 && i.Section != 9) result.push_back(i);
  return result;
}

}  // namespace movement_test

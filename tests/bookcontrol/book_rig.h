// A small book for the book-control tests: a layout of few lines a page, the report class with its
// protected members open, and a scripted period loop in the order the print run uses.
#pragma once

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/base/data_module.h"
#include "host/engine/layout.h"
#include "host/engine/page.h"
#include "host/engine/report.h"
#include "host/fiscal/book_control.h"
#include "report/livro_apuracao_icms_rs_simples.h"
#include "support/establishment_list.h"
#include "support/fake_host_ui.h"
#include "support/fixture_providers.h"
#include "support/open_report.h"
#include "support/test_database.h"
#include "support/trace_capture.h"

namespace bookcontrol_test {

/// Names parameterized cases by their Name member.
struct CaseName {
  template <class T>
  std::string operator()(const ::testing::TestParamInfo<T>& p) const {
    return p.param.Name;
  }
};

/// An establishment row with the given codes and the default name and registrations.
inline livro_test::EstablishmentRow Estab(int empresa, int estab) {
  livro_test::EstablishmentRow row;
  row.CodigoEmpresa = empresa;
  row.CodigoEstab = estab;
  row.NomeEstab = fmt::format("Loja {}", estab);
  return row;
}

/// Geometry of the test layout. Graphic units are points, text units lines; margins are zero.
struct LayoutSpec {
  bool Text = false;
  double PageHeight = 70;   // header 20 + heading 10 + four rows of 10
  double LineHeight = 10;   // height of section 10
  double TextHeight = 0.8;  // height of section 12: a whole blank page fits on one page
};

/// Sections 1 (page header with the book and sheet), 9, 10, 12 (etiTexto), 17, 18 and 19 (with
/// the shape Linha1D11).
inline std::string LayoutJson(const LayoutSpec& spec) {
  const double header = spec.Text ? 2 : 20;
  const double heading = spec.Text ? 1 : 10;
  const double width = spec.Text ? 300 : 800;
  return fmt::format(R"({{
  "mode": "{0}",
  "page": {{"width": {4}, "height": {1}, "margins": [0, 0, 0, 0]}},
  "sections": [
    {{"number": 1, "height": {2},
      "labels": [{{"name": "etiNumLivro", "param": "pNumLivro", "width": 100, "height": 1}},
                 {{"name": "etiNumFolha", "param": "pNumFolha", "left": 100, "width": 100,
                   "height": 1}},
                 {{"name": "etiDuasPassagens", "text": "", "left": 200, "width": 50,
                   "height": 1}}]}},
    {{"number": 9, "height": {3},
      "labels": [{{"name": "etiTituloMov", "param": "pTituloMov", "width": 200, "height": 1}}]}},
    {{"number": 10, "height": {5},
      "labels": [{{"name": "etiLinha", "param": "pLinha", "width": 200, "height": 1}}]}},
    {{"number": 12, "height": {6},
      "labels": [{{"name": "etiTexto", "param": "pTexto", "width": {4}, "height": 1}}]}},
    {{"number": 17, "height": {3}}},
    {{"number": 18, "height": {3}}},
    {{"number": 19, "height": {3},
      "labels": [{{"name": "etiTituloResumo", "param": "pTituloResumo", "width": 200,
                   "height": 1}}],
      "shapes": [{{"name": "Linha1D11", "kind": "hline", "width": 200}}]}}
  ]
}})",
                     spec.Text ? "text" : "graphic", spec.PageHeight, header, heading, width,
                     spec.LineHeight, spec.TextHeight);
}

/// The report class with its protected members open and a replaceable print run.
using TLivroTeste = livro_test::TLivroAberto;

/// Keeps every drawn page.
class PageKeeper : public livro::PageSink {
 public:
  void AddPage(const livro::Page& page) override { Pages.push_back(page); }
  std::vector<livro::Page> Pages;
};

/// One assessment period of the scripted loop.
struct PeriodoTeste {
  TDateTime Inicio = 0;
  TDateTime Fim = 0;
  int Linhas = 1;            // rows of section 10 printed for it
  bool Pular = false;        // skipped for its regime (no page, no break test)
  TDateTime FimEfetivo = 0;  // FPeriodoFinal when not 0 (activity ended inside the period)
};

/// A month as a period (first to last day).
inline PeriodoTeste Mes(int ano, int mes, int linhas = 1) {
  PeriodoTeste p;
  p.Inicio = EncodeDate(ano, mes, 1);
  p.Fim = IncDay(mes == 12 ? EncodeDate(ano + 1, 1, 1) : EncodeDate(ano, mes + 1, 1), -1);
  p.Linhas = linhas;
  return p;
}

/// The database, UI, terms sub-report, establishment list, report and trace of one test.
class BookRig {
 public:
  explicit BookRig(const LayoutSpec& spec = {}, std::vector<livro_test::EstablishmentRow> estabs =
                                                    std::vector<livro_test::EstablishmentRow>(1))
      : estabs_(livro_test::MakeEstablishmentList(estabs)),
        report_(livro::pqLayout::LoadJson(LayoutJson(spec))),
        trace_(report_) {
    report_.SetEstablishmentList(estabs_.get());
    report_.SetSink(&pages_);
    livro_ = std::make_unique<TLivroTeste>(report_);
    livro_->FModeloImpressao = spec.Text ? 2 : 1;
    for (const auto& e : estabs) {
      if (!db_.CountOf(fmt::format("select count(*) from EMPRESA where CODIGOEMPRESA = {}",
                                   e.CodigoEmpresa))) {
        db_.AddEmpresa(e.CodigoEmpresa);
      }
      db_.AddEstab(e.CodigoEmpresa, e.CodigoEstab, e.NomeEstab);
    }
  }

  livro_test::TestDatabase& Db() { return db_; }
  livro_test::FakeHostUI& UI() { return ui_; }
  livro_test::FixtureTermsReport& Terms() { return terms_; }
  TkrwReport& Report() { return report_; }
  TLivroTeste& Livro() { return *livro_; }
  std::vector<livro_test::TraceLine> Trace() const { return trace_.Lines(); }
  const std::vector<livro::Page>& Pages() const { return pages_.Pages; }

  /// Runs `roteiro` as the print run of every pass, the way the host does.
  void Executar(std::function<void(TLivroTeste&)> roteiro) {
    livro_->Roteiro = std::move(roteiro);
    report_.GetParams().SetValues("pImprimirTermos", livro_->FImprimirTermos ? "1" : "0");
    report_.Execute([this] { livro_->ImprimirInterno(); });
  }

  /// The establishments' periods, used by RodarPeriodos (one list per establishment).
  std::vector<std::vector<PeriodoTeste>> Periodos;
  /// Called for each printed period instead of its rows of section 10 when set.
  std::function<void(TLivroTeste&, const PeriodoTeste&)> ImprimirPeriodo;

  /// The print run's order for the book: set-up, per establishment the scope and the period loop
  /// (opening term, rows, cursor to the next period, break test, page end), the closing of the
  /// book, the numbering messages, the store and the final release.
  void RodarPeriodos(TLivroTeste& l);

  /// Runs the scripted period loop as the print run of every pass.
  void RodarLivro() {
    Executar([this](TLivroTeste& l) { RodarPeriodos(l); });
  }

  TDateTime DataInicial = EncodeDate(2023, 1, 1);
  TDateTime DataFinal = EncodeDate(2023, 12, 31);
  /// The run closes the establishment's book after its periods (off: the unmended sequence).
  bool FecharLivroNoFim = true;
  /// The terms sub-report is created in the first pass when terms are printed (off: its creation
  /// failed).
  bool CriarTermos = true;

 private:
  livro_test::TestDatabase db_;
  livro_test::FakeHostUI ui_;
  livro_test::FixtureTermsReport terms_;
  std::unique_ptr<TkClientDataSet> estabs_;
  TkrwReport report_;
  livro_test::TraceCapture trace_;
  PageKeeper pages_;
  std::unique_ptr<TLivroTeste> livro_;
};

/// The blank-page caption.
inline constexpr const char* kLegendaEmBranco = "            E M     B R A N C O            ";
inline constexpr const char* kLegendaSemMovimento = "P E R Í O D O    S E M    M O V I M E N T O";

/// One token per page of a pass, in order: "P<book>.<sheet>" for a numbered page of the book, "P-"
/// for an unnumbered one, "BRANCO" for a page left blank, "ABRE n/f" and "FECHA n/f" for an opening
/// and a closing term with their book number and sheet count. The blank back of a term's sheet
/// goes with the term's token.
std::vector<std::string> Roteiro(const std::vector<livro_test::TraceLine>& lines, int pass);
/// Like Roteiro, one token for every printed page: the sides of the printed stream in order.
std::vector<std::string> Lados(const std::vector<livro_test::TraceLine>& lines, int pass);

/// "Livro: 0012"-style texts of the page headers, one per page, in order.
inline std::vector<std::string> HeaderTexts(const std::vector<livro_test::TraceLine>& lines,
                                            const std::string& param) {
  return livro_test::ParamValues(lines, 1, param);
}

}  // namespace bookcontrol_test

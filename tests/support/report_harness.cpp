// The print-run harness of module tests.
#include "report_harness.h"

#include "host/base/date_time.h"
#include "host/fiscal/formatting.h"
#include "module/entry_points.h"

namespace livro_test {

// Assembles one print run and reads back its results. The ReportHarness constructor joins report,
// trace and establishment list and writes default parameters, so a test overrides only what it
// needs before Run. Parameters travel as text, and after the run the message getters filter the
// report's own list, keeping its order.
TDateTime Dt(int year, int month, int day) {
  return EncodeDate(year, month, day);
}

std::string TextoItemEmpresa(const EstablishmentRow& row) {
  std::unique_ptr<TkClientDataSet> list = MakeEstablishmentList({row});
  return CriarTextoItemEmpresa(*list, true);
}

// Db, UI and Providers are declared ahead of report_, so the connection and the provider overrides
// exist before the report is created and outlast it.
ReportHarness::ReportHarness(LayoutKind kind)
    : establishments_(MakeEstablishmentList({})), report_(MakeTestReport(kind)) {
  trace_ = std::make_unique<TraceCapture>(*report_);
  report_->SetEstablishmentList(establishments_.get());
  Db.AddEstado("RS", "Rio Grande do Sul");
  SetParam("ReportFor", kind == LayoutKind::Graphic ? "1" : "2");
  SetParam("pEstado", "RS");
  SetParam("pImprimirTermos", "0");
  SetParam("pAtualizarControleLivro", "0");
  SetParam("pAssinCont", "0");
  SetParam("pCodigoCont", "");
  SetParam("pAssinSocio", "0");
  SetParam("pDataEncExercSocial", "");
}

ReportHarness::~ReportHarness() {
  // trace_ is declared last and therefore destroyed before report_, so the report is detached
  // while both still exist.
  report_->SetTrace(nullptr);
}

void ReportHarness::SetEstablishments(const std::vector<EstablishmentRow>& rows) {
  // The assignment destroys the old list, so the report needs the new pointer at once, and
  // references taken earlier from Establishments() become invalid.
  establishments_ = MakeEstablishmentList(rows);
  report_->SetEstablishmentList(establishments_.get());
}

void ReportHarness::SetParam(const std::string& name, const std::string& value) {
  report_->GetParams().SetValues(name, value);
}

std::string ReportHarness::Param(const std::string& name) {
  return report_->GetParams().GetValues(name);
}

void ReportHarness::SetRange(TDateTime from, TDateTime to) {
  SetParam("pDataInicial", DateToStr(from));
  SetParam("pDataFinal", DateToStr(to));
}

void ReportHarness::Run() {
  Imprimir(report_->Handle());
}

std::vector<std::string> ReportHarness::Messages(int kind) const {
  std::vector<std::string> out;
  for (const livro::Mensagem& m : report_->Mensagens()) {
    if (static_cast<int>(m.Kind) == kind) out.push_back(m.Text);
  }
  return out;
}

std::vector<std::string> ReportHarness::AllMessages() const {
  std::vector<std::string> out;
  for (const livro::Mensagem& m : report_->Mensagens()) {
    // The kind is written as its enum number: kind 1 with text "abc" gives "1|abc".
    out.push_back(std::to_string(static_cast<int>(m.Kind)) + "|" + m.Text);
  }
  return out;
}

}  // namespace livro_test

namespace livro_test {

std::vector<std::string> ReportHarness::MessagesWith(const std::string& part) const {
  std::vector<std::string> out;
  for (const livro::Mensagem& m : report_->Mensagens()) {
    if (m.Text.find(part) != std::string::npos) out.push_back(m.Text);
  }
  return out;
}

}  // namespace livro_test

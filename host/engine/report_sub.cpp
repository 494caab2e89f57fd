// RepInterno: a sub-report printed inside the report, on pages of its own layout.
#include "host/base/exception.h"
#include "host/engine/engine_error.h"
#include "host/engine/report_impl.h"
#include "host/engine/sub_report.h"

/// The sub-report's view of the engine: its sections go on pages of its own layout.
class TkrwReport::Impl::SubPrinter final : public livro::SubReportPrinter {
 public:
  SubPrinter(Impl& engine, const livro::PrintSource& source) : engine_(engine), source_(source) {}
  void PrintSection(int section) override { engine_.PrintSection(source_, section); }
  bool CanPrintSection(int section) override {
    return engine_.CanPrint(source_, engine_.HeightNow(source_, engine_.Section(source_, section)));
  }
  std::optional<double> SectionHeight(int section) override {
    return engine_.HeightNow(source_, engine_.Section(source_, section));
  }
  void EndPage() override {
    if (engine_.PageSource == &source_) engine_.ClosePage();
  }
  double AuthenticationSpace() const override { return engine_.Owner.AuthenticationSpace(); }

 private:
  Impl& engine_;
  const livro::PrintSource& source_;
};

void TkrwReport::RepInterno(TkDMReport& sub) {
  if (impl_->HeaderPhase) {
    throw EEngineError("RepInterno não pode ser chamado durante o cabeçalho da página.");
  }
  livro::PrintSource source;
  source.Layout = &sub.Layout();
  source.Params = &sub.GetParams();
  source.Name = "terms";
  source.HasHeader = false;
  source.TraceAllParams = true;
  // The sub-report starts on a new page (after-page handlers may print: close until none is open).
  while (impl_->PageSource != nullptr) impl_->ClosePage();
  Impl::SubPrinter printer(*impl_, source);
  try {
    sub.Print(printer);
    if (impl_->PageSource == &source) impl_->ClosePage();
  } catch (...) {
    if (impl_->PageSource == &source) impl_->DiscardPage();
    throw;
  }
}

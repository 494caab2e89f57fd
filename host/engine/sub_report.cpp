// TkDMReport: a sub-report module owning its layout and parameter set.
#include "host/engine/sub_report.h"

#include "host/base/exception.h"
#include "host/engine/engine_error.h"

livro::SubReportPrinter::~SubReportPrinter() = default;

// The answer of a printer that does not override this; RepInterno's printer does.
std::optional<double> livro::SubReportPrinter::SectionHeight(int) {
  return std::nullopt;
}

double livro::SubReportPrinter::AuthenticationSpace() const {
  return 0;
}

// Takes ownership of the layout and refuses null, so Layout() can dereference it without a check.
TkDMReport::TkDMReport(std::unique_ptr<livro::pqLayout> layout) : layout_(std::move(layout)) {
  if (!layout_) throw EEngineError::WithoutLayout("Sub-relatório");
}

TkDMReport::~TkDMReport() = default;

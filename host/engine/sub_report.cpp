// TkDMReport: a sub-report module owning its layout and parameter set.
#include "host/engine/sub_report.h"

#include "host/base/exception.h"

TkSubReportPrinter::~TkSubReportPrinter() = default;

std::optional<double> TkSubReportPrinter::SectionHeight(int) {
  return std::nullopt;
}

double TkSubReportPrinter::AuthenticationSpace() const {
  return 0;
}

TkDMReport::TkDMReport(std::unique_ptr<TkpqLayout> layout) : layout_(std::move(layout)) {
  if (!layout_) throw Exception("Sub-relatório sem layout.");
}

TkDMReport::~TkDMReport() = default;

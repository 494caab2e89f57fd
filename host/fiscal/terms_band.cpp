// The authentication band of the opening term: units, fit and the held top margin.
#include "host/fiscal/terms_band.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "host/base/strings.h"
#include "host/fiscal/fiscal_error.h"

namespace {

constexpr double kMilimetrosPorPolegada = 25.4;
constexpr double kPontosPorPolegada = 72;
/// Heights are sums of decimal layout values: allow for rounding.
constexpr double kTolerance = 1e-6;

// About 0.236 lines to the millimetre in the text layout and 2.835 points in the graphic one.
double UnitsPerMillimetre(livro::LayoutMode mode) {
  return (mode == livro::LayoutMode::Text ? kLinhasPorPolegadaTexto : kPontosPorPolegada) /
         kMilimetrosPorPolegada;
}

}  // namespace

double AuthenticationBand(double millimetres, livro::LayoutMode mode) {
  const double units = millimetres * UnitsPerMillimetre(mode);
  // 30 mm is 7.09 lines and takes 8. The tolerance keeps 25.4 mm at 6 lines when the division
  // comes out a hair above 6.
  return mode == livro::LayoutMode::Text ? std::ceil(units - kTolerance) : units;
}

void CheckTermFitsBelowBand(const livro::pqLayout& layout, const std::vector<int>& sections,
                            double millimetres,
                            const std::function<std::optional<double>(int)>& heightNow) {
  double height = 0;
  for (const int number : sections) {
    // A section the layout lacks adds no height.
    if (const auto found = layout.Sections.find(number); found != layout.Sections.end()) {
      const std::optional<double> now = heightNow ? heightNow(number) : std::nullopt;
      height += now.value_or(found->second.Height);
    }
  }
  // The band is measured from the edge of the page, so it overlaps the top margin instead of
  // adding to it, as TopMarginHold also does.
  const double top = std::max(layout.MarginTop, AuthenticationBand(millimetres, layout.Mode));
  const double room = layout.PageHeight - layout.MarginBottom - top;
  if (height <= room + kTolerance) return;
  // The largest band that fits, in millimetres: with 7 text lines left, 7 * 25.4 / 6 = 29.6, named
  // as 29 mm. It falls below 1, or below zero, when the term nearly fills the page or exceeds it.
  const double most =
      (layout.PageHeight - layout.MarginBottom - height) / UnitsPerMillimetre(layout.Mode);
  const std::string limite =
      most < 1 ? std::string("nem sem o espaço ele cabe na página")
               : "cabem até " + IntToStr(static_cast<int>(std::floor(most + kTolerance))) + " mm";
  throw EFiscalError("O termo de abertura não cabe na página com o espaço de " +
                     IntToStr(static_cast<int>(std::lround(millimetres))) +
                     " mm para a autenticação no alto da página: " + limite + ".");
}

livro::TopMarginHold::TopMarginHold(livro::pqLayout& layout, double top)
    : layout_(layout), before_(layout.MarginTop) {
  // A band smaller than the layout's own margin, or of zero, changes nothing.
  layout_.MarginTop = std::max(before_, top);
}

livro::TopMarginHold::~TopMarginHold() {
  // Runs on an exception too, so a failed print does not leave the layout with the larger margin.
  layout_.MarginTop = before_;
}

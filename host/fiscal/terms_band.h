// The room an opening term leaves free at the top of its page for the authentication of the book
// (the tax authority's label and the office's stamp): millimetres in the units of a layout, and
// the check that the term still fits its page below it.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "host/engine/layout.h"

/// Lines to the inch of the text layout: 66 lines on an 11-inch form.
inline constexpr double kLinhasPorPolegadaTexto = 6;

/// `millimetres` from the top of the page in the units of `mode`: points in the graphic layout,
/// whole lines (rounded up) in the text layout.
double AuthenticationBand(double millimetres, livro::LayoutMode mode);

/// Raises EFiscalError when the sections `sections` of `layout` (printed one below the other,
/// a section as often as it is listed) do not fit its page below a free band of `millimetres`
/// from the top of the page, naming the most that leaves them room. `heightNow`, when given,
/// tells a section's height with the texts it prints (long names add lines); else the
/// layout's.
void CheckTermFitsBelowBand(const livro::pqLayout& layout, const std::vector<int>& sections,
                            double millimetres,
                            const std::function<std::optional<double>(int)>& heightNow = {});

namespace livro {

/// Holds the top margin of `layout` at `top` (when larger) while it lives; restores it after.
class TopMarginHold {
 public:
  TopMarginHold(livro::pqLayout& layout, double top);
  ~TopMarginHold();
  TopMarginHold(const TopMarginHold&) = delete;
  TopMarginHold& operator=(const TopMarginHold&) = delete;

 private:
  livro::pqLayout& layout_;
  double before_;
};

}  // namespace livro

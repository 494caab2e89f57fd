// The column rule: by the tribute part of the CST, exempt and other values of a row.
#include "host/efd/efd_column_rule.h"

#include <string>

namespace {

// How the tribute part of a CST fills the columns. SplitColumns switches on it, and a kind that
// adds nothing to Isentas leaves its whole remainder to Outras.
enum class Kind { Taxed, Reduced, Exempt, AsGiven, Unknown };

Kind KindOf(std::string_view cst) {
  if (cst.size() < 2) return Kind::Unknown;
  // The size test above keeps this subtraction from wrapping: "060" gives "60", and a two-digit
  // "60" is read the same way.
  const std::string_view t = cst.substr(cst.size() - 2);
  for (const char c : cst)
    if (c < '0' || c > '9') return Kind::Unknown;
  if (t == "00" || t == "10") return Kind::Taxed;
  if (t == "20" || t == "70") return Kind::Reduced;
  if (t == "30" || t == "40" || t == "41") return Kind::Exempt;
  if (t == "50" || t == "51" || t == "60" || t == "90") return Kind::AsGiven;
  return Kind::Unknown;
}

}  // namespace

livro::EfdColumns SplitColumns(std::string_view cst, const livro::EfdAmounts& a,
                               livro::ReductionColumn reduction) {
  livro::EfdColumns c;
  c.Base = a.Base;
  c.Icms = a.Icms;
  switch (KindOf(cst)) {
    case Kind::Taxed:
      break;
    case Kind::Reduced:
      if (reduction == livro::ReductionColumn::Isentas) c.Isentas = a.ReducaoBase;
      break;
    case Kind::Exempt:
      c.Base = 0;
      c.Icms = 0;
      // With Operacao 1000, IcmsSt 100 and Ipi 50, Isentas takes 850 and the remainder below puts
      // 150 in Outras.
      c.Isentas = a.Operacao - a.IcmsSt - a.Ipi;
      break;
    case Kind::AsGiven:
      break;
    case Kind::Unknown:
      c.CstConhecido = false;
      break;
  }
  // Taken last, as the remainder after the switch has settled Base and Isentas; this is what makes
  // the row balance, even when the result is negative.
  c.Outras = a.Operacao - c.Base - c.Isentas;
  return c;
}

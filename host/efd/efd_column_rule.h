// The book's columns of an analytic record: base and tax, "Isentas ou Não Tributadas" and
// "Outras", chosen by the record's CST so that every row balances to its accounting value.
#pragma once

#include <cstdint>
#include <string_view>

namespace livro {

/// Where the value removed by a reduction of the base goes.
enum class ReductionColumn { Isentas, Outras };

/// The amounts of an analytic record that the rule reads, in cents.
struct EfdAmounts {
  std::int64_t Operacao = 0;     // VL_OPR
  std::int64_t Base = 0;         // VL_BC_ICMS
  std::int64_t Icms = 0;         // VL_ICMS
  std::int64_t IcmsSt = 0;       // VL_ICMS_ST
  std::int64_t Ipi = 0;          // VL_IPI
  std::int64_t ReducaoBase = 0;  // VL_RED_BC
};

/// The row's columns: Base + Isentas + Outras == Operacao always.
struct EfdColumns {
  std::int64_t Base = 0;
  std::int64_t Icms = 0;
  std::int64_t Isentas = 0;
  std::int64_t Outras = 0;
  bool CstConhecido =
      true;  // false: an empty or unknown CST, everything outside the base is Outras
};

}  // namespace livro

/// Applies the rule by the last two digits of `cst` (three digits: origin and tribute).
livro::EfdColumns SplitColumns(std::string_view cst, const livro::EfdAmounts& amounts,
                               livro::ReductionColumn reduction);

// The columns "Isentas ou Não Tributadas" and "Outras" by CST, and the balance of every row.
#include "host/efd/efd_column_rule.h"

#include <gtest/gtest.h>

namespace {

struct ColumnCase {
  const char* cst;
  livro::EfdAmounts in;  // operation, base, ICMS, ST, IPI, base reduction
  livro::ReductionColumn reduction;
  livro::EfdColumns out;  // base, ICMS, exempt, other, known CST
};

constexpr auto I = livro::ReductionColumn::Isentas;
constexpr auto O = livro::ReductionColumn::Outras;

TEST(EfdColumnRule, ByTheTributePartOfTheCst) {
  const ColumnCase cases[] = {
      // Taxed: the rest (IPI without credit, ST, expenses) under Outras.
      {"000", {110000, 100000, 17000, 0, 10000, 0}, I, {100000, 17000, 0, 10000, true}},
      {"010", {125000, 100000, 17000, 5000, 0, 0}, I, {100000, 17000, 0, 25000, true}},
      // Reduced base: the reduction under Isentas (or Outras, by the setting).
      {"020", {100000, 60000, 7200, 0, 0, 40000}, I, {60000, 7200, 40000, 0, true}},
      {"020", {100000, 60000, 7200, 0, 0, 40000}, O, {60000, 7200, 0, 40000, true}},
      {"170", {100000, 60000, 7200, 3000, 0, 40000}, I, {60000, 7200, 40000, 0, true}},
      // Exempt and not taxed: no base; the value less ST and IPI under Isentas.
      {"040", {80000, 0, 0, 0, 0, 0}, I, {0, 0, 80000, 0, true}},
      {"030", {90000, 0, 0, 5000, 1000, 0}, I, {0, 0, 84000, 6000, true}},
      {"241", {50000, 50000, 6000, 0, 0, 0}, I, {0, 0, 50000, 0, true}},
      // As given, everything outside the base under Outras.
      {"060", {150000, 0, 0, 0, 0, 0}, I, {0, 0, 0, 150000, true}},
      {"090", {70000, 50000, 6000, 0, 0, 0}, I, {50000, 6000, 0, 20000, true}},
      {"051", {70000, 0, 0, 0, 0, 0}, I, {0, 0, 0, 70000, true}},
      // Empty or unknown CST: the same rest rule, flagged.
      {"", {70000, 50000, 6000, 0, 0, 0}, I, {50000, 6000, 0, 20000, false}},
      {"101", {70000, 0, 0, 0, 0, 0}, I, {0, 0, 0, 70000, false}},
      {"0A0", {100, 0, 0, 0, 0, 0}, I, {0, 0, 0, 100, false}},
  };
  for (const ColumnCase& c : cases) {
    const livro::EfdColumns got = SplitColumns(c.cst, c.in, c.reduction);
    SCOPED_TRACE(std::string("CST ") + c.cst);
    EXPECT_EQ(got.Base, c.out.Base);
    EXPECT_EQ(got.Icms, c.out.Icms);
    EXPECT_EQ(got.Isentas, c.out.Isentas);
    EXPECT_EQ(got.Outras, c.out.Outras);
    EXPECT_EQ(got.CstConhecido, c.out.CstConhecido);
    EXPECT_EQ(got.Base + got.Isentas + got.Outras, c.in.Operacao);
  }
}

}  // namespace

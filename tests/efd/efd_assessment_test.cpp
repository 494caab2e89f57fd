// The summary of values from E110/E111 and the ICMS to collect from E116/E250.
#include "host/efd/efd_assessment.h"

#include <gtest/gtest.h>

namespace {

// Returns null when no line has the code, which the tests also use to prove a line absent. The
// pointer leads into the vector, so it is good only while that vector lives unchanged.
const livro::EfdSummaryLine* Find(const std::vector<livro::EfdSummaryLine>& lines, int codigo) {
  for (const livro::EfdSummaryLine& l : lines)
    if (l.Codigo == codigo) return &l;
  return nullptr;
}

TEST(EfdAssessment, OneLinePerFieldWithTheBooksCodesAndSums) {
  livro::EfdPeriod p;
  // 2 debits, 3/4 adjustments, 5 reversals, 6 credits, 7/8, 9, 10 previous balance, 11..14.
  const std::int64_t e110[16] = {0, 0, 1000, 10, 20, 30, 400, 40, 50, 60, 70, 0, 5, 7, 0, 0};
  // The index is the field's number in the record, so positions 0 and 1 hold no amounts.
  std::copy(std::begin(e110), std::end(e110), std::begin(p.E110));
  p.Faturamento = 99900;
  const auto lines = BuildSummary(p);
  // Adjustments are joined and totals added: 1102 is 10 + 20, 1104 is 1000 + 30 + 30 = 1060, 1204
  // is 400 + 90 + 60 = 550, and 1206 adds the previous balance of 70 for 620. The balance in 1301
  // is copied from field 11, not worked out: it stays 0 although 1060 less 620 is 440.
  const struct {
    int codigo;
    const char* seq;
    std::int64_t valor;
  } expected[] = {{1101, "1", 1000}, {1102, "2", 30},   {1103, "3", 30},    {1104, "4", 1060},
                  {1201, "5", 400},  {1202, "6", 90},   {1203, "7", 60},    {1204, "8", 550},
                  {1205, "9", 70},   {1206, "10", 620}, {1301, "11", 0},    {1302, "12", 5},
                  {1303, "13", 7},   {1304, "14", 0},   {1401, "15", 99900}};
  for (const auto& e : expected) {
    const livro::EfdSummaryLine* l = Find(lines, e.codigo);
    ASSERT_NE(l, nullptr) << e.codigo;
    // The fallbacks match no expected value, so a missing number fails the comparison instead of
    // being read from an empty optional.
    EXPECT_EQ(l->Seq.value_or("?"), e.seq) << e.codigo;
    EXPECT_EQ(l->Valor.value_or(-1), e.valor) << e.codigo;
  }
  // These codes are headings: they must be present but carry neither a sequence nor an amount.
  for (int title : {1100, 1200, 1300, 1400}) {
    const livro::EfdSummaryLine* l = Find(lines, title);
    ASSERT_NE(l, nullptr);
    EXPECT_FALSE(l->Seq.has_value());
    EXPECT_FALSE(l->Valor.has_value());
  }
  EXPECT_EQ(Find(lines, 1305), nullptr) << "no special debits line when they are zero";
  EXPECT_EQ(Find(lines, 1416), nullptr) << "the employees are not in the file";
}

TEST(EfdAssessment, AdjustmentsAndSpecialDebitsFollowTheirGroup) {
  livro::EfdPeriod p;
  p.E110[15] = 1700;
  // The fourth character of the code gives the kind, and with it the group. The line's code is the
  // group followed by the last four digits: RS000001 goes to 1102 and becomes 11020001, RS020003
  // goes to 1202 and becomes 12020003.
  p.Ajustes = {{"RS000001", "OUTRO DÉBITO", 2500},    {"RS020003", "CRÉDITO PRESUMIDO", 1500},
               {"RS000001", "OUTRO DÉBITO (2)", 100}, {"RS000009", "", 7},
               {"RS050005", "EXTEMPORÂNEO", 1700},    {"RSX00001", "malformado", 1}};
  const auto lines = BuildSummary(p);
  const livro::EfdSummaryLine* outro = Find(lines, 11020001);
  ASSERT_NE(outro, nullptr);
  EXPECT_EQ(outro->Classif, 1);
  EXPECT_EQ(*outro->Seq, "2.1");
  EXPECT_EQ(outro->Descricao, "RS000001 - OUTRO DÉBITO");
  // 2500 + 100, under the description that came first.
  EXPECT_EQ(*outro->Valor, 2600) << "the same code twice is summed";
  ASSERT_NE(Find(lines, 11020009), nullptr);
  EXPECT_EQ(*Find(lines, 11020009)->Seq, "2.2");
  // With an empty description the code stands alone, without the dash.
  EXPECT_EQ(Find(lines, 11020009)->Descricao, "RS000009");
  ASSERT_NE(Find(lines, 12020003), nullptr);
  EXPECT_EQ(Find(lines, 12020003)->Classif, 2);
  EXPECT_EQ(*Find(lines, 12020003)->Seq, "6.1");
  const livro::EfdSummaryLine* especiais = Find(lines, 1305);
  ASSERT_NE(especiais, nullptr);
  EXPECT_EQ(especiais->Classif, 3);
  EXPECT_EQ(*especiais->Valor, 1700);
  ASSERT_NE(Find(lines, 13050005), nullptr);
  EXPECT_EQ(*Find(lines, 13050005)->Seq, "13.1.1");
  // The answer is -1 for a third character that is not a digit, a kind of 6 and a code of seven
  // characters. The state's letters do not matter, as SC shows.
  EXPECT_EQ(AdjustmentKind("RSX00001"), -1);
  EXPECT_EQ(AdjustmentKind("RS060001"), -1);
  EXPECT_EQ(AdjustmentKind("RS04000"), -1);
  EXPECT_EQ(AdjustmentKind("SC030001"), 3);
}

TEST(EfdAssessment, SubstitutionJoinsTheRowOfItsDueDate) {
  // Each row holds its order, due date, own ICMS and substitution. The first call finds 45030 and
  // fills only St of that row; the second finds no row for 45040 and appends one with the next
  // order, 3, and no own ICMS.
  std::vector<livro::EfdToCollect> rows{{1, 45000, 10000, 0}, {2, 45030, 8500, 0}};
  AddSubstitution(rows, 45030, 3400);
  AddSubstitution(rows, 45040, 100);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[1].St, 3400);
  EXPECT_EQ(rows[1].Proprio, 8500);
  EXPECT_EQ(rows[2].Ordem, 3);
  EXPECT_EQ(rows[2].Proprio, 0);
  EXPECT_EQ(rows[2].St, 100);
}

}  // namespace

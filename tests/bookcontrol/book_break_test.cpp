// The month break: the book closes after the last period before a configured month.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "book_rig.h"

namespace bookcontrol_test {
namespace {

// Puts the book object straight into the state it has after one printed period and asks
// QuebraLivroNoMes whether the book ends there. The answer depends on the month list in the
// establishment's control row, on the final date of the period just printed and on the period
// under the cursor. The order of the set-up matters: the establishment fields and the periods must
// be in place, and the cursor must have moved on, before the call.
struct BreakCase {
  const char* Name;
  friend void PrintTo(const BreakCase& c, std::ostream* os) { *os << c.Name; }
  std::optional<std::string> Meses;  // INCLIVROMES of this establishment; none: no row
  int MesAtual;                      // month of the period just printed (2023)
  int MesSeguinte;                   // month of the next period; 0: it was the last
  bool Quebra;
  int DiaEncerramento = 0;  // activity ended on this day of the current month
};

class QuebraLivroNoMesTest : public ::testing::TestWithParam<BreakCase> {};

TEST_P(QuebraLivroNoMesTest, LooksAtTheMonthOfThePeriodThatFollows) {
  const BreakCase& c = GetParam();
  BookRig rig({}, {Estab(2, 5)});
  if (c.Meses) {
    rig.Db().AddControleLivro(2, 5, *c.Meses);
  }
  // Rows of other scopes that must not be read.
  rig.Db().AddEstab(2, 6);
  // Both foreign rows, one of another establishment and one of another TIPOLIVRO, list all twelve
  // months, so reading either would cause breaks in cases that expect none.
  rig.Db().AddControleLivro(2, 6, "1;2;3;4;5;6;7;8;9;10;11;12");
  rig.Db().Exec(
      "insert into CONTROLELIVRO (CODIGOEMPRESA, CODIGOESTAB, TIPOLIVRO, INCLIVROMES) values "
      "(2, 5, 2, '1;2;3;4;5;6;7;8;9;10;11;12');");
  TLivroTeste& l = rig.Livro();
  TkClientDataSet& lista = *rig.Report().EstablishmentList();
  // The fields read the current row of the list, so it has to stand on establishment 2/5.
  lista.First();
  l.fldCodigoEmpresa = &lista.FieldByName("CodigoEmpresa");
  l.fldCodigoEstab = &lista.FieldByName("CodigoEstab");
  l.cdsPeriodo = std::make_unique<TkClientDataSet>();
  l.cdsPeriodo->AddField("DATAINICIAL", TFieldType::ftDate);
  l.cdsPeriodo->AddField("DATAFINAL", TFieldType::ftDate);
  l.cdsPeriodo->CreateDataSet();
  const PeriodoTeste atual = Mes(2023, c.MesAtual);
  l.cdsPeriodo->AppendRecord({TVariant::Date(atual.Inicio), TVariant::Date(atual.Fim)});
  // Without this second record, the Next below takes the cursor to the end, as after the last
  // period.
  if (c.MesSeguinte != 0) {
    const PeriodoTeste seguinte = Mes(2023, c.MesSeguinte);
    l.cdsPeriodo->AppendRecord({TVariant::Date(seguinte.Inicio), TVariant::Date(seguinte.Fim)});
  }
  l.cdsPeriodo->First();
  // An activity that ended early shows as a final date before the period's own end, such as 15
  // July against 31 July.
  l.FPeriodoFinal =
      c.DiaEncerramento != 0 ? EncodeDate(2023, c.MesAtual, c.DiaEncerramento) : atual.Fim;
  l.cdsPeriodo->Next();
  EXPECT_EQ(l.QuebraLivroNoMes(), c.Quebra);
}

// A listed month begins a new book: with 1;7 the book closes between June and July, but not
// between July and August. Entries must match in full, so neither 10 nor 01 stands for January.
// After the last period no month follows, and the book closes only if the activity ended early and
// the current month is listed: 7 does it for 15 July, 8 does not.
INSTANTIATE_TEST_SUITE_P(
    Months, QuebraLivroNoMesTest,
    ::testing::Values(BreakCase{"DecemberBeforeJanuary", "1;7", 12, 1, true},
                      BreakCase{"JuneBeforeJuly", "1;7", 6, 7, true},
                      BreakCase{"JulyBeforeAugust", "1;7", 7, 8, false},
                      BreakCase{"JanuaryBeforeFebruary", "1;7", 1, 2, false},
                      BreakCase{"SeptemberBeforeOctober", "1;7;10", 9, 10, true},
                      BreakCase{"OctoberIsNotJanuary", "10", 12, 1, false},
                      BreakCase{"LeadingZeroNeverMatches", "01", 12, 1, false},
                      BreakCase{"LeadingZeroOfJuly", "1;07", 6, 7, false},
                      BreakCase{"NoValue", std::nullopt, 12, 1, false},
                      BreakCase{"EmptyValue", "", 12, 1, false},
                      BreakCase{"LastPeriod", "7", 7, 0, false},
                      BreakCase{"ActivityEndedInTheLastPeriod", "7", 7, 0, true, 15},
                      BreakCase{"ActivityEndedOtherMonth", "8", 7, 0, false, 15}),
    CaseName());

}  // namespace
}  // namespace bookcontrol_test

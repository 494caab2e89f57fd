// Period selection, the regime in force at each period's end and the coverage notes of the range.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/case_name.h"
#include "support/report_harness.h"

namespace livro_test {
namespace {

// Begins with the separator because TextoItemEmpresa supplies the establishment before it. It
// serves both as the tail of a full expected message and as a part to search for.
constexpr const char* kRegime = " : Regime de apuração diferente de SIMPLES.";

// Lists one start date per provider run, in call order. A two-pass run would list the periods
// twice, so the tests that use it leave the terms switched off.
std::vector<std::string> FiscoStarts(const ReportHarness& h) {
  std::vector<std::string> out;
  for (const ProviderRun& r : h.Providers.RunsOf(kProvFisco))
    out.push_back(r.Param("pDataInicial"));
  return out;
}

// Both dates belong to the gap: with a first period starting on 10/01, the gap at the head of the
// range is written as 01/01 to 09/01.
std::string NoAssessment(const EstablishmentRow& row, TDateTime from, TDateTime to) {
  return TextoItemEmpresa(row) +
         " : Não foi efetuada a apuração dos impostos estaduais no período (" + DateToStr(from) +
         " a " + DateToStr(to) + ")";
}

// Gives the tests an establishment whose option carries regime code 1 since 2020, so its periods
// print unless a test replaces the options. The range and the periods are left to each test.
class PeriodRun : public ::testing::Test {
 protected:
  void SetUp() override {
    h.SetEstablishments({row});
    h.Db.AddControleLivro(1, 1);
    h.Db.AddOpcao(1, 1, Dt(2020, 1, 1), 1);
  }
  ReportHarness h;
  // Kept beside the harness because the expected messages are built from the same row that the
  // report receives.
  EstablishmentRow row;
};

// The start date alone decides whether a period belongs to the range 01/02 to 01/04. The period
// 31/01 to 15/02 is left out although it reaches into February, and the one starting on 01/04 is
// taken although it ends on 30/04. Rows of another tax or another establishment must not add runs,
// even with a start date inside the range.
TEST_F(PeriodRun, SelectsPeriodsStartingInTheRangeOfIcmsInStartOrder) {
  h.SetRange(Dt(2024, 2, 1), Dt(2024, 4, 1));
  // Inserted out of order; the range bounds are both included.
  h.Db.AddPeriodo(1, 1, Dt(2024, 4, 1), Dt(2024, 4, 30));
  h.Db.AddPeriodo(1, 1, Dt(2024, 2, 1), Dt(2024, 2, 29));
  h.Db.AddPeriodo(1, 1, Dt(2024, 3, 1), Dt(2024, 3, 31));
  h.Db.AddPeriodo(1, 1, Dt(2024, 1, 31), Dt(2024, 2, 15));    // starts the day before
  h.Db.AddPeriodo(1, 1, Dt(2024, 3, 1), Dt(2024, 3, 31), 2);  // another tax
  h.Db.AddPeriodo(1, 1, Dt(2024, 2, 10), Dt(2024, 2, 20), 2);
  h.Db.AddPeriodo(1, 2, Dt(2024, 2, 1), Dt(2024, 2, 29));  // another establishment
  h.Run();
  EXPECT_EQ(FiscoStarts(h), (std::vector<std::string>{"01/02/2024", "01/03/2024", "01/04/2024"}));
  // The period of April ends after the range: it is printed whole.
  EXPECT_EQ(h.Providers.RunsOf(kProvFisco).back().Param("pDataFinal"), "30/04/2024");
}

struct RegimeCase {
  const char* Name;
  int Regime;  // -1: no option row at all
  bool Prints;
};

class RegimeCode : public ::testing::TestWithParam<RegimeCase> {};

// A refused period gives no provider run, no page and exactly one message. No gap note joins that
// message, because the period still counts as an assessment of January.
TEST_P(RegimeCode, OnlyCodes1And3Print) {
  const RegimeCase& c = GetParam();
  ReportHarness h;
  EstablishmentRow row;
  h.SetEstablishments({row});
  h.Db.AddControleLivro(1, 1);
  h.SetRange(Dt(2024, 1, 1), Dt(2024, 1, 31));
  h.Db.AddPeriodo(1, 1, Dt(2024, 1, 1), Dt(2024, 1, 31));
  // With -1 no option is written at all. The missing option is treated like a refused code and
  // gives the same message.
  if (c.Regime >= 0) h.Db.AddOpcao(1, 1, Dt(2023, 6, 1), c.Regime);
  h.Run();
  EXPECT_EQ(h.Providers.RunsOf(kProvFisco).size(), c.Prints ? 1u : 0u);
  EXPECT_EQ(h.Trace().empty(), !c.Prints);
  EXPECT_EQ(h.Messages(1), c.Prints ? std::vector<std::string>{}
                                    : std::vector<std::string>{TextoItemEmpresa(row) + kRegime});
}

INSTANTIATE_TEST_SUITE_P(Codes, RegimeCode,
                         ::testing::Values(RegimeCase{"One", 1, true}, RegimeCase{"Three", 3, true},
                                           RegimeCase{"Zero", 0, false},
                                           RegimeCase{"Two", 2, false},
                                           RegimeCase{"Nine", 9, false},
                                           RegimeCase{"NoOption", -1, false}),
                         CaseName());

// The last valid option dated on or before a period's end decides. January ends under code 1 and
// prints. February ends on 29/02, the very day code 2 starts, and is skipped. March is skipped
// too, because the option of 15/03 is ignored and code 2 still holds. April takes code 3 from
// 01/04 and prints; had the option of 20/04 been loaded, April would have been skipped.
TEST_F(PeriodRun, RegimeInForceAtEachPeriodsEndDecides) {
  // Removes the option written by SetUp, so that the ones added below are the only ones in the
  // table.
  h.Db.Exec("delete from OPCAOICMSRS;");
  // The range ends inside April: options after its end are never loaded, even though April's
  // period ends later.
  h.SetRange(Dt(2024, 1, 1), Dt(2024, 4, 15));
  for (int m = 1; m <= 4; ++m) {
    // The last day of month m is the day before the first of month m + 1: for m = 2, 01/03/2024
    // minus one day is 29/02/2024. The formula needs m below 12, since m + 1 must be a valid
    // month.
    h.Db.AddPeriodo(1, 1, Dt(2024, m, 1), IncDay(Dt(2024, m + 1, 1), -1));
  }
  h.Db.AddOpcao(1, 1, Dt(2023, 1, 1), 1);
  h.Db.AddOpcao(1, 1, Dt(2024, 2, 29), 2);       // on February's last day: governs February
  h.Db.AddOpcao(1, 1, Dt(2024, 3, 15), 1, "0");  // not flagged "1": ignored
  h.Db.AddOpcao(1, 1, Dt(2024, 4, 1), 3);        // April
  h.Db.AddOpcao(1, 1, Dt(2024, 4, 20), 2);       // after the range: never loaded
  h.Run();
  EXPECT_EQ(FiscoStarts(h), (std::vector<std::string>{"01/01/2024", "01/04/2024"}));
  EXPECT_EQ(h.MessagesWith(kRegime).size(), 2u);  // February and March
}

// The regime changes from 1 to 2 and back to 1, so a skipped period must not end the loop or carry
// its refusal over to March. The single expected message also shows that the skipped month is not
// reported as a gap.
TEST_F(PeriodRun, SkippedPeriodBetweenTwoPrintedOnesOnlyGivesItsMessage) {
  h.Db.Exec("delete from OPCAOICMSRS;");
  h.SetRange(Dt(2024, 1, 1), Dt(2024, 3, 31));
  h.Db.AddPeriodo(1, 1, Dt(2024, 1, 1), Dt(2024, 1, 31));
  h.Db.AddPeriodo(1, 1, Dt(2024, 2, 1), Dt(2024, 2, 29));
  h.Db.AddPeriodo(1, 1, Dt(2024, 3, 1), Dt(2024, 3, 31));
  h.Db.AddOpcao(1, 1, Dt(2023, 1, 1), 1);
  h.Db.AddOpcao(1, 1, Dt(2024, 2, 1), 2);
  h.Db.AddOpcao(1, 1, Dt(2024, 3, 1), 1);
  h.Run();
  EXPECT_EQ(FiscoStarts(h), (std::vector<std::string>{"01/01/2024", "01/03/2024"}));
  EXPECT_EQ(h.Messages(1), std::vector<std::string>{TextoItemEmpresa(row) + kRegime});
  // No page shows the skipped period.
  for (const TraceLine& l : OfSection(h.Trace(), 1)) {
    EXPECT_NE(l.Param("pDataPeriodoIni"), "01/02/2024");
  }
}

// The messages follow the calendar: the gap before the first period, the refused regime of
// February, then the gap after the last period. February is skipped but still covers its days, so
// the closing gap starts on 01/03 and not on 01/02.
TEST_F(PeriodRun, MessagesComeOnceInATwoPassRun) {
  FixtureTermsReport terms;
  h.Db.Exec("delete from OPCAOICMSRS;");
  h.SetParam("pImprimirTermos", "1");
  h.SetRange(Dt(2024, 1, 1), Dt(2024, 3, 31));
  h.Db.AddPeriodo(1, 1, Dt(2024, 1, 10), Dt(2024, 1, 31));
  h.Db.AddPeriodo(1, 1, Dt(2024, 2, 1), Dt(2024, 2, 29));
  h.Db.AddOpcao(1, 1, Dt(2023, 1, 1), 1);
  h.Db.AddOpcao(1, 1, Dt(2024, 2, 1), 2);
  h.Run();
  // Without lines of pass 2 this would be a one-pass run, and finding each message once would
  // prove nothing.
  ASSERT_FALSE(Select(h.Trace(), 2).empty());
  EXPECT_EQ(h.Messages(1), (std::vector<std::string>{
                               NoAssessment(row, Dt(2024, 1, 1), Dt(2024, 1, 9)),
                               TextoItemEmpresa(row) + kRegime,
                               NoAssessment(row, Dt(2024, 3, 1), Dt(2024, 3, 31)),
                           }));
}

// Gaps holds the expected notes in message order, with both bounds included. An empty EncerAtiv
// means that the activity has no end date.
struct CoverageCase {
  const char* Name;
  std::vector<std::pair<TDateTime, TDateTime>> Periods;
  std::optional<TDateTime> EncerAtiv;
  std::vector<std::pair<TDateTime, TDateTime>> Gaps;
};

class Coverage : public ::testing::TestWithParam<CoverageCase> {};

// Notes are given for the head and the tail of the range, not for a hole between two periods. The
// covered part ends at the last period's end or at the end of the activity, whichever is earlier:
// a period up to 31/03 with activity ending on 10/02 leaves 11/02 to 31/03.
TEST_P(Coverage, ReportsTheStretchesWithoutAssessment) {
  const CoverageCase& c = GetParam();
  ReportHarness h;
  EstablishmentRow row;
  row.DataEncerAtiv = c.EncerAtiv;
  h.SetEstablishments({row});
  h.Db.AddControleLivro(1, 1);
  h.Db.AddOpcao(1, 1, Dt(2020, 1, 1), 1);
  h.SetRange(Dt(2024, 1, 1), Dt(2024, 3, 31));
  for (const auto& [from, to] : c.Periods) h.Db.AddPeriodo(1, 1, from, to);
  h.Run();
  std::vector<std::string> expected;
  for (const auto& [from, to] : c.Gaps) expected.push_back(NoAssessment(row, from, to));
  EXPECT_EQ(h.Messages(1), expected);
}

// With no period at all the whole range comes out as one note, not as a head and a tail. BothEnds
// has only February and gives two notes, 01/01 to 31/01 and 01/03 to 31/03.
INSTANTIATE_TEST_SUITE_P(
    Ranges, Coverage,
    ::testing::Values(
        CoverageCase{"NoPeriod", {}, std::nullopt, {{Dt(2024, 1, 1), Dt(2024, 3, 31)}}},
        CoverageCase{"FullyCovered",
                     {{Dt(2024, 1, 1), Dt(2024, 1, 31)}, {Dt(2024, 2, 1), Dt(2024, 3, 31)}},
                     std::nullopt,
                     {}},
        CoverageCase{"StartsThreeDaysLate",
                     {{Dt(2024, 1, 4), Dt(2024, 3, 31)}},
                     std::nullopt,
                     {{Dt(2024, 1, 1), Dt(2024, 1, 3)}}},
        CoverageCase{"EndsEarly",
                     {{Dt(2024, 1, 1), Dt(2024, 2, 29)}},
                     std::nullopt,
                     {{Dt(2024, 3, 1), Dt(2024, 3, 31)}}},
        CoverageCase{"GapInsideIsNotReported",
                     {{Dt(2024, 1, 1), Dt(2024, 1, 31)}, {Dt(2024, 3, 1), Dt(2024, 3, 31)}},
                     std::nullopt,
                     {}},
        CoverageCase{"ActivityEndsInsideTheLastPeriod",
                     {{Dt(2024, 1, 1), Dt(2024, 3, 31)}},
                     Dt(2024, 2, 10),
                     {{Dt(2024, 2, 11), Dt(2024, 3, 31)}}},
        CoverageCase{"BothEnds",
                     {{Dt(2024, 2, 1), Dt(2024, 2, 29)}},
                     std::nullopt,
                     {{Dt(2024, 1, 1), Dt(2024, 1, 31)}, {Dt(2024, 3, 1), Dt(2024, 3, 31)}}}),
    CaseName());

// An unset date leaves that side of the activity open. Printed holds the dates shown in the page
// headers, which are cut to the activity, not the dates stored for the period.
struct ActivityCase {
  const char* Name;
  std::optional<TDateTime> InicioAtiv;
  std::optional<TDateTime> EncerAtiv;
  std::vector<std::string> Printed;  // "first a last" of every printed period, in order
  std::vector<std::pair<TDateTime, TDateTime>> Gaps;
};

class Activity : public ::testing::TestWithParam<ActivityCase> {};

// Periods of January to April 2024; those wholly outside the activity print nothing.
TEST_P(Activity, PrintsOnlyPeriodsInsideTheActivity) {
  const ActivityCase& c = GetParam();
  ReportHarness h;
  EstablishmentRow row;
  row.DataInicioAtiv = c.InicioAtiv;
  row.DataEncerAtiv = c.EncerAtiv;
  h.SetEstablishments({row});
  h.Db.AddControleLivro(1, 1);
  h.Db.AddOpcao(1, 1, Dt(2020, 1, 1), 1);
  h.SetRange(Dt(2024, 1, 1), Dt(2024, 4, 30));
  for (int m = 1; m <= 4; ++m)
    h.Db.AddPeriodo(1, 1, Dt(2024, m, 1), IncDay(Dt(2024, m + 1, 1), -1));
  h.Run();
  // Section 1 is printed on every page, so a period of several pages repeats its dates. Dropping
  // only neighbouring repeats keeps the order visible: a period that came back after another one
  // would be listed twice and fail.
  std::vector<std::string> printed;
  for (const TraceLine& l : OfSection(h.Trace(), 1)) {
    const std::string p = l.Param("pDataPeriodoIni") + " a " + l.Param("pDataPeriodoFim");
    if (printed.empty() || printed.back() != p) printed.push_back(p);
  }
  EXPECT_EQ(printed, c.Printed);
  // Counts provider runs as well as pages, so a period outside the activity may not be computed
  // and then left unprinted.
  EXPECT_EQ(FiscoStarts(h).size(), c.Printed.size());
  std::vector<std::string> expected;
  for (const auto& [from, to] : c.Gaps) expected.push_back(NoAssessment(row, from, to));
  EXPECT_EQ(h.Messages(1), expected);
}

// The two sides of the activity behave differently. An end on 10/02 cuts February's header to that
// day and reports 11/02 to 30/04 as one gap, although March and April have periods of their own. A
// start on 05/03 cuts March's header to begin on that day, but gives no note for the time before
// it.
INSTANTIATE_TEST_SUITE_P(
    Dates, Activity,
    ::testing::Values(ActivityCase{"EndsInFebruary",
                                   std::nullopt,
                                   Dt(2024, 2, 10),
                                   {"01/01/2024 a 31/01/2024", "01/02/2024 a 10/02/2024"},
                                   {{Dt(2024, 2, 11), Dt(2024, 4, 30)}}},
                      ActivityCase{"EndsOnTheLastDayOfJanuary",
                                   std::nullopt,
                                   Dt(2024, 1, 31),
                                   {"01/01/2024 a 31/01/2024"},
                                   {{Dt(2024, 2, 1), Dt(2024, 4, 30)}}},
                      ActivityCase{"StartsInMarch",
                                   Dt(2024, 3, 5),
                                   std::nullopt,
                                   {"05/03/2024 a 31/03/2024", "01/04/2024 a 30/04/2024"},
                                   {}},
                      ActivityCase{"StartsAndEndsInsideTheRange",
                                   Dt(2024, 2, 1),
                                   Dt(2024, 3, 15),
                                   {"01/02/2024 a 29/02/2024", "01/03/2024 a 15/03/2024"},
                                   {{Dt(2024, 3, 16), Dt(2024, 4, 30)}}}),
    CaseName());

// February is refused by code 0, yet its end, 29/02, is still taken as the end of the covered
// stretch. If only printed periods counted, a second message for 01/02 to 29/02 would appear.
TEST_F(PeriodRun, SkippedLastPeriodStillCountsAsCovered) {
  h.Db.Exec("delete from OPCAOICMSRS;");
  h.SetRange(Dt(2024, 1, 1), Dt(2024, 2, 29));
  h.Db.AddPeriodo(1, 1, Dt(2024, 1, 1), Dt(2024, 1, 31));
  h.Db.AddPeriodo(1, 1, Dt(2024, 2, 1), Dt(2024, 2, 29));
  h.Db.AddOpcao(1, 1, Dt(2023, 1, 1), 1);
  h.Db.AddOpcao(1, 1, Dt(2024, 2, 1), 0);
  h.Run();
  EXPECT_EQ(h.Messages(1), std::vector<std::string>{TextoItemEmpresa(row) + kRegime});
}

}  // namespace
}  // namespace livro_test

// Opening of the print run: empty list, confirmation of the numbering update, date and state
// checks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/base/exception.h"
#include "support/case_name.h"
#include "support/expect_throw.h"
#include "support/report_harness.h"

namespace livro_test {
namespace {

// The cancellation test compares this with the whole dialog text, so a change of wording or accent
// in the report has to be repeated here.
constexpr const char* kPergunta =
    "Deseja realmente atualizar a numeração dos livros e páginas no controle dos livros?";
// Expected behind the prefix "0|" when the user cancels, and searched for in the second-pass test,
// where no message may contain it.
constexpr const char* kCancelada = "A impressão foi cancelada pelo usuário.";

/// One establishment with one January period under the simplified regime.
void OnePeriod(ReportHarness& h) {
  h.SetEstablishments({EstablishmentRow{}});
  h.SetRange(Dt(2024, 1, 1), Dt(2024, 1, 31));
  h.Db.AddControleLivro(1, 1);
  h.Db.AddPeriodo(1, 1, Dt(2024, 1, 1), Dt(2024, 1, 31));
  h.Db.AddOpcao(1, 1, Dt(2020, 1, 1), 1);
}

// SetEstablishments is not called, so the list stays empty while the other parameters hold values
// that make other runs raise, ask or print terms. A run that looked at the dates or the update
// switch before the list would throw or open a dialog here.
TEST(PrintRunStart, EmptyEstablishmentListDoesNothingAtAll) {
  ReportHarness h;
  FixtureTermsReport terms;
  h.SetRange(Dt(2024, 1, 31), Dt(2024, 1, 1));  // reversed: not even checked
  h.SetParam("pAtualizarControleLivro", "1");
  h.SetParam("pImprimirTermos", "1");
  h.SetParam("pEstado", "??");
  h.Run();
  EXPECT_TRUE(h.UI.Dialogs().empty());
  EXPECT_TRUE(h.UI.Messages().empty());
  EXPECT_TRUE(h.UI.Progress().empty());
  EXPECT_TRUE(h.Report().Mensagens().empty());
  EXPECT_TRUE(h.Report().MessageColumns().empty());
  EXPECT_TRUE(h.Trace().empty());
  // No provider created means that the run returned before its set-up, not merely before its first
  // page.
  EXPECT_EQ(h.Providers.Created(kProvFisco), 0);
  EXPECT_TRUE(terms.Requested().empty());
}

TEST(PrintRunStart, SetsUpTheMessageListWithOneColumn) {
  ReportHarness h;
  OnePeriod(h);
  h.Run();
  EXPECT_EQ(h.Report().MessageColumns(), std::vector<std::string>{"Mensagem"});
}

// Terms turns the run into two passes. Reversed swaps the dates.
struct CancelCase {
  const char* Name;
  bool Terms;
  bool Reversed;
};

class Cancellation : public ::testing::TestWithParam<CancelCase> {};

// A cancelled run ends without an exception. The ReversedDates case also fixes the order: if the
// dates were checked before the question, 31/01 to 01/01 would raise and EXPECT_NO_THROW would
// fail.
TEST_P(Cancellation, AsksOnceReportsOnceAndPrintsNothing) {
  const CancelCase& c = GetParam();
  ReportHarness h;
  FixtureTermsReport terms;
  OnePeriod(h);
  // Has to follow OnePeriod, which sets the valid January range and would overwrite the reversed
  // one.
  if (c.Reversed) h.SetRange(Dt(2024, 1, 31), Dt(2024, 1, 1));
  h.SetParam("pAtualizarControleLivro", "1");
  h.SetParam("pImprimirTermos", c.Terms ? "1" : "0");
  h.UI.SetDefaultAnswer(1);  // "Não", in every dialog
  EXPECT_NO_THROW(h.Run());
  ASSERT_EQ(h.UI.Dialogs().size(), 1u);
  const FakeHostUI::Dialog& d = h.UI.Dialogs()[0];
  EXPECT_EQ(d.Text, kPergunta);
  EXPECT_EQ(d.Type, mtConfirmation);
  // The order of the captions gives the answer indexes used in these tests: 0 is "Sim" and 1 is
  // "Não".
  EXPECT_EQ(d.Captions, (std::vector<std::string>{"Sim", "Não"}));
  // The whole list is compared, so a repeated cancellation message, for instance from a second
  // pass, would fail the test.
  EXPECT_EQ(h.AllMessages(), std::vector<std::string>{std::string("0|") + kCancelada});
  EXPECT_EQ(h.Report().MessageColumns(), std::vector<std::string>{"Mensagem"});
  EXPECT_TRUE(h.Trace().empty());
  EXPECT_EQ(h.Providers.Created(kProvFisco), 0);
  EXPECT_TRUE(terms.Requested().empty());
  EXPECT_EQ(h.Db.CountOf("select count(*) from CONTROLELIVROPERIODO"), 0);
}

INSTANTIATE_TEST_SUITE_P(Runs, Cancellation,
                         ::testing::Values(CancelCase{"OnePass", false, false},
                                           CancelCase{"TwoPasses", true, false},
                                           CancelCase{"ReversedDates", false, true}),
                         CaseName());

// Counterpart of the ReversedDates case above: same dates, but answer 0. The date check therefore
// comes after the answer and before any provider is created.
TEST(Confirmation, SimWithReversedDatesRaisesAfterTheDialog) {
  ReportHarness h;
  OnePeriod(h);
  h.SetRange(Dt(2024, 1, 31), Dt(2024, 1, 1));
  h.SetParam("pAtualizarControleLivro", "1");
  h.UI.Answer(0);
  EXPECT_THROW_MSG(h.Run(), Exception, "A data inicial deve ser menor que a data final!");
  EXPECT_EQ(h.UI.Dialogs().size(), 1u);
  EXPECT_TRUE(h.Trace().empty());
  EXPECT_EQ(h.Providers.Created(kProvFisco), 0);
}

// The update switch is not set, so no question stands before the date check. The range is reversed
// by a single day, 01/02 to 31/01.
TEST(Confirmation, ReversedDatesWithoutUpdateRaiseWithoutDialog) {
  ReportHarness h;
  OnePeriod(h);
  h.SetRange(Dt(2024, 2, 1), Dt(2024, 1, 31));
  EXPECT_THROW(h.Run(), Exception);
  EXPECT_TRUE(h.UI.Dialogs().empty());
}

// Only an initial date after the final one is refused. The one-day range 01/01 to 01/01 still
// selects the January period, because that period starts on 01/01, so the provider runs once.
TEST(Confirmation, EqualDatesAreAccepted) {
  ReportHarness h;
  OnePeriod(h);
  h.SetRange(Dt(2024, 1, 1), Dt(2024, 1, 1));
  EXPECT_NO_THROW(h.Run());
  EXPECT_EQ(h.Providers.RunsOf(kProvFisco).size(), 1u);
}

struct SwitchCase {
  const char* Text;
  bool Asks;
};

class UpdateSwitch : public ::testing::TestWithParam<SwitchCase> {};

// The text "2" is a number but not 1, and "sim" is no number at all. Both leave the switch off,
// and neither may raise, since Run is called unguarded.
TEST_P(UpdateSwitch, OnlyTheInteger1AsksForConfirmation) {
  ReportHarness h;
  OnePeriod(h);
  h.SetParam("pAtualizarControleLivro", GetParam().Text);
  h.Run();
  EXPECT_EQ(h.UI.Dialogs().size(), GetParam().Asks ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Texts, UpdateSwitch,
                         ::testing::Values(SwitchCase{"1", true}, SwitchCase{"0", false},
                                           SwitchCase{"2", false}, SwitchCase{"sim", false},
                                           SwitchCase{"", false}));

// The first dialog is answered "Sim" and a further one would get "Não", so asking again in pass 2
// would leave the cancellation message behind. The lines of pass 2 in the trace prove that the
// second pass took place.
TEST(Confirmation, SecondPassAsksNothingAndChecksNothing) {
  ReportHarness h;
  FixtureTermsReport terms;
  OnePeriod(h);
  h.SetParam("pAtualizarControleLivro", "1");
  h.SetParam("pImprimirTermos", "1");
  h.UI.Answer(0);
  h.UI.SetDefaultAnswer(1);  // a second dialog would cancel
  h.Run();
  EXPECT_EQ(h.UI.Dialogs().size(), 1u);
  EXPECT_FALSE(Select(h.Trace(), 2).empty());
  EXPECT_TRUE(h.MessagesWith(kCancelada).empty());
}

class InvalidState : public ::testing::TestWithParam<const char*> {};

TEST_P(InvalidState, RaisesBeforeAnythingIsPrinted) {
  ReportHarness h;
  OnePeriod(h);
  h.SetParam("pEstado", GetParam());
  try {
    h.Run();
    FAIL() << "no exception";
  } catch (const Exception& e) {
    // Only the parameter's name is required in the message, so the rest of the wording may change
    // freely.
    EXPECT_NE(e.Message().find("pEstado"), std::string::npos) << e.Message();
  }
  EXPECT_TRUE(h.Trace().empty());
  EXPECT_EQ(h.Providers.Created(kProvFisco), 0);
}

// "SC" is well formed but refused, because no test data registers it here; the next test registers
// it and the run accepts it. The longer texts matter because the state selects the regime table,
// so text that is not a known state must stop the run before that table is read.
INSTANTIATE_TEST_SUITE_P(Texts, InvalidState,
                         ::testing::Values("rs", "R1", "RSX", "", "SC", "RS where 1=1 --", "R\"S"));

TEST(StateCheck, AnotherRegisteredStateReadsItsOwnRegimeTable) {
  ReportHarness h;
  // Registering the state makes "SC" acceptable as pEstado. Its option table must also exist
  // before AddOpcao can write to it.
  h.Db.AddEstado("SC", "Santa Catarina");
  h.Db.CreateOpcaoTable("SC");
  h.SetEstablishments({EstablishmentRow{}});
  h.SetRange(Dt(2024, 1, 1), Dt(2024, 1, 31));
  h.SetParam("pEstado", "SC");
  h.Db.AddPeriodo(1, 1, Dt(2024, 1, 1), Dt(2024, 1, 31));
  // Code 3 prints and code 2 does not, so reading the wrong table would give no provider run and a
  // "Regime" message.
  h.Db.AddOpcao(1, 1, Dt(2020, 1, 1), 3, "1", 1, "SC");
  h.Db.AddOpcao(1, 1, Dt(2020, 1, 1), 2);  // the RS table is not read
  h.Run();
  EXPECT_EQ(h.Providers.RunsOf(kProvFisco).size(), 1u);
  EXPECT_TRUE(h.MessagesWith("Regime").empty());
}

struct LayoutCase {
  const char* Name;
  LayoutKind Kind;
  const char* ReportFor;
  const char* TermsClass;
};

class TermsClass : public ::testing::TestWithParam<LayoutCase> {};

// One request is expected although the run has two passes: the sub-report is obtained once and
// kept for the second pass.
TEST_P(TermsClass, FollowsThePrintModel) {
  const LayoutCase& c = GetParam();
  ReportHarness h(c.Kind);
  FixtureTermsReport terms;
  OnePeriod(h);
  h.SetParam("ReportFor", c.ReportFor);
  h.SetParam("pImprimirTermos", "1");
  h.Run();
  EXPECT_EQ(terms.Requested(), std::vector<std::string>{c.TermsClass});
  EXPECT_FALSE(terms.Prints().empty());
  EXPECT_FALSE(Select(h.Trace(), 2).empty());
}

// Model "1" gives the graphic class. The other texts tried, including the unknown "7" and the
// non-numeric "x", fall back to the text class.
INSTANTIATE_TEST_SUITE_P(
    Models, TermsClass,
    ::testing::Values(LayoutCase{"Graphic", LayoutKind::Graphic, "1", kTermsGraphic},
                      LayoutCase{"Text", LayoutKind::Text, "2", kTermsText},
                      LayoutCase{"OtherModel", LayoutKind::Text, "7", kTermsText},
                      LayoutCase{"NotANumber", LayoutKind::Text, "x", kTermsText}),
    CaseName());

// Without terms there is no second pass, so the trace has no line for pass 2. A new harness per
// text keeps one run's trace out of the next.
TEST(TermsSwitch, OnlyTheInteger1PrintsTerms) {
  for (const char* text : {"0", "2", "sim", ""}) {
    ReportHarness h;
    FixtureTermsReport terms;
    OnePeriod(h);
    h.SetParam("pImprimirTermos", text);
    h.Run();
    EXPECT_TRUE(terms.Requested().empty()) << text;
    EXPECT_TRUE(Select(h.Trace(), 2).empty()) << text;
  }
}

}  // namespace
}  // namespace livro_test

// What a pass creates is released at its end: after a one-pass run, after the second pass, and
// when an exception passes; what the second pass needs survives the first.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "host/base/exception.h"
#include "report/livro_apuracao_icms_rs_simples.h"
#include "support/case_name.h"
#include "support/expect_throw.h"
#include "support/open_report.h"
#include "support/report_harness.h"

namespace livro_test {
namespace {

/// What the report object holds, read through the open rig.
using InspectedReport = TLivroAberto;

// Tests the report's members one by one, so an object added to the report must be added here too;
// otherwise the release tests would not notice that it is kept.
bool NothingHeld(const InspectedReport& r) {
  return !r.FDMFisco && !r.FDMObs && !r.FDMSubstTrib && !r.FDMDifalFCP && !r.FDMICMSRSSimples &&
         !r.FStrLista && !r.FDMRepAE && !r.cdsConfigLivro && !r.FDMControleLivro && !r.cdsPeriodo &&
         !r.curOpcaoICMS && !r.curEstado && r.FMapPeriodo == nullptr && r.cdsResumo == nullptr &&
         r.cdsICMS == nullptr && r.cdsFator == nullptr && r.cdsCFOP == nullptr &&
         r.cdsDetalhe == nullptr && r.cdsObs == nullptr && r.cdsSubstTrib == nullptr;
}
// True only when all six are present, so losing a single provider between the passes is enough to
// fail the two-pass test.
bool ProvidersHeld(const InspectedReport& r) {
  return r.FDMFisco && r.FDMObs && r.FDMSubstTrib && r.FDMDifalFCP && r.FDMICMSRSSimples &&
         r.FStrLista;
}
// Leaves out curEstado, which is opened only when the figures call for the state table; a plain
// run would fail if it were required.
bool PassObjectsHeld(const InspectedReport& r) {
  return r.FDMControleLivro && r.cdsPeriodo && r.curOpcaoICMS;
}
// Not the opposite of PassObjectsHeld: one leftover object is enough to make it true, which is
// what a check for complete release needs.
bool AnyPassObjectHeld(const InspectedReport& r) {
  return r.FDMControleLivro || r.cdsPeriodo || r.curOpcaoICMS || r.curEstado;
}
bool StatesHeld(const InspectedReport& r) {
  return r.curEstado != nullptr;
}
bool ConfigLivroHeld(const InspectedReport& r) {
  return r.cdsConfigLivro != nullptr;
}
bool TermsHeld(const InspectedReport& r) {
  return r.FDMRepAE != nullptr;
}

class Release : public ::testing::Test {
 protected:
  // Two periods make the provider run twice in each pass. The run numbers in the failure cases and
  // the count of 4 below depend on this.
  void SetUp() override {
    h.SetEstablishments({EstablishmentRow{}});
    h.SetRange(Dt(2024, 1, 1), Dt(2024, 2, 29));
    h.Db.AddControleLivro(1, 1);
    h.Db.AddOpcao(1, 1, Dt(2020, 1, 1), 1);
    h.Db.AddPeriodo(1, 1, Dt(2024, 1, 1), Dt(2024, 1, 31));
    h.Db.AddPeriodo(1, 1, Dt(2024, 2, 1), Dt(2024, 2, 29));
  }
  /// Runs the report class through the engine's passes; `pass` is called at every pass start.
  void RunInspected(const std::function<void(int pass)>& atPassStart = {}) {
    // Kept in a member so that the tests can still look into the report after the run has ended or
    // thrown.
    report = std::make_unique<InspectedReport>(h.Report());
    int pass = 0;
    h.Report().Execute([&] {
      ++pass;
      // Called before ImprimirInterno, so at pass 2 the callback sees exactly what the first pass
      // left behind.
      if (atPassStart) atPassStart(pass);
      report->ImprimirInterno();
    });
    // Reached only when Execute returns; after an exception passes keeps its 0.
    passes = pass;
  }
  ReportHarness h;
  FixtureTermsReport terms;
  // Declared after the harness, so it is destroyed first, while the engine report it was built on
  // still exists.
  std::unique_ptr<InspectedReport> report;
  int passes = 0;
};

TEST_F(Release, OnePassRunReleasesEverything) {
  bool heldWhileRunning = false;
  // The hook runs in the middle of a pass and shows that the objects did exist; without it,
  // NothingHeld at the end could hold for a run that created nothing.
  h.Providers.OnRun(kProvFisco, [&](FixtureProvider&) {
    heldWhileRunning = ProvidersHeld(*report) && PassObjectsHeld(*report);
  });
  RunInspected();
  EXPECT_EQ(passes, 1);
  EXPECT_TRUE(heldWhileRunning);
  EXPECT_TRUE(NothingHeld(*report));
  EXPECT_EQ(h.Providers.Alive(), 0);
}

TEST_F(Release, FirstPassKeepsWhatTheSecondNeedsAndTheSecondReleasesIt) {
  h.SetParam("pImprimirTermos", "1");
  // Substitution figures of another state make the pass open the state table.
  h.Db.AddEstado("SC", "Santa Catarina");
  h.Providers.OnRun(kProvSubstTrib, [](FixtureProvider& p) {
    p.ListaUF().Add("SC");
    p.DataSet("cdsDados").AppendRecord({"SC", "ICMS retido", 10.0});
  });
  bool statesOpened = false;
  // Collects with "or" because the hook is called for several periods and one sighting of the open
  // state table is enough.
  h.Providers.OnRun(kProvDifalFCP,
                    [&](FixtureProvider&) { statesOpened = statesOpened || StatesHeld(*report); });
  bool keptForSecond = false;
  bool passObjectsGone = false;
  RunInspected([&](int pass) {
    if (pass == 2) {
      keptForSecond = ProvidersHeld(*report) && ConfigLivroHeld(*report) && TermsHeld(*report);
      passObjectsGone = !AnyPassObjectHeld(*report);
      EXPECT_TRUE(statesOpened);
    }
  });
  EXPECT_EQ(passes, 2);
  EXPECT_TRUE(keptForSecond);
  EXPECT_TRUE(passObjectsGone);
  EXPECT_TRUE(NothingHeld(*report));
  EXPECT_EQ(h.Providers.Alive(), 0);
  EXPECT_EQ(terms.Alive(), 0);
  // The providers of the first pass were reused: one of each class.
  EXPECT_EQ(h.Providers.Created(kProvFisco), 1);
  // Two periods in two passes give four runs, all served by the single instance created.
  EXPECT_EQ(h.Providers.RunsOf(kProvFisco).size(), 4u);
}

// FailingRun counts provider runs across the passes: 1 and 2 belong to the first pass, and 3 is
// the first period of the second.
struct FailCase {
  const char* Name;
  bool Terms;
  int FailingRun;
};

// Release already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class ReleaseOnFailure : public Release, public ::testing::WithParamInterface<FailCase> {};

TEST_P(ReleaseOnFailure, ReleasesEverythingWhenAnExceptionPasses) {
  h.SetParam("pImprimirTermos", GetParam().Terms ? "1" : "0");
  h.Providers.FailOnRun(kProvFisco, GetParam().FailingRun, "falha");
  EXPECT_THROW(RunInspected(), Exception);
  EXPECT_TRUE(NothingHeld(*report));
  // The handlers sit on the engine's report and not on the inspected one, so they have to be
  // cleared separately from the objects above.
  EXPECT_FALSE(h.Report().OnBeforeSection);
  EXPECT_FALSE(h.Report().OnAfterSection);
  EXPECT_FALSE(h.Report().OnAfterPage);
  EXPECT_EQ(h.Providers.Alive(), 0);
  EXPECT_EQ(terms.Alive(), 0);
}

INSTANTIATE_TEST_SUITE_P(Runs, ReleaseOnFailure,
                         ::testing::Values(FailCase{"OnePass", false, 2},
                                           FailCase{"FirstOfTwoPasses", true, 2},
                                           FailCase{"SecondOfTwoPasses", true, 3}),
                         CaseName());

// The failure comes while the providers are being created. One kProvSubstTrib already exists by
// then, so zero alive at the end proves a release and not an empty start.
TEST_F(Release, AProviderThatCannotBeCreatedEndsTheRunAndFreesTheOthers) {
  h.Providers.FailOnCreate(kProvDifalFCP, "Classe TkFisDPGerarDIFALFCP não registrada");
  EXPECT_THROW_MSG(RunInspected(), Exception, "Classe TkFisDPGerarDIFALFCP não registrada");
  EXPECT_EQ(h.Providers.Created(kProvSubstTrib), 1);
  EXPECT_EQ(h.Providers.Alive(), 0);
  EXPECT_TRUE(NothingHeld(*report));
  EXPECT_FALSE(h.Report().OnBeforeSection);
  EXPECT_FALSE(h.Report().OnAfterSection);
  EXPECT_FALSE(h.Report().OnAfterPage);
  EXPECT_TRUE(h.Trace().empty());
}

// The failure to create the terms is shown to the user instead of being raised. Four provider runs
// show that both periods were still processed in both passes, and the single message that the
// second pass did not report the failure again.
TEST_F(Release, TermsThatCannotBeCreatedAreShownOnceAndTheRunGoesOn) {
  FixtureTermsReport failing("Sub-relatório de termos indisponível");
  h.SetParam("pImprimirTermos", "1");
  RunInspected();
  EXPECT_EQ(h.UI.Messages(), std::vector<std::string>{"Sub-relatório de termos indisponível"});
  EXPECT_TRUE(failing.Prints().empty());
  EXPECT_EQ(h.Providers.RunsOf(kProvFisco).size(), 4u);
  EXPECT_TRUE(NothingHeld(*report));
}

}  // namespace
}  // namespace livro_test

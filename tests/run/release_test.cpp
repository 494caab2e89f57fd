// What a pass creates is released at its end: after a one-pass run, after the second pass, and
// when an exception passes; what the second pass needs survives the first.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "host/base/exception.h"
#include "report/livro_apuracao_icms_rs_simples.h"
#include "support/case_name.h"
#include "support/expect_throw.h"
#include "support/report_harness.h"

namespace livro_test {
namespace {

/// The report class with its state readable, run through the engine without Imprimir.
class InspectedReport : public TkFisORLivroApuracaoICMSRSSimples {
 public:
  using TkFisORLivroApuracaoICMSRSSimples::TkFisORLivroApuracaoICMSRSSimples;

  bool NothingHeld() const {
    return !FDMFisco && !FDMObs && !FDMSubstTrib && !FDMDifalFCP && !FDMICMSRSSimples &&
           !FStrLista && !FDMRepAE && !cdsConfigLivro && !FDMControleLivro && !cdsPeriodo &&
           !curOpcaoICMS && !curEstado && FMapPeriodo == nullptr && cdsResumo == nullptr &&
           cdsICMS == nullptr && cdsFator == nullptr && cdsCFOP == nullptr &&
           cdsDetalhe == nullptr && cdsObs == nullptr && cdsSubstTrib == nullptr;
  }
  bool ProvidersHeld() const {
    return FDMFisco && FDMObs && FDMSubstTrib && FDMDifalFCP && FDMICMSRSSimples && FStrLista;
  }
  bool PassObjectsHeld() const { return FDMControleLivro && cdsPeriodo && curOpcaoICMS; }
  bool AnyPassObjectHeld() const {
    return FDMControleLivro || cdsPeriodo || curOpcaoICMS || curEstado;
  }
  bool StatesHeld() const { return curEstado != nullptr; }
  bool ConfigLivroHeld() const { return cdsConfigLivro != nullptr; }
  bool TermsHeld() const { return FDMRepAE != nullptr; }
};

class Release : public ::testing::Test {
 protected:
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
    report = std::make_unique<InspectedReport>(h.Report());
    int pass = 0;
    h.Report().Execute([&] {
      ++pass;
      if (atPassStart) atPassStart(pass);
      report->ImprimirInterno();
    });
    passes = pass;
  }
  ReportHarness h;
  FixtureTermsReport terms;
  std::unique_ptr<InspectedReport> report;
  int passes = 0;
};

TEST_F(Release, OnePassRunReleasesEverything) {
  bool heldWhileRunning = false;
  h.Providers.OnRun(kProvFisco, [&](FixtureProvider&) {
    heldWhileRunning = report->ProvidersHeld() && report->PassObjectsHeld();
  });
  RunInspected();
  EXPECT_EQ(passes, 1);
  EXPECT_TRUE(heldWhileRunning);
  EXPECT_TRUE(report->NothingHeld());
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
  h.Providers.OnRun(kProvDifalFCP,
                    [&](FixtureProvider&) { statesOpened = statesOpened || report->StatesHeld(); });
  bool keptForSecond = false;
  bool passObjectsGone = false;
  RunInspected([&](int pass) {
    if (pass == 2) {
      keptForSecond = report->ProvidersHeld() && report->ConfigLivroHeld() && report->TermsHeld();
      passObjectsGone = !report->AnyPassObjectHeld();
      EXPECT_TRUE(statesOpened);
    }
  });
  EXPECT_EQ(passes, 2);
  EXPECT_TRUE(keptForSecond);
  EXPECT_TRUE(passObjectsGone);
  EXPECT_TRUE(report->NothingHeld());
  EXPECT_EQ(h.Providers.Alive(), 0);
  EXPECT_EQ(terms.Alive(), 0);
  // The providers of the first pass were reused: one of each class.
  EXPECT_EQ(h.Providers.Created(kProvFisco), 1);
  EXPECT_EQ(h.Providers.RunsOf(kProvFisco).size(), 4u);
}

struct FailCase {
  const char* Name;
  bool Terms;
  int FailingRun;
};

class ReleaseOnFailure : public Release, public ::testing::WithParamInterface<FailCase> {};

TEST_P(ReleaseOnFailure, ReleasesEverythingWhenAnExceptionPasses) {
  h.SetParam("pImprimirTermos", GetParam().Terms ? "1" : "0");
  h.Providers.FailOnRun(kProvFisco, GetParam().FailingRun, "falha");
  EXPECT_THROW(RunInspected(), Exception);
  EXPECT_TRUE(report->NothingHeld());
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

TEST_F(Release, AProviderThatCannotBeCreatedEndsTheRunAndFreesTheOthers) {
  h.Providers.FailOnCreate(kProvDifalFCP, "Classe TkFisDPGerarDIFALFCP não registrada");
  EXPECT_THROW_MSG(RunInspected(), Exception, "Classe TkFisDPGerarDIFALFCP não registrada");
  EXPECT_EQ(h.Providers.Created(kProvSubstTrib), 1);
  EXPECT_EQ(h.Providers.Alive(), 0);
  EXPECT_TRUE(report->NothingHeld());
  EXPECT_FALSE(h.Report().OnBeforeSection);
  EXPECT_FALSE(h.Report().OnAfterSection);
  EXPECT_FALSE(h.Report().OnAfterPage);
  EXPECT_TRUE(h.Trace().empty());
}

TEST_F(Release, TermsThatCannotBeCreatedAreShownOnceAndTheRunGoesOn) {
  FixtureTermsReport failing("Sub-relatório de termos indisponível");
  h.SetParam("pImprimirTermos", "1");
  RunInspected();
  EXPECT_EQ(h.UI.Messages(), std::vector<std::string>{"Sub-relatório de termos indisponível"});
  EXPECT_TRUE(failing.Prints().empty());
  EXPECT_EQ(h.Providers.RunsOf(kProvFisco).size(), 4u);
  EXPECT_TRUE(report->NothingHeld());
}

}  // namespace
}  // namespace livro_test

// The module prints the sample database's book with the real providers.
#include <gtest/gtest.h>

#include <algorithm>

#include "host/fiscal/assessment_provider.h"
#include "host/fiscal/difal_fcp_provider.h"
#include "host/fiscal/entries_provider.h"
#include "host/fiscal/observations_provider.h"
#include "host/fiscal/substitution_provider.h"
#include "provider_database.h"
#include "support/report_harness.h"

namespace {

using livro_test::Dt;
using livro_test::EstablishmentRow;
using livro_test::TraceLine;

// Prints the sample database's book once and checks counts of printed sections and messages
// against figures worked out by hand. SampleBookRun registers the real providers, loads the
// sample, sets the establishments and the date range, runs the harness and copies its trace.
// SampleBookTest keeps that run in a static pointer, so the tests only search its result and must
// not change it. RealProvider pairs a module's class name with a factory that makes the module,
// and these pairs must be in place before the harness runs.
template <class T>
std::unique_ptr<livro::DMClassOverride> RealProvider() {
  return std::make_unique<livro::DMClassOverride>(
      T::kClassName, [] { return std::unique_ptr<TkDataModule>(std::make_unique<T>()); });
}

/// One print of the sample's four establishments for 2020 (text layout, no terms), with the
/// harness's fixture providers replaced by the real ones; shared by the tests of the suite.
struct SampleBookRun {
  SampleBookRun() : harness(livro_test::LayoutKind::Text) {
    // The vector is declared after the harness, so the overrides are built after it and destroyed
    // before it.
    real.push_back(RealProvider<TkFisDPListarLctoFisFisco>());
    real.push_back(RealProvider<TkGemDPListarControleLivroObs>());
    real.push_back(RealProvider<TkFisDPGerarSubTribut>());
    real.push_back(RealProvider<TkFisDPGerarDIFALFCP>());
    real.push_back(RealProvider<TkFisDPGerarICMSRSSimples>());
    // ESTADO is emptied first, so that the sample script starts from a table without the rows the
    // harness put there.
    harness.Db.Exec("DELETE FROM ESTADO");
    harness.Db.Exec(ReadSourceFile("sample/sample.sql"));
    // The second establishment closes on 15/08/2020, inside the printed year, so it has only eight
    // periods, January to August.
    harness.SetEstablishments({
        {1, 1, "MATRIZ", 1, "12345678000195", "0960012346", Dt(2015, 3, 1), Dt(2099, 12, 31)},
        {1, 2, "CAXIAS", 1, "12345678000276", "0290045673", Dt(2016, 1, 4), Dt(2020, 8, 15)},
        {1, 3, "PELOTAS", 1, "12345678000357", "0930023455", Dt(2019, 6, 3), Dt(2099, 12, 31)},
        {2, 1, "SERRANA", 1, "98765432000198", "0100098762", Dt(2010, 2, 1), Dt(2099, 12, 31)},
    });
    harness.SetRange(Dt(2020, 1, 1), Dt(2020, 12, 31));
    harness.Run();
    // The trace is read after Run and kept as a copy, which the counting helpers then search.
    trace = harness.Trace();
  }
  livro_test::ReportHarness harness;
  std::vector<std::unique_ptr<livro::DMClassOverride>> real;
  std::vector<TraceLine> trace;
};

class SampleBookTest : public ::testing::Test {
 protected:
  // GoogleTest calls this once before the first test of the suite, so the whole book is printed a
  // single time however many tests read it.
  static void SetUpTestSuite() { run_ = std::make_unique<SampleBookRun>(); }
  // Frees the run when the suite ends instead of leaving it to the destruction of static objects
  // at exit.
  static void TearDownTestSuite() { run_.reset(); }

  /// Printed sections whose parameter `name` contains `part`.
  static int CountWith(const std::string& name, const std::string& part) {
    const auto& trace = run_->trace;
    return static_cast<int>(std::count_if(trace.begin(), trace.end(), [&](const TraceLine& l) {
      // A substring match: an empty `part` would count every printed section.
      return l.Param(name).find(part) != std::string::npos;
    }));
  }
  /// Printed sections whose parameter `name` is `text`.
  static int CountExact(const std::string& name, const std::string& text) {
    const auto& trace = run_->trace;
    return static_cast<int>(std::count_if(
        trace.begin(), trace.end(), [&](const TraceLine& l) { return l.Param(name) == text; }));
  }
  static std::size_t MessagesWith(const std::string& part) {
    return run_->harness.MessagesWith(part).size();
  }

  static std::unique_ptr<SampleBookRun> run_;
};

// Null until SetUpTestSuite has run, so the helpers may only be called from inside a test.
std::unique_ptr<SampleBookRun> SampleBookTest::run_;

TEST_F(SampleBookTest, TheNotesShowTheSkippedAndMissingPeriodsAndTheMissingNumbering) {
  EXPECT_EQ(MessagesWith("MATRIZ : Regime de apuração"), 1u);
  // This is the same note as the one on the next line: the establishment closed on 15/08, so the
  // rest of the year from 16/08 is reported as skipped.
  EXPECT_EQ(MessagesWith("CAXIAS : "), 1u);
  EXPECT_EQ(MessagesWith("(16/08/2020 a 31/12/2020)"), 1u);
  EXPECT_EQ(MessagesWith("(01/01/2020 a 31/03/2020)"), 1u);
  // The trailing " : " ties the match to the establishment's prefix, so the name appearing
  // elsewhere in a message does not count.
  EXPECT_EQ(MessagesWith("PELOTAS : "), 2u);
  EXPECT_EQ(MessagesWith("SERRANA : "), 0u);
}

TEST_F(SampleBookTest, PeriodsPrintedFromTheProvidersFigures) {
  // 12 + 8 + 9 + 12 periods, less the month under another regime.
  EXPECT_EQ(CountWith("pTipoResumo", "DÉBITO DO IMPOSTO"), 40);
  // Twelve months less the one under another regime leave 11.
  EXPECT_EQ(CountWith("pTexto", "XX.  Tipo Estabelecimento: Centralizador"), 11);
  // Foreign entries and exits come in April, August and December (1/3 has no exits in April).
  EXPECT_EQ(CountWith("pDescrCFOP", "Total Exterior"), 6 + 4 + 5 + 6);
  // Only the presence of the code is checked, not how often it is printed.
  EXPECT_GT(CountWith("pCodigoCFOP", "1.949"), 0);
  EXPECT_EQ(CountWith("pTexto", "2º:  12/02/2021"), 1);
  EXPECT_EQ(CountWith("pTexto", "Retorno ao regime de apuração simplificado"), 1);
  EXPECT_EQ(CountWith("pTexto", "Baixa da inscrição estadual"), 1);
}

TEST_F(SampleBookTest, SubstitutionAndDifalBlocksByState) {
  // The headings are printed letter by letter with spaces, so the searched text must repeat the
  // spacing exactly, including the triple spaces between words.
  EXPECT_GT(CountWith("pTipoResumo", "T R I B U T Á R I A   N O   E S T A D O"), 0);
  EXPECT_GT(CountWith("pTipoResumo",
                      "T R I B U T Á R I A   O U T R O S   E S T A D O S  -  "
                      "SANTA CATARINA"),
            0);
  EXPECT_GT(CountWith("pTipoResumo",
                      "T R I B U T Á R I A   O U T R O S   E S T A D O S  -  "
                      "PARANÁ"),
            0);
  // One block is expected for each of these states; the streamed name tells which one is missing
  // when a check fails.
  for (const char* state : {"MINAS GERAIS", "BAHIA", "SÃO PAULO", "RIO DE JANEIRO"})
    EXPECT_GT(
        CountWith("pTipoResumo",
                  std::string("D I F A L / F C P   O U T R O S   E S T A D O S  -  ") + state),
        0)
        << state;
  EXPECT_GT(CountWith("pTexto", "06 - Total do FCP"), 0);
  // Heading rows are not printed, so the first line of a block is a value line.
  EXPECT_GT(CountExact("pTexto", "01 - DIFAL nas saídas"), 0);
  // An exact match is needed here: "01 - DIFAL" is also the start of "01 - DIFAL nas saídas",
  // which is printed, so a substring count would not be zero.
  EXPECT_EQ(CountExact("pTexto", "01 - DIFAL"), 0);
  EXPECT_EQ(CountExact("pTexto", "04 - FCP"), 0);
}

}  // namespace

// The terms sub-report printed by the real engine: one page of its own layout, fully inside it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "books_fixture.h"
#include "host/base/data_module.h"
#include "host/base/string_list.h"
#include "host/engine/page.h"
#include "host/engine/report.h"
#include "host/engine/sub_report.h"
#include "support/test_layout.h"
#include "support/trace_capture.h"

using books_test::BookDatabase;

namespace {

// Prints the terms sub-report through the real engine, once per layout, and checks that it gives
// one page whose texts stay inside the margins. Each EngineCase names the module class to create
// and the matching report layout. The test fills the module's parameters, attaches the page sink
// and the trace capture, and only then executes, because both collect what is printed during the
// run. The collected page serves the geometry checks and the trace serves the checks of parameters
// and sections.
class PageCollector : public livro::PageSink {
 public:
  // The page arrives as a const reference and is stored by copy, so the test can look at it after
  // the engine has finished.
  void AddPage(const livro::Page& page) override { pages.push_back(page); }
  std::vector<livro::Page> pages;
};

struct EngineCase {
  const char* ClassName;
  livro_test::LayoutKind Kind;
};

class TermsThroughTheEngine : public ::testing::TestWithParam<EngineCase> {
 protected:
  void SetUp() override {
    // The establishment's name and address are long, so the right margin check below meets texts
    // that come close to filling their labels.
    db.Exec(
        "insert into EMPRESA values (1, 'COMERCIAL AURORA LTDA', 'MARIA DA SILVA');"
        "insert into CONTADOR values (7, 'JOÃO PEREIRA', 'RS-012345/O-1');"
        "insert into ESTAB values (1, 1, 'COMERCIAL AURORA COMÉRCIO DE MATERIAIS DE CONSTRUÇÃO "
        "LTDA - MATRIZ', 1, '12345678000195', '0960012345', '2010-01-01', null, 'RS', "
        "'Avenida Borges de Medeiros, 1000, sala 1201, Centro Histórico', 'Porto Alegre');");
  }
  BookDatabase db;
};

TEST_P(TermsThroughTheEngine, PrintsOneWholePageWithEveryParameterInTheTrace) {
  const EngineCase& c = GetParam();
  auto report = livro_test::MakeTestReport(c.Kind);
  std::unique_ptr<TkDataModule> module = CriarDMNovo(c.ClassName, nullptr);
  // `term` refers to the object that `module` owns, so `module` has to stay alive until the last
  // check on the layout.
  auto& term = CastAs<TkDMReport>(module.get());
  for (const auto& [name, value] :
       std::vector<std::pair<std::string, std::string>>{{"pTermo", "1"},
                                                        {"pTipoLivro", "6"},
                                                        {"pNumeroLivro", "12"},
                                                        {"pNumeroFolha", "1234"},
                                                        {"pDataInicial", "01/01/2020"},
                                                        {"pDataFinal", "31/12/2020"},
                                                        {"pAssinCont", "1"},
                                                        {"pCodigoCont", "7"},
                                                        {"pAssinSocio", "1"},
                                                        {"pCodigoEmpresa", "1"},
                                                        {"pCodigoEstab", "1"},
                                                        {"pDataEncExercSocial", "31/12/2020"}}) {
    term.GetParams().SetValues(name, value);
  }
  PageCollector pages;
  // The sink must be set before Execute, otherwise the finished page would not reach the
  // collector.
  report->SetSink(&pages);
  livro_test::TraceCapture trace(*report);
  // RepInterno runs inside the callback, so the sub-report prints while the outer report is
  // executing.
  report->Execute([&] { report->RepInterno(term); });

  // A fatal check, because front() on an empty vector is undefined.
  ASSERT_EQ(pages.pages.size(), 1u);
  const livro::Page& page = pages.pages.front();
  EXPECT_EQ(page.Width, term.Layout().PageWidth);
  EXPECT_EQ(page.Height, term.Layout().PageHeight);
  // Accumulated with "or" over the texts, so a later text that is not the title does not clear it.
  bool hasTitle = false;
  for (const livro::PageText& text : page.Texts) {
    hasTitle = hasTitle || text.Text == "TERMO DE ABERTURA";
    // The lower edge of a text, its top plus its height, may touch the bottom margin but not enter
    // it; the next check does the same for the right edge.
    EXPECT_LE(text.Y + text.Height, page.Height - term.Layout().MarginBottom) << text.Text;
    EXPECT_LE(text.X + text.Width, page.Width - term.Layout().MarginRight) << text.Text;
  }
  EXPECT_TRUE(hasTitle);

  // Every statement line fits its label as the engine measures it.
  const TkpqLabel& label = *term.Layout().FindLabel("etiTextoTermo");
  const auto lines = livro_test::Select(trace.Lines(), 0, "terms");
  for (const auto& line : livro_test::OfSection(lines, 3)) {
    TStringList wrapped;
    wrapped.Add(line.Param("pTextoTermo"));
    // Wraps the already broken line again with the label's own settings: if it were too wide, the
    // list would grow past one entry.
    report->WrapText(wrapped, label, true, true);
    EXPECT_EQ(wrapped.Count(), 1) << line.Param("pTextoTermo");
  }

  // Without lines the loop below would pass without checking anything, and back() would be
  // undefined.
  ASSERT_FALSE(lines.empty());
  for (const auto& line : lines) {
    EXPECT_EQ(line.Page, 1);
    for (const char* name : {"pTermo", "pTipoLivro", "pNumeroLivro", "pNumeroFolha", "pDataInicial",
                             "pDataFinal", "pAssinCont", "pCodigoCont", "pAssinSocio",
                             "pCodigoEmpresa", "pCodigoEstab", "pDataEncExercSocial"}) {
      // The parameters must be present on every traced line, not just on the first one.
      EXPECT_EQ(line.Params.count(name), 1u) << name;
    }
  }
  // Section 9 closes the term; both signatures are switched on here, so no section at the end is
  // left out.
  EXPECT_EQ(livro_test::Sections(lines).back(), 9);
}

// Each layout becomes a test of its own; the class name and the layout kind in a case must belong
// together, since one makes the module and the other the report around it.
INSTANTIATE_TEST_SUITE_P(
    Layouts, TermsThroughTheEngine,
    ::testing::Values(EngineCase{"kFisRRTermoAbertEncerGrafico", livro_test::LayoutKind::Graphic},
                      EngineCase{"kFisRRTermoAbertEncer", livro_test::LayoutKind::Text}));

}  // namespace

// The book's layouts printed by the engine and drawn by the outputs, end to end.
#include <gtest/gtest.h>

#include <sstream>

#include "host/engine/report.h"
#include "host/render/output.h"
#include "render_test_support.h"

namespace {

// Prints a header, two table rows, a total and an ICMS-to-collect row as the module would.
void PrintSamplePage(TkrwReport& report) {
  // Section 1 shows most of these values but no call here prints it, although the tests expect its
  // texts on the page. So they are set before the first RepPrintSection.
  TkpqPowerParam& p = report.GetParams();
  p.SetValues("pNomeEstab", "COMÉRCIO SÃO JOÃO LTDA");
  p.SetValues("pInscrFed", "CNPJ: 12.345.678/0001-90");
  p.SetValues("pInscrEstad", "Inscrição Estadual: 096/1234567");
  p.SetValues("pDataPeriodoIni", "01/02/2020");
  p.SetValues("pDataPeriodoFim", "29/02/2020");
  p.SetValues("pNumLivro", "Livro: 0001");
  p.SetValues("pNumFolha", "Folha: 0007");
  p.SetValues("pTipoMovimento", "S A Í D A S");
  p.SetValues("pTipoOp", "Débito");
  p.SetValues("pTipoImposto", "Debitado");
  report.RepPrintSection(9);
  const char* rows[][8] = {
      {"5.102", "Venda de mercadoria adquirida", "3.1.01", "1.234,50", "1.234,50", "209,87", "0,00",
       "0,00"},
      {"***", "Total Geral", "", "1.000.000,00", "900.000,00", "153.000,00", "50.000,00",
       "50.000,00"},
  };
  // The names stand in the same order as the columns of rows, so row[i] goes to names[i]; both
  // have eight entries.
  const char* names[] = {"pCodigoCFOP",  "pDescrCFOP",    "pContaCtb", "pValorContabil",
                         "pBaseCalculo", "pValorImposto", "pIsentas",  "pOutras"};
  for (const auto& row : rows) {
    for (int i = 0; i < 8; ++i) p.SetValues(names[i], row[i]);
    report.RepPrintSection(10);
  }
  p.SetValues("pTipoResumo", "ICMS A RECOLHER");
  report.RepPrintSection(13);
  // Switches section 12 to its two-column form, which has to happen before it is printed. By
  // default etiTexto is 750 wide and both value labels are hidden, so pValor1 and pValor2 would
  // not show.
  report.LabelByName("etiTexto").Width = 144;
  report.LabelByName("etiValor1").Visible = true;
  report.LabelByName("etiValor2").Visible = true;
  p.SetValues("pTexto", "1º:  20/03/2020");
  p.SetValues("pValor1", "209,87");
  p.SetValues("pValor2", "0,00");
  report.RepPrintSection(12);
  report.RepPrintSection(17);
}

std::unique_ptr<TkrwReport> BookReport(const char* file) {
  // Loads the layout anew for each report, so the label changes made by PrintSamplePage do not
  // carry over into the next test.
  return std::make_unique<TkrwReport>(
      livro::pqLayout::LoadFile(std::string(LIVRO_SOURCE_DIR) + "/layouts/" + file));
}

TEST(BookPages, GraphicLayoutToPdfKeepsTheBooksTexts) {
  ScratchFolder dir;
  const std::string path = dir.File("livro.pdf");
  auto report = BookReport("livro_grafico.json");
  auto out = CreateOutput(path, livro::LayoutMode::Graphic);
  report->SetSink(out.get());
  report->Execute([&] { PrintSamplePage(*report); });
  // Execute sends the pages to the sink set above; the file is complete under its own name after
  // Finish, so it is read after that.
  out->Finish();
  const std::string text = RunCommand("pdftotext " + path + " -");
  for (const char* expected :
       {"LIVRO REGISTRO DE APURAÇÃO DO ICMS", "S A Í D A S", "1º:  20/03/2020", "Livro: 0001",
        "Folha: 0007", "COMÉRCIO SÃO JOÃO LTDA", "Inscrição Estadual: 096/1234567", "1.000.000,00",
        "Venda de mercadoria adquirida", "Isentas ou Não Tributadas", "ICMS A RECOLHER"})
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
  EXPECT_NE(RunCommand("pdfinfo " + path).find("842 x 595 pts (A4)"), std::string::npos);
}

// The line of the text page holding `needle`.
std::string LineWith(const std::string& page, const std::string& needle) {
  std::istringstream lines(page);
  std::string line;
  while (std::getline(lines, line))
    if (line.find(needle) != std::string::npos) return line;
  // The first matching line is returned without its newline. When nothing matches, the empty
  // result makes a later find return npos, so the check on it fails.
  return "";
}

TEST(BookPages, TextLayoutToTextAlignsTheTableColumns) {
  ScratchFolder dir;
  const std::string path = dir.File("livro.txt");
  auto report = BookReport("livro_texto.json");
  auto out = CreateOutput(path, livro::LayoutMode::Text);
  report->SetSink(out.get());
  report->Execute([&] { PrintSamplePage(*report); });
  out->Finish();
  const std::string page = ReadFile(path);
  EXPECT_EQ(page.find('\f'), page.size() - 1) << "one page, ejected by its form feed";
  EXPECT_NE(LineWith(page, "LIVRO REGISTRO DE APURAÇÃO DO ICMS").find("Livro: 0001"),
            std::string::npos);
  EXPECT_NE(LineWith(page, "S A Í D A S"), "");
  const std::string row = LineWith(page, "5.102");
  const std::string total = LineWith(page, "Total Geral");
  ASSERT_NE(row, "");
  ASSERT_NE(total, "");
  // Both rows are framed alike, and amounts end in the same column of each row.
  EXPECT_EQ(row.rfind('|'), total.rfind('|'));
  // Position plus length gives the column where each amount ends: 8 characters for 1.234,50 and 12
  // for 1.000.000,00. Offsets count bytes, which equal columns here because the values before
  // these amounts are ASCII.
  EXPECT_EQ(row.find("1.234,50") + 8, total.find("1.000.000,00") + 12);
  EXPECT_NE(LineWith(page, "1º:  20/03/2020").find("209,87"), std::string::npos);
}

}  // namespace

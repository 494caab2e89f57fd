// The text a reader extracts from the PDF is the text of each page, accents and blanks included.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "host/engine/report.h"
#include "host/render/output.h"
#include "render_test_support.h"

namespace {

// Keeps a copy of each page it forwards.
class RecordingSink : public livro::PageSink {
 public:
  // Holds a reference, so the wrapped sink must outlive this one.
  explicit RecordingSink(livro::PageSink& out) : out_(out) {}
  void AddPage(const livro::Page& page) override {
    // The copy lets the test compare the pages after the run, in the order in which they reached
    // the PDF.
    pages.push_back(page);
    out_.AddPage(page);
  }
  std::vector<livro::Page> pages;

 private:
  livro::PageSink& out_;
};

// The characters of a UTF-8 text other than blanks and line breaks, counted.
std::map<std::string, int> Characters(const std::string& text) {
  // Blanks and breaks are left out because text extraction may space and wrap words differently
  // from the page. What remains must agree exactly in number.
  std::map<std::string, int> counts;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The first byte of a character gives its length: 0x61 (a) is 1 byte, 0xC3 (the start of ç) is
    // 2, 0xE2 is 3. The text must be valid UTF-8 for the steps to stay on character starts.
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    const std::string c = text.substr(i, length);
    if (c != " " && c != "\n" && c != "\f") ++counts[c];
    i += length;
  }
  return counts;
}

std::string Trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  // Needed before substr, which throws on a start of npos. The empty result is found in whatever
  // page text it is searched in, so a blank line asks nothing of the PDF.
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find(separator, start)) != std::string::npos; start = end + 1)
    parts.push_back(text.substr(start, end - start));
  // Whatever follows the last separator is a part even when empty, so n separators give n + 1
  // parts: "a\fb\f" gives "a", "b" and "".
  parts.push_back(text.substr(start));
  return parts;
}

std::unique_ptr<TkrwReport> Report(const char* file) {
  return std::make_unique<TkrwReport>(
      livro::pqLayout::LoadFile(std::string(LIVRO_SOURCE_DIR) + "/layouts/" + file));
}

// Two pages of the book's table: headers, rows whose amounts change, totals, a due date.
void PrintBookPages(TkrwReport& report) {
  // Must stay a reference: the values set through it are what the report prints, and they hold
  // until set again. That is why the headings are set once and the amounts before each row.
  TkpqPowerParam& p = report.GetParams();
  p.SetValues("pNomeEstab", "COMÉRCIO DE AÇÚCAR SÃO JOÃO LTDA");
  p.SetValues("pInscrFed", "CNPJ: 12.345.678/0001-90");
  p.SetValues("pInscrEstad", "Inscrição Estadual: 096/1234567");
  p.SetValues("pDataPeriodoIni", "01/02/2020");
  p.SetValues("pDataPeriodoFim", "29/02/2020");
  p.SetValues("pNumLivro", "Livro: 0001");
  p.SetValues("pTipoMovimento", "S A Í D A S");
  p.SetValues("pTipoOp", "Débito");
  p.SetValues("pTipoImposto", "Debitado");
  const char* names[] = {"pCodigoCFOP",  "pDescrCFOP",    "pContaCtb", "pValorContabil",
                         "pBaseCalculo", "pValorImposto", "pIsentas",  "pOutras"};
  for (int page = 1; page <= 2; ++page) {
    p.SetValues("pNumFolha", "Folha: 000" + std::to_string(page));
    report.RepPrintSection(9);
    for (int row = 0; row < 12; ++row) {
      // Amounts differ from row to row, from 1000,10 in row 0 to 1407,21 in row 11, so a value
      // left over from an earlier row shows up in the comparison.
      const std::string amount = std::to_string(1000 + 37 * row) + "," + std::to_string(10 + row);
      const std::string values[] = {"5." + std::to_string(101 + row),
                                    row % 2 ? "Devolução de compra p/ industrialização"
                                            : "Prestação de serviço de comunicação",
                                    "3.1.01." + std::to_string(row),
                                    amount,
                                    amount,
                                    "209,87",
                                    "0,00",
                                    "-1.234,56"};
      // Names and values are paired by position, so both lists must keep the same order and the
      // same length of 8.
      for (int i = 0; i < 8; ++i) p.SetValues(names[i], values[i]);
      report.RepPrintSection(10);
    }
    p.SetValues("pTipoResumo", "ICMS A RECOLHER");
    report.RepPrintSection(13);
    report.LabelByName("etiTexto").Width = 144;
    report.LabelByName("etiValor1").Visible = true;
    p.SetValues("pTexto", "1º:  20/03/2020");
    p.SetValues("pValor1", "209,87");
    report.RepPrintSection(12);
    report.RepPrintSection(17);
    report.SetCSLIsPageEnd(true);
  }
}

TEST(PdfText, EachPageGivesBackItsTextsWithTheirAccents) {
  ScratchFolder dir;
  const std::string path = dir.File("livro.pdf");
  auto out = CreateOutput(path, livro::LayoutMode::Graphic);
  // Sits between both reports and the PDF, so their pages land in one file and in one recorded
  // list with the same numbering.
  RecordingSink sink(*out);
  auto book = Report("livro_grafico.json");
  book->SetSink(&sink);
  book->Execute([&] { PrintBookPages(*book); });
  auto terms = Report("termo_grafico.json");
  terms->SetSink(&sink);
  terms->Execute([&] {
    TkpqPowerParam& p = terms->GetParams();
    p.SetValues("pTituloTermo", "TERMO DE ENCERRAMENTO");
    p.SetValues("pNomeLivroTermo", "Livro Registro de Apuração do ICMS");
    p.SetValues("pNumeroLivroTermo", "Número de ordem: 1");
    terms->RepPrintSection(2);
    p.SetValues("pTextoTermo", "Contém 2 (duas) folhas numeradas, ç ã õ é í ú â ê ô à ü.");
    terms->RepPrintSection(3);
  });
  // A label drawn underlined, over two lines.
  livro::Page extra = GraphicPage();
  // The double blanks must come back as they are, since the search below uses the line with its
  // inner blanks. The line break splits it into two searches.
  livro::PageText underlined = Text(40, 40, 300, "Saídas e prestações\nApuração  do  ICMS");
  underlined.Font.Style = fsUnderline | fsBold;
  extra.Texts.push_back(underlined);
  // Goes through the sink and not straight to the output. Otherwise the PDF would have a page that
  // the recorded list lacks.
  sink.AddPage(extra);
  out->Finish();

  const std::vector<std::string> pdfPages = Split(RunCommand("pdftotext " + path + " -"), '\f');
  ASSERT_GE(sink.pages.size(), 4u);
  // A fatal check, because the loop below indexes both lists with the same number.
  ASSERT_EQ(pdfPages.size(), sink.pages.size() + 1);  // the text ends with a form feed
  for (std::size_t i = 0; i < sink.pages.size(); ++i) {
    std::string pageText;
    for (const livro::PageText& text : sink.pages[i].Texts) {
      pageText += text.Text + "\n";
      for (const std::string& line : Split(text.Text, '\n')) {
        // Finds each line in one piece on its own page, but can't notice text that is extra or
        // drawn twice.
        EXPECT_NE(pdfPages[i].find(Trimmed(line)), std::string::npos)
            << "page " << i + 1 << ": \"" << line << "\"\n"
            << pdfPages[i];
      }
    }
    // Closes that gap: a text drawn twice doubles its characters' counts, and a stray sign adds a
    // new one.
    EXPECT_EQ(Characters(pdfPages[i]), Characters(pageText)) << "page " << i + 1;
  }
}

}  // namespace

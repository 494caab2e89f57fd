// The observations of a period: wrapped rows in the graphic layout, one row each in the text
// layout.
#include <gtest/gtest.h>

#include <sstream>

#include "summaries_bench.h"

namespace summaries_test {
namespace {

using livro_test::FixtureProvider;
using livro_test::Sections;

// Each test loads observation texts, runs ImprimirObservacoes on a BancadaBlocos and compares the
// trace of printed sections with an expected list. SetObservacoes only registers a callback that
// fills the provider's dataset when the provider runs, so it has to come before Imprimir. In the
// graphic layout the texts become rows of section 12 closed by section 17; in the text layout each
// observation is one section 11. The tests also check what the printer leaves behind: the heading
// kind and the state of the label and the shape.
void SetObservacoes(BancadaBlocos& b, std::vector<std::string> texts) {
  b.Providers().OnRun(livro_test::kProvObs, [texts](FixtureProvider& p) {
    for (const std::string& t : texts) p.DataSet("kClientDataSet").AppendRecord({t});
  });
}

// Drops what was printed before the title, such as the page header. When `first` is absent the
// result is empty, so a missing title fails the comparison.
std::vector<int> After(const std::vector<int>& sections, int first) {
  auto it = std::find(sections.begin(), sections.end(), first);
  return {it, sections.end()};
}

// Splits on any whitespace, so two texts compare equal however their words were spread over rows.
std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

TEST(Observacoes, GraphicTwoLineTextGivesTwoRowsAnEmptyRowAndTheClosing) {
  BancadaBlocos b(LayoutKind::Graphic);
  SetObservacoes(b, {"Primeira linha\r\nSegunda linha"});
  const auto lines = b.Imprimir([](LivroBlocos& l) { l.ImprimirObservacoes(); });
  // The title, the two lines, the empty row and the closing, in that order.
  EXPECT_EQ(After(Sections(lines), 13), (std::vector<int>{13, 12, 12, 12, 17}));
  EXPECT_EQ(livro_test::ParamValues(lines, 13, "pTipoResumo"),
            std::vector<std::string>{"O B S E R V A Ç Õ E S"});
  EXPECT_EQ(livro_test::ParamValues(lines, 12, "pTexto"),
            (std::vector<std::string>{"Primeira linha", "Segunda linha", ""}));
  // The bench starts with 1, so the 2 comes from the printer.
  EXPECT_EQ(b.Livro().FTipoCabecalho, 2);
  EXPECT_EQ(b.Relatorio().LabelByName("etiTexto").Alignment, 0);
  EXPECT_TRUE(b.Relatorio().ShapeByName("etiLinhaVerticalResumo").Visible);
}

TEST(Observacoes, GraphicLongTextIsWrappedToTheLabelBeforeTheEmptyRow) {
  BancadaBlocos b(LayoutKind::Graphic);
  std::string text;
  for (int i = 0; i < 30; ++i) text += "observacao" + std::to_string(i) + " ";
  SetObservacoes(b, {text});
  // Narrowed before the run, because the wrapping depends on the width of this label.
  b.Relatorio().LabelByName("etiTexto").Width = 150;
  const auto lines = b.Imprimir([](LivroBlocos& l) { l.ImprimirObservacoes(); });
  std::vector<std::string> rows = livro_test::ParamValues(lines, 12, "pTexto");
  // At least three rows of text besides the empty one; it also guards the back() and pop_back()
  // below.
  ASSERT_GT(rows.size(), 3u);
  EXPECT_EQ(rows.back(), "");
  rows.pop_back();
  std::string joined;
  for (const std::string& r : rows) {
    EXPECT_FALSE(r.empty());
    joined += r + " ";
  }
  // A word cut in two, lost or printed twice by the wrapping would make the lists differ.
  EXPECT_EQ(Words(joined), Words(text));
}

TEST(Observacoes, PageFillingUpClosesTheFrameAndContinuesUnderTheSummaryHeading) {
  BancadaBlocos b(LayoutKind::Graphic);
  std::string text;
  for (int i = 1; i <= 14; ++i) text += "linha " + std::to_string(i) + "\n";
  SetObservacoes(b, {text});
  // A title taller than the closing line, as in the book's layouts: the closing still fits when
  // the room test for a title fails.
  b.Relatorio().Layout().FindSection(13)->Height = 24;
  const auto lines = b.Imprimir([](LivroBlocos& l) { l.ImprimirObservacoes(); });
  const std::vector<int> printed = Sections(lines);
  const auto close =
      static_cast<std::size_t>(std::find(printed.begin(), printed.end(), 17) - printed.begin());
  // Without a section 17 `close` equals the size, so this stops the test before the indexing
  // below.
  ASSERT_LT(close + 3, printed.size());
  EXPECT_EQ(printed[close - 1], 12);
  EXPECT_EQ(printed[close + 1], 1);
  EXPECT_EQ(printed[close + 2], 19);
  EXPECT_EQ(printed[close + 3], 12);
  EXPECT_EQ(lines[close + 1].Page, lines[close].Page + 1);
  // Every line of the text is printed once, in order.
  std::vector<std::string> rows = livro_test::ParamValues(lines, 12, "pTexto");
  // Fourteen lines and one more row: the line break that ends the text adds no row of its own.
  ASSERT_EQ(rows.size(), 15u);
  EXPECT_EQ(rows.front(), "linha 1");
  EXPECT_EQ(rows[13], "linha 14");
}

TEST(Observacoes, TextLayoutPrintsOneSection11PerObservationAndNothingElse) {
  BancadaBlocos b(LayoutKind::Text);
  SetObservacoes(b, {"Primeira observação\nem duas linhas", "Segunda"});
  // Both are set to the opposite of what the graphic test expects, so a write by the text layout
  // would show.
  b.Relatorio().LabelByName("etiTexto").Alignment = 2;
  b.Relatorio().ShapeByName("etiLinhaVerticalResumo").Visible = false;
  const auto lines = b.Imprimir([](LivroBlocos& l) { l.ImprimirObservacoes(); });
  EXPECT_EQ(After(Sections(lines), 13), (std::vector<int>{13, 11, 11}));
  EXPECT_EQ(livro_test::ParamValues(lines, 11, "pTexto"),
            (std::vector<std::string>{"Primeira observação\nem duas linhas", "Segunda"}));
  EXPECT_EQ(b.Relatorio().LabelByName("etiTexto").Alignment, 2);
  EXPECT_FALSE(b.Relatorio().ShapeByName("etiLinhaVerticalResumo").Visible);
}

TEST(Observacoes, NoObservationsPrintNothingButTheHeadingKindStays2) {
  for (LayoutKind kind : {LayoutKind::Graphic, LayoutKind::Text}) {
    BancadaBlocos b(kind);
    b.Livro().FTipoCabecalho = 1;
    const auto lines = b.Imprimir([](LivroBlocos& l) { l.ImprimirObservacoes(); });
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(b.Livro().FTipoCabecalho, 2);
    const auto runs = b.Providers().RunsOf(livro_test::kProvObs);
    // The provider runs once even though it yields no rows, with the bench's default period of 31
    // days.
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].Param("pDataInicial"), "01/01/2020");
    EXPECT_EQ(runs[0].Param("pDataFinal"), "31/01/2020");
  }
}

}  // namespace
}  // namespace summaries_test

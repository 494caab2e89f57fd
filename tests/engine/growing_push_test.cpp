// A growing label pushes down what lies below it: a name of several lines never runs over the
// label under it, and its section (with the rules around it) grows to hold it.
#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine_fixture.h"

namespace {

// A block of two captioned names and a note beside the first one, a rule and a foot line under
// them, framed; then a row.
const char* const kBlockLayout = R"({
  "mode": "text", "pageWidth": 40, "pageHeight": 12,
  "sections": [
    {"number": 4, "height": 5,
     "labels": [
       {"name": "etiCapNome", "text": "Nome:", "left": 0, "top": 0, "width": 6, "height": 1},
       {"name": "etiNome", "param": "pNome", "left": 6, "top": 0, "width": 10, "height": 1,
        "stretch": true},
       {"name": "etiNota", "param": "pNota", "left": 20, "top": 0, "width": 10, "height": 1,
        "stretch": true},
       {"name": "etiCapEmpresa", "text": "Emp:", "left": 0, "top": 1, "width": 6, "height": 1},
       {"name": "etiEmpresa", "param": "pEmpresa", "left": 6, "top": 1, "width": 10,
        "height": 1, "stretch": true},
       {"name": "etiRodape", "text": "fim", "left": 0, "top": 3, "width": 10, "height": 1}],
     "shapes": [
       {"name": "linRegua", "kind": "hline", "left": 0, "top": 2, "width": 30, "height": 1},
       {"name": "linMoldura", "kind": "frame", "left": 0, "top": 0, "width": 32, "height": 4,
        "stretch": true},
       {"name": "linMeio", "kind": "vline", "left": 18, "top": 0, "width": 1, "height": 2}]},
    {"number": 10, "height": 1, "labels": [
      {"name": "etiTexto", "param": "pTexto", "width": 12, "height": 1}]}
  ]})";

class GrowingPushTest : public EngineTest {
 protected:
  GrowingPushTest() {
    Report = std::make_unique<TkrwReport>(livro::pqLayout::LoadJson(kBlockLayout));
    Report->SetSink(&Sink);
  }
  void PrintBlock(const char* nome, const char* empresa, const char* nota) {
    TkpqPowerParam& params = Report->GetParams();
    params.SetValues("pNome", nome);
    params.SetValues("pEmpresa", empresa);
    params.SetValues("pNota", nota);
    params.SetValues("pTexto", "depois");
    Report->RepPrintSection(4);
    Report->RepPrintSection(10);
  }
  static const livro::PageShape& Shape(const livro::Page& page, livro::ShapeKind kind) {
    for (const livro::PageShape& shape : page.Shapes)
      if (shape.Kind == kind) return shape;
    throw std::runtime_error("no such shape");
  }
};

TEST_F(GrowingPushTest, WhatLiesBelowAGrowingLabelMovesDownByTheLinesItAdds) {
  using Placed = std::vector<std::pair<std::string, double>>;  // texts in drawing order, lines
  struct Case {
    const char* what;
    const char* nome;
    const char* empresa;
    const char* nota;
    Placed texts;
    double regua;  // line of the rule under the names
  };
  // Ten cells a line: "alfa beta gama" takes two, "um dois tres quatro" three.
  const Case cases[] = {
      {"nothing grows",
       "curto",
       "curta",
       "x",
       {{"Nome:", 0}, {"curto", 0}, {"x", 0}, {"Emp:", 1}, {"curta", 1}, {"fim", 3}, {"depois", 5}},
       2},
      {"the first name grows",
       "alfa beta gama",
       "curta",
       "x",
       {{"Nome:", 0},
        {"alfa beta", 0},
        {"gama", 1},
        {"x", 0},
        {"Emp:", 2},
        {"curta", 2},
        {"fim", 4},
        {"depois", 6}},
       3},
      {"both names grow: the pushes add up",
       "alfa beta gama",
       "tres quatro",
       "x",
       {{"Nome:", 0},
        {"alfa beta", 0},
        {"gama", 1},
        {"x", 0},
        {"Emp:", 2},
        {"tres", 2},
        {"quatro", 3},
        {"fim", 5},
        {"depois", 7}},
       4},
      {"the taller of two side by side pushes",
       "alfa beta gama",
       "curta",
       "um dois tres quatro",
       {{"Nome:", 0},
        {"alfa beta", 0},
        {"gama", 1},
        {"um dois", 0},
        {"tres", 1},
        {"quatro", 2},
        {"Emp:", 3},
        {"curta", 3},
        {"fim", 5},
        {"depois", 7}},
       4},
  };
  Run([&] {
    for (const Case& c : cases) {
      PrintBlock(c.nome, c.empresa, c.nota);
      Report->RepEndOfPage(true);
    }
  });
  ASSERT_EQ(Sink.Pages.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const livro::Page& page = Sink.Pages[i];
    Placed texts;
    for (const livro::PageText& text : page.Texts) texts.emplace_back(text.Text, text.Y);
    EXPECT_EQ(texts, c.texts) << c.what;
    const double growth = c.texts.back().second - 5;
    // The rule below moves; the frame grows with its section; the rule beside the names stays.
    EXPECT_EQ(Shape(page, livro::ShapeKind::HorizontalLine).Y, c.regua) << c.what;
    EXPECT_EQ(Shape(page, livro::ShapeKind::Frame).Height, 4 + growth) << c.what;
    EXPECT_EQ(Shape(page, livro::ShapeKind::VerticalLine).Y, 0) << c.what;
    EXPECT_EQ(Shape(page, livro::ShapeKind::VerticalLine).Height, 2) << c.what;
  }
}

// The height that decides whether the block fits counts the pushes (the first pass, which
// draws nothing, lays the pages out the same way).
TEST_F(GrowingPushTest, APushedBlockThatNoLongerFitsMovesWholeToTheNextPage) {
  struct Case {
    const char* what;
    const char* empresa;
    std::size_t blockPage;
  };
  // Seven rows leave five lines: the block takes five, or six when the company's name grows.
  const Case cases[] = {{"fits", "curta", 0}, {"pushed past the foot", "alfa beta gama", 1}};
  for (const Case& c : cases) {
    Sink.Pages.clear();
    Run([&] {
      Report->GetParams().SetValues("pTexto", "linha");
      for (int i = 0; i < 7; ++i) Report->RepPrintSection(10);
      PrintBlock("curto", c.empresa, "x");
    });
    ASSERT_EQ(Sink.Pages.size(), 2u) << c.what;
    const std::vector<std::string> texts = Texts(Sink.Pages[c.blockPage]);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Nome:"), texts.end()) << c.what;
    EXPECT_NE(std::find(texts.begin(), texts.end(), "fim"), texts.end()) << c.what;
  }
}

}  // namespace

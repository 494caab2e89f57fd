// A growing label: its section takes as many lines as its wrapped text needs.
#include <functional>

#include "engine_fixture.h"

namespace {

// Prints sections of a small text-mode report and checks which lines reach the sink, and where. A
// label marked as stretch wraps its text to its own width, or to a nearer visible neighbour, and
// its section grows to hold the lines. Each test works through Run, changes parameters or labels
// before a print, and then reads Sink.Pages. The fixture swaps in its own report, so the sink is
// tied to that one.
const char* const kStretchLayout = R"({
  "mode": "text", "pageWidth": 40, "pageHeight": 10,
  "sections": [
    {"number": 1, "height": 2},
    {"number": 10, "height": 1, "labels": [
      {"name": "etiTexto", "param": "pTexto", "width": 12, "height": 1}]},
    {"number": 11, "height": 1, "labels": [
      {"name": "etiObservacao", "param": "pTexto", "left": 2, "width": 10, "height": 1,
       "stretch": true}]},
    {"number": 12, "height": 1, "labels": [
      {"name": "etiLonga", "param": "pTexto", "width": 20, "height": 1, "stretch": true},
      {"name": "etiVizinha", "param": "pVizinha", "left": 8, "width": 4, "height": 1,
       "visible": false}],
     "shapes": [{"name": "linVertical", "kind": "vline", "left": 5, "height": 1,
                 "visible": false}]}
  ]})";

class StretchLabelTest : public EngineTest {
 protected:
  // The base fixture's Report is replaced by one with this layout, and the new report has to be
  // given Sink again or its pages would not reach the tests.
  StretchLabelTest() {
    Report = std::make_unique<TkrwReport>(livro::pqLayout::LoadJson(kStretchLayout));
    Report->SetSink(&Sink);
  }
  // Sections 10 and 11 both read pTexto, so the value is set right before each print and stays in
  // place for later ones.
  void Print(int section, const std::string& text) {
    Report->GetParams().SetValues("pTexto", text);
    Report->RepPrintSection(section);
  }
};

TEST_F(StretchLabelTest, SectionGrowsToTheWrappedTextAndTheNextSectionFollowsIt) {
  Run([&] {
    Print(11, "alfa beta gama delta epsilon");
    Print(10, "depois");
  });
  ASSERT_EQ(Sink.Pages.size(), 1u);
  const livro::Page& page = Sink.Pages[0];
  struct Line {
    const char* text;
    double y;
  };
  const Line expected[] = {{"alfa beta", 2}, {"gama delta", 3}, {"epsilon", 4}, {"depois", 5}};
  ASSERT_EQ(page.Texts.size(), std::size(expected));
  for (size_t i = 0; i < page.Texts.size(); ++i) {
    EXPECT_EQ(page.Texts[i].Text, expected[i].text) << i;
    EXPECT_EQ(page.Texts[i].Y, expected[i].y) << i;
  }
  EXPECT_EQ(page.Texts[0].X, 2);
}

TEST_F(StretchLabelTest, AGrownSectionThatDoesNotFitMovesWholeToTheNextPage) {
  Run([&] {
    for (int i = 0; i < 6; ++i) Print(10, "linha");         // 6 of the 8 body lines
    Print(11, "um dois tres quatro cinco seis sete oito");  // four lines of ten cells
  });
  ASSERT_EQ(Sink.Pages.size(), 2u);
  EXPECT_EQ(Sink.Pages[0].Texts.size(), 6u);
  // "tres quatro" needs eleven cells and cannot share a line of ten, so the text takes five lines.
  // Only two body lines were left, and none of the five stays behind on the first page.
  const std::vector<std::string> second = Texts(Sink.Pages[1]);
  EXPECT_EQ(second,
            (std::vector<std::string>{"um dois", "tres", "quatro", "cinco seis", "sete oito"}));
}

TEST_F(StretchLabelTest, EmptyTextKeepsTheSectionHeight) {
  Run([&] {
    Print(11, "");
    Print(10, "depois");
  });
  ASSERT_EQ(Sink.Pages.size(), 1u);
  // The empty label keeps one line at 2, so the last text printed, "depois", stands at 3.
  EXPECT_EQ(Sink.Pages[0].Texts.back().Y, 3);
}

// The engine keeps where a label's parameter is and its last wrapped lines: every change the
// module makes between two prints of the section shows in the second one.
TEST_F(StretchLabelTest, ChangesBetweenPrintsShowInTheWrappedLines) {
  struct Step {
    const char* what;
    std::function<void(TkrwReport&, TkpqLabel&)> change;
    std::vector<std::string> lines;
  };
  const auto value = [](const char* text) {
    return [text](TkrwReport& report, TkpqLabel&) { report.GetParams().SetValues("pTexto", text); };
  };
  // Steps build on one another, so their order matters. The width of 4 set by the narrower label
  // still holds later, which is why "<tres>" splits into "<tre" and "s>". The parameter is added
  // as POUTRO and found as pOutro, so case does not matter.
  const Step steps[] = {
      {"first text", value("alfa beta gama"), {"alfa beta", "gama"}},
      {"same text again", [](TkrwReport&, TkpqLabel&) {}, {"alfa beta", "gama"}},
      {"value changes", value("um dois"), {"um dois"}},
      {"narrower label", [](TkrwReport&, TkpqLabel& l) { l.Width = 4; }, {"um", "dois"}},
      {"another parameter, absent", [](TkrwReport&, TkpqLabel& l) { l.Param = "pOutro"; }, {""}},
      {"that parameter added",
       [](TkrwReport& r, TkpqLabel&) { r.GetParams().SetValues("POUTRO", "tres"); },
       {"tres"}},
      {"a pattern", [](TkrwReport&, TkpqLabel& l) { l.Text = "<@Param>"; }, {"<tre", "s>"}},
      {"a literal with breaks",
       [](TkrwReport&, TkpqLabel& l) {
         l.Param.clear();
         // A CR LF pair counts as one break, a doubled break leaves an empty line, and the final
         // break adds no line.
         l.Text = "a\r\nb\n\nc\n";
       },
       {"a", "b", "", "c"}},
  };
  TkpqLabel& label = Report->LabelByName("etiObservacao");
  Run([&] {
    for (const Step& step : steps) {
      step.change(*Report, label);
      Report->RepPrintSection(11);
      // Ending the page after each step puts the lines of step i alone on page i, which the
      // comparison below relies on.
      Report->RepEndOfPage(true);
    }
  });
  ASSERT_EQ(Sink.Pages.size(), std::size(steps));
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    EXPECT_EQ(Texts(Sink.Pages[i]), steps[i].lines) << steps[i].what;
  }
}

// The width a growing label wraps to follows the places of its neighbours as they change.
TEST_F(StretchLabelTest, NeighboursMovingBetweenPrintsNarrowTheWrap) {
  struct Step {
    const char* what;
    std::function<void(TkrwReport&)> change;
    std::vector<std::string> texts;
  };
  // The label is 20 cells wide, so 14 cells fit while it is alone. A neighbour at 8 leaves no room
  // for the nine cells of "alfa beta"; at 12 they fit again. The rule at 5 is then nearer than the
  // neighbour and decides.
  const Step steps[] = {
      {"alone", [](TkrwReport&) {}, {"alfa beta gama"}},
      {"neighbour shown",
       [](TkrwReport& r) { r.LabelByName("etiVizinha").Visible = true; },
       {"alfa", "beta", "gama", "x"}},
      {"neighbour moved",
       [](TkrwReport& r) { r.LabelByName("etiVizinha").Left = 12; },
       {"alfa beta", "gama", "x"}},
      {"rule shown",
       [](TkrwReport& r) { r.ShapeByName("linVertical").Visible = true; },
       {"alfa", "beta", "gama", "x"}},
      {"both hidden",
       [](TkrwReport& r) {
         r.LabelByName("etiVizinha").Visible = false;
         r.ShapeByName("linVertical").Visible = false;
       },
       {"alfa beta gama"}},
  };
  // The text is set once and no step touches it, so a different wrap can come only from the
  // neighbours.
  Report->GetParams().SetValues("pTexto", "alfa beta gama");
  Report->GetParams().SetValues("pVizinha", "x");
  Run([&] {
    for (const Step& step : steps) {
      step.change(*Report);
      Report->RepPrintSection(12);
      Report->RepEndOfPage(true);
    }
  });
  ASSERT_EQ(Sink.Pages.size(), std::size(steps));
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    EXPECT_EQ(Texts(Sink.Pages[i]), steps[i].texts) << steps[i].what;
  }
}

}  // namespace

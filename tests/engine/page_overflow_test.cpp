// Growing sections taller than a page go on over the next pages; cells wrap in their width;
// a page closed after a framed row gets the row's foot; a label may compose its parameter.
#include "engine_fixture.h"
#include "host/render/text_grid.h"

namespace {

// Text pages of 30 columns and 10 lines: header 2 lines (the header's after-section prints a
// heading, section 9, as the book's continuation pages do), so 8 body lines a page.
const char* const kOverflowLayout = R"({
  "mode": "text", "pageWidth": 30, "pageHeight": 10,
  "sections": [
    {"number": 1, "height": 2, "labels": [
      {"name": "etiFolha", "param": "pNumFolha", "width": 30, "height": 1}]},
    {"number": 9, "height": 1, "labels": [{"name": "etiBloco", "text": "BLOCO", "width": 10}]},
    {"number": 10, "height": 1,
     "labels": [
       {"name": "etiCodigo", "param": "pCodigo", "left": 1, "width": 20, "height": 1,
        "stretch": true},
       {"name": "etiValor", "param": "pValor", "left": 10, "width": 9, "height": 1,
        "align": 1, "stretch": true}],
     "shapes": [
       {"kind": "vline", "left": 0, "width": 1, "height": 1, "stretch": true},
       {"kind": "vline", "left": 9, "width": 1, "height": 1, "stretch": true},
       {"kind": "vline", "left": 19, "width": 1, "height": 1, "stretch": true}],
     "foot": {"height": 1, "shapes": [{"kind": "hline", "width": 20, "height": 1}]}},
    {"number": 11, "height": 1, "labels": [
      {"name": "etiObservacao", "param": "pTexto", "width": 30, "height": 1, "stretch": true}]},
    {"number": 12, "height": 1, "labels": [
      {"name": "etiTitulo", "param": "pTipoOp", "text": "Operações com @Param do Imposto",
       "width": 30, "height": 1}]},
    {"number": 15, "height": 1, "shapes": [{"kind": "hline", "width": 20, "height": 1}]}
  ]})";

class PageOverflowTest : public EngineTest {
 protected:
  PageOverflowTest() {
    Report = std::make_unique<TkrwReport>(livro::pqLayout::LoadJson(kOverflowLayout));
    Report->SetSink(&Sink);
    Report->SetTrace(&TraceOut);
    Report->OnBeforeSection = [this](TObject*, int section) {
      if (section == 1)
        Report->GetParams().SetValues("pNumFolha", "Folha " + std::to_string(++sheets));
    };
    Report->OnAfterSection = [this](TObject*, int section) {
      if (section == 1) Report->RepPrintSection(9);
    };
  }
  void Row(const std::string& code, const std::string& value) {
    Report->GetParams().SetValues("pCodigo", code);
    Report->GetParams().SetValues("pValor", value);
    Report->RepPrintSection(10);
  }
  std::vector<std::string> Lines(std::size_t page) const {
    return TextPageLines(Sink.Pages.at(page));
  }
  int sheets = 0;
};

TEST_F(PageOverflowTest, AnObservationTallerThanAPageGoesOnUnderTheNextHeadersWithEveryLine) {
  std::string text;
  for (int i = 1; i <= 20; ++i) text += (i > 1 ? "\n" : "") + ("linha " + std::to_string(i));
  Run([&] {
    Report->GetParams().SetValues("pTexto", "antes");
    Report->RepPrintSection(11);
    Report->GetParams().SetValues("pTexto", text);
    Report->RepPrintSection(11);
    Report->GetParams().SetValues("pTexto", "depois");
    Report->RepPrintSection(11);
  });
  // Body of 7 lines under header and heading: "antes" stays alone (20 lines do not fit the page
  // it is on, so the observation starts a fresh page), then 7 + 7 + 6 lines, "depois" after.
  std::vector<std::string> printed;
  for (std::size_t p = 0; p < Sink.Pages.size(); ++p) {
    const std::vector<std::string> lines = Lines(p);
    EXPECT_EQ(lines[0], "Folha " + std::to_string(p + 1)) << "every page has its header";
    EXPECT_EQ(lines[2], "BLOCO") << "and its heading";
    for (std::size_t l = 3; l < lines.size(); ++l)
      if (!lines[l].empty()) printed.push_back(lines[l]);
  }
  std::vector<std::string> expected = {"antes"};
  for (int i = 1; i <= 20; ++i) expected.push_back("linha " + std::to_string(i));
  expected.push_back("depois");
  EXPECT_EQ(printed, expected);
  ASSERT_EQ(Sink.Pages.size(), 4u);
  EXPECT_EQ(Texts(Sink.Pages[3]).back(), "depois");
  // One trace line for the observation, on the page where it starts.
  int observations = 0;
  for (const auto& line : TraceLines()) {
    if (line["section"] == 11 && line["params"]["pTexto"] == text) {
      ++observations;
      EXPECT_EQ(line["page"], 2);
    }
  }
  EXPECT_EQ(observations, 1);
}

TEST_F(PageOverflowTest, BothPassesLayTheSplitSectionOnTheSamePages) {
  std::string text(400, 'x');  // one word: cut into 14 lines of 30 cells
  Report->OnBeforeReport = [this](TObject*) {
    Report->LabelByName("etiFolha").Text = "@PageCount";
  };
  Report->LabelByName("etiFolha").Param.clear();
  Run([&] {
    Report->GetParams().SetValues("pTexto", text);
    Report->RepPrintSection(11);
  });
  ASSERT_EQ(Sink.Pages.size(), 2u);
  EXPECT_EQ(Report->TotalPages(), 2);
  EXPECT_EQ(Lines(0)[0], "2");
}

TEST_F(PageOverflowTest, ACellWrapsInsideItsWidthAndTheRowsRulesGrowWithIt) {
  Run([&] { Row("1.01.03.001.00011234", "1.234,56"); });
  const std::vector<std::string> lines = Lines(0);
  // The code's label is narrowed to the rule before the value's cell and wraps there.
  EXPECT_EQ(lines[3], "|1.01.03.| 1.234,56|");
  EXPECT_EQ(lines[4], "|001.0001|         |");
  EXPECT_EQ(lines[5], "|1234    |         |");
}

TEST_F(PageOverflowTest, APageClosedAfterARowIsClosedByTheRowsFoot) {
  Run([&] {
    for (int i = 0; i < 8; ++i) Row(std::to_string(i), "1,00");
    Report->RepPrintSection(15);
  });
  ASSERT_EQ(Sink.Pages.size(), 2u);
  const std::vector<std::string> first = Lines(0);
  // Six rows and the foot rule fill the seven body lines; the seventh row goes on.
  EXPECT_EQ(first[8], "|5       |     1,00|");
  EXPECT_EQ(first[9], "--------------------");
  const std::vector<std::string> second = Lines(1);
  EXPECT_EQ(second[4], "|7       |     1,00|");
  EXPECT_EQ(second[5], "--------------------") << "the table's own closing, no second foot";
  EXPECT_EQ(second.size() > 6 ? second[6] : "", "");
}

TEST_F(PageOverflowTest, ALabelComposesItsParameterIntoItsText) {
  Run([&] {
    Report->GetParams().SetValues("pTipoOp", "Débito");
    Report->RepPrintSection(12);
  });
  EXPECT_EQ(Texts(Sink.Pages[0]).back(), "Operações com Débito do Imposto");
  EXPECT_EQ(TraceLines().back()["params"]["pTipoOp"], "Débito");
}

// Graphic rows framed by vertical rules: a page closed after a row gets the row's foot rule under
// it; a page closed after the table's own closing line gets none.
TEST(PageFoot, ClosesAGraphicTableCutByAPageEnd) {
  const char* const layout = R"({
    "mode": "graphic", "page": {"width": 200, "height": 100, "margins": [0, 0, 0, 0]},
    "sections": [
      {"number": 1, "height": 20},
      {"number": 10, "height": 10,
       "shapes": [{"kind": "vline", "height": 10}, {"kind": "vline", "left": 200, "height": 10}],
       "foot": {"shapes": [{"kind": "hline", "width": 200}]}},
      {"number": 11, "height": 4, "shapes": [{"kind": "hline", "width": 200}]}
    ]})";
  struct Case {
    bool closingFirst;
    double ruleAt;  // the one horizontal rule of the page: the foot, or the table's closing
  };
  for (const Case& c : {Case{false, 40}, Case{true, 40}}) {
    TkrwReport report(livro::pqLayout::LoadJson(layout));
    livro::RecordingSink sink;
    report.SetSink(&sink);
    report.Execute([&] {
      report.RepPrintSection(10);
      report.RepPrintSection(10);
      if (c.closingFirst) report.RepPrintSection(11);
      report.RepEndOfPage(true);
    });
    ASSERT_EQ(sink.Pages.size(), 1u);
    std::vector<double> rules;
    for (const livro::PageShape& shape : sink.Pages[0].Shapes) {
      if (shape.Kind == livro::ShapeKind::HorizontalLine) rules.push_back(shape.Y);
    }
    EXPECT_EQ(rules, std::vector<double>{c.ruleAt})
        << (c.closingFirst ? "closed by the table" : "cut by a page end");
  }
}

}  // namespace

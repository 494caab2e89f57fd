// The book's layouts: every section, label and shape the module uses, and their geometry.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "host/engine/layout.h"
#include "host/engine/text_measure.h"

namespace {

// Loads the graphic and the text layout of the book and checks them as data, without printing.
// Each BookLayout test runs once per entry of kLayouts: SetUp loads the file the entry names, and
// the body then looks up sections, labels and shapes by number, parameter or name. The checks
// follow what printing relies on, such as which label shows a parameter, which labels start hidden
// and how much height a section reserves. The last two tests pick one layout by index, so the
// order of kLayouts matters.
struct LayoutCase {
  const char* file;
  livro::LayoutMode mode;
  double width, height;
};

const LayoutCase kLayouts[] = {
    {"livro_grafico.json", livro::LayoutMode::Graphic, 842, 595},
    {"livro_texto.json", livro::LayoutMode::Text, 144, 66},
};

std::unique_ptr<livro::pqLayout> Load(const LayoutCase& c) {
  return livro::pqLayout::LoadFile(std::string(LIVRO_SOURCE_DIR) + "/layouts/" + c.file);
}

// The label of `section` showing report parameter `param`; nullptr when none.
const TkpqLabel* LabelShowing(const livro::pqSection& section, const std::string& param) {
  for (const auto& label : section.Labels)
    if (label->Param == param) return label.get();
  return nullptr;
}

class BookLayout : public testing::TestWithParam<LayoutCase> {
 protected:
  // A fatal failure in SetUp makes GoogleTest skip the test body, so the bodies can use layout_
  // without a null check.
  void SetUp() override {
    ASSERT_NO_THROW(layout_ = Load(GetParam()));
    ASSERT_TRUE(layout_);
  }
  // The EXPECT is non-fatal because ASSERT macros need a void function. After a missing section is
  // recorded, the shared empty one is returned so that the caller can go on with a valid
  // reference.
  livro::pqSection& Section(int number) {
    livro::pqSection* section = layout_->FindSection(number);
    EXPECT_NE(section, nullptr) << "section " << number;
    static livro::pqSection empty;
    return section ? *section : empty;
  }
  double BodyWidth() const {
    return layout_->PageWidth - layout_->MarginLeft - layout_->MarginRight;
  }
  std::unique_ptr<livro::pqLayout> layout_;
};

TEST_P(BookLayout, HasItsPageAndEverySectionOfTheBook) {
  EXPECT_EQ(layout_->Mode, GetParam().mode);
  EXPECT_EQ(layout_->PageWidth, GetParam().width);
  EXPECT_EQ(layout_->PageHeight, GetParam().height);
  std::set<int> numbers;
  for (const auto& [number, section] : layout_->Sections) numbers.insert(number);
  // The whole set is compared, so an additional section fails as well as a missing one; 16, for
  // example, is not in the list.
  EXPECT_EQ(numbers, (std::set<int>{1, 9, 10, 11, 12, 13, 14, 15, 17, 18, 19}));
  for (const auto& [number, section] : layout_->Sections)
    EXPECT_GT(section.Height, 0) << "section " << number;
}

TEST_P(BookLayout, ShowsTheParametersOfEachSection) {
  const bool text = GetParam().mode == livro::LayoutMode::Text;
  const std::vector<std::pair<int, std::vector<std::string>>> shown = {
      {1,
       {"pNomeEstab", "pInscrFed", "pInscrEstad", "pDataPeriodoIni", "pDataPeriodoFim",
        "pTipoMovimento", "pNumLivro", "pNumFolha"}},
      {9, {"pTipoImposto", "pTipoOp"}},
      {10,
       {"pCodigoCFOP", "pDescrCFOP", "pContaCtb", "pValorContabil", "pBaseCalculo", "pValorImposto",
        "pIsentas", "pOutras"}},
      {12, {"pTexto", "pValor1", "pValor2"}},
      {13, {"pTipoResumo"}},
      {14, {"pTexto", "pValor"}},
      {19, {"pTipoResumo"}},
  };
  for (const auto& [number, params] : shown)
    for (const std::string& param : params)
      EXPECT_NE(LabelShowing(Section(number), param), nullptr) << number << " " << param;
  // Section 11 closes the table in the graphic layout and holds one observation in the text one.
  EXPECT_EQ(LabelShowing(Section(11), "pTexto") != nullptr, text);
  EXPECT_TRUE(Section(18).Labels.empty() && Section(18).Shapes.empty()) << "never printed";
  for (const char* amount :
       {"pValorContabil", "pBaseCalculo", "pValorImposto", "pIsentas", "pOutras"}) {
    const TkpqLabel* label = LabelShowing(Section(10), amount);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->Alignment, 1) << amount << " is right-aligned";
  }
  EXPECT_EQ(LabelShowing(Section(14), "pValor")->Alignment, 1);
}

TEST_P(BookLayout, HoldsTheNamedLabelsAndShapesWhereTheModuleLooksForThem) {
  struct Named {
    int section;
    const char* name;
    const char* param;
  };
  for (const Named& n : {Named{1, "etiDuasPassagens", ""}, Named{10, "etiDescrCFOP", "pDescrCFOP"},
                         Named{12, "etiTexto", "pTexto"}, Named{12, "etiValor1", "pValor1"},
                         Named{12, "etiValor2", "pValor2"}}) {
    const auto& labels = Section(n.section).Labels;
    auto it = std::find_if(labels.begin(), labels.end(),
                           [&](const auto& l) { return l->Name == n.name; });
    ASSERT_NE(it, labels.end()) << n.name;
    EXPECT_EQ((*it)->Param, n.param) << n.name;
    // Comparing pointers shows that a search of the whole layout ends at the label of this
    // section. A label of the same name found earlier would be a different object and fail here.
    EXPECT_EQ(layout_->FindLabel(n.name), it->get()) << n.name << " is the first of its name";
  }
  EXPECT_FALSE(layout_->FindLabel("etiDuasPassagens")->Visible);
  EXPECT_FALSE(layout_->FindLabel("etiValor1")->Visible) << "the one-column row is the default";
  EXPECT_FALSE(layout_->FindLabel("etiValor2")->Visible);
  EXPECT_EQ(layout_->FindLabel("etiTexto")->Width, 750);
  for (const auto& [number, name] :
       {std::pair{12, "etiLinhaVerticalResumo"}, std::pair{19, "Linha1D11"}}) {
    const auto& shapes = Section(number).Shapes;
    EXPECT_TRUE(std::any_of(shapes.begin(), shapes.end(), [&](const auto& s) {
      return s->Name == name;
    })) << name;
    EXPECT_NE(layout_->FindShape(name), nullptr);
  }
}

TEST_P(BookLayout, KeepsEveryItemInsideItsSectionAndThePage) {
  const double body = BodyWidth();
  for (const auto& [number, section] : layout_->Sections) {
    for (const auto& label : section.Labels) {
      if (label->Name == "etiTexto") continue;  // its width is set by the module
      EXPECT_GE(label->Left, 0) << label->Name;
      EXPECT_LE(label->Left + label->Width, body) << number << " " << label->Name;
      EXPECT_LE(label->Top + label->Height, section.Height) << number << " " << label->Name;
    }
    for (const auto& shape : section.Shapes) {
      // Shapes get one unit of slack that labels do not, so a frame may end at body + 1.
      EXPECT_LE(shape->Left + shape->Width, body + 1) << number << " " << shape->Name;
      EXPECT_LE(shape->Top + shape->Height, section.Height + 1) << number << " " << shape->Name;
    }
  }
  // The module widens etiTexto to 750 units for one column.
  const TkpqLabel* texto = layout_->FindLabel("etiTexto");
  // The fit at 750 is checked in the graphic layout alone, since 750 exceeds the whole 144-column
  // text page. In the two-column form the text takes 144 units from its left edge, and the values
  // have to start at or after that.
  if (GetParam().mode == livro::LayoutMode::Graphic) {
    EXPECT_LE(texto->Left + 750, body);
    EXPECT_GE(layout_->FindLabel("etiValor1")->Left, texto->Left + 144)
        << "two columns: the values stand right of the 144 units of text";
  }
}

TEST_P(BookLayout, KeepsRoomAtThePageFootForWhatFollowsARoomTest) {
  // The height of section 18 is the room to keep free. It has to cover the tallest of three
  // groups: a table row with section 11, 14 with 15, or three rows of 12. The limit of five table
  // rows keeps the reserve from wasting the page: with rows 12 high it may be at most 60.
  const double room = Section(18).Height;
  EXPECT_GE(room, Section(10).Height + Section(11).Height);
  EXPECT_GE(room, Section(14).Height + Section(15).Height);
  EXPECT_GE(room, 3 * Section(12).Height);
  EXPECT_LE(room, 5 * Section(10).Height);
  // What remains of the body after sections 1 and 9, divided by the row height. With one-line
  // rows, the text body must exceed those two sections by at least 30 lines.
  const double rows =
      (layout_->BodyHeight() - Section(1).Height - Section(9).Height) / Section(10).Height;
  EXPECT_GE(rows, 30) << "table rows a page";
}

INSTANTIATE_TEST_SUITE_P(Books, BookLayout, testing::ValuesIn(kLayouts),
                         [](const testing::TestParamInfo<LayoutCase>& param) {
                           return param.param.mode == livro::LayoutMode::Graphic ? "Grafico"
                                                                                 : "Texto";
                         });

TEST(BookLayoutDescription, IsAboutThirtyFiveCharactersWide) {
  auto graphic = Load(kLayouts[0]);
  const TkpqLabel* descr = graphic->FindLabel("etiDescrCFOP");
  const double fits = MeasureTextWidth("Compra para comercialização de merc", descr->Font);
  const double wider = MeasureTextWidth("Compra para comercialização de mercadoria", descr->Font);
  EXPECT_GE(descr->Width, fits) << "35 characters fit";
  EXPECT_LT(descr->Width, wider) << "41 do not";
}

// The text layout's row: the largest amount of the book and its negative, and account codes of
// 20 characters, each in its own cell; 144 columns leave the description 15 (it wraps in its cell).
TEST(BookLayoutTextRow, HoldsTheLargestAmountsAndTwentyCharacterAccounts) {
  auto text = Load(kLayouts[1]);
  for (const char* name :
       {"etiValorContabil", "etiBaseCalculo", "etiValorImposto", "etiIsentas", "etiOutras"}) {
    // The longest amount has 19 ASCII characters, so its byte count equals its columns.
    EXPECT_GE(text->FindLabel(name)->Width, std::string("-999.999.999.999,99").size()) << name;
  }
  EXPECT_GE(text->FindLabel("etiContaCtb")->Width, 20);
  // At these minimum widths the cells take 5 * 19 + 20 + 15 = 130 of the 144 columns, which leaves
  // 14 for the rest of the row. Widening one cell therefore means narrowing another.
  EXPECT_EQ(text->FindLabel("etiDescrCFOP")->Width, 15);
}

}  // namespace

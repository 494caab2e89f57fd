// Loading layouts from JSON: values, defaults, errors, and where layout files are found.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine_fixture.h"
#include "host/base/exception.h"
#include "support/expect_throw.h"

namespace {

// Feeds JSON strings and files to the layout loader and checks the resulting layout object or the
// error text. A layout that loads is inspected through its fields and its find functions, so
// defaults are seen as the rest of the engine would see them. Broken layouts must end in an
// Exception whose message gives the reason, and loading from a file puts the path in front of that
// message. The last test covers the layout directory, a setting shared by the whole process, which
// therefore has to be put back afterwards.
TEST(LayoutLoader, ReadsSectionsLabelsAndShapes) {
  auto layout = livro::pqLayout::LoadJson(R"({
    "pageWidth": 842, "pageHeight": 595, "marginTop": 30, "fontName": "DejaVu Serif",
    "sections": [
      {"number": 10, "height": 12.5,
       "labels": [{"name": "etiValor1", "param": "pValor", "left": 5, "top": 1, "width": 60,
                   "height": 10, "alignment": 1, "visible": false,
                   "font": {"size": 7, "style": ["bold", "italic"]}},
                  {"name": "etiLiteral", "text": "S A Í D A S"}],
       "shapes": [{"name": "etiLinhaVerticalResumo", "kind": "frame", "width": 100, "height": 12,
                   "lineWidth": 1}]}]})");
  EXPECT_EQ(layout->Mode, livro::LayoutMode::Graphic);
  EXPECT_DOUBLE_EQ(layout->MarginTop, 30);
  EXPECT_DOUBLE_EQ(layout->MarginLeft, 20);
  EXPECT_DOUBLE_EQ(layout->BodyHeight(), 595 - 30 - 20);
  livro::pqSection* section = layout->FindSection(10);
  ASSERT_NE(section, nullptr);
  EXPECT_DOUBLE_EQ(section->Height, 12.5);
  TkpqLabel* value = layout->FindLabel("etiValor1");
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(value->Param, "pValor");
  EXPECT_EQ(value->Alignment, 1);
  EXPECT_FALSE(value->Visible);
  EXPECT_EQ(value->Font.Name, "DejaVu Serif");
  EXPECT_DOUBLE_EQ(value->Font.Size, 7);
  EXPECT_EQ(value->Font.Style, fsBold | fsItalic);
  TkpqLabel* literal = layout->FindLabel("etiliteral");
  ASSERT_NE(literal, nullptr);
  EXPECT_EQ(literal->Text, "S A Í D A S");
  EXPECT_DOUBLE_EQ(literal->Font.Size, 8);
  livro::pqShape* frame = layout->FindShape("etiLinhaVerticalResumo");
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->Kind, livro::ShapeKind::Frame);
  EXPECT_DOUBLE_EQ(frame->LineWidth, 1);
  EXPECT_EQ(layout->FindSection(11), nullptr);
  EXPECT_EQ(layout->FindLabel("nada"), nullptr);
}

// The page object and the short keys fill the same fields as the long keys used in the test above:
// "font" sets the default font name and "align" the alignment. The four margins have different
// values so that a mix-up in their order shows: left, top, right, bottom.
TEST(LayoutLoader, ReadsThePageObjectAndTheShortNames) {
  auto layout = livro::pqLayout::LoadJson(R"({
    "mode": "text", "page": {"width": 144, "height": 60, "margins": [1, 2, 3, 4]},
    "font": "DejaVu Sans Mono",
    "sections": [{"number": 10, "height": 1, "labels": [
      {"name": "etiValor", "param": "pValor", "text": "", "width": 14, "align": 1}]}]})");
  EXPECT_EQ(layout->Mode, livro::LayoutMode::Text);
  EXPECT_DOUBLE_EQ(layout->PageWidth, 144);
  EXPECT_DOUBLE_EQ(layout->PageHeight, 60);
  EXPECT_DOUBLE_EQ(layout->MarginLeft, 1);
  EXPECT_DOUBLE_EQ(layout->MarginTop, 2);
  EXPECT_DOUBLE_EQ(layout->MarginRight, 3);
  EXPECT_DOUBLE_EQ(layout->MarginBottom, 4);
  // Height less the top and bottom margins: 60 - 2 - 4 = 54.
  EXPECT_DOUBLE_EQ(layout->BodyHeight(), 54);
  TkpqLabel* value = layout->FindLabel("etiValor");
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(value->Alignment, 1);
  // The label has no font of its own, so it takes the name given for the whole layout.
  EXPECT_EQ(value->Font.Name, "DejaVu Sans Mono");
}

// Text layouts have defaults of their own, 136 by 66. The bottom margin, 20 in a graphic layout
// that leaves it out, takes nothing from the body here: all 66 lines are usable.
TEST(LayoutLoader, TextLayoutDefaults) {
  auto layout = livro::pqLayout::LoadJson(R"({"mode": "text", "sections": []})");
  EXPECT_EQ(layout->Mode, livro::LayoutMode::Text);
  EXPECT_DOUBLE_EQ(layout->PageWidth, 136);
  EXPECT_DOUBLE_EQ(layout->PageHeight, 66);
  EXPECT_DOUBLE_EQ(layout->MarginLeft, 0);
  EXPECT_DOUBLE_EQ(layout->BodyHeight(), 66);
}

TEST(LayoutLoader, BadLayoutsAreRejectedWithTheReason) {
  struct Case {
    const char* json;
    const char* reason;
  };
  // Each row pairs a layout with a piece of the message it must produce. The huge integers guard
  // against silent narrowing: 4294967298 is 2^32 + 2 and would pass as section 2 if cut to 32
  // bits, and the style 4294967297 would likewise become 1. 1e400 does not fit a double, while
  // 1e300 does and has to be stopped by the range check on coordinates.
  const std::vector<Case> cases = {
      {"{", "Layout inválido: [json.exception.parse_error"},
      {R"({"sections": [], "pageHieght": 5})", "chave desconhecida \"pageHieght\""},
      {R"({"mode": "fancy", "sections": []})", "\"mode\" desconhecido"},
      {R"({})", "\"sections\" deve ser uma lista"},
      {R"({"sections": [{"number": 1}, {"number": 1}]})", "seção 1 repetida"},
      {R"({"sections": [{"number": 0}]})", "número de seção inválido"},
      {R"({"sections": [{"height": 3}]})", "seção sem \"number\""},
      {R"({"sections": [{"number": 2, "height": -1}]})",
       "seção 2: \"height\" não pode ser negativo"},
      {R"({"sections": [{"number": 2, "labels": [{"align": 1, "alignment": 1}]}]})",
       "use \"align\" ou \"alignment\", não ambos"},
      {R"({"page": {"width": 100}, "pageHeight": 50, "sections": []})", "não ambos"},
      {R"({"page": {"margins": [1, 2, 3]}, "sections": []})", "\"margins\" deve ser"},
      {R"({"page": {"size": 3}, "sections": []})", "page: chave desconhecida \"size\""},
      {R"({"sections": [{"number": 2, "labels": [{"alignment": 3}]}]})", "alinhamento inválido"},
      {R"({"sections": [{"number": 2, "labels": [{"font": {"style": ["bald"]}}]}]})",
       "estilo de fonte desconhecido"},
      {R"({"sections": [{"number": 2, "shapes": [{"kind": "circle"}]}]})",
       "tipo de forma desconhecido"},
      {R"({"pageHeight": 30, "sections": []})", "área útil"},
      {R"({"sections": [{"number": 2, "labels": [{"width": "10"}]}]})",
       "\"width\" deve ser um número"},
      {R"({"sections": [{"number": 2, "height": 1e400}]})",
       "Layout inválido: um número está fora do intervalo representável"},
      {R"({"sections": [{"number": 2, "labels": [{"left": 1e300}]}]})",
       "seção 2: \"left\" fora do intervalo aceito"},
      {R"({"page": {"margins": [1, 2, 3, 1e30]}, "sections": []})",
       "\"margins\" fora do intervalo aceito"},
      {R"({"sections": [{"number": 4294967298}]})", "número de seção inválido: 4294967298"},
      {R"({"sections": [{"number": 18446744073709551615}]})", "número de seção inválido"},
      {R"({"sections": [{"number": 2, "labels": [{"font": {"style": 4294967297}}]}]})",
       "estilo de fonte inválido: 4294967297"},
  };
  for (const Case& c : cases) {
    // Adds the JSON to any failure below, since every case runs through the same few lines.
    SCOPED_TRACE(c.json);
    try {
      livro::pqLayout::LoadJson(c.json);
      // Reached when the loader did not throw. The failure is not fatal, so the remaining cases
      // still run.
      ADD_FAILURE() << "accepted";
    } catch (const Exception& e) {
      // Looks for the reason anywhere in the message, because the loader adds context around it,
      // such as the section number or the JSON parser's own details.
      EXPECT_NE(e.Message().find(c.reason), std::string::npos) << e.Message();
    }
  }
}

TEST(LayoutLoader, LoadFileNamesTheFile) {
  // The process id in the name keeps test processes that run at the same time out of each other's
  // files.
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("engine_layout_test_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::filesystem::path good = dir / "good.json";
  // The stream is a temporary, so it is flushed and closed at the end of this statement and the
  // file is complete before LoadFile opens it.
  std::ofstream(good) << kSmallLayout;
  EXPECT_EQ(livro::pqLayout::LoadFile(good.string())->Sections.size(), 7u);
  std::filesystem::path bad = dir / "bad.json";
  std::ofstream(bad) << R"({"sections": 3})";
  try {
    livro::pqLayout::LoadFile(bad.string());
    ADD_FAILURE() << "accepted";
  } catch (const Exception& e) {
    // Searching backwards from position 0 can match at the very start and nowhere else, so this is
    // a "starts with" test: the path comes first, then the same text that LoadJson gives.
    EXPECT_EQ(e.Message().rfind(bad.string() + ": Layout inválido", 0), 0u) << e.Message();
  }
  EXPECT_THROW(livro::pqLayout::LoadFile((dir / "missing.json").string()), Exception);
  // The checks above do not end the test when they fail, so the directory is removed after a
  // failed check too.
  std::filesystem::remove_all(dir);
}

TEST(LayoutLoader, LayoutDirectoryIsASettingWithoutAFallback) {
  // Kept first, because the test overwrites a setting that the other tests of this process share.
  const std::string testSetting = LayoutDirectory();  // made by the tests' main
  SetLayoutDirectory("/tmp/meus-layouts");
  EXPECT_EQ(LayoutDirectory(), "/tmp/meus-layouts");
  // Nothing set: no guess (the source tree or the library's folder), a clear error.
  SetLayoutDirectory("");
  EXPECT_THROW_MSG(LayoutDirectory(), Exception,
                   "A pasta dos layouts do relatório não foi definida.");
  // Without this, tests that run later would look for their layouts with whatever setting this
  // test left behind.
  SetLayoutDirectory(testSetting);
}

}  // namespace

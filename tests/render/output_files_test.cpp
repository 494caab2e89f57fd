// Output files: kinds by extension, page file names, temporary names, nothing left on failure.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "host/base/exception.h"
#include "host/render/output.h"
#include "render_test_support.h"
#include "support/expect_throw.h"

namespace {

// Checks how output files are named, created and abandoned. SamplePage builds a small page in the
// given mode, and the EveryOutput tests feed it to an output made by CreateOutput for each entry
// of the Kinds list. An output goes through CreateOutput, AddPage and Finish in that order: until
// Finish its data stands under temporary names, and destroying it earlier removes them. Tests that
// create outputs use a ScratchFolder of their own, so the folder's entries show what an output
// left behind.
livro::Page SamplePage(livro::LayoutMode mode) {
  if (mode == livro::LayoutMode::Text) {
    livro::Page page = TextPage(40, 10);
    page.Texts.push_back(Text(0, 0, 40, "LIVRO", 2));
    return page;
  }
  livro::Page page = GraphicPage();
  page.Texts.push_back(Text(20, 20, 300, "LIVRO", 2));
  page.Shapes.push_back(Shape(livro::ShapeKind::Frame, 20, 40, 802, 100));
  return page;
}

TEST(OutputKind, FollowsTheExtension) {
  EXPECT_EQ(OutputKindForPath("a/livro.pdf"), livro::OutputKind::Pdf);
  EXPECT_EQ(OutputKindForPath("LIVRO.PDF"), livro::OutputKind::Pdf);
  EXPECT_EQ(OutputKindForPath("p.png"), livro::OutputKind::Png);
  EXPECT_EQ(OutputKindForPath("t.Txt"), livro::OutputKind::Text);
  // The dot in dir.pdf/livro belongs to the folder, so it does not count as an extension.
  for (const char* bad : {"livro", "livro.doc", "dir.pdf/livro", ""}) {
    EXPECT_THROW_MSG(OutputKindForPath(bad), Exception,
                     std::string("Tipo de arquivo de saída desconhecido: '") + bad +
                         "' (use .pdf, .png ou .txt)");
  }
}

TEST(OutputKind, NumbersPngPages) {
  EXPECT_EQ(PngPageFileName("out/x.png", 1), "out/x-001.png");
  EXPECT_EQ(PngPageFileName("x.png", 42), "x-042.png");
  // Numbers are padded to at least three digits and grow beyond that: 42 gives 042, while 1234
  // stays whole.
  EXPECT_EQ(PngPageFileName("x.png", 1234), "x-1234.png");
}

TEST(CreateOutput, RejectsAGraphicLayoutToText) {
  ScratchFolder dir;
  EXPECT_THROW_MSG(CreateOutput(dir.File("a.txt"), livro::LayoutMode::Graphic), Exception,
                   "A saída em texto ('" + dir.File("a.txt") + "') exige o layout texto");
  // The refusal has to come before a file is created.
  EXPECT_TRUE(dir.Entries().empty());
}

TEST(CreateOutput, ReportsAFolderThatDoesNotExist) {
  ScratchFolder dir;
  const std::string path = dir.File("nada/livro.pdf");
  EXPECT_THROW_MSG(
      CreateOutput(path, livro::LayoutMode::Graphic), Exception,
      "Não foi possível criar o arquivo de saída '" + path + "': No such file or directory");
}

struct KindCase {
  const char* name;
  livro::LayoutMode mode;
  std::vector<std::string> files;  // after Finish of two pages
};

class EveryOutput : public testing::TestWithParam<KindCase> {};

TEST_P(EveryOutput, WritesUnderATemporaryNameUntilFinished) {
  ScratchFolder dir;
  auto out = CreateOutput(dir.File(GetParam().name), GetParam().mode);
  out->AddPage(SamplePage(GetParam().mode));
  out->AddPage(SamplePage(GetParam().mode));
  for (const std::string& entry : dir.Entries()) {
    EXPECT_EQ(entry[0], '.') << entry;
    EXPECT_NE(entry.find(".tmp-"), std::string::npos) << entry;
  }
  out->Finish();
  EXPECT_EQ(dir.Entries(), GetParam().files);
  std::vector<std::string> expected;
  for (const auto& f : GetParam().files) expected.push_back(dir.File(f));
  EXPECT_EQ(out->Files(), expected);
  struct stat st {};
  ASSERT_EQ(::stat(expected[0].c_str(), &st), 0);
  // A file made by mkstemp starts with mode 0600, so the group read bit shows that the output was
  // not left private.
  EXPECT_NE(st.st_mode & S_IRGRP, 0u) << "the output keeps the usual permissions";
  EXPECT_THROW(out->AddPage(SamplePage(GetParam().mode)), Exception);
}

TEST_P(EveryOutput, LeavesNothingWhenDestroyedUnfinished) {
  ScratchFolder dir;
  {
    // The inner block ends the output's life before the folder is examined.
    auto out = CreateOutput(dir.File(GetParam().name), GetParam().mode);
    out->AddPage(SamplePage(GetParam().mode));
    out->AddPage(SamplePage(GetParam().mode));
  }
  EXPECT_TRUE(dir.Entries().empty());
}

TEST_P(EveryOutput, RefusesAPageWithoutSizeAndLeavesNothing) {
  ScratchFolder dir;
  {
    auto out = CreateOutput(dir.File(GetParam().name), GetParam().mode);
    out->AddPage(SamplePage(GetParam().mode));
    livro::Page empty = SamplePage(GetParam().mode);
    empty.Width = 0;
    // The page before it was accepted, so this one is number 2. The cast drops the decimals
    // std::to_string would print for a double.
    EXPECT_THROW_MSG(
        out->AddPage(empty), Exception,
        "Página 2 sem tamanho (0 x " + std::to_string(static_cast<int>(empty.Height)) + ")");
  }
  EXPECT_TRUE(dir.Entries().empty());
}

TEST_P(EveryOutput, ReplacesAnEarlierFileOnlyWhenComplete) {
  ScratchFolder dir;
  // For PNG this is p-001.png, the name written for page 1, and not the p.png given to
  // CreateOutput.
  const std::string first = dir.File(GetParam().files[0]);
  { std::ofstream(first) << "old"; }
  {
    auto out = CreateOutput(dir.File(GetParam().name), GetParam().mode);
    out->AddPage(SamplePage(GetParam().mode));
  }
  EXPECT_EQ(ReadFile(first), "old");
  // The first output was dropped without Finish and left the old content; this one finishes and
  // replaces it.
  auto out = CreateOutput(dir.File(GetParam().name), GetParam().mode);
  out->AddPage(SamplePage(GetParam().mode));
  out->Finish();
  EXPECT_NE(ReadFile(first), "old");
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, EveryOutput,
    testing::Values(KindCase{"livro.pdf", livro::LayoutMode::Graphic, {"livro.pdf"}},
                    KindCase{"texto.pdf", livro::LayoutMode::Text, {"texto.pdf"}},
                    KindCase{"p.png", livro::LayoutMode::Graphic, {"p-001.png", "p-002.png"}},
                    KindCase{"livro.txt", livro::LayoutMode::Text, {"livro.txt"}}),
    [](const testing::TestParamInfo<KindCase>& param) {
      std::string n = param.param.name;
      // GoogleTest does not accept dots in test names, so livro.pdf becomes livro_pdf.
      for (char& c : n)
        if (c == '.') c = '_';
      return n;
    });

}  // namespace

// One output per establishment: file names, routing, nothing left by an unfinished run.
#include "host/render/split_output.h"

#include <gtest/gtest.h>

#include "host/base/exception.h"
#include "host/engine/page_marks.h"
#include "render_test_support.h"

namespace {

// The two codes decide which file the page goes to; the text only marks it so that it can be
// recognised there.
livro::Page PageOf(int company, int establishment, const std::string& text) {
  livro::Page page = TextPage(40, 10);
  page.Texts.push_back(Text(0, 0, 40, text, 0));
  page.CompanyCode = company;
  page.EstablishmentCode = establishment;
  return page;
}

std::unique_ptr<livro::SplitOutput> SplitTo(const std::string& path) {
  // The path is captured by value because the split output calls this later, when the argument may
  // be gone.
  return std::make_unique<livro::SplitOutput>([path](int company, int establishment) {
    return CreateOutput(SplitFileName(path, company, establishment), livro::LayoutMode::Text);
  });
}

TEST(SplitOutput, NamesAFilePerEstablishment) {
  EXPECT_EQ(SplitFileName("out/livro.pdf", 1, 2), "out/livro-0001-0002.pdf");
  // Codes are padded to four digits, 12 giving 0012, but a longer one such as 34567 is kept whole.
  EXPECT_EQ(SplitFileName("livro.txt", 12, 34567), "livro-0012-34567.txt");
}

TEST(SplitOutput, RoutesPagesAndRenamesEveryFileAtTheEnd) {
  ScratchFolder dir;
  auto split = SplitTo(dir.File("l.txt"));
  split->AddPage(PageOf(1, 1, "A1"));
  split->AddPage(PageOf(1, 1, "A2"));
  split->AddPage(PageOf(1, 2, "B1"));
  EXPECT_EQ(dir.Entries().size(), 2u);  // two hidden temporaries, nothing final yet
  // Unfinished files are told apart by the leading dot in their names.
  for (const std::string& name : dir.Entries()) EXPECT_EQ(name.front(), '.');
  split->Finish();
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"l-0001-0001.txt", "l-0001-0002.txt"}));
  // Each page ends with a form feed, the last one too, and the empty lines below the text aren't
  // written.
  EXPECT_EQ(ReadFile(dir.File("l-0001-0001.txt")), "A1\n\fA2\n\f");
  EXPECT_EQ(ReadFile(dir.File("l-0001-0002.txt")), "B1\n\f");
  // Counts pages over both files, 2 + 1.
  EXPECT_EQ(split->PageCount(), 3);
  EXPECT_EQ(split->Files(),
            (std::vector<std::string>{dir.File("l-0001-0001.txt"), dir.File("l-0001-0002.txt")}));
}

TEST(SplitOutput, UnfinishedOrScatteredRunLeavesNothing) {
  ScratchFolder dir;
  {
    auto split = SplitTo(dir.File("l.txt"));
    split->AddPage(PageOf(1, 1, "A1"));
    split->AddPage(PageOf(1, 2, "B1"));
  }
  // The output was destroyed at the brace above without Finish, and must have taken its
  // temporaries with it.
  EXPECT_TRUE(dir.Entries().empty());
  {
    auto split = SplitTo(dir.File("l.txt"));
    split->AddPage(PageOf(1, 1, "A1"));
    split->AddPage(PageOf(1, 2, "B1"));
    // Establishment 1 comes back after 2 has begun. Pages of one establishment must arrive
    // together, so this is refused.
    EXPECT_THROW(split->AddPage(PageOf(1, 1, "A2")), Exception);
  }
  EXPECT_TRUE(dir.Entries().empty());
}

// Single blanks between lone letters go, wider gaps shrink to one blank, and whole words keep
// their blanks, even beside spaced letters as in the long title.
TEST(PlainTitle, ReadsLetterSpacedTitles) {
  const std::pair<const char*, const char*> cases[] = {
      {"E N T R A D A S", "ENTRADAS"},
      {"S A Í D A S", "SAÍDAS"},
      {"DÉBITO DO IMPOSTO", "DÉBITO DO IMPOSTO"},
      {"O B S E R V A Ç Õ E S", "OBSERVAÇÕES"},
      {"I C M S  -   D I F A L / F C P   O U T R O S   E S T A D O S  -  SÃO PAULO",
       "ICMS - DIFAL/FCP OUTROS ESTADOS - SÃO PAULO"},
      {"  ", ""},
  };
  for (const auto& [text, plain] : cases) EXPECT_EQ(PlainTitle(text), plain) << text;
}

}  // namespace

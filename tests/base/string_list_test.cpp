// TStringList operations and its Text semantics.
#include "host/base/string_list.h"

#include <gtest/gtest.h>

#include "host/base/exception.h"

namespace {

// Checks a list of strings that doubles as one text. SetText replaces the content and splits at CR
// LF, at a lone CR and at a lone LF; Text writes the lines back with CR LF after each, so handing
// the text of one list to another gives the same lines. The last test covers the operations by
// index and their bounds.
struct SplitCase {
  const char* text;
  std::vector<std::string> lines;
};

class StringListSetTextTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(StringListSetTextTest, SplitsAtEveryLineBreakKind) {
  TStringList list;
  // This line must be gone afterwards, which shows that SetText does not append.
  list.Add("old");
  list.SetText(GetParam().text);
  EXPECT_EQ(list.Strings(), GetParam().lines);
}

// A break ends a line and does not start one: "a" with one CR LF is a single line, and a second CR
// LF adds one empty line. LF CR is two breaks, not a pair.
INSTANTIATE_TEST_SUITE_P(
    Texts, StringListSetTextTest,
    ::testing::Values(SplitCase{"", {}}, SplitCase{"a", {"a"}}, SplitCase{"a\r\nb", {"a", "b"}},
                      SplitCase{"a\nb\rc", {"a", "b", "c"}}, SplitCase{"a\r\n", {"a"}},
                      SplitCase{"a\r\n\r\n", {"a", ""}}, SplitCase{"\r\n", {""}},
                      SplitCase{"a\n\rb", {"a", "", "b"}}, SplitCase{"a\r\rb", {"a", "", "b"}}));

TEST(StringListTextTest, EveryLineEndsWithCrLf) {
  TStringList list;
  EXPECT_EQ(list.Text(), "");
  list.Add("VENDA");
  EXPECT_EQ(list.Text(), "VENDA\r\n");
  EXPECT_EQ(list.Text().size(), 7u);
  list.Add("");
  list.Add("DE MERCADORIA");
  EXPECT_EQ(list.Text(), "VENDA\r\n\r\nDE MERCADORIA\r\n");
  EXPECT_EQ(list.Text().size(), 24u);
  TStringList copy;
  copy.SetText(list.Text());
  EXPECT_EQ(copy.Strings(), list.Strings());
}

TEST(StringListTest, ListOperations) {
  TStringList list;
  EXPECT_EQ(list.Add("RS"), 0);
  EXPECT_EQ(list.Add("SC"), 1);
  list.Insert(0, "PR");
  // An index equal to the count is valid and appends; one beyond it raises, as index 5 does below.
  list.Insert(3, "SP");
  EXPECT_EQ(list.Strings(), (std::vector<std::string>{"PR", "RS", "SC", "SP"}));
  EXPECT_EQ(list.IndexOf("SC"), 2);
  EXPECT_EQ(list.IndexOf("sc"), -1);
  list.Delete(1);
  EXPECT_EQ(list[1], "SC");
  list[1] = "MG";
  EXPECT_EQ(list.Count(), 3);
  EXPECT_EQ(list[1], "MG");
  EXPECT_THROW(list[3], Exception);
  EXPECT_THROW(list.Delete(-1), Exception);
  EXPECT_THROW(list.Insert(5, "x"), Exception);
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
}

}  // namespace

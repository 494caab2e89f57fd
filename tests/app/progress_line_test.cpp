// The progress line fits the terminal: the bar gives way first, then the text is cut.
#include "app/progress_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "support/case_name.h"

namespace {

// Counts the bytes that start a UTF-8 character, so "—" and "…", three bytes each, count as one.
int Characters(const std::string& text) {
  return static_cast<int>(
      std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

struct ProgressCase {
  const char* Name;
  double fraction;
  std::string what;
  int columns;
  std::string expected;
};

class ProgressLine : public testing::TestWithParam<ProgressCase> {};

TEST_P(ProgressLine, FitsTheTerminal) {
  const ProgressCase& c = GetParam();
  const std::string line = FitProgressLine(c.fraction, c.what, c.columns);
  EXPECT_EQ(line, c.expected);
  // The last column stays free. At 40 columns the cut line has 39 characters: 12 of prefix, 26 of
  // text and the ellipsis.
  EXPECT_LE(Characters(line), c.columns - 1);
}

const std::string kWhat = "2ª passagem — estabelecimento 3/40 — página 1.234";  // 49 characters

// At 72 columns 71 are usable: the prefix takes 12, the text 49 and a space 1, which leaves 9 for
// two brackets and 7 cells. At 62 the prefix and text fill all 61, so the bar goes.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProgressLine,
    testing::Values(
        ProgressCase{"WideTerminalFullBar", 0.5, kWhat, 120,
                     "livro-icms: [###############               ] " + kWhat},
        ProgressCase{"BarShrinksBeforeTheText", 1.0, kWhat, 72,
                     "livro-icms: [#######] " + kWhat},
        ProgressCase{"NoRoomForABarKeepsTheText", 0.0, kWhat, 62, "livro-icms: " + kWhat},
        ProgressCase{"NarrowTerminalCutsTheText", 0.0, kWhat, 40,
                     "livro-icms: 2ª passagem — estabelecime…"},
        ProgressCase{"EmptyBarAtTheStart", 0.0, "Estabelecimento 1/2", 80,
                     "livro-icms: [                              ] Estabelecimento 1/2"}),
    livro_test::CaseName());

}  // namespace

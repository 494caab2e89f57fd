// Texts from the database come composed (NFC), whatever form they were stored in.
#include "host/base/unicode_text.h"

#include <gtest/gtest.h>

namespace {

TEST(NormalizeNfc, ComposesLettersAndTheirAccentsAndLeavesTheRestAlone) {
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"Comercializac\u0327a\u0303o", "Comercialização"},  // decomposed, as macOS writes it
      {"Comercialização", "Comercialização"},              // already composed
      {"SAI\u0301DAS A\u0300 VISTA", "SAÍDAS À VISTA"},
      {"1º:  20/02/2020", "1º:  20/02/2020"},
      {"plain ASCII", "plain ASCII"},
      {"", ""},
      {"inva\xFFlido", "inva\xFFlido"},  // not UTF-8: unchanged
  };
  for (const Case& c : cases) EXPECT_EQ(NormalizeNfc(c.text), c.expected) << c.text;
}

}  // namespace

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

TEST(InvisibleControls, AreFoundAndShownAsTheirCodePoints) {
  struct Case {
    const char* text;
    bool invisible;
    const char* shown;
  };
  const Case cases[] = {
      {"COMERCIAL \u202ELIAM", true, "COMERCIAL <U+202E>LIAM"},  // right-to-left override
      {"A\u200BB\u200FC", true, "A<U+200B>B<U+200F>C"},          // zero width space, RLM
      {"\u2066x\u2069", true, "<U+2066>x<U+2069>"},              // an isolate
      {"\uFEFFNome", true, "<U+FEFF>Nome"},                      // a byte order mark
      {"tab\there\x01", true, "tab<U+0009>here<U+0001>"},
      {"\u0085", true, "<U+0085>"},  // a C1 control
      {"linha 1\r\nlinha 2\n", false, "linha 1\r\nlinha 2\n"},
      {"Comercialização – SAÍDAS", false, "Comercialização – SAÍDAS"},
      {"", false, ""},
      {"inva\xFFlido\xE2\x80", false, "inva\xFFlido\xE2\x80"},  // not UTF-8: kept
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HasInvisibleControls(c.text), c.invisible) << c.text;
    EXPECT_EQ(EscapeInvisibleControls(c.text), c.shown) << c.text;
  }
}

}  // namespace

// The one rule for numbers and switches read from text.
#include "host/base/numbers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "host/base/strings.h"

namespace {

// Pins down which text counts as an integer, a decimal or a switch, in tables where an empty
// optional marks text that must be refused. The Try functions report success by their result and
// fill an output variable, StrToIntDef gives back the caller's default, and ReadSwitch gives an
// empty optional. They differ over blanks: StrToIntDef refuses them, the others ignore them around
// the value.
struct IntegerCase {
  const char* text;
  std::optional<std::int64_t> value;  // nullopt: not an integer
};

TEST(Numbers, IntegersTakeASignAndIgnoreSurroundingBlanks) {
  const IntegerCase cases[] = {
      {"42", 42},  {" 42 ", 42},
      {"+7", 7},   {"-7", -7},
      {"0", 0},    {"", {}},
      {"  ", {}},  {"+", {}},
      {"+-1", {}}, {"1.0", {}},
      {"12a", {}}, {"a12", {}},
      {"1 2", {}}, {"99999999999999999999", {}},
  };
  for (const IntegerCase& c : cases) {
    std::int64_t value = -1;
    const bool ok = TryStrToInt64(c.text, value);
    EXPECT_EQ(ok, c.value.has_value()) << "'" << c.text << "'";
    // Values are compared when both sides have one; a disagreement is already reported above, and
    // reading an empty optional would be undefined.
    if (ok && c.value) {
      EXPECT_EQ(value, *c.value) << "'" << c.text << "'";
    }
  }
}

struct FloatCase {
  const char* text;
  char separator;
  std::optional<double> value;
};

TEST(Numbers, DecimalsTakeTheSettingsSeparatorOrAPoint) {
  const FloatCase cases[] = {
      {"1,5", ',', 1.5}, {"1.5", ',', 1.5},    {" -2,25 ", ',', -2.25}, {"+3", ',', 3.0},
      {"1,5", '.', {}},  {"1.5", '.', 1.5},    {"", ',', {}},           {"1,2,3", ',', {}},
      {"+-1", ',', {}},  {"1e3", ',', 1000.0}, {"R$ 1", ',', {}},
  };
  for (const FloatCase& c : cases) {
    // A point is accepted next to the separator of the settings: 1.5 passes with either setting,
    // but 1,5 fails once the separator is a point.
    TFormatSettings fs;
    fs.DecimalSeparator = c.separator;
    double value = -1;
    const bool ok = TryStrToFloat(c.text, value, fs);
    EXPECT_EQ(ok, c.value.has_value()) << "'" << c.text << "' " << c.separator;
    if (ok && c.value) {
      EXPECT_DOUBLE_EQ(value, *c.value) << "'" << c.text << "'";
    }
  }
}

TEST(Numbers, StrToIntDefAllowsNoBlanksAndStaysInThirtyTwoBits) {
  EXPECT_EQ(StrToIntDef("12", -1), 12);
  EXPECT_EQ(StrToIntDef("+12", -1), 12);
  EXPECT_EQ(StrToIntDef(" 12", -1), -1);
  EXPECT_EQ(StrToIntDef("12 ", -1), -1);
  EXPECT_EQ(StrToIntDef("", -1), -1);
  // The largest 32-bit value still passes; one more gives the default instead of wrapping round.
  EXPECT_EQ(StrToIntDef("2147483647", -1), 2147483647);
  EXPECT_EQ(StrToIntDef("2147483648", -1), -1);
}

TEST(Numbers, ASwitchIsOneOrZeroAndNothingElse) {
  // 01 is refused although its numeric value is one, so a switch is a single character and not a
  // number.
  const std::pair<const char*, std::optional<bool>> cases[] = {
      {"1", true}, {" 1 ", true}, {"0", false}, {"0 ", false}, {"", {}},
      {"2", {}},   {"sim", {}},   {"01", {}},   {"true", {}},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(ReadSwitch(text), expected) << text;
}

}  // namespace

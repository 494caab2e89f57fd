// Checks of option values with Portuguese messages.
#include "app/cli_checks.h"

#include <fmt/format.h>

#include <charconv>

#include "host/base/strings.h"

// Builds CLI11 validators that return an empty string for a good value and a Portuguese sentence
// for a bad one; the whole number must use up the entire text, so "8x" fails even though it starts
// with a digit.
CLI::Validator WholeNumberFrom(long min, long max) {
  const std::string wanted = fmt::format("deve ser um número inteiro de {} a {}", min, max);
  return CLI::Validator(
      [min, max, wanted](std::string& value) -> std::string {
        long number = 0;
        const char* end = value.data() + value.size();
        const auto [stop, error] = std::from_chars(value.data(), end, number);
        if (error != std::errc{} || stop != end || number < min || number > max) {
          return "'" + value + "' " + wanted;
        }
        return {};
      },
      "");
}

CLI::Validator OneOf(std::vector<std::string> choices) {
  std::string list;
  for (const std::string& choice : choices) list += (list.empty() ? "" : ", ") + choice;
  return CLI::Validator(
      [choices, list](std::string& value) -> std::string {
        for (const std::string& choice : choices) {
          if (SameText(value, choice)) {
            // Writes the listed spelling back into the option, so later code can compare exactly:
            // "UTF-8" becomes "utf-8" if that is the choice listed.
            value = choice;
            return {};
          }
        }
        return "'" + value + "' deve ser um destes: " + list;
      },
      "{" + list + "}");
}

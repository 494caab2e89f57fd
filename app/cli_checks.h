// Checks of option values for CLI11 that say what is wrong in Portuguese (CLI11's own speak
// English and show "INT in [...]" in the help).
#pragma once

#include <CLI/CLI.hpp>
#include <string>
#include <vector>

/// A whole number from `min` to `max`: "deve ser um número inteiro de 1 a 256".
CLI::Validator WholeNumberFrom(long min, long max);

/// One of `choices`, letter case ignored: "deve ser um destes: utf-8, cp850, iso-8859-1".
CLI::Validator OneOf(std::vector<std::string> choices);

// Lines for standard error: every line the program writes there begins with "livro-icms: ".
#pragma once

#include <cstdio>
#include <string_view>

/// Writes `text` to `err`, each of its lines after the program's prefix.
void WritePrefixedLines(std::FILE* err, std::string_view text);

// Lines for standard error, each after the program's prefix.
#include "app/stderr_lines.h"

void WritePrefixedLines(std::FILE* err, std::string_view text) {
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    std::fprintf(err, "livro-icms: %.*s\n", static_cast<int>(line.size()), line.data());
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
}

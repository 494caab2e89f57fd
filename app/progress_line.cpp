// The progress line fitted to the terminal's width.
#include "app/progress_line.h"

#include <sys/ioctl.h>

#include <algorithm>
#include <cstdlib>

namespace {

constexpr int kFullBar = 30;
constexpr int kDefaultColumns = 80;
constexpr std::string_view kPrefix = "livro-icms: ";

// Characters of UTF-8 text: every byte that does not continue a sequence.
int Characters(const std::string& text) {
  return static_cast<int>(
      std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// The first `count` characters of UTF-8 text.
std::string FirstCharacters(const std::string& text, int count) {
  std::size_t end = 0;
  for (int seen = 0; end < text.size(); ++end) {
    if ((text[end] & 0xC0) != 0x80 && seen++ == count) break;
  }
  return text.substr(0, end);
}

}  // namespace

std::string FitProgressLine(double fraction, const std::string& what, int columns) {
  const int room = std::max(columns - 1 - static_cast<int>(kPrefix.size()), 1);
  const int text = Characters(what);
  // "[" bar "] " around the bar; the bar gives way before the text does.
  int bar = std::clamp(room - text - 3, 0, kFullBar);
  std::string line(kPrefix);
  if (bar >= 4) {
    const int filled = std::clamp(static_cast<int>(bar * fraction), 0, bar);
    line += "[" + std::string(static_cast<std::size_t>(filled), '#') +
            std::string(static_cast<std::size_t>(bar - filled), ' ') + "] ";
  } else {
    bar = 0;
  }
  const int left = room - (bar > 0 ? bar + 3 : 0);
  line += text <= left ? what : FirstCharacters(what, std::max(left - 1, 0)) + "…";
  return line;
}

int TerminalColumns(int fd) {
  winsize size{};
  if (ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  if (const char* columns = std::getenv("COLUMNS")) {
    const int value = std::atoi(columns);
    if (value > 0) return value;
  }
  return kDefaultColumns;
}

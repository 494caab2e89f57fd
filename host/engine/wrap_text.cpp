// WrapText: re-flows a string list to a label's width (pango metrics, or character cells).
#include "host/engine/wrap_text.h"

#include <fmt/format.h>

#include <cmath>
#include <map>
#include <tuple>

#include "host/base/exception.h"
#include "host/engine/report.h"
#include "host/engine/text_measure.h"

namespace {

/// Widths are sums of glyph advances: allow for rounding.
constexpr double kWidthTolerance = 1e-6;
/// Lines re-flowed by font metrics are kept: descriptions repeat across periods and passes.
constexpr std::size_t kWrapCacheLimit = 4096;

/// font name, size, style, width, word break, line
using TkWrapKey = std::tuple<std::string, double, int, double, bool, std::string>;

const std::vector<std::string>& CachedWrap(const TkWrapKey& key, const TkFitsTest& fits) {
  thread_local std::map<TkWrapKey, std::vector<std::string>> cache;
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  if (cache.size() >= kWrapCacheLimit) cache.clear();
  auto pieces = WrapLine(std::get<5>(key), fits, std::get<4>(key));
  return cache.emplace(key, std::move(pieces)).first->second;
}

bool IsContinuationByte(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

std::size_t CodePoints(std::string_view text) {
  std::size_t count = 0;
  for (char c : text) count += IsContinuationByte(c) ? 0 : 1;
  return count;
}

std::size_t NextBoundary(std::string_view text, std::size_t pos) {
  ++pos;
  while (pos < text.size() && IsContinuationByte(text[pos])) ++pos;
  return pos;
}

/// End (exclusive) of the longest prefix of text[from, limit) that fits; at least one character.
std::size_t CutPoint(std::string_view text, std::size_t from, std::size_t limit,
                     const TkFitsTest& fits) {
  std::vector<std::size_t> ends;
  for (std::size_t p = NextBoundary(text, from); p <= limit; p = NextBoundary(text, p)) {
    ends.push_back(p);
    if (p == limit) break;
  }
  // Binary search for the last end that fits; the first one is taken in any case.
  std::size_t lo = 0, hi = ends.size();
  while (hi - lo > 1) {
    std::size_t mid = (lo + hi) / 2;
    if (fits(text.substr(from, ends[mid] - from))) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  return ends[lo];
}

/// End of the word after `pos`: spaces first, then the non-space run.
std::size_t WordEnd(std::string_view text, std::size_t pos) {
  while (pos < text.size() && text[pos] == ' ') ++pos;
  while (pos < text.size() && text[pos] != ' ') ++pos;
  return pos;
}

}  // namespace

std::vector<std::string> WrapLine(const std::string& line, const TkFitsTest& fits, bool wordBreak) {
  std::string_view text(line);
  if (text.empty() || fits(text)) return {line};
  std::vector<std::string> pieces;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = pos;
    if (wordBreak) {
      for (std::size_t next = WordEnd(text, end); next > end && fits(text.substr(pos, next - pos));
           next = WordEnd(text, end)) {
        end = next;
      }
    }
    if (end == pos) end = CutPoint(text, pos, wordBreak ? WordEnd(text, pos) : text.size(), fits);
    pieces.emplace_back(text.substr(pos, end - pos));
    pos = end;
    // The spaces at a break are dropped: no line starts with them.
    while (wordBreak && pos < text.size() && text[pos] == ' ') ++pos;
  }
  return pieces;
}

void TkrwReport::WrapText(TStringList& lines, const TkpqLabel& label, bool wordBreak,
                          bool keepBreaks) {
  if (!(label.Width > 0)) {
    throw Exception(fmt::format("WrapText: a etiqueta \"{}\" não tem largura.", label.Name));
  }
  TkFitsTest fits;
  if (layout_->Mode == TkLayoutMode::Text) {
    auto cells = static_cast<std::size_t>(std::floor(label.Width + kWidthTolerance));
    fits = [cells](std::string_view piece) { return CodePoints(piece) <= cells; };
  } else {
    const TkpqFont font = label.Font;
    const double width = label.Width + kWidthTolerance;
    fits = [font, width](std::string_view piece) {
      return MeasureTextWidth(std::string(piece), font) <= width;
    };
  }
  std::vector<std::string> source;
  if (keepBreaks) {
    source = lines.Strings();
  } else {
    std::string joined;
    for (const std::string& line : lines) joined += (joined.empty() ? "" : " ") + line;
    source.push_back(joined);
  }
  lines.Clear();
  for (const std::string& line : source) {
    if (layout_->Mode == TkLayoutMode::Text) {
      for (const std::string& piece : WrapLine(line, fits, wordBreak)) lines.Add(piece);
    } else {
      TkWrapKey key{label.Font.Name, label.Font.Size, label.Font.Style,
                    label.Width,     wordBreak,       line};
      for (const std::string& piece : CachedWrap(key, fits)) lines.Add(piece);
    }
  }
}

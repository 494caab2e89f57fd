// WrapText: re-flows a string list to a label's width (pango metrics, or character cells).
#include "host/engine/wrap_text.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <tuple>
#include <unordered_map>

#include "host/base/exception.h"
#include "host/engine/engine_error.h"
#include "host/engine/report.h"
#include "host/engine/text_measure.h"

namespace {

/// Widths are sums of glyph advances: allow for rounding.
constexpr double kWidthTolerance = 1e-6;
/// Most that kerning against a neighbour can change a piece's width, in ems.
constexpr double kKerningAllowance = 0.25;
/// Lines re-flowed by font metrics are kept: descriptions repeat across periods and passes.
constexpr std::size_t kWrapCacheLimit = 4096;

bool IsContinuationByte(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

/// Combining diacritical marks (U+0300..U+036F, UTF-8 CC 80..CD AF) share their base's cell.
bool IsCombiningMarkAt(std::string_view text, std::size_t i) {
  const auto lead = static_cast<unsigned char>(text[i]);
  return i + 1 < text.size() &&
         (lead == 0xCC || (lead == 0xCD && static_cast<unsigned char>(text[i + 1]) <= 0xAF));
}

/// Character cells of a text: one per character, a combining mark sharing its base's.
std::size_t CellCount(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (IsContinuationByte(text[i])) continue;
    if (i == 0 || !IsCombiningMarkAt(text, i)) ++count;
  }
  return count;
}

std::size_t NextBoundary(std::string_view text, std::size_t pos) {
  ++pos;
  while (pos < text.size() && IsContinuationByte(text[pos])) ++pos;
  return pos;
}

/// End (exclusive) of the longest prefix of text[from, limit) that fits; at least one character.
std::size_t CutPoint(std::string_view text, std::size_t from, std::size_t limit,
                     const livro::FitsTest& fits) {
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

/// End of the word before the one that ends at `end`, or `from` when there is none after it.
std::size_t PreviousWordEnd(std::string_view text, std::size_t from, std::size_t end) {
  while (end > from && text[end - 1] != ' ') --end;
  while (end > from && text[end - 1] == ' ') --end;
  return end;
}

/// Furthest word end from `pos` whose piece fits, guided by the estimate `guess`.
std::size_t FurthestFittingWord(std::string_view text, std::size_t pos, std::size_t guess,
                                const livro::FitsTest& fits) {
  std::size_t end = pos;
  for (std::size_t next = WordEnd(text, end); next > end && next <= guess;
       next = WordEnd(text, end)) {
    end = next;
  }
  bool steppedBack = false;
  while (end > pos && !fits(text.substr(pos, end - pos))) {
    end = PreviousWordEnd(text, pos, end);
    steppedBack = true;
  }
  if (steppedBack) return end;
  for (std::size_t next = WordEnd(text, end); next > end && fits(text.substr(pos, next - pos));
       next = WordEnd(text, end)) {
    end = next;
  }
  return end;
}

}  // namespace

std::vector<std::string> WrapLine(const std::string& line, const livro::FitsTest& fits,
                                  bool wordBreak, const livro::FitHint& hint) {
  std::string_view text(line);
  if (text.empty() || fits(text)) return {line};
  std::vector<std::string> pieces;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = pos;
    if (wordBreak) end = FurthestFittingWord(text, pos, hint ? hint(pos) : pos, fits);
    if (end == pos) end = CutPoint(text, pos, wordBreak ? WordEnd(text, pos) : text.size(), fits);
    pieces.emplace_back(text.substr(pos, end - pos));
    pos = end;
    // The spaces at a break are dropped: no line starts with them.
    while (wordBreak && pos < text.size() && text[pos] == ' ') ++pos;
  }
  return pieces;
}

namespace {

/// font name, size, style, width, word break, line
using WrapKey = std::tuple<std::string, double, int, double, bool, std::string>;

struct WrapKeyHash {
  std::size_t operator()(const WrapKey& key) const {
    const auto& [name, size, style, width, wordBreak, line] = key;
    std::size_t h = std::hash<std::string>()(line);
    for (const std::size_t part :
         {std::hash<std::string>()(name), std::hash<double>()(size), std::hash<int>()(style),
          std::hash<double>()(width), std::hash<bool>()(wordBreak)}) {
      h ^= part + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    }
    return h;
  }
};

/// Re-flows a line by the font's metrics. One layout of the whole line estimates where each
/// piece ends, so only the chosen pieces are measured again.
std::vector<std::string> WrapByFont(const std::string& line, const livro::pqFont& font,
                                    double width, bool wordBreak) {
  const double limit = width + kWidthTolerance;
  // Long lines cost most to lay out: the whole line is laid out once, for its width and offsets.
  const std::vector<double> offsets = MeasureTextOffsets(line, font);
  // A piece's own width differs from the difference of its offsets only by the shaping at its
  // two ends (kerning against the neighbouring characters): measure only when that could matter.
  const double uncertainty = kKerningAllowance * font.Size;
  livro::FitsTest fits = [&](std::string_view piece) {
    if (piece.size() == line.size()) return offsets.back() <= limit;
    const std::less<const char*> before;
    const bool inLine = !before(piece.data(), line.data()) &&
                        !before(line.data() + line.size(), piece.data() + piece.size());
    if (inLine) {
      const auto from = static_cast<std::size_t>(piece.data() - line.data());
      const double estimate = offsets[from + piece.size()] - offsets[from];
      if (estimate <= limit - uncertainty) return true;
      if (estimate > limit + uncertainty) return false;
    }
    return MeasureTextWidth(std::string(piece), font) <= limit;
  };
  livro::FitHint hint = [&](std::size_t from) {
    auto last = std::upper_bound(offsets.begin() + static_cast<std::ptrdiff_t>(from), offsets.end(),
                                 offsets[from] + limit);
    return static_cast<std::size_t>(last - offsets.begin()) - 1;
  };
  return WrapLine(line, fits, wordBreak, hint);
}

const std::vector<std::string>& CachedWrapByFont(const std::string& line, const livro::pqFont& font,
                                                 double width, bool wordBreak) {
  thread_local std::unordered_map<WrapKey, std::vector<std::string>, WrapKeyHash> cache;
  WrapKey key{font.Name, font.Size, font.Style, width, wordBreak, line};
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  if (cache.size() >= kWrapCacheLimit) cache.clear();
  return cache.emplace(std::move(key), WrapByFont(line, font, width, wordBreak)).first->second;
}

}  // namespace

void livro::LineBuffer::Add(std::string_view line) {
  if (Count < Lines.size()) {
    Lines[Count].assign(line);
  } else {
    Lines.emplace_back(line);
  }
  ++Count;
}

void WrapLineInto(std::string_view line, const livro::pqFont& font, double width,
                  livro::LayoutMode mode, bool wordBreak, livro::LineBuffer& out) {
  if (mode == livro::LayoutMode::Text) {
    const auto cells = static_cast<std::size_t>(std::floor(width + kWidthTolerance));
    // What WrapLine returns unchanged; a cell holds at least one byte.
    if (line.size() <= cells || CellCount(line) <= cells) {
      out.Add(line);
      return;
    }
    const livro::FitsTest fits = [cells](std::string_view piece) {
      return CellCount(piece) <= cells;
    };
    for (const std::string& piece : WrapLine(std::string(line), fits, wordBreak)) out.Add(piece);
    return;
  }
  for (const std::string& piece : CachedWrapByFont(std::string(line), font, width, wordBreak)) {
    out.Add(piece);
  }
}

std::vector<std::string> WrapToWidth(const std::vector<std::string>& lines,
                                     const livro::pqFont& font, double width,
                                     livro::LayoutMode mode, bool wordBreak) {
  livro::LineBuffer wrapped;
  for (const std::string& line : lines) WrapLineInto(line, font, width, mode, wordBreak, wrapped);
  wrapped.Lines.resize(wrapped.Count);
  return std::move(wrapped.Lines);
}

void TkrwReport::WrapText(TStringList& lines, const TkpqLabel& label, bool wordBreak,
                          bool keepBreaks) {
  if (!(label.Width > 0)) {
    throw EEngineError(fmt::format("WrapText: a etiqueta \"{}\" não tem largura.", label.Name));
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
  for (std::string& piece :
       WrapToWidth(source, label.Font, label.Width, layout_->Mode, wordBreak)) {
    lines.Add(piece);
  }
}

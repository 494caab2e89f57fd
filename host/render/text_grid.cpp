// Character-cell rendering of text-layout pages.
#include "host/render/text_grid.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// Draws a page's shapes and texts into a grid of character cells and turns the grid into lines of
// text. PutPage sizes the grid, then PutShape and PutText break each item down to single cells;
// text that is not plain ASCII goes through ForEachCharacter, which decodes the UTF-8 and keeps
// combining marks with their base. Every write to a cell also raises that line's entry in
// lineEnds_, which the next Reset and the output loops rely on to know how far a line was used.
// Lines returns the rows as strings, while AppendLines encodes them onto the end of a caller's
// string.
constexpr const char* kReplacementChar = "\xEF\xBF\xBD";
constexpr std::uint32_t kCombiningFirst = 0x0300, kCombiningLast = 0x036F;

// Rounds a page measure to whole cells, halves going away from zero: 2.5 gives 3 and -2.5 gives
// -3.
int Cells(double value) {
  return static_cast<int>(std::lround(value));
}

// Length of the UTF-8 sequence starting at s[i] and its code point; 0 when invalid.
std::size_t DecodeUtf8(std::string_view s, std::size_t i, std::uint32_t& codePoint) {
  // Bytes are read as unsigned because a plain char may be signed, and a lead byte such as 0xE2
  // would then be negative and pass for ASCII.
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char lead = byte(i);
  std::size_t length = 0;
  // The smallest code point that needs a sequence of this length. Anything below it is an overlong
  // form and is refused, so C0 80 does not pass for a NUL.
  std::uint32_t min = 0;
  if (lead < 0x80) {
    codePoint = lead;
    return 1;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2, codePoint = lead & 0x1F, min = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, codePoint = lead & 0x0F, min = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, codePoint = lead & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text is invalid; this has to be known before its later
  // bytes are read.
  if (i + length > s.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits: E2 82 AC starts as 2, becomes 0x82 and ends as 0x20AC,
    // the euro sign.
    codePoint = (codePoint << 6) | (byte(i + k) & 0x3F);
  }
  if (codePoint < min || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
    return 0;
  return length;
}

bool IsPrintableAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= ' ' && c < '\x7F'; });
}

// U+0300 to U+036F are encoded with lead byte CC or CD, and neither value can be a continuation
// byte, so testing single bytes is enough. CD also leads U+0370 to U+037F; such a character merely
// sends the page down the whole-text path of AppendLines.
bool HasCombiningLead(std::string_view character) {
  return std::any_of(character.begin(), character.end(),
                     [](char c) { return c == '\xCC' || c == '\xCD'; });
}

// Calls `emit` with each character of `text` as SplitCharacters gives them. A character is a view
// of the text itself unless it was replaced (an invalid byte, a control character).
template <class Emit>
void ForEachCharacter(std::string_view text, Emit&& emit) {
  std::string replaced;      // the current character when it is not the text's own bytes
  std::string_view current;  // the current character
  bool started = false;
  const auto begin = [&]() {
    // A character is held back until the next one begins, since combining marks may still join it.
    if (started) emit(current);
    started = true;
  };
  const auto replace = [&](const char* with) {
    // The pending character must go out before `replaced` is cleared, because `current` may be a
    // view of that very string. For the same reason `emit` has to use or copy its view during the
    // call.
    begin();
    replaced.clear();  // not = with: g++ 12 raises a false -Wrestrict on it at -O3
    replaced.append(with);
    current = replaced;
  };
  for (std::size_t i = 0; i < text.size();) {
    std::uint32_t codePoint = 0;
    const std::size_t length = DecodeUtf8(text, i, codePoint);
    if (length == 0) {
      replace(kReplacementChar);
      // Only one byte is skipped, so decoding resumes at the next possible lead: E2 82 followed by
      // 'A' gives two replacement characters and then the 'A'.
      ++i;
      continue;
    }
    if (codePoint < 0x20 || codePoint == 0x7F || (codePoint >= 0x80 && codePoint < 0xA0)) {
      replace(" ");
    } else if (codePoint >= kCombiningFirst && codePoint <= kCombiningLast && started) {
      // Equal pointers mean the base was a replacement, so the mark is appended to that string and
      // the view taken anew, as appending may move the buffer. A mark with no character before it
      // does not get here and becomes a character of its own.
      if (current.data() == replaced.data()) {
        replaced.append(text.substr(i, length));
        current = replaced;
      } else {  // the mark follows its base in the text
        current = std::string_view(current.data(), current.size() + length);
      }
    } else {
      begin();
      current = text.substr(i, length);
    }
    i += length;
  }
  if (started) emit(current);
}

}  // namespace

std::vector<std::string> SplitCharacters(const std::string& text) {
  std::vector<std::string> chars;
  ForEachCharacter(text, [&](std::string_view c) { chars.emplace_back(c); });
  return chars;
}

// Splits at the line breaks first, because SplitCharacters would turn them into blanks. An empty
// text stays empty and a final line break is kept.
std::string SafeTextWithLineBreaks(const std::string& text) {
  std::string clean;
  clean.reserve(text.size());
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find('\n', start);
    // On the last line `end` is npos, and the huge count that results makes substr take everything
    // that remains.
    for (const std::string& c : SplitCharacters(text.substr(start, end - start))) clean += c;
    if (end == std::string::npos) break;
    clean += '\n';
    start = end + 1;
  }
  return clean;
}

livro::TextGrid::TextGrid(int columns, int lines) {
  Reset(columns, lines);
}

// Negative sizes count as 0. When the size is unchanged, blanking only up to lineEnds_ is enough
// as long as each method that writes a cell also raises that entry; a write that skipped it would
// leave its character showing on the next page.
void livro::TextGrid::Reset(int columns, int lines) {
  columns = std::max(columns, 0);
  lines = std::max(lines, 0);
  if (columns == columns_ && lines == lines_) {
    // Only the cells written are blanked: each line up to its end.
    for (int l = 0; l < lines_; ++l) {
      int& end = lineEnds_[static_cast<std::size_t>(l)];
      Cell* const first = cells_.data() + Index(0, l);
      std::fill(first, first + end, Cell{});
      end = 0;
    }
  } else {
    columns_ = columns;
    lines_ = lines;
    cells_.assign(static_cast<std::size_t>(columns_) * static_cast<std::size_t>(lines_), Cell{});
    lineEnds_.assign(static_cast<std::size_t>(lines_), 0);
  }
  longCharacters_.clear();
  combining_ = false;
}

void livro::TextGrid::PutPage(const livro::Page& page) {
  Reset(Cells(page.Width), Cells(page.Height));
  for (const livro::PageShape& shape : page.Shapes) PutShape(shape);
  for (const livro::PageText& text : page.Texts) PutText(text);
}

// Cells outside the grid are dropped silently, which is how the page edge cuts texts and shapes.
// combining_ stays set until the next Reset, even if the accented cell is covered later.
void livro::TextGrid::Put(int column, int line, std::string_view character) {
  if (!Inside(column, line)) return;
  int& end = lineEnds_[static_cast<std::size_t>(line)];
  end = std::max(end, column + 1);
  Cell& cell = At(column, line);
  if (character.size() > 1 && !combining_) combining_ = HasCombiningLead(character);
  // Seven bytes fit in place: 'e' with one accent takes three, while a four-byte character with
  // two accents takes eight and is stored apart.
  if (character.size() <= sizeof cell.Bytes) {
    character.copy(cell.Bytes, character.size());
    cell.Size = static_cast<std::uint8_t>(character.size());
    return;
  }
  // Covering such a cell later leaves its string in longCharacters_ until Reset, so the indexes
  // held by other cells stay valid.
  const auto index = static_cast<std::uint32_t>(longCharacters_.size());
  longCharacters_.emplace_back(character);
  std::memcpy(cell.Bytes, &index, sizeof index);
  cell.Size = Cell::kLong;
}

std::string_view livro::TextGrid::LongCharacter(const Cell& cell) const {
  std::uint32_t index = 0;
  std::memcpy(&index, cell.Bytes, sizeof index);
  return longCharacters_[index];
}

// A rule character meeting a crossing rule becomes a '+'.
void livro::TextGrid::PutRule(int column, int line, char rule) {
  if (!Inside(column, line)) return;
  int& end = lineEnds_[static_cast<std::size_t>(line)];
  end = std::max(end, column + 1);
  Cell& cell = At(column, line);
  const char across = rule == '-' ? '|' : '-';
  // A '-' over '|' gives '+', and a '+' stays one whichever rule crosses it; over anything else
  // the new rule simply replaces the character.
  const bool crossing = cell.Size == 1 && (cell.Bytes[0] == across || cell.Bytes[0] == '+');
  cell.Bytes[0] = crossing ? '+' : rule;
  cell.Size = 1;
}

void livro::TextGrid::PutAscii(int column, int line, std::string_view part) {
  if (line < 0 || line >= lines_) return;
  // The sum is made in 64 bits so that a far column plus a long text cannot overflow before it is
  // limited to the page width.
  const long long last64 =
      std::min(static_cast<long long>(column) + static_cast<long long>(part.size()),
               static_cast<long long>(columns_));
  const int first = std::max(column, 0), last = static_cast<int>(last64);
  if (first >= last) return;
  int& end = lineEnds_[static_cast<std::size_t>(line)];
  end = std::max(end, last);
  Cell* cell = &At(first, line);
  for (int c = first; c < last; ++c, ++cell) {
    // `part` is indexed from the unclipped column: at column -2 the first cell drawn takes the
    // third byte.
    cell->Bytes[0] = part[static_cast<std::size_t>(c - column)];
    cell->Size = 1;
  }
}

void livro::TextGrid::PutText(const livro::PageText& text) {
  // A box reaching past the page is aligned within the page.
  const int left = std::max(Cells(text.X), 0);
  // The far edge is rounded as a sum, so boxes that share an edge meet at the same cell. On 80
  // columns, a box at 70 of width 20 becomes 70 to 80, and a right-aligned text of 4 characters
  // starts at 76.
  const int right = std::min(Cells(text.X + text.Width), columns_);
  const int width = std::max(right - left, 0);
  // A text without a width is placed relative to its own X, with `width` 0: right alignment makes
  // it end just before X, and centring puts its middle there.
  const int start = text.Width > 0 ? left : Cells(text.X);
  // Lines beyond the box's height join the last one, so no text runs over the next section: the
  // breaks left in it are drawn as blanks, as every control character is.
  const int maxLines = std::max(Cells(text.Height), 1);
  std::string_view rest(text.Text);
  for (int n = 1, line = Cells(text.Y);; ++n, ++line) {
    // On the last permitted line the search stops and the rest goes out whole: with a height of 2,
    // "a\nb\nc" draws "a" and then "b c".
    const std::size_t lineBreak = n < maxLines ? rest.find('\n') : std::string_view::npos;
    if (lineBreak == std::string_view::npos) {
      PutLine(rest, line, start, width, text.Alignment);
      break;
    }
    PutLine(rest.substr(0, lineBreak), line, start, width, text.Alignment);
    rest.remove_prefix(lineBreak + 1);
  }
}

void livro::TextGrid::PutLine(std::string_view part, int line, int left, int width, int alignment) {
  // Printable ASCII, most texts, is one cell a byte.
  const bool ascii = IsPrintableAscii(part);
  int length = static_cast<int>(part.size());
  if (!ascii) {
    length = 0;
    ForEachCharacter(part, [&](std::string_view) { ++length; });
  }
  // A text longer than the box makes the difference negative and starts left of it; the cell
  // writers then drop whatever falls off the page.
  int column = left;
  if (alignment == 1)
    column += width - length;
  else if (alignment == 2)
    column += (width - length) / 2;
  if (ascii) {
    PutAscii(column, line, part);
    return;
  }
  ForEachCharacter(part, [&](std::string_view c) { Put(column++, line, c); });
}

void livro::TextGrid::PutShape(const livro::PageShape& shape) {
  const int x = Cells(shape.X), y = Cells(shape.Y);
  const int width = Cells(shape.Width), height = Cells(shape.Height);
  const auto hline = [&](int line, int from, int to) {
    for (int c = from; c <= to; ++c) PutRule(c, line, '-');
  };
  const auto vline = [&](int column, int from, int to) {
    for (int l = from; l <= to; ++l) PutRule(column, l, '|');
  };
  switch (shape.Kind) {
    case livro::ShapeKind::HorizontalLine:
      // A thick box draws its rule on the middle row, the upper of two when the height is even:
      // height 4 gives y + 1.
      hline(y + std::max(0, (height - 1) / 2), x, x + std::max(width, 1) - 1);
      break;
    case livro::ShapeKind::VerticalLine:
      vline(x + std::max(0, (width - 1) / 2), y, y + std::max(height, 1) - 1);
      break;
    case livro::ShapeKind::Frame:
      if (height <= 1) {
        hline(y, x, x + std::max(width, 1) - 1);
      } else if (width <= 1) {
        vline(x, y, y + height - 1);
      } else {
        // The sides stop short of the corners: a 5 by 3 frame at 0,0 has rules in columns 1 to 3
        // and '+' at columns 0 and 4. With a width or height of 2 the loops between the corners
        // are empty.
        const int right = x + width - 1, bottom = y + height - 1;
        hline(y, x + 1, right - 1);
        hline(bottom, x + 1, right - 1);
        vline(x, y + 1, bottom - 1);
        vline(right, y + 1, bottom - 1);
        for (int c : {x, right})
          for (int l : {y, bottom}) Put(c, l, "+");
      }
      break;
    case livro::ShapeKind::DiagonalLine: {
      const int rows = std::max(std::abs(height), 1);
      // Lines count downwards, so equal signs of width and height fall to the right and opposite
      // signs rise.
      const char mark = (width < 0) != (height < 0) ? '/' : '\\';
      for (int r = 0; r < rows; ++r) {
        const int line = height < 0 ? y - r : y + r;
        Put(x + (rows > 1 ? r * width / (rows - 1) : 0), line, std::string(1, mark));
      }
      break;
    }
  }
}

std::vector<std::string> livro::TextGrid::Lines() const {
  std::vector<std::string> lines;
  lines.reserve(static_cast<std::size_t>(lines_));
  for (int l = 0; l < lines_; ++l) {
    std::string line;
    // Blanks are counted and written only once a visible character follows, so those at the end of
    // a line vanish.
    int pendingBlanks = 0;
    const int end = lineEnds_[static_cast<std::size_t>(l)];
    for (int c = 0; c < end; ++c) {
      const Cell& cell = At(c, l);
      if (Blank(cell)) {
        ++pendingBlanks;
        continue;
      }
      line.append(static_cast<std::size_t>(pendingBlanks), ' ');
      pendingBlanks = 0;
      line += Character(cell);
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

// `cellBytes` must be the most that `putCharacter` writes for a cell stored in place, since
// nothing checks the buffer while it is being filled.
template <class PutCharacter>
void livro::TextGrid::AppendLinesWith(std::string& out, std::size_t cellBytes,
                                      PutCharacter&& putCharacter) {
  // Written in the grid's own buffer, big enough for every cell and line break, and appended
  // whole: each cell is written (a blank as ' '), each line then cut after its last character and
  // the text after its last line with something on it.
  std::size_t bound = static_cast<std::size_t>(lines_);
  for (const int end : lineEnds_) bound += static_cast<std::size_t>(end) * cellBytes;
  for (const std::string& c : longCharacters_) bound += c.size();
  if (text_.size() < bound) text_.resize(bound);
  char* at = text_.data();
  char* textEnd = at;
  for (int l = 0; l < lines_; ++l) {
    const Cell* cell = cells_.data() + Index(0, l);
    const Cell* const end = cell + lineEnds_[static_cast<std::size_t>(l)];
    char* const lineStart = at;
    char* lineEnd = at;
    for (; cell != end; ++cell) {
      if (cell->Size <= 1) {
        const char c = cell->Size == 0 ? ' ' : cell->Bytes[0];
        *at++ = c;
        if (c != ' ') lineEnd = at;
      } else {
        at = putCharacter(at, Character(*cell));
        lineEnd = at;
      }
    }
    // Moving back over the trailing blanks lets the line break overwrite them: rows "ab ", "",
    // "c", "" come out as "ab\n\nc\n".
    at = lineEnd;
    *at++ = '\n';
    if (lineEnd != lineStart) textEnd = at;
  }
  // `out` is touched only here, so an exception from `putCharacter` leaves it as it was.
  out.append(text_.data(), static_cast<std::size_t>(textEnd - text_.data()));
}

void livro::TextGrid::AppendLines(std::string& out, livro::TextCharset encoding) {
  const auto copy = [](char* at, std::string_view c) { return std::copy(c.begin(), c.end(), at); };
  if (combining_) {  // composed over the whole text, as EncodeText does
    std::string text;
    AppendLinesWith(text, sizeof(Cell::Bytes), copy);
    out += EncodeText(text, encoding);
    return;
  }
  // Without combining accents a cell holds one code point, of four bytes at most.
  if (encoding == livro::TextCharset::Utf8) {
    AppendLinesWith(out, 4, copy);
    return;
  }
  AppendLinesWith(out, 1, [encoding](char* at, std::string_view c) {
    *at = EncodeCharacter(c, encoding);
    return at + 1;
  });
}

std::vector<std::string> TextPageLines(const livro::Page& page) {
  livro::TextGrid grid;
  grid.PutPage(page);
  return grid.Lines();
}

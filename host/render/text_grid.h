// TextGrid: a text-layout page as a grid of character cells, and its lines.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/engine/page.h"
#include "host/render/text_encoding.h"

/// Splits UTF-8 text into characters (one string each, combining marks kept with their base).
/// Invalid bytes become U+FFFD and control characters a blank, so a text can never move the
/// print head (no form feed or line break sneaks in from data).
std::vector<std::string> SplitCharacters(const std::string& text);
/// The text made of SplitCharacters' characters, its line breaks kept: what pango gets to draw.
std::string SafeTextWithLineBreaks(const std::string& text);

namespace livro {

/// A page of `columns` x `lines` cells. Texts are placed at their cell and aligned inside their
/// width (never cut by it; the page edge cuts, and a box reaching past the page is aligned within
/// the page); a text with more lines than its box's height has the extra lines joined to its
/// last one, blank-separated, so it never runs over the next section; shapes are drawn as '-'
/// (horizontal), '|' (vertical), '+' (corners and crossings) and '\' or '/' (diagonal). Items drawn
/// later cover earlier ones; only a text's own characters cover, not the blanks of its alignment.
class TextGrid {
 public:
  TextGrid() = default;
  TextGrid(int columns, int lines);

  /// Blanks the grid and gives it `columns` x `lines` cells, keeping its memory for the next page.
  void Reset(int columns, int lines);
  /// Blanks the grid to the page's size and draws it: shapes first, then texts.
  void PutPage(const Page& page);
  void PutText(const PageText& text);
  void PutShape(const PageShape& shape);
  /// Every line of the grid, trailing blanks removed.
  std::vector<std::string> Lines() const;
  /// Appends the lines to `out` in `encoding`, each ended by a line break, trailing blanks and the
  /// blank lines at the foot left out; composed as EncodeText composes the text of the lines, and
  /// raising as it does (`out` then unchanged).
  void AppendLines(std::string& out, TextCharset encoding);

 private:
  // A cell holds its character's bytes in place; a longer one (a letter with several combining
  // marks) goes to longCharacters_, the cell holding its index. Size 0: blank (the cells are
  // value-initialized, so zero).
  struct Cell {
    static constexpr std::uint8_t kLong = 0xFF;
    char Bytes[7];
    std::uint8_t Size;
  };

  void Put(int column, int line, std::string_view character);
  void PutAscii(int column, int line, std::string_view part);
  void PutLine(std::string_view part, int line, int left, int width, int alignment);
  template <class PutCharacter>
  void AppendLinesWith(std::string& out, std::size_t cellBytes, PutCharacter&& putCharacter);
  static bool Blank(const Cell& cell) {
    return cell.Size == 0 || (cell.Size == 1 && cell.Bytes[0] == ' ');
  }
  void PutRule(int column, int line, char rule);
  std::size_t Index(int column, int line) const {
    return static_cast<std::size_t>(line) * static_cast<std::size_t>(columns_) +
           static_cast<std::size_t>(column);
  }
  Cell& At(int column, int line) { return cells_[Index(column, line)]; }
  const Cell& At(int column, int line) const { return cells_[Index(column, line)]; }
  std::string_view Character(const Cell& cell) const {
    return cell.Size != Cell::kLong ? std::string_view(cell.Bytes, cell.Size) : LongCharacter(cell);
  }
  std::string_view LongCharacter(const Cell& cell) const;
  bool Inside(int column, int line) const {
    return column >= 0 && column < columns_ && line >= 0 && line < lines_;
  }

  int columns_ = 0;
  int lines_ = 0;
  std::vector<Cell> cells_;
  std::vector<int> lineEnds_;  // per line, one past its last cell written
  std::vector<std::string> longCharacters_;
  bool combining_ = false;
  std::vector<char> text_;  // the lines being written, reused  // a combining accent (lead byte CC
                            // or CD) was put in a cell
};

}  // namespace livro

/// The lines of a text page: shapes first, then texts, on a grid of the page's size.
std::vector<std::string> TextPageLines(const livro::Page& page);

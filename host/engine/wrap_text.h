// Line re-flow for WrapText: breaking lines at spaces so that each fits a width test.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "host/engine/layout.h"

namespace livro {

/// Whether a piece of a line fits the width.
using FitsTest = std::function<bool(std::string_view)>;

/// An estimate of the furthest byte offset of the line up to which a piece starting at `from`
/// fits; WrapLine checks it with the exact test, so it only saves work.
using FitHint = std::function<std::size_t(std::size_t from)>;

}  // namespace livro

/// Splits one line (UTF-8, no line breaks) into lines that pass `fits`. With `wordBreak` it breaks
/// at spaces (dropping the spaces at the break) and cuts only a word that alone does not fit;
/// without it, it cuts at the last fitting character. A line that fits is returned unchanged; every
/// piece holds at least one character, so a width narrower than one character still ends.
/// `hint`, when given, is asked only when the whole line does not fit.
std::vector<std::string> WrapLine(const std::string& line, const livro::FitsTest& fits,
                                  bool wordBreak, const livro::FitHint& hint = nullptr);

namespace livro {

/// Lines kept for reuse: the first Count are the current ones; the strings beyond them keep their
/// storage for the next lines.
struct LineBuffer {
  std::vector<std::string> Lines;
  std::size_t Count = 0;

  void Clear() { Count = 0; }
  void Add(std::string_view line);
};

}  // namespace livro

/// Re-flows one line (no line breaks) as WrapToWidth does, adding its pieces to `out`.
void WrapLineInto(std::string_view line, const livro::pqFont& font, double width,
                  livro::LayoutMode mode, bool wordBreak, livro::LineBuffer& out);

/// Re-flows `lines` (each kept as a line of its own) so that each fits `width`: measured in
/// `font` with the engine's font set-up in a graphic layout, in character cells in a text layout
/// (a letter with its combining marks is one cell). What WrapText and the terms use.
std::vector<std::string> WrapToWidth(const std::vector<std::string>& lines,
                                     const livro::pqFont& font, double width,
                                     livro::LayoutMode mode, bool wordBreak);

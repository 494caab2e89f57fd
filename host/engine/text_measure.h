// Width of a text in a label's font, in points, as pango lays it out at 72 dpi without hinting.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/engine/layout.h"

namespace livro {

struct ShapedText;

}  // namespace livro

// Measured with the font set-up of font_setup.h, which the painters draw with.

/// Logical width in points of `text` (one line, UTF-8) in `font`. Fonts and layouts are cached.
double MeasureTextWidth(const std::string& text, const livro::pqFont& font);

/// Caret positions in points of `text` laid out on one line in `font`: element i is where byte i
/// begins (for a byte inside a character, where that character begins), the last element (index
/// text.size()) the whole width.
std::vector<double> MeasureTextOffsets(const std::string& text, const livro::pqFont& font);

/// `text` laid out in `font` with the same set-up, as glyph runs to draw (underlined when the font
/// is); `alignment` (0 left, 1 right, 2 centred) places the lines of a text of several lines.
/// One-line texts are kept: those measured lately are not laid out again.
std::shared_ptr<const livro::ShapedText> ShapeText(const std::string& text,
                                                   const livro::pqFont& font, int alignment);

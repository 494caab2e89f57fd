// Where the painters put a page's texts: a text's origin in its box, and the text pages' grid.
#pragma once

#include "host/engine/page.h"
#include "host/engine/text_shape.h"

/// Text pages are drawn in this monospaced font, a line a row of the grid.
inline constexpr const char* kTextPageFont = "DejaVu Sans Mono";
inline constexpr double kTextPageFontSize = 8;      // points
inline constexpr double kTextPageLineHeight = 9.6;  // points
inline constexpr double kTextPageMargin = 18;       // points around the grid
/// Rules and frames are never thinner than this (points).
inline constexpr double kThinnestLine = 0.1;

/// Width of a cell of the text pages' grid: DejaVu Sans Mono advances 1233/2048 of an em.
inline double TextPageCellWidth() {
  return kTextPageFontSize * 1233.0 / 2048.0;
}

/// The x of the layout's left edge for `shaped`, the glyph runs of `text`, aligned in its box; a
/// box reaching past the page is aligned within the page.
double TextLayoutX(const livro::PageText& text, const livro::ShapedText& shaped, double pageWidth);

// Texts laid out by pango, kept as glyph runs: what measuring shapes once and drawing reuses.
#pragma once

#include <cairo.h>

#include <string>
#include <vector>

#include "host/base/c_handles.h"

typedef struct _PangoLayout PangoLayout;

namespace livro {

/// One font's glyphs of a laid-out text, placed from the layout's top-left corner, with the
/// text they show and which bytes each group of glyphs stands for (for text extraction).
struct GlyphRun {
  CPtr<cairo_scaled_font_t> Font;
  std::vector<cairo_glyph_t> Glyphs;
  std::string Text;
  std::vector<cairo_text_cluster_t> Clusters;  // in order; together they cover Text and Glyphs
};

/// A filled rectangle placed from the layout's top-left corner (an underline).
struct GlyphRect {
  double X = 0, Y = 0, Width = 0, Height = 0;
};

/// A text laid out once by pango: its runs, underlines and logical extents.
struct ShapedText {
  double LogicalX = 0, Width = 0;  // points
  std::vector<GlyphRun> Runs;
  std::vector<GlyphRect> Underlines;
};

}  // namespace livro

/// The glyph runs of `layout` (as laid out now), underlined when `underline`.
livro::ShapedText ShapeLayout(PangoLayout* layout, bool underline);

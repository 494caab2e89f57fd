// Glyph runs of laid-out texts, kept for reuse, and a page's runs gathered to be drawn in one call
// per font.
#pragma once

#include <cairo.h>

#include <string>
#include <vector>

#include "host/base/c_handles.h"

typedef struct _PangoLayout PangoLayout;

/// One font's glyphs of a laid-out text, placed from the layout's top-left corner, with the
/// text they show and which bytes each group of glyphs stands for (for text extraction).
struct TkGlyphRun {
  TkCPtr<cairo_scaled_font_t> Font;
  std::vector<cairo_glyph_t> Glyphs;
  std::string Text;
  std::vector<cairo_text_cluster_t> Clusters;  // in order; together they cover Text and Glyphs
};

/// A filled rectangle placed from the layout's top-left corner (an underline).
struct TkGlyphRect {
  double X = 0, Y = 0, Width = 0, Height = 0;
};

/// A text laid out once by pango: its runs, underlines and logical extents.
struct TkShapedText {
  double LogicalX = 0, Width = 0;  // points
  std::vector<TkGlyphRun> Runs;
  std::vector<TkGlyphRect> Underlines;
};

/// The glyph runs of `layout` (as laid out now), underlined when `underline`.
TkShapedText ShapeLayout(PangoLayout* layout, bool underline);

/// A page's texts gathered into runs of one font, drawn with one cairo_show_text_glyphs per run
/// and one fill for the underlines. Texts go out in the order they were added (a reader of the
/// PDF orders its text by it), so texts in one font in a row make one call. Keeps its buffers
/// from page to page.
class TkPageGlyphs {
 public:
  /// Adds `text` with its layout's top-left corner at (x, y).
  void Add(const TkShapedText& text, double x, double y);
  /// Draws what was added, in the current source, and starts empty.
  void Flush(cairo_t* cr);

 private:
  struct Segment {
    TkCPtr<cairo_scaled_font_t> Font;
    std::size_t GlyphEnd = 0, TextEnd = 0, ClusterEnd = 0;  // where the segment ends in the buffers
  };

  std::vector<Segment> segments_;
  std::vector<cairo_glyph_t> glyphs_;
  std::string text_;
  std::vector<cairo_text_cluster_t> clusters_;
  std::vector<TkGlyphRect> rects_;  // placed on the page
};

// A page's glyph runs gathered to be drawn in few cairo calls.
#pragma once

#include <cairo.h>

#include <string>
#include <vector>

#include "host/base/c_handles.h"
#include "host/engine/text_shape.h"

namespace livro {

/// A page's texts gathered into runs of one font, drawn with one cairo_show_text_glyphs per run
/// and one fill for the underlines. Texts go out in the order they were added (a reader of the
/// PDF orders its text by it), so texts in one font in a row make one call. Keeps its buffers
/// from page to page.
class PageGlyphs {
 public:
  /// Adds `text` with its layout's top-left corner at (x, y).
  void Add(const ShapedText& text, double x, double y);
  /// Draws what was added, in the current source, and starts empty.
  void Flush(cairo_t* cr);

 private:
  struct Segment {
    CPtr<cairo_scaled_font_t> Font;
    std::size_t GlyphEnd = 0, TextEnd = 0, ClusterEnd = 0;  // where the segment ends in the buffers
  };

  std::vector<Segment> segments_;
  std::vector<cairo_glyph_t> glyphs_;
  std::string text_;
  std::vector<cairo_text_cluster_t> clusters_;
  std::vector<GlyphRect> rects_;  // placed on the page
};

}  // namespace livro

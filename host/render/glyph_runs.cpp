// A page's glyph runs drawn a call per font in a row.
#include "host/render/glyph_runs.h"

// Gathers shaped texts into shared buffers and draws them later, one cairo call for each stretch
// of runs in the same font. A segment stores only where it ends in each buffer; its start is the
// end of the one before, so segments must be drawn in order. Each segment holds its own font
// reference, which keeps the font alive until the flush even if the shaped text is gone.
void livro::PageGlyphs::Add(const livro::ShapedText& text, double x, double y) {
  for (const livro::GlyphRun& run : text.Runs) {
    if (segments_.empty() || segments_.back().Font.get() != run.Font.get()) {
      segments_.push_back({});
      segments_.back().Font.reset(cairo_scaled_font_reference(run.Font.get()));
    }
    for (const cairo_glyph_t& glyph : run.Glyphs)
      glyphs_.push_back({glyph.index, x + glyph.x, y + glyph.y});
    text_ += run.Text;
    clusters_.insert(clusters_.end(), run.Clusters.begin(), run.Clusters.end());
    Segment& segment = segments_.back();
    segment.GlyphEnd = glyphs_.size();
    segment.TextEnd = text_.size();
    segment.ClusterEnd = clusters_.size();
  }
  for (const livro::GlyphRect& rect : text.Underlines)
    rects_.push_back({x + rect.X, y + rect.Y, rect.Width, rect.Height});
}

void livro::PageGlyphs::Flush(cairo_t* cr) {
  std::size_t glyph = 0, byte = 0, cluster = 0;
  for (const Segment& segment : segments_) {
    cairo_set_scaled_font(cr, segment.Font.get());
    cairo_show_text_glyphs(
        cr, text_.data() + byte, static_cast<int>(segment.TextEnd - byte), glyphs_.data() + glyph,
        static_cast<int>(segment.GlyphEnd - glyph), clusters_.data() + cluster,
        static_cast<int>(segment.ClusterEnd - cluster), static_cast<cairo_text_cluster_flags_t>(0));
    glyph = segment.GlyphEnd;
    byte = segment.TextEnd;
    cluster = segment.ClusterEnd;
  }
  segments_.clear();
  glyphs_.clear();
  text_.clear();
  clusters_.clear();
  // Underlines are filled after all the glyphs; without any, the fill is skipped and the context's
  // path is left alone.
  if (rects_.empty()) return;
  for (const livro::GlyphRect& rect : rects_)
    cairo_rectangle(cr, rect.X, rect.Y, rect.Width, rect.Height);
  cairo_fill(cr);
  rects_.clear();
}

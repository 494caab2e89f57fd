// Glyph runs taken from pango layouts.
#include "host/engine/text_shape.h"

#include <pango/pangocairo.h>

namespace {

double Points(int pangoUnits) {
  return static_cast<double>(pangoUnits) / PANGO_SCALE;
}

bool Drawable(PangoGlyph glyph) {
  return glyph != PANGO_GLYPH_EMPTY && (glyph & PANGO_GLYPH_UNKNOWN_FLAG) == 0;
}

// Clusters of a left-to-right run without blanks: each group of glyphs pango shaped from the same
// characters stands for those characters, so a reader extracting the text maps each glyph back
// to its own characters. Characters without a drawn glyph join the cluster before them (the
// first cluster, at the start).
void ForwardClusters(const PangoGlyphString* glyphs, int length,
                     std::vector<cairo_text_cluster_t>& clusters) {
  const int count = glyphs->num_glyphs;
  int i = 0;
  while (i < count) {
    const int start = i == 0 ? 0 : glyphs->log_clusters[i];
    int next = i;
    int drawn = 0;
    while (next < count && glyphs->log_clusters[next] == glyphs->log_clusters[i]) {
      if (Drawable(glyphs->glyphs[next].glyph)) ++drawn;
      ++next;
    }
    const int end = next < count ? glyphs->log_clusters[next] : length;
    if (!clusters.empty() && (drawn == 0 || clusters.back().num_glyphs == 0)) {
      clusters.back().num_bytes += end - start;
      clusters.back().num_glyphs += drawn;
    } else {
      clusters.push_back({end - start, drawn});
    }
    i = next;
  }
}

}  // namespace

livro::ShapedText ShapeLayout(PangoLayout* layout, bool underline) {
  livro::ShapedText shaped;
  PangoRectangle extents;
  pango_layout_get_extents(layout, nullptr, &extents);
  shaped.LogicalX = Points(extents.x);
  shaped.Width = Points(extents.width);
  const char* text = pango_layout_get_text(layout);
  livro::CPtr<PangoLayoutIter> iterHolder{pango_layout_get_iter(layout)};
  PangoLayoutIter* iter = iterHolder.get();
  do {
    PangoLayoutRun* run = pango_layout_iter_get_run_readonly(iter);
    if (run == nullptr) continue;
    PangoRectangle logical;
    pango_layout_iter_get_run_extents(iter, nullptr, &logical);
    const double baseline = Points(pango_layout_iter_get_baseline(iter));
    PangoFont* font = run->item->analysis.font;
    livro::GlyphRun out;
    int position = logical.x;
    for (int i = 0; i < run->glyphs->num_glyphs; ++i) {
      const PangoGlyphInfo& glyph = run->glyphs->glyphs[i];
      if (Drawable(glyph.glyph)) {
        out.Glyphs.push_back({glyph.glyph, Points(position + glyph.geometry.x_offset),
                              baseline + Points(glyph.geometry.y_offset)});
      }
      position += glyph.geometry.width;
    }
    if (!out.Glyphs.empty()) {
      const int length = run->item->length;
      out.Text.assign(text + run->item->offset, static_cast<std::size_t>(length));
      // A run with blanks, or right to left, stands for its text as a whole: readers take the
      // glyphs of blanks for word breaks of their own guess (letter-spaced titles would lose
      // their blanks), where they keep a whole run's text as it is.
      if (run->item->analysis.level % 2 == 0 && out.Text.find(' ') == std::string::npos) {
        ForwardClusters(run->glyphs, length, out.Clusters);
      } else {
        out.Clusters.push_back({length, static_cast<int>(out.Glyphs.size())});
      }
      out.Font.reset(
          cairo_scaled_font_reference(pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(font))));
      shaped.Runs.push_back(std::move(out));
    }
    if (underline) {
      const livro::CPtr<PangoFontMetrics> metricsHolder{pango_font_get_metrics(font, nullptr)};
      PangoFontMetrics* metrics = metricsHolder.get();
      const double offset = Points(pango_font_metrics_get_underline_position(metrics));
      const double thickness = Points(pango_font_metrics_get_underline_thickness(metrics));
      shaped.Underlines.push_back(
          {Points(logical.x), baseline - offset, Points(logical.width), thickness});
    }
  } while (pango_layout_iter_next_run(iter));
  return shaped;
}

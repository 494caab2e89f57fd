// Cairo and pango drawing of laid-out pages.
#include "host/render/cairo_painter.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "host/base/c_handles.h"
#include "host/base/exception.h"
#include "host/engine/font_setup.h"
#include "host/render/render_error.h"
#include "host/render/text_grid.h"

namespace {

constexpr const char* kTextPageFont = "DejaVu Sans Mono";
constexpr double kTextPageFontSize = 8;      // points
constexpr double kTextPageLineHeight = 9.6;  // points
constexpr double kTextPageMargin = 18;       // points around the grid
constexpr double kThinnestLine = 0.1;        // points
constexpr std::size_t kKeptLayouts = 512;    // laid-out texts kept for the next pages

// Text safe for pango: valid UTF-8 without control characters other than line breaks.
std::string CleanText(const std::string& text) {
  std::string clean;
  clean.reserve(text.size());
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find('\n', start);
    for (const std::string& c : SplitCharacters(text.substr(start, end - start))) clean += c;
    if (end == std::string::npos) break;
    clean += '\n';
    start = end + 1;
  }
  return clean;
}

double MonoCellWidth() {
  // DejaVu Sans Mono advances 1233/2048 of an em for every glyph.
  return kTextPageFontSize * 1233.0 / 2048.0;
}

// Draws a layout with its top-left corner at (x, y). Each run goes out with its own text as one
// glyph cluster, so the PDF carries the exact characters (blanks included) for text extraction
// instead of leaving word breaks to the reader's guess from glyph gaps.
void ShowLayout(cairo_t* cr, PangoLayout* layout, double x, double y, bool underline) {
  const char* text = pango_layout_get_text(layout);
  std::vector<cairo_glyph_t> glyphs;
  TkCPtr<PangoLayoutIter> iterHolder{pango_layout_get_iter(layout)};
  PangoLayoutIter* iter = iterHolder.get();
  do {
    PangoLayoutRun* run = pango_layout_iter_get_run_readonly(iter);
    if (run == nullptr) continue;
    PangoRectangle logical;
    pango_layout_iter_get_run_extents(iter, nullptr, &logical);
    const double baseline =
        y + static_cast<double>(pango_layout_iter_get_baseline(iter)) / PANGO_SCALE;
    glyphs.clear();
    int position = logical.x;
    for (int i = 0; i < run->glyphs->num_glyphs; ++i) {
      const PangoGlyphInfo& glyph = run->glyphs->glyphs[i];
      if (glyph.glyph != PANGO_GLYPH_EMPTY && (glyph.glyph & PANGO_GLYPH_UNKNOWN_FLAG) == 0) {
        glyphs.push_back({glyph.glyph,
                          x + static_cast<double>(position + glyph.geometry.x_offset) / PANGO_SCALE,
                          baseline + static_cast<double>(glyph.geometry.y_offset) / PANGO_SCALE});
      }
      position += glyph.geometry.width;
    }
    PangoFont* font = run->item->analysis.font;
    if (!glyphs.empty()) {
      cairo_set_scaled_font(cr, pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(font)));
      const cairo_text_cluster_t cluster{run->item->length, static_cast<int>(glyphs.size())};
      cairo_show_text_glyphs(cr, text + run->item->offset, run->item->length, glyphs.data(),
                             static_cast<int>(glyphs.size()), &cluster, 1,
                             static_cast<cairo_text_cluster_flags_t>(0));
    }
    if (underline) {
      const TkCPtr<PangoFontMetrics> metricsHolder{pango_font_get_metrics(font, nullptr)};
      PangoFontMetrics* metrics = metricsHolder.get();
      const double offset =
          static_cast<double>(pango_font_metrics_get_underline_position(metrics)) / PANGO_SCALE;
      const double thickness =
          static_cast<double>(pango_font_metrics_get_underline_thickness(metrics)) / PANGO_SCALE;
      cairo_rectangle(cr, x + static_cast<double>(logical.x) / PANGO_SCALE, baseline - offset,
                      static_cast<double>(logical.width) / PANGO_SCALE, thickness);
      cairo_fill(cr);
    }
  } while (pango_layout_iter_next_run(iter));
}

}  // namespace

struct TkCairoPainter::Impl {
  TkCPtr<PangoFontMap> fontMap{pango_cairo_font_map_new()};
  TkCPtr<PangoContext> context{pango_font_map_create_context(fontMap.get())};
  TkCPtr<PangoLayout> layout{pango_layout_new(context.get())};
  std::map<std::tuple<std::string, double, int>, TkFontDescriptionPtr> fonts;
  // Laid-out texts by font, alignment and text, the most recently used first: the headers, titles
  // and labels of a page come again on the next ones. Pango lays one out again by itself when the
  // context changes.
  struct KeptLayout {
    TkCPtr<PangoLayout> Layout;
    std::list<std::string>::iterator Age;
  };
  std::unordered_map<std::string, KeptLayout> keptLayouts;
  std::list<std::string> layoutAges;
  // What the context was last set from: the drawing's matrix and the surface's font options.
  bool contextSet = false;
  cairo_matrix_t contextMatrix{};
  unsigned long contextFontOptions = 0;

  Impl() {
    if (!fontMap || !context || !layout) throw ERenderError("Não foi possível iniciar o pango");
    // The engine's set-up: text measures the same in PDF, PNG and the engine's line breaking.
    ConfigureTextContext(context.get());
  }

  const PangoFontDescription* Font(const TkpqFont& font) {
    auto key = std::make_tuple(font.Name, font.Size, font.Style & (fsBold | fsItalic));
    auto found = fonts.find(key);
    if (found != fonts.end()) return found->second.get();
    return fonts.emplace(std::move(key), MakeFontDescription(font)).first->second.get();
  }

  // Sets the context from the drawing when its matrix or its surface's font options differ from
  // the last ones (setting it again with the same would make pango lay every kept text out again).
  void UpdateContext(cairo_t* cr) {
    cairo_matrix_t matrix;
    cairo_get_matrix(cr, &matrix);
    TkCPtr<cairo_font_options_t> options{cairo_font_options_create()};
    cairo_surface_get_font_options(cairo_get_target(cr), options.get());
    const unsigned long optionsHash = cairo_font_options_hash(options.get());
    if (contextSet && optionsHash == contextFontOptions && matrix.xx == contextMatrix.xx &&
        matrix.yx == contextMatrix.yx && matrix.xy == contextMatrix.xy &&
        matrix.yy == contextMatrix.yy && matrix.x0 == contextMatrix.x0 &&
        matrix.y0 == contextMatrix.y0) {
      return;
    }
    pango_cairo_update_context(cr, context.get());
    pango_layout_context_changed(layout.get());
    contextSet = true;
    contextMatrix = matrix;
    contextFontOptions = optionsHash;
  }

  PangoLayout* KeptLayoutFor(const std::string& clean, const PangoFontDescription* font,
                             PangoAlignment align) {
    std::string key = std::to_string(reinterpret_cast<std::uintptr_t>(font));
    key += ':';
    key += std::to_string(static_cast<int>(align));
    key += ':';
    key += clean;
    const auto found = keptLayouts.find(key);
    if (found != keptLayouts.end()) {
      layoutAges.splice(layoutAges.begin(), layoutAges, found->second.Age);
      return found->second.Layout.get();
    }
    if (keptLayouts.size() >= kKeptLayouts) {
      keptLayouts.erase(layoutAges.back());
      layoutAges.pop_back();
    }
    TkCPtr<PangoLayout> made{pango_layout_new(context.get())};
    if (!made) throw ERenderError("Não foi possível iniciar o pango");
    PangoLayout* l = made.get();
    pango_layout_set_text(l, clean.c_str(), static_cast<int>(clean.size()));
    pango_layout_set_font_description(l, font);
    pango_layout_set_alignment(l, align);
    layoutAges.push_front(key);
    keptLayouts.emplace(std::move(key), KeptLayout{std::move(made), layoutAges.begin()});
    return l;
  }

  void DrawText(cairo_t* cr, const TkPageText& text, double pageWidth) {
    if (text.Text.empty()) return;
    const PangoAlignment align = text.Alignment == 1   ? PANGO_ALIGN_RIGHT
                                 : text.Alignment == 2 ? PANGO_ALIGN_CENTER
                                                       : PANGO_ALIGN_LEFT;
    PangoLayout* l = KeptLayoutFor(CleanText(text.Text), Font(text.Font), align);
    PangoRectangle logical;
    pango_layout_get_extents(l, nullptr, &logical);
    const double width = static_cast<double>(logical.width) / PANGO_SCALE;
    // A box reaching past the page is aligned within the page.
    const double left = std::max(text.X, 0.0);
    const double boxWidth = std::max(std::min(text.X + text.Width, pageWidth) - left, 0.0);
    double x = text.Width > 0 ? left : text.X;
    if (text.Alignment == 1)
      x += boxWidth - width;
    else if (text.Alignment == 2)
      x += (boxWidth - width) / 2;
    ShowLayout(cr, l, x - static_cast<double>(logical.x) / PANGO_SCALE, text.Y,
               (text.Font.Style & fsUnderline) != 0);
  }

  static void DrawShape(cairo_t* cr, const TkPageShape& shape) {
    cairo_set_line_width(cr, std::max(shape.LineWidth, kThinnestLine));
    switch (shape.Kind) {
      case TkShapeKind::HorizontalLine: {
        const double y = shape.Y + shape.Height / 2;
        cairo_move_to(cr, shape.X, y);
        cairo_line_to(cr, shape.X + shape.Width, y);
        break;
      }
      case TkShapeKind::VerticalLine: {
        const double x = shape.X + shape.Width / 2;
        cairo_move_to(cr, x, shape.Y);
        cairo_line_to(cr, x, shape.Y + shape.Height);
        break;
      }
      case TkShapeKind::Frame:
        cairo_rectangle(cr, shape.X, shape.Y, shape.Width, shape.Height);
        break;
      case TkShapeKind::DiagonalLine:
        cairo_move_to(cr, shape.X, shape.Y);
        cairo_line_to(cr, shape.X + shape.Width, shape.Y + shape.Height);
        break;
    }
    cairo_stroke(cr);
  }

  void DrawTextPage(cairo_t* cr, const TkPage& page) {
    PangoLayout* l = layout.get();
    TkpqFont mono;
    mono.Name = kTextPageFont;
    mono.Size = kTextPageFontSize;
    pango_layout_set_font_description(l, Font(mono));
    pango_layout_set_alignment(l, PANGO_ALIGN_LEFT);
    const std::vector<std::string> lines = TextPageLines(page);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (lines[i].empty()) continue;
      pango_layout_set_text(l, lines[i].c_str(), static_cast<int>(lines[i].size()));
      ShowLayout(cr, l, kTextPageMargin,
                 kTextPageMargin + kTextPageLineHeight * static_cast<double>(i), false);
    }
  }
};

TkCairoPainter::TkCairoPainter() : impl_(std::make_unique<Impl>()) {}
TkCairoPainter::~TkCairoPainter() = default;

TkPaperSize TkCairoPainter::PaperSize(const TkPage& page) {
  if (page.Mode == TkLayoutMode::Graphic) return {page.Width, page.Height};
  return {2 * kTextPageMargin + page.Width * MonoCellWidth(),
          2 * kTextPageMargin + page.Height * kTextPageLineHeight};
}

void TkCairoPainter::Paint(cairo_t* cr, const TkPage& page) {
  impl_->UpdateContext(cr);
  cairo_save(cr);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_restore(cr);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
  if (page.Mode == TkLayoutMode::Text) {
    impl_->DrawTextPage(cr, page);
    return;
  }
  for (const TkPageShape& shape : page.Shapes) Impl::DrawShape(cr, shape);
  for (const TkPageText& text : page.Texts) impl_->DrawText(cr, text, page.Width);
}

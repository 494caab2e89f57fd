// Cairo and pango drawing of laid-out pages.
#include "host/render/cairo_painter.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/base/c_handles.h"
#include "host/base/exception.h"
#include "host/engine/font_setup.h"
#include "host/engine/text_measure.h"
#include "host/render/glyph_runs.h"
#include "host/render/render_error.h"
#include "host/render/text_grid.h"
#include "host/render/text_placement.h"

namespace {

constexpr std::size_t kKeptShapes = 512;  // shaped texts kept for the next pages

}  // namespace

struct livro::CairoPainter::Impl {
  livro::CPtr<PangoFontMap> fontMap{pango_cairo_font_map_new()};
  livro::CPtr<PangoContext> context{pango_font_map_create_context(fontMap.get())};
  livro::CPtr<PangoLayout> layout{pango_layout_new(context.get())};
  struct KeptFont {
    livro::pqFont Font;
    livro::FontDescriptionPtr Description;
  };
  std::vector<KeptFont> fonts;
  // Shaped texts by font, alignment and underline, then by text: the headers, titles and labels
  // of a page come again on the next ones. All are dropped when too many are kept, or when the
  // context changes (their fonts depend on it). Drawn in user space unscaled on a vector
  // surface, texts are shaped by the engine's measuring, which has laid most of them out.
  struct ShapeKey {
    const PangoFontDescription* Font;
    PangoAlignment Align;
    bool Underline;
  };
  using ShapePtr = std::shared_ptr<const livro::ShapedText>;
  using ShapeGroups = std::vector<std::pair<ShapeKey, std::unordered_map<std::string, ShapePtr>>>;
  // Two generations: a text drawn among the last kKeptShapes ones stays kept.
  ShapeGroups recentShapes, olderShapes;
  std::size_t recentCount = 0;
  livro::PageGlyphs glyphs;
  std::vector<double> lineWidths;
  // What the context was last set from: the drawing's matrix and the surface's font options.
  bool contextSet = false;
  bool measuringShapes = false;  // texts shaped by the engine's measuring
  cairo_matrix_t contextMatrix{};
  unsigned long contextFontOptions = 0;

  Impl() {
    if (!fontMap || !context || !layout) throw ERenderError("Não foi possível iniciar o pango");
    // The engine's set-up: text measures the same in PDF, PNG and the engine's line breaking.
    ConfigureTextContext(context.get());
  }

  const PangoFontDescription* Font(const livro::pqFont& font) {
    const int style = font.Style & (fsBold | fsItalic);
    for (const KeptFont& kept : fonts) {
      if (kept.Font.Size == font.Size && kept.Font.Style == style && kept.Font.Name == font.Name)
        return kept.Description.get();
    }
    livro::pqFont key = font;
    key.Style = style;
    fonts.push_back({key, MakeFontDescription(key)});
    return fonts.back().Description.get();
  }

  // Sets the context from the drawing when its matrix or its surface's font options differ from
  // the last ones (setting it again with the same would make pango lay every text out again).
  void UpdateContext(cairo_t* cr) {
    cairo_matrix_t matrix;
    cairo_get_matrix(cr, &matrix);
    livro::CPtr<cairo_font_options_t> options{cairo_font_options_create()};
    cairo_surface_get_font_options(cairo_get_target(cr), options.get());
    const unsigned long optionsHash = cairo_font_options_hash(options.get());
    const bool unscaledVector =
        cairo_surface_get_type(cairo_get_target(cr)) != CAIRO_SURFACE_TYPE_IMAGE &&
        matrix.xx == 1 && matrix.yx == 0 && matrix.xy == 0 && matrix.yy == 1;
    if (contextSet && unscaledVector == measuringShapes && optionsHash == contextFontOptions &&
        matrix.xx == contextMatrix.xx && matrix.yx == contextMatrix.yx &&
        matrix.xy == contextMatrix.xy && matrix.yy == contextMatrix.yy &&
        matrix.x0 == contextMatrix.x0 && matrix.y0 == contextMatrix.y0) {
      return;
    }
    pango_cairo_update_context(cr, context.get());
    pango_layout_context_changed(layout.get());
    recentShapes.clear();
    olderShapes.clear();
    recentCount = 0;
    measuringShapes = unscaledVector;
    contextSet = true;
    contextMatrix = matrix;
    contextFontOptions = optionsHash;
  }

  // Lays `text` out in the painter's layout.
  PangoLayout* Lay(const std::string& text, const PangoFontDescription* font,
                   PangoAlignment align) {
    PangoLayout* l = layout.get();
    pango_layout_set_font_description(l, font);
    pango_layout_set_alignment(l, align);
    pango_layout_set_text(l, text.c_str(), static_cast<int>(text.size()));
    return l;
  }

  static bool SameKey(const ShapeKey& a, const ShapeKey& b) {
    return a.Font == b.Font && a.Align == b.Align && a.Underline == b.Underline;
  }

  static ShapePtr Find(const ShapeGroups& groups, const ShapeKey& key, const std::string& text) {
    for (const auto& [groupKey, texts] : groups) {
      if (!SameKey(groupKey, key)) continue;
      const auto found = texts.find(text);
      return found == texts.end() ? nullptr : found->second;
    }
    return nullptr;
  }

  void Keep(const ShapeKey& key, const std::string& text, const ShapePtr& shape) {
    if (recentCount >= kKeptShapes) {
      olderShapes = std::move(recentShapes);
      recentShapes.clear();
      recentCount = 0;
    }
    auto group = std::find_if(recentShapes.begin(), recentShapes.end(),
                              [&](const auto& g) { return SameKey(g.first, key); });
    if (group == recentShapes.end()) {
      recentShapes.emplace_back(key, std::unordered_map<std::string, ShapePtr>{});
      group = std::prev(recentShapes.end());
    }
    if (group->second.emplace(text, shape).second) ++recentCount;
  }

  // The glyph runs of `text`, valid until the next call.
  const livro::ShapedText& Shaped(const livro::PageText& text, PangoAlignment align) {
    const PangoFontDescription* font = Font(text.Font);
    const ShapeKey key{font, align, (text.Font.Style & fsUnderline) != 0};
    if (const ShapePtr recent = Find(recentShapes, key, text.Text)) return *recent;
    ShapePtr shape = Find(olderShapes, key, text.Text);
    if (!shape) {
      const std::string clean = SafeTextWithLineBreaks(text.Text);
      shape = measuringShapes ? ShapeText(clean, text.Font, text.Alignment)
                              : std::make_shared<const livro::ShapedText>(
                                    ShapeLayout(Lay(clean, font, align), key.Underline));
    }
    Keep(key, text.Text, shape);
    return *shape;
  }

  void AddText(const livro::PageText& text, double pageWidth) {
    if (text.Text.empty()) return;
    const PangoAlignment align = text.Alignment == 1   ? PANGO_ALIGN_RIGHT
                                 : text.Alignment == 2 ? PANGO_ALIGN_CENTER
                                                       : PANGO_ALIGN_LEFT;
    const livro::ShapedText& shapedText = Shaped(text, align);
    glyphs.Add(shapedText, TextLayoutX(text, shapedText, pageWidth), text.Y);
  }

  static void AddShapePath(cairo_t* cr, const livro::PageShape& shape) {
    switch (shape.Kind) {
      case livro::ShapeKind::HorizontalLine: {
        const double y = shape.Y + shape.Height / 2;
        cairo_move_to(cr, shape.X, y);
        cairo_line_to(cr, shape.X + shape.Width, y);
        break;
      }
      case livro::ShapeKind::VerticalLine: {
        const double x = shape.X + shape.Width / 2;
        cairo_move_to(cr, x, shape.Y);
        cairo_line_to(cr, x, shape.Y + shape.Height);
        break;
      }
      case livro::ShapeKind::Frame:
        cairo_rectangle(cr, shape.X, shape.Y, shape.Width, shape.Height);
        break;
      case livro::ShapeKind::DiagonalLine:
        cairo_move_to(cr, shape.X, shape.Y);
        cairo_line_to(cr, shape.X + shape.Width, shape.Y + shape.Height);
        break;
    }
  }

  // Vector pages get one path and one stroke per line width: the shapes are all stroked in the
  // same colour, so the order does not change the page. Raster pages stroke each shape in its
  // order (one path would change the antialiasing where lines cross).
  void DrawShapes(cairo_t* cr, const std::vector<livro::PageShape>& shapes, bool batch) {
    lineWidths.clear();
    for (const livro::PageShape& shape : shapes) {
      const double width = std::max(shape.LineWidth, kThinnestLine);
      if (!batch) {
        AddShapePath(cr, shape);
        cairo_set_line_width(cr, width);
        cairo_stroke(cr);
      } else if (std::find(lineWidths.begin(), lineWidths.end(), width) == lineWidths.end()) {
        lineWidths.push_back(width);
      }
    }
    for (const double width : lineWidths) {
      for (const livro::PageShape& shape : shapes)
        if (std::max(shape.LineWidth, kThinnestLine) == width) AddShapePath(cr, shape);
      cairo_set_line_width(cr, width);
      cairo_stroke(cr);
    }
  }

  void DrawTextPage(cairo_t* cr, const livro::Page& page, bool batch) {
    livro::pqFont mono;
    mono.Name = kTextPageFont;
    mono.Size = kTextPageFontSize;
    const PangoFontDescription* font = Font(mono);
    const std::vector<std::string> lines = TextPageLines(page);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (lines[i].empty()) continue;
      // Each page's lines are its own: laid out, drawn and not kept.
      const livro::ShapedText line = ShapeLayout(Lay(lines[i], font, PANGO_ALIGN_LEFT), false);
      glyphs.Add(line, kTextPageMargin - line.LogicalX,
                 kTextPageMargin + kTextPageLineHeight * static_cast<double>(i));
      if (!batch) glyphs.Flush(cr);
    }
    glyphs.Flush(cr);
  }
};

livro::CairoPainter::CairoPainter() : impl_(std::make_unique<Impl>()) {}
livro::CairoPainter::~CairoPainter() = default;

livro::PaperDimensions livro::CairoPainter::PaperSize(const livro::Page& page) {
  if (page.Mode == livro::LayoutMode::Graphic) return {page.Width, page.Height};
  return {2 * kTextPageMargin + page.Width * TextPageCellWidth(),
          2 * kTextPageMargin + page.Height * kTextPageLineHeight};
}

void livro::CairoPainter::Paint(cairo_t* cr, const livro::Page& page) {
  impl_->UpdateContext(cr);
  cairo_save(cr);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_restore(cr);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
  // Vector pages draw their texts together, a call per font in a row; raster pages draw each
  // text by itself, as glyphs drawn together blend their antialiased edges otherwise.
  const bool batch = cairo_surface_get_type(cairo_get_target(cr)) != CAIRO_SURFACE_TYPE_IMAGE;
  if (page.Mode == livro::LayoutMode::Text) {
    impl_->DrawTextPage(cr, page, batch);
    return;
  }
  // Rules and frames under the texts, as the page is laid out.
  impl_->DrawShapes(cr, page.Shapes, batch);
  for (const livro::PageText& text : page.Texts) {
    impl_->AddText(text, page.Width);
    if (!batch) impl_->glyphs.Flush(cr);
  }
  impl_->glyphs.Flush(cr);
}

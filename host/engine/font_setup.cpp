// Font descriptions and context options shared by text measurement and the painters.
#include "host/engine/font_setup.h"

#include <pango/pangocairo.h>

#include <algorithm>

#include "host/base/c_handles.h"

namespace {

constexpr const char* kDefaultFontFamily = "DejaVu Sans";
/// Layout units are points: one pango pixel is one point.
constexpr double kPointsDpi = 72.0;
constexpr double kSmallestFontSize = 1.0;

}  // namespace

livro::FontDescriptionPtr MakeFontDescription(const livro::pqFont& font) {
  livro::FontDescriptionPtr description(pango_font_description_new());
  pango_font_description_set_family(description.get(),
                                    font.Name.empty() ? kDefaultFontFamily : font.Name.c_str());
  pango_font_description_set_absolute_size(description.get(),
                                           std::max(font.Size, kSmallestFontSize) * PANGO_SCALE);
  pango_font_description_set_weight(
      description.get(), (font.Style & fsBold) != 0 ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_font_description_set_style(
      description.get(), (font.Style & fsItalic) != 0 ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  return description;
}

void ConfigureTextContext(PangoContext* context) {
  pango_cairo_context_set_resolution(context, kPointsDpi);
  livro::CPtr<cairo_font_options_t> options(cairo_font_options_create());
  cairo_font_options_set_hint_metrics(options.get(), CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(options.get(), CAIRO_HINT_STYLE_NONE);
  pango_cairo_context_set_font_options(context, options.get());
  // Whole-point glyph positions would distort widths at 72 dpi.
  pango_context_set_round_glyph_positions(context, FALSE);
}

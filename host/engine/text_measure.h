// Width of a text in a label's font, in points, as pango lays it out at 72 dpi without hinting.
#pragma once

#include <string>

#include "host/engine/layout.h"

// A renderer that draws with the same settings (72 dpi, metrics not hinted, glyph positions not
// rounded: pango_context_set_round_glyph_positions FALSE) draws exactly the measured width.

/// Logical width in points of `text` (one line, UTF-8) in `font`. Fonts and layouts are cached.
double MeasureTextWidth(const std::string& text, const TkpqFont& font);

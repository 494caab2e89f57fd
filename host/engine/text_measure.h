// Width of a text in a label's font, in points, as pango lays it out at 72 dpi without hinting.
#pragma once

#include <string>

#include "host/engine/layout.h"

/// Logical width in points of `text` (one line, UTF-8) in `font`. Fonts and layouts are cached.
double MeasureTextWidth(const std::string& text, const TkpqFont& font);

// The one pango font set-up of the engine: what measuring and drawing a text both use.
#pragma once

#include <memory>

#include "host/base/c_handles.h"
#include "host/engine/layout.h"

namespace livro {

using FontDescriptionPtr = CPtr<PangoFontDescription>;

}  // namespace livro

/// The pango description of a label's font: its family (DejaVu Sans when empty), its size as an
/// absolute size in layout units (points; at least one), bold and italic.
livro::FontDescriptionPtr MakeFontDescription(const livro::pqFont& font);

/// Sets a pango context to lay texts out in layout units: 72 dpi, metrics not hinted, glyph
/// positions not rounded, so that a text drawn is exactly as wide as it was measured.
void ConfigureTextContext(PangoContext* context);

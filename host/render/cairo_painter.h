// CairoPainter: draws a finished page on a cairo context with pango text (PDF and PNG).
#pragma once

#include <memory>

#include "host/engine/page.h"

struct _cairo;

namespace livro {

/// Size of a page on paper, in points.
struct PaperDimensions {
  double Width = 0, Height = 0;
};

/// Draws pages in points: graphic pages as laid out (texts by their font, shapes with their line
/// width), text pages as their character grid in a monospaced font. Keeps each text's glyph runs
/// for the next pages (a bounded number of them); on vector surfaces a page's texts go out in a
/// few calls and its shapes in one stroke per line width.
class CairoPainter {
 public:
  CairoPainter();
  ~CairoPainter();
  CairoPainter(const CairoPainter&) = delete;
  CairoPainter& operator=(const CairoPainter&) = delete;

  /// The paper a page needs: graphic pages their own size; text pages their grid of cells.
  static PaperDimensions PaperSize(const Page& page);
  /// Paints the page white and draws it; `cr` measures in points from the page's top-left.
  void Paint(_cairo* cr, const Page& page);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace livro

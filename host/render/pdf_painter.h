// Draws finished pages into a PDF written by host/pdf: texts as the glyph runs the engine shaped,
// in the document's font subsets; rules and frames as paths.
#pragma once

#include <memory>

#include "host/engine/page.h"

namespace livro::pdf {
class Document;
}

namespace livro {

/// Paints pages as CairoPainter does on a vector surface (shapes under texts, one stroke per
/// line width, texts in the order laid out), into pages of `document`.
class PdfPainter {
 public:
  explicit PdfPainter(pdf::Document& document);
  ~PdfPainter();
  PdfPainter(const PdfPainter&) = delete;
  PdfPainter& operator=(const PdfPainter&) = delete;

  /// Adds `page` to the document, with its bookmarks and label.
  void AddPage(const Page& page);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace livro

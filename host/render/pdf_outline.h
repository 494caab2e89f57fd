// The outline (bookmarks) of a PDF built from the pages' marks: establishment, book, period, block.
#pragma once

#include <array>
#include <vector>

#include "host/engine/page.h"

typedef struct _cairo_surface cairo_surface_t;

/// Adds each mark as a bookmark opening onto its page, nested under the last bookmark of the
/// level above it (at the top when there is none).
class TkPdfOutline {
 public:
  /// `pageNumber` is the 1-based page of this PDF that the marks begin on.
  void Add(cairo_surface_t* surface, const std::vector<TkPageMark>& marks, int pageNumber);

 private:
  static constexpr std::size_t kLevels = 4;
  std::array<int, kLevels> open_{};  // bookmark id of each level (0: none open)
};

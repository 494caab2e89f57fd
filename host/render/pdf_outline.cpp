// Bookmarks through cairo's PDF outline.
#include "host/render/pdf_outline.h"

#include <cairo-pdf.h>

#include <string>

namespace {

// Establishments and books show their children; periods open when clicked.
constexpr std::size_t kOpenLevels = 2;

}  // namespace

// `open_` lasts between calls, so marks on a later page nest under bookmarks added for earlier
// pages.
void TkPdfOutline::Add(cairo_surface_t* surface, const std::vector<TkPageMark>& marks,
                       int pageNumber) {
  const std::string link = "page=" + std::to_string(pageNumber);
  for (const TkPageMark& mark : marks) {
    // A negative level becomes a huge value here and is skipped below.
    const auto level = static_cast<std::size_t>(mark.Level);
    if (level >= kLevels) continue;
    int parent = CAIRO_PDF_OUTLINE_ROOT;
    // Takes the nearest level above that is open: a level 3 mark with no level 2 open goes under
    // level 1.
    for (std::size_t above = level; above > 0; --above) {
      if (open_[above - 1] != 0) {
        parent = open_[above - 1];
        break;
      }
    }
    open_[level] = cairo_pdf_surface_add_outline(surface, parent, mark.Title.c_str(), link.c_str(),
                                                 level < kOpenLevels
                                                     ? CAIRO_PDF_OUTLINE_FLAG_OPEN
                                                     : static_cast<cairo_pdf_outline_flags_t>(0));
    // Deeper bookmarks belong to the previous branch; clearing them keeps later marks from nesting
    // there.
    for (std::size_t below = level + 1; below < kLevels; ++below) open_[below] = 0;
  }
}

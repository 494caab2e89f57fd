// PageDump: the texts and rules of every page as the painter draws them, one JSON line a page,
// for drawing the same pages with another renderer.
#pragma once

#include <memory>
#include <string>

#include "host/engine/page.h"
#include "host/render/temp_file.h"

/// One page as a JSON object on one line (no line break at its end). A graphic page:
///   {"page": 1, "mode": "graphic", "width": 842, "height": 595, "label": "Livro 1 – Folha 2",
///    "company": 1, "establishment": 2,
///    "texts": [{"text": "Total", "family": "DejaVu Sans", "size": 8, "weight": "bold",
///               "style": "normal", "underline": false, "x": 20, "y": 30, "baseline": 37.4,
///               "width": 21.5, "color": "#000000"}],
///    "rules": [{"x1": 20, "y1": 40, "x2": 822, "y2": 40, "line_width": 0.5, "color": "#000000"}],
///    "rects": [{"x": 20, "y": 20, "width": 802, "height": 555, "line_width": 1,
///               "color": "#000000"}]}
/// in points from the page's top-left: a text's x is where its first glyph is drawn (its
/// alignment in its box resolved), y the top of its line and baseline where the glyphs stand (a
/// text of several lines gives one entry a line); rules are stroked with square caps. A text page
/// gives its grid: "texts" holds each line that is not blank as {"text", "column": 0, "line"} in
/// character cells, "rules" and "rects" are empty (the rules are characters of the lines).
std::string PageDumpLine(const livro::Page& page);

namespace livro {

/// A page sink that writes each page's line to a file, then passes the page on to `next`. The
/// file is written under a temporary name (see TempFile) and takes its name in `Finish`;
/// destroyed before, it leaves nothing behind.
class PageDump final : public PageSink {
 public:
  PageDump(const std::string& path, PageSink& next);
  ~PageDump() override;
  PageDump(const PageDump&) = delete;
  PageDump& operator=(const PageDump&) = delete;

  /// Writes the page's line; raises ERenderError naming the file when it cannot.
  void AddPage(const Page& page) override;
  /// Closes the file and gives it its final name; raises ERenderError on failure.
  void Finish();
  /// Hands the file over, still under its temporary name (the caller puts it in place).
  TempFile TakeFile() { return std::move(file_); }
  const std::string& Path() const { return file_.FinalPath(); }

 private:
  TempFile file_;
  PageSink& next_;
};

}  // namespace livro

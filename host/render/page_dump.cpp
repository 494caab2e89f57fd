// The page dump: each page's texts placed by pango as the painter places them, and its rules.
#include "host/render/page_dump.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <nlohmann/json.hpp>
#include <tuple>
#include <vector>

#include "host/base/c_handles.h"
#include "host/engine/font_setup.h"
#include "host/render/render_error.h"
#include "host/render/text_grid.h"

namespace {

using json = nlohmann::json;

// Turns laid-out pages into JSON lines while they pass on to another sink. PageDump::AddPage
// writes the line that PageDumpLine builds, then hands the page over; Finish commits the file once
// the last page is in. On graphic pages AddShape sorts the shapes into rules and rects, and a
// TextPlacer kept for each thread measures the texts with pango. Other pages give their character
// lines instead.
constexpr const char* kInk = "#000000";  // the painter draws everything in black
constexpr double kThinnestLine = 0.1;    // points, as the painter strokes

// Keeps three decimals, which hides floating-point noise in the output: 12.34567 becomes 12346 /
// 1000 = 12.346.
double Round(double v) {
  return std::round(v * 1000) / 1000;
}

// Lays texts out with the engine's font set-up, one layout reused for every text.
class TextPlacer {
 public:
  TextPlacer()
      : fontMap_(pango_cairo_font_map_new()),
        context_(pango_font_map_create_context(fontMap_.get())),
        layout_(pango_layout_new(context_.get())) {
    if (!fontMap_ || !context_ || !layout_) throw ERenderError("Não foi possível iniciar o pango");
    ConfigureTextContext(context_.get());
    // The layout was created before the context was configured, so it must be told to drop what it
    // derived from the old settings.
    pango_layout_context_changed(layout_.get());
  }

  // The entries of one text: one for each of its lines that holds characters.
  void Place(const livro::PageText& text, double pageWidth, json& out) {
    if (text.Text.empty()) return;
    const std::string clean = SafeTextWithLineBreaks(text.Text);
    PangoLayout* l = layout_.get();
    pango_layout_set_text(l, clean.c_str(), static_cast<int>(clean.size()));
    pango_layout_set_font_description(l, Font(text.Font));
    // No width is set on the layout, so this aligns the lines of a text against its widest line;
    // the block as a whole is placed in its box below.
    pango_layout_set_alignment(l, text.Alignment == 1   ? PANGO_ALIGN_RIGHT
                                  : text.Alignment == 2 ? PANGO_ALIGN_CENTER
                                                        : PANGO_ALIGN_LEFT);
    PangoRectangle logical;
    pango_layout_get_extents(l, nullptr, &logical);
    const double width = static_cast<double>(logical.width) / PANGO_SCALE;
    // The box is clipped to the page before aligning: X = -10 with Width = 50 gives left = 0 and
    // boxWidth = 40.
    const double left = std::max(text.X, 0.0);
    const double boxWidth = std::max(std::min(text.X + text.Width, pageWidth) - left, 0.0);
    // Without a width, X itself is the anchor, and boxWidth is 0 for an X on the page: a
    // right-aligned text ends at X and a centred one is centred on it. With X = 20, Width = 100
    // and a text 30 wide, right alignment gives 20 + 100 - 30 = 90.
    double x = text.Width > 0 ? left : text.X;
    if (text.Alignment == 1)
      x += boxWidth - width;
    else if (text.Alignment == 2)
      x += (boxWidth - width) / 2;
    // Line extents are relative to the layout's origin, so the block's own left offset is taken
    // out once here and each line's x added later.
    const double originX = x - static_cast<double>(logical.x) / PANGO_SCALE;

    livro::CPtr<PangoLayoutIter> iter{pango_layout_get_iter(l)};
    do {
      PangoLayoutLine* line = pango_layout_iter_get_line_readonly(iter.get());
      // In a do-while, continue still evaluates the condition, so the iterator moves past an empty
      // line and the loop ends normally.
      if (line == nullptr || line->length == 0) continue;
      PangoRectangle lineLogical;
      pango_layout_iter_get_line_extents(iter.get(), nullptr, &lineLogical);
      json entry;
      // Pango's start index and length count bytes of the text it was given, so the slice must
      // come from clean and not from text.Text.
      entry["text"] = clean.substr(static_cast<std::size_t>(line->start_index),
                                   static_cast<std::size_t>(line->length));
      entry["family"] = text.Font.Name.empty() ? "DejaVu Sans" : text.Font.Name;
      entry["size"] = std::max(text.Font.Size, 1.0);
      entry["weight"] = (text.Font.Style & fsBold) != 0 ? "bold" : "normal";
      entry["style"] = (text.Font.Style & fsItalic) != 0 ? "italic" : "normal";
      entry["underline"] = (text.Font.Style & fsUnderline) != 0;
      entry["x"] = Round(originX + static_cast<double>(lineLogical.x) / PANGO_SCALE);
      entry["y"] = Round(text.Y + static_cast<double>(lineLogical.y) / PANGO_SCALE);
      // The iterator gives the baseline from the top of the layout, not of the line, so only
      // text.Y is added.
      entry["baseline"] = Round(
          text.Y + static_cast<double>(pango_layout_iter_get_baseline(iter.get())) / PANGO_SCALE);
      entry["width"] = Round(static_cast<double>(lineLogical.width) / PANGO_SCALE);
      entry["color"] = kInk;
      out.push_back(std::move(entry));
    } while (pango_layout_iter_next_line(iter.get()));
  }

 private:
  const PangoFontDescription* Font(const livro::pqFont& font) {
    // Underline is masked out of the key, so texts that differ only in it share one description;
    // Place reports it on its own. The map owns the description, and the pointer returned stays
    // valid as entries are added.
    auto key = std::make_tuple(font.Name, font.Size, font.Style & (fsBold | fsItalic));
    auto found = fonts_.find(key);
    if (found != fonts_.end()) return found->second.get();
    return fonts_.emplace(std::move(key), MakeFontDescription(font)).first->second.get();
  }

  // Destroyed in reverse order: the fonts and the layout, then the context, then the font map.
  livro::CPtr<PangoFontMap> fontMap_;
  livro::CPtr<PangoContext> context_;
  livro::CPtr<PangoLayout> layout_;
  std::map<std::tuple<std::string, double, int>, livro::FontDescriptionPtr> fonts_;
};

TextPlacer& Placer() {
  // Each thread builds its own placer at its first graphic text and keeps it from page to page, so
  // the layout and the font cache are not shared between threads.
  thread_local TextPlacer placer;
  return placer;
}

json Rule(double x1, double y1, double x2, double y2, double lineWidth) {
  return {{"x1", Round(x1)},
          {"y1", Round(y1)},
          {"x2", Round(x2)},
          {"y2", Round(y2)},
          {"line_width", Round(std::max(lineWidth, kThinnestLine))},
          {"color", kInk}};
}

void AddShape(const livro::PageShape& shape, json& rules, json& rects) {
  switch (shape.Kind) {
    case livro::ShapeKind::HorizontalLine: {
      // A horizontal line runs through the middle of its box: Y = 40 with Height = 2 gives y = 41.
      // Vertical lines do the same across the width.
      const double y = shape.Y + shape.Height / 2;
      rules.push_back(Rule(shape.X, y, shape.X + shape.Width, y, shape.LineWidth));
      break;
    }
    case livro::ShapeKind::VerticalLine: {
      const double x = shape.X + shape.Width / 2;
      rules.push_back(Rule(x, shape.Y, x, shape.Y + shape.Height, shape.LineWidth));
      break;
    }
    case livro::ShapeKind::DiagonalLine:
      rules.push_back(
          Rule(shape.X, shape.Y, shape.X + shape.Width, shape.Y + shape.Height, shape.LineWidth));
      break;
    case livro::ShapeKind::Frame:
      rects.push_back({{"x", Round(shape.X)},
                       {"y", Round(shape.Y)},
                       {"width", Round(shape.Width)},
                       {"height", Round(shape.Height)},
                       {"line_width", Round(std::max(shape.LineWidth, kThinnestLine))},
                       {"color", kInk}});
      break;
  }
}

}  // namespace

std::string PageDumpLine(const livro::Page& page) {
  json texts = json::array();
  json rules = json::array();
  json rects = json::array();
  if (page.Mode == livro::LayoutMode::Graphic) {
    for (const livro::PageShape& shape : page.Shapes) AddShape(shape, rules, rects);
    for (const livro::PageText& text : page.Texts) Placer().Place(text, page.Width, texts);
  } else {
    const std::vector<std::string> lines = TextPageLines(page);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (lines[i].find_first_not_of(' ') == std::string::npos) continue;
      texts.push_back({{"text", lines[i]}, {"column", 0}, {"line", i}});
    }
  }
  json line = {{"page", page.Number},
               {"mode", page.Mode == livro::LayoutMode::Graphic ? "graphic" : "text"},
               {"width", Round(page.Width)},
               {"height", Round(page.Height)},
               {"label", page.Label},
               {"company", page.CompanyCode},
               {"establishment", page.EstablishmentCode},
               {"texts", std::move(texts)},
               {"rules", std::move(rules)},
               {"rects", std::move(rects)}};
  // The indent of -1 keeps the object on one line, with line breaks inside strings escaped.
  // Accented letters stay as UTF-8, and the replace handler substitutes invalid bytes where the
  // default would throw.
  return line.dump(-1, ' ', false, json::error_handler_t::replace);
}

livro::PageDump::PageDump(const std::string& path, livro::PageSink& next)
    : file_(path), next_(next) {}

livro::PageDump::~PageDump() = default;

void livro::PageDump::AddPage(const livro::Page& page) {
  try {
    file_.Write(PageDumpLine(page) + "\n");
  } catch (const ERenderError&) {
    // Rethrown as it is, so that the handler below does not wrap its message a second time.
    throw;
  } catch (const Exception& e) {
    throw ERenderError("Páginas descritas ('" + file_.FinalPath() + "'): " + e.Message());
  }
  // Outside the try, so a failure of the next sink is not reported as one of this file. A page
  // whose line could not be written does not reach it.
  next_.AddPage(page);
}

void livro::PageDump::Finish() {
  try {
    file_.Commit();
  } catch (const Exception& e) {
    throw ERenderError("Páginas descritas ('" + file_.FinalPath() + "'): " + e.Message());
  }
}

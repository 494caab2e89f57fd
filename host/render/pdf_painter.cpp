// PdfPainter: a page's shapes and glyph runs as content stream operators.
#include "host/render/pdf_painter.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <string>
#include <vector>

#include "host/base/c_handles.h"
#include "host/engine/text_measure.h"
#include "host/pdf/pdf_document.h"
#include "host/render/cairo_painter.h"
#include "host/render/render_error.h"
#include "host/render/text_grid.h"
#include "host/render/text_placement.h"

namespace livro {

namespace {

// Establishments and books show their children; periods open when clicked.
constexpr int kOpenLevels = 2;
// The slant cairo gives a face it obliques itself.
constexpr double kSyntheticSlant = 0.2;

}  // namespace

// Drawing state that outlives a single page: the fonts met so far and the buffers refilled for
// each run or page. Both page modes end in AddShaped, which writes the glyphs at once but only
// collects the underlines. The document is held by reference and must outlive the painter.
struct PdfPainter::Impl {
  explicit Impl(pdf::Document& d) : document(d) {}

  // A cairo font as the document knows it: its face's id, size and slant.
  struct KnownFont {
    CPtr<cairo_scaled_font_t> Font;
    int Id = 0;
    double Size = 0, Slant = 0;
  };

  // Looks the font up by pointer. The entry holds its own reference to the font, so the address
  // cannot pass to another font while it is listed. The returned reference is good only until the
  // next new font, as push_back may move the entries.
  const KnownFont& Known(cairo_scaled_font_t* font) {
    for (const KnownFont& k : known)
      if (k.Font.get() == font) return k;
    KnownFont k;
    k.Font.reset(cairo_scaled_font_reference(font));
    FT_Face face = cairo_ft_scaled_font_lock_face(font);
    // The document takes a font by its file, so a face without a path cannot be used. A face that
    // was locked is unlocked before raising.
    if (face == nullptr || face->stream == nullptr || face->stream->pathname.pointer == nullptr) {
      if (face != nullptr) cairo_ft_scaled_font_unlock_face(font);
      throw ERenderError("Não foi possível saber o arquivo de uma fonte do PDF");
    }
    // Copied while the face is still locked, because the path belongs to the face.
    const std::string file = static_cast<const char*>(face->stream->pathname.pointer);
    // FreeType keeps the face's position in the file in the low 16 bits and a named instance above
    // them: 0x20001 gives 1.
    const int index = static_cast<int>(face->face_index & 0xFFFF);
    cairo_ft_scaled_font_unlock_face(font);
    k.Id = document.Fonts().Font(file, index);
    cairo_matrix_t matrix;
    cairo_scaled_font_get_font_matrix(font, &matrix);
    k.Size = matrix.yy;
    // The shear relative to the size: yy = 10 with xy = -2 gives a slant of 0.2. A zero yy leaves
    // it at 0, avoiding the division.
    if (matrix.yy != 0) k.Slant = -matrix.xy / matrix.yy;
    if ((cairo_ft_font_face_get_synthesize(cairo_scaled_font_get_font_face(font)) &
         CAIRO_FT_SYNTHESIZE_OBLIQUE) != 0) {
      // The synthetic slant is not in the font matrix, so it is added to whatever slant the matrix
      // gives.
      k.Slant += kSyntheticSlant;
    }
    known.push_back(std::move(k));
    return known.back();
  }

  // Glyph and underline positions are relative to the text's origin, so `x` and `y` are added to
  // each of them.
  void AddShaped(const ShapedText& shaped, double x, double y) {
    for (const GlyphRun& run : shaped.Runs) {
      const KnownFont& font = Known(run.Font.get());
      glyphs.clear();
      for (const cairo_glyph_t& g : run.Glyphs)
        glyphs.push_back({static_cast<std::uint32_t>(g.index), x + g.x, y + g.y});
      clusters.clear();
      for (const cairo_text_cluster_t& c : run.Clusters)
        clusters.push_back({c.num_bytes, c.num_glyphs});
      content.Glyphs(document.Fonts(), font.Id, font.Size, font.Slant, glyphs, run.Text, clusters);
    }
    for (const GlyphRect& rect : shaped.Underlines)
      underlines.push_back({x + rect.X, y + rect.Y, rect.Width, rect.Height});
  }

  void FillUnderlines() {
    if (underlines.empty()) return;
    // All rectangles go into one path with a single fill; the list is then emptied so that the
    // next page starts without them.
    for (const GlyphRect& r : underlines) content.Rectangle(r.X, r.Y, r.Width, r.Height);
    content.Fill();
    underlines.clear();
  }

  void AddShapePath(const PageShape& shape) {
    switch (shape.Kind) {
      case ShapeKind::HorizontalLine: {
        // The stroke is centred on its path, so the line runs through the middle of the box: Y =
        // 100 and Height = 4 put it at 102.
        const double y = shape.Y + shape.Height / 2;
        content.Line(shape.X, y, shape.X + shape.Width, y);
        break;
      }
      case ShapeKind::VerticalLine: {
        const double x = shape.X + shape.Width / 2;
        content.Line(x, shape.Y, x, shape.Y + shape.Height);
        break;
      }
      case ShapeKind::Frame:
        content.Rectangle(shape.X, shape.Y, shape.Width, shape.Height);
        break;
      case ShapeKind::DiagonalLine:
        content.Line(shape.X, shape.Y, shape.X + shape.Width, shape.Y + shape.Height);
        break;
    }
  }

  // One path and one stroke per line width: every shape is stroked in the same colour.
  void DrawShapes(const std::vector<PageShape>& shapes) {
    lineWidths.clear();
    for (const PageShape& shape : shapes) {
      // Widths below kThinnestLine are raised to it, so those shapes share one stroke. The loop
      // below must apply the same maximum, or its exact comparison would miss them. With widths 1,
      // 2, 1, all above the minimum, the first stroke takes shapes one and three and the second
      // takes shape two.
      const double width = std::max(shape.LineWidth, kThinnestLine);
      if (std::find(lineWidths.begin(), lineWidths.end(), width) == lineWidths.end())
        lineWidths.push_back(width);
    }
    for (const double width : lineWidths) {
      content.LineWidth(width);
      for (const PageShape& shape : shapes)
        if (std::max(shape.LineWidth, kThinnestLine) == width) AddShapePath(shape);
      content.Stroke();
    }
  }

  void DrawTextPage(const Page& page) {
    pqFont mono;
    mono.Name = kTextPageFont;
    mono.Size = kTextPageFontSize;
    const std::vector<std::string> lines = TextPageLines(page);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      // An empty line draws nothing but still counts in `i`, so the line after it keeps its place:
      // index 2 sits two line heights below the margin.
      if (lines[i].empty()) continue;
      const auto line = ShapeText(lines[i], mono, 0);
      // Subtracting LogicalX brings the text's logical left edge exactly onto the margin.
      AddShaped(*line, kTextPageMargin - line->LogicalX,
                kTextPageMargin + kTextPageLineHeight * static_cast<double>(i));
    }
  }

  void DrawGraphicPage(const Page& page) {
    DrawShapes(page.Shapes);
    for (const PageText& text : page.Texts) {
      if (text.Text.empty()) continue;
      const auto shaped = ShapeText(SafeTextWithLineBreaks(text.Text), text.Font, text.Alignment);
      AddShaped(*shaped, TextLayoutX(text, *shaped, page.Width), text.Y);
    }
  }

  pdf::Document& document;
  pdf::Content content;
  std::vector<KnownFont> known;
  std::vector<pdf::PlacedGlyph> glyphs;
  std::vector<pdf::Cluster> clusters;
  std::vector<GlyphRect> underlines;
  std::vector<double> lineWidths;
};

PdfPainter::PdfPainter(pdf::Document& document) : impl_(std::make_unique<Impl>(document)) {}
PdfPainter::~PdfPainter() = default;

void PdfPainter::AddPage(const Page& page) {
  const PaperDimensions paper = CairoPainter::PaperSize(page);
  for (const PageMark& mark : page.Marks) {
    const int level = static_cast<int>(mark.Level);
    // Levels 0 and 1 are added open, deeper ones closed.
    impl_->document.Bookmark(level, mark.Title, level < kOpenLevels);
  }
  impl_->content.Begin(paper.Height);
  if (page.Mode == LayoutMode::Text) {
    impl_->DrawTextPage(page);
  } else {
    impl_->DrawGraphicPage(page);
  }
  // Must come before the page is handed over: underlines left in the list would be drawn on the
  // next page.
  impl_->FillUnderlines();
  impl_->document.AddPage(paper.Width, paper.Height, impl_->content, page.Label);
}

}  // namespace livro

// A page's content stream: rules and frames as paths, texts as glyphs of the document's fonts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace livro::pdf {

class FontSet;

/// A glyph placed on the page: its id in the font's face, its origin in points from the page's
/// top-left corner (y downwards).
struct PlacedGlyph {
  std::uint32_t Glyph = 0;
  double X = 0, Y = 0;
};

/// Which bytes of a run's text a group of its glyphs stands for (in order; together they cover
/// the text and the glyphs).
struct Cluster {
  int Bytes = 0, Glyphs = 0;
};

/// Builds the operators of one page in page coordinates (points, y downwards from the top); the
/// fonts it shows are recorded for the page's resources.
class Content {
 public:
  /// Starts a page `height` points high, keeping the buffers of the page before.
  void Begin(double height);

  void LineWidth(double width);
  void Line(double x1, double y1, double x2, double y2);
  void Rectangle(double x, double y, double width, double height);
  /// Strokes the path added since the last paint; `Fill` fills it.
  void Stroke();
  void Fill();

  /// Shows `glyphs` of font `font` at `size` points, slanted by `slant` (0: upright), standing
  /// for `text` as `clusters` say. A group of glyphs the font's ToUnicode map does not read as
  /// its text is marked with that text (/ActualText), so extraction finds what was written.
  void Glyphs(FontSet& fonts, int font, double size, double slant,
              const std::vector<PlacedGlyph>& glyphs, std::string_view text,
              const std::vector<Cluster>& clusters);

  /// The operators so far (a text object left open is closed).
  const std::string& Data();
  /// Fonts shown on the page, by id, in order of first use.
  const std::vector<int>& Fonts() const { return fonts_; }

 private:
  void EndText();
  void Show(FontSet& fonts, const PlacedGlyph* glyphs, std::size_t count, double size,
            double slant);

  std::string out_;
  std::vector<int> fonts_;
  double height_ = 0;
  bool inText_ = false;
  int font_ = -1;
  double size_ = 0;
  double lineWidth_ = -1;
};

}  // namespace livro::pdf

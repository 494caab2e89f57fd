// Content stream operators: paths in the page's flipped coordinates, glyphs in TJ arrays of
// two-byte codes in literal strings (half the bytes of hexadecimal ones).
#include "host/pdf/pdf_content.h"

#include <algorithm>
#include <cmath>

#include "host/pdf/pdf_font_set.h"
#include "host/pdf/pdf_numbers.h"

namespace livro::pdf {

namespace {

// Smallest gap between a glyph's place and where the one before leaves the pen that the text
// array corrects, in thousandths of an em; corrections are whole thousandths.
constexpr double kPlacementTolerance = 1.0;

}  // namespace

void Content::Begin(double height) {
  out_.clear();
  fonts_.clear();
  height_ = height;
  inText_ = false;
  font_ = -1;
  size_ = 0;
  lineWidth_ = -1;
  out_ += "2 J\n";  // square caps: a rule reaches half its width past its ends
}

void Content::LineWidth(double width) {
  EndText();
  if (width == lineWidth_) return;
  lineWidth_ = width;
  AppendNumber(out_, width);
  out_ += " w\n";
}

void Content::Line(double x1, double y1, double x2, double y2) {
  EndText();
  AppendNumber(out_, x1);
  out_ += ' ';
  AppendNumber(out_, height_ - y1);
  out_ += " m ";
  AppendNumber(out_, x2);
  out_ += ' ';
  AppendNumber(out_, height_ - y2);
  out_ += " l\n";
}

void Content::Rectangle(double x, double y, double width, double height) {
  EndText();
  AppendNumber(out_, x);
  out_ += ' ';
  AppendNumber(out_, height_ - y - height);
  out_ += ' ';
  AppendNumber(out_, width);
  out_ += ' ';
  AppendNumber(out_, height);
  out_ += " re\n";
}

void Content::Stroke() {
  out_ += "S\n";
}

void Content::Fill() {
  out_ += "f\n";
}

void Content::EndText() {
  if (!inText_) return;
  out_ += "ET\n";
  inText_ = false;
  font_ = -1;
}

void Content::Show(FontSet& fonts, const PlacedGlyph* glyphs, std::size_t count, double size,
                   double slant) {
  std::size_t i = 0;
  while (i < count) {
    // One text matrix for glyphs on one baseline, the gaps in their advances corrected.
    const double y = glyphs[i].Y;
    out_ += "1 0 ";
    AppendNumber(out_, slant);
    out_ += " 1 ";
    AppendNumber(out_, glyphs[i].X);
    out_ += ' ';
    AppendNumber(out_, height_ - y);
    out_ += " Tm [(";
    double pen = glyphs[i].X;
    bool first = true;
    for (; i < count && glyphs[i].Y == y; ++i) {
      const double gap = (glyphs[i].X - pen) * 1000.0 / size;
      if (!first && std::abs(gap) > kPlacementTolerance) {
        const double correction = std::round(gap);
        out_ += ") ";
        AppendNumber(out_, -correction);
        out_ += " (";
        pen += correction * size / 1000.0;
      }
      first = false;
      AppendLiteralBytes(out_, glyphs[i].Glyph, 2);
      pen += fonts.Advance(font_, glyphs[i].Glyph) * size / 1000.0;
    }
    out_ += ")] TJ\n";
  }
}

void Content::Glyphs(FontSet& fonts, int font, double size, double slant,
                     const std::vector<PlacedGlyph>& glyphs, std::string_view text,
                     const std::vector<Cluster>& clusters) {
  if (glyphs.empty()) return;
  if (!inText_) {
    out_ += "BT\n";
    inText_ = true;
  }
  if (font != font_ || size != size_) {
    font_ = font;
    size_ = size;
    if (std::find(fonts_.begin(), fonts_.end(), font) == fonts_.end()) fonts_.push_back(font);
    out_ += '/';
    out_ += fonts.Resource(font);
    out_ += ' ';
    AppendNumber(out_, size);
    out_ += " Tf\n";
  }
  // Glyphs standing for exactly their own characters read through the ToUnicode map and go
  // out together; other groups carry their text.
  std::size_t glyph = 0, byte = 0, plainFrom = 0;
  for (const Cluster& c : clusters) {
    const std::string_view part =
        text.substr(std::min(byte, text.size()), static_cast<std::size_t>(c.Bytes));
    const auto count = std::min(static_cast<std::size_t>(c.Glyphs), glyphs.size() - glyph);
    const bool plain = count == 1 && fonts.Use(font, glyphs[glyph].Glyph, part);
    if (!plain && count > 0) {
      Show(fonts, glyphs.data() + plainFrom, glyph - plainFrom, size, slant);
      for (std::size_t k = 0; k < count; ++k) fonts.Use(font, glyphs[glyph + k].Glyph, "");
      out_ += "/Span << /ActualText " + Utf16Literal(part) + " >> BDC\n";
      Show(fonts, glyphs.data() + glyph, count, size, slant);
      out_ += "EMC\n";
      plainFrom = glyph + count;
    }
    glyph += count;
    byte += static_cast<std::size_t>(c.Bytes);
  }
  Show(fonts, glyphs.data() + plainFrom, glyph - plainFrom, size, slant);
}

const std::string& Content::Data() {
  EndText();
  return out_;
}

}  // namespace livro::pdf

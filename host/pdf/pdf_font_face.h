// One font file's face as the PDF writer needs it: widths, names, metrics and subsets (hb-subset).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace livro::pdf {

/// A TrueType/OpenType face read with HarfBuzz. Glyph ids are the font file's own: a subset keeps
/// them (the glyphs left out are empty), so a page's content shows the same ids with the whole
/// font or any subset of it.
class FontFace {
 public:
  /// Reads face `index` of `file`; raises PdfError when it cannot be read.
  FontFace(const std::string& file, int index);
  ~FontFace();
  FontFace(const FontFace&) = delete;
  FontFace& operator=(const FontFace&) = delete;

  const std::string& File() const { return file_; }
  int Index() const { return index_; }
  /// Glyphs in the face.
  std::uint32_t GlyphCount() const { return glyphCount_; }
  /// Advance width of `glyph` in thousandths of an em.
  double Advance(std::uint32_t glyph) const;
  /// The width the PDF lists for `glyph`: its advance in whole thousandths, cut toward zero.
  double Width(std::uint32_t glyph) const;
  /// The face's PostScript name (letters and digits of it).
  const std::string& PostScriptName() const { return postScriptName_; }
  /// The character `glyph` shows by the face's character map (UTF-8; "" when none maps to it).
  std::string CharacterOf(std::uint32_t glyph) const;
  /// The face's data with only `glyphs` (and glyph 0) kept, at their ids, without hinting or
  /// layout tables; raises PdfError when HarfBuzz cannot make it.
  std::string Subset(const std::vector<std::uint32_t>& glyphs) const;

  struct Metrics {
    // Whole thousandths of an em (cut toward zero); the angle in degrees.
    double Ascent = 0, Descent = 0, CapHeight = 0, ItalicAngle = 0;
    double BoxLeft = 0, BoxBottom = 0, BoxRight = 0, BoxTop = 0;
    bool FixedPitch = false;
  };
  const Metrics& Measures() const { return metrics_; }

 private:
  struct Handles;
  std::string file_;
  int index_;
  std::unique_ptr<Handles> hb_;
  std::uint32_t glyphCount_ = 0;
  double unitsPerEm_ = 1000;
  std::string postScriptName_;
  Metrics metrics_;
  mutable std::vector<std::uint32_t> characters_;  // by glyph, filled when first asked
  mutable std::vector<double> advances_;           // by glyph; < 0: not read yet
};

}  // namespace livro::pdf

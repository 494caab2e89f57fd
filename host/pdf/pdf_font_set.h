// The fonts of one PDF: each face used, the glyphs shown in it with their text, and its objects
// (a Type0 font over a CIDFontType2 subset with a ToUnicode map) written once every page is.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/pdf/pdf_deflate.h"
#include "host/pdf/pdf_object_writer.h"

namespace livro::pdf {

class FontFace;

/// Fonts by face (file and index). Content streams show a font's glyphs by their ids in the face
/// (Identity-H, two bytes a glyph), so pages written before the subset is made need nothing of it
/// but the font's object number, and pages of other files using the same faces can share one
/// subset.
class FontSet {
 public:
  FontSet();
  ~FontSet();
  FontSet(const FontSet&) = delete;
  FontSet& operator=(const FontSet&) = delete;

  /// The id of face `index` of `file`, read on first use; raises PdfError when it cannot be.
  int Font(const std::string& file, int index);
  std::size_t Count() const { return fonts_.size(); }
  const FontFace& Face(int id) const;
  /// The name pages use for the font in their resources ("F1").
  const std::string& Resource(int id) const;
  /// The font's object number, reserved in `sink` on first use.
  std::uint32_t Number(int id, ObjectSink& sink);
  /// Advance of `glyph` in thousandths of an em.
  double Advance(int id, std::uint32_t glyph) const;
  /// Records that `glyph` is shown for `text` (UTF-8; "" when not known). True when the font's
  /// ToUnicode map gives `text` for the glyph (the first text recorded for it is the map's).
  bool Use(int id, std::uint32_t glyph, std::string_view text);

  /// Writes the objects of every font whose number was reserved, each with the subset of the
  /// glyphs used. Raises PdfError when a subset cannot be made.
  void Write(ObjectSink& sink, Deflater& deflater);

  /// What a file's fonts are, for the file it is joined into: for each font its object number in
  /// this file, face and glyphs with their texts.
  std::string Report() const;
  /// Takes the fonts and glyphs of `report` into this set; `found` gets each font's object number
  /// in the reporting file and its id here. Raises PdfError for a report not of that form.
  void Merge(std::string_view report, const std::function<void(std::uint32_t, int)>& found);

 private:
  struct Entry;
  std::vector<std::unique_ptr<Entry>> fonts_;
};

}  // namespace livro::pdf

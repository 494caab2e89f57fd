// FontFace through HarfBuzz: hb_face for the tables, hb_font for advances, hb-subset for subsets.
#include "host/pdf/pdf_font_face.h"

#include <hb-ot.h>
#include <hb-subset.h>
#include <hb.h>

#include <algorithm>
#include <cmath>

#include "host/pdf/pdf_error.h"

namespace livro::pdf {

namespace {

// Loads one font face through HarfBuzz, copies its name and metrics out while constructing, and
// serves widths, characters and subsets from it later. The constructor goes from blob to face to
// font, each made from the one before, and raises PdfError before anything reads a face without
// glyphs. Advances and the glyph-to-character table are filled on demand in mutable vectors, so
// even const calls write to the object and concurrent callers need their own lock. The smart
// pointers carry the matching HarfBuzz destroy function in their type, which releases each handle
// on every exit, exceptions included.
template <class T, void (*Destroy)(T*)>
struct HbFree {
  void operator()(T* p) const noexcept { Destroy(p); }
};
using BlobPtr = std::unique_ptr<hb_blob_t, HbFree<hb_blob_t, hb_blob_destroy>>;
using FacePtr = std::unique_ptr<hb_face_t, HbFree<hb_face_t, hb_face_destroy>>;
using FontPtr = std::unique_ptr<hb_font_t, HbFree<hb_font_t, hb_font_destroy>>;
using SetPtr = std::unique_ptr<hb_set_t, HbFree<hb_set_t, hb_set_destroy>>;
using InputPtr =
    std::unique_ptr<hb_subset_input_t, HbFree<hb_subset_input_t, hb_subset_input_destroy>>;

// Reads a big-endian signed value: bytes FF 38 give 0xFF38, which is -200. A read past the end
// gives 0, so a missing or short table leaves its metrics at zero.
int ReadInt16(const char* data, unsigned length, unsigned at) {
  if (at + 2 > length) return 0;
  const auto hi = static_cast<unsigned char>(data[at]),
             lo = static_cast<unsigned char>(data[at + 1]);
  return static_cast<std::int16_t>(static_cast<std::uint16_t>((hi << 8) | lo));
}

// Picks the byte count by range: U+00E9 falls in the second branch and becomes C3 A9.
std::string Utf8Of(std::uint32_t cp) {
  std::string out;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return out;
}

}  // namespace

// Defined here so that the header needs no HarfBuzz includes. Members are destroyed in reverse
// order: font, face, blob.
struct FontFace::Handles {
  BlobPtr Blob;
  FacePtr Face;
  FontPtr Font;
};

FontFace::FontFace(const std::string& file, int index)
    : file_(file), index_(index), hb_(std::make_unique<Handles>()) {
  hb_->Blob.reset(hb_blob_create_from_file_or_fail(file.c_str()));
  if (!hb_->Blob) throw PdfError("Não foi possível ler a fonte '" + file + "'");
  hb_->Face.reset(hb_face_create(hb_->Blob.get(), static_cast<unsigned>(index)));
  glyphCount_ = hb_face_get_glyph_count(hb_->Face.get());
  // hb_face_create returns a face object even for data that is no font, so the glyph count is what
  // tells a bad file or index.
  if (glyphCount_ == 0) throw PdfError("A fonte '" + file + "' não tem glifos");
  unitsPerEm_ = hb_face_get_upem(hb_->Face.get());
  hb_->Font.reset(hb_font_create(hb_->Face.get()));
  // With the scale set to the units per em, HarfBuzz answers in font units, which the code then
  // turns into thousandths: 1229 units at 2048 per em is about 600.1.
  hb_font_set_scale(hb_->Font.get(), static_cast<int>(unitsPerEm_), static_cast<int>(unitsPerEm_));
  advances_.assign(glyphCount_, -1);

  char name[128];
  // In: the buffer's capacity; out: the characters written, 0 when the font has no such name,
  // which leads to the fallback "Font" below.
  unsigned size = sizeof name;
  hb_ot_name_get_utf8(hb_->Face.get(), HB_OT_NAME_ID_POSTSCRIPT_NAME, HB_LANGUAGE_INVALID, &size,
                      name);
  for (unsigned i = 0; i < size; ++i) {
    const char c = name[i];
    // The name goes into PDF font names, so spaces and other symbols are dropped: "Foo Sans_Bold"
    // becomes "FooSansBold".
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-')
      postScriptName_ += c;
  }
  if (postScriptName_.empty()) postScriptName_ = "Font";

  const double scale = 1000.0 / unitsPerEm_;
  hb_position_t value = 0;
  if (hb_ot_metrics_get_position(hb_->Font.get(), HB_OT_METRICS_TAG_HORIZONTAL_ASCENDER, &value))
    metrics_.Ascent = value * scale;
  if (hb_ot_metrics_get_position(hb_->Font.get(), HB_OT_METRICS_TAG_HORIZONTAL_DESCENDER, &value))
    metrics_.Descent = value * scale;
  // A font without this metric takes the ascent, so Ascent must be read first.
  if (hb_ot_metrics_get_position(hb_->Font.get(), HB_OT_METRICS_TAG_CAP_HEIGHT, &value))
    metrics_.CapHeight = value * scale;
  else
    metrics_.CapHeight = metrics_.Ascent;
  const BlobPtr head{hb_face_reference_table(hb_->Face.get(), HB_TAG('h', 'e', 'a', 'd'))};
  unsigned length = 0;
  const char* data = hb_blob_get_data(head.get(), &length);
  metrics_.BoxLeft = ReadInt16(data, length, 36) * scale;
  metrics_.BoxBottom = ReadInt16(data, length, 38) * scale;
  metrics_.BoxRight = ReadInt16(data, length, 40) * scale;
  metrics_.BoxTop = ReadInt16(data, length, 42) * scale;
  const BlobPtr post{hb_face_reference_table(hb_->Face.get(), HB_TAG('p', 'o', 's', 't'))};
  data = hb_blob_get_data(post.get(), &length);
  // The fixed-pitch field fills bytes 12 to 15, so a shorter table keeps the default angle and
  // pitch.
  if (length >= 16) {
    // The angle is 16.16 fixed point: a signed whole part plus an unsigned fraction. -12.5 is
    // stored as FFF3 8000, read as -13 + 0.5.
    const int whole = ReadInt16(data, length, 4);
    const auto fraction = static_cast<std::uint16_t>(ReadInt16(data, length, 6));
    metrics_.ItalicAngle = whole + fraction / 65536.0;
    metrics_.FixedPitch = data[12] != 0 || data[13] != 0 || data[14] != 0 || data[15] != 0;
  }
  // Cuts toward zero, so -211.9 becomes -211. The italic angle is not in the list and keeps its
  // fraction.
  for (double* v : {&metrics_.Ascent, &metrics_.Descent, &metrics_.CapHeight, &metrics_.BoxLeft,
                    &metrics_.BoxBottom, &metrics_.BoxRight, &metrics_.BoxTop}) {
    *v = std::trunc(*v);
  }
}

// Defaulted here because unique_ptr can only delete Handles where the type is complete.
FontFace::~FontFace() = default;

double FontFace::Advance(std::uint32_t glyph) const {
  if (glyph >= glyphCount_) return 0;
  double& kept = advances_[glyph];
  // A negative entry means not read yet; the reference writes the result back into the cache.
  if (kept < 0) kept = hb_font_get_glyph_h_advance(hb_->Font.get(), glyph) * 1000.0 / unitsPerEm_;
  return kept;
}

double FontFace::Width(std::uint32_t glyph) const {
  return std::trunc(Advance(glyph));
}

std::string FontFace::CharacterOf(std::uint32_t glyph) const {
  // The glyph count is never 0 after construction, so the table stops being empty once filled and
  // is built once.
  if (characters_.empty()) {
    characters_.assign(glyphCount_, 0);
    const SetPtr unicodes{hb_set_create()};
    hb_face_collect_unicodes(hb_->Face.get(), unicodes.get());
    hb_codepoint_t cp = HB_SET_VALUE_INVALID;
    while (hb_set_next(unicodes.get(), &cp)) {
      hb_codepoint_t g = 0;
      // The set is walked in ascending order and the first match stays, so a glyph shared by
      // U+0020 and U+00A0 reports the plain space. 0 marks a glyph without a character.
      if (hb_font_get_nominal_glyph(hb_->Font.get(), cp, &g) && g < glyphCount_ &&
          characters_[g] == 0) {
        characters_[g] = cp;
      }
    }
  }
  if (glyph >= glyphCount_ || characters_[glyph] == 0) return {};
  return Utf8Of(characters_[glyph]);
}

std::string FontFace::Subset(const std::vector<std::uint32_t>& glyphs) const {
  const InputPtr input{hb_subset_input_create_or_fail()};
  if (!input) throw PdfError("Não foi possível preparar o subconjunto da fonte '" + file_ + "'");
  // This set, like the dropped-table set below, belongs to the input and must not be freed here.
  hb_set_t* glyphSet = hb_subset_input_glyph_set(input.get());
  for (const std::uint32_t g : glyphs) hb_set_add(glyphSet, g);
  // Pages name glyphs by their ids in the original face; renumbering them in the subset would make
  // those pages show the wrong glyphs.
  hb_subset_input_set_flags(input.get(), HB_SUBSET_FLAGS_RETAIN_GIDS | HB_SUBSET_FLAGS_NO_HINTING);
  hb_set_t* dropped = hb_subset_input_set(input.get(), HB_SUBSET_SETS_DROP_TABLE_TAG);
  for (const hb_tag_t tag :
       {HB_TAG('G', 'S', 'U', 'B'), HB_TAG('G', 'P', 'O', 'S'), HB_TAG('G', 'D', 'E', 'F'),
        HB_TAG('k', 'e', 'r', 'n'), HB_TAG('M', 'A', 'T', 'H')}) {
    hb_set_add(dropped, tag);
  }
  const FacePtr subset{hb_subset_or_fail(hb_->Face.get(), input.get())};
  if (!subset) throw PdfError("Não foi possível fazer o subconjunto da fonte '" + file_ + "'");
  // The bytes belong to this blob, so they are copied into the returned string before it is
  // released.
  const BlobPtr blob{hb_face_reference_blob(subset.get())};
  unsigned length = 0;
  const char* data = hb_blob_get_data(blob.get(), &length);
  if (length == 0) throw PdfError("O subconjunto da fonte '" + file_ + "' saiu vazio");
  return std::string(data, length);
}

}  // namespace livro::pdf

// FontSet: glyph use per face and the font objects of each subset.
#include "host/pdf/pdf_font_set.h"

#include <algorithm>
#include <charconv>

#include "host/pdf/pdf_error.h"
#include "host/pdf/pdf_font_face.h"
#include "host/pdf/pdf_numbers.h"

namespace livro::pdf {

namespace {

// Records which glyphs of which faces the pages show, then writes five PDF objects for each font.
// Font gives the id the other calls take, Number reserves the object that pages refer to, and Use
// marks glyphs with their text. Write belongs after the last Use, since the subset, widths and
// text map come from the glyphs marked by then. A font whose number was never reserved is left out
// by Write and Report. Report turns the same state into text lines, and Merge replays them through
// Font and Use in another set.
constexpr std::size_t kCharsPerBlock = 100;  // bfchar entries a block may hold

// Hex keeps spaces and line breaks in paths or texts from being taken for the report's separators.
// The unsigned cast keeps bytes from 0x80 up from turning negative.
std::string HexBytes(std::string_view bytes) {
  std::string out;
  for (const char c : bytes) AppendHex(out, static_cast<unsigned char>(c), 2);
  return out;
}

// Reverses HexBytes. An empty input succeeds with an empty result; on failure `out` may hold the
// bytes decoded so far.
bool FromHex(std::string_view hex, std::string& out) {
  if (hex.size() % 2 != 0) return false;
  out.clear();
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    unsigned value = 0;
    const auto r = std::from_chars(hex.data() + i, hex.data() + i + 2, value, 16);
    // The end pointer must be checked too: for "4G" the parse succeeds but stops after the 4.
    if (r.ec != std::errc{} || r.ptr != hex.data() + i + 2) return false;
    out += static_cast<char>(value);
  }
  return true;
}

// Six capital letters from the glyphs kept: the subset's tag in its font names.
std::string SubsetTag(const std::vector<std::uint32_t>& glyphs, const std::string& name) {
  // Depends only on the glyph ids, in order, and the name, so the same subset of the same font
  // gets the same tag on each run.
  std::uint64_t hash = 14695981039346656037ull;
  for (const std::uint32_t g : glyphs) hash = (hash ^ g) * 1099511628211ull;
  for (const char c : name) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  std::string tag;
  // Takes base-26 digits, lowest first: a hash of 27 would give "BBAAAA".
  for (int i = 0; i < 6; ++i) {
    tag += static_cast<char>('A' + hash % 26);
    hash /= 26;
  }
  return tag;
}

std::string ToUnicodeCMap(const std::vector<std::pair<std::uint32_t, std::string>>& chars) {
  std::string cmap =
      "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
      "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
      "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
  // Splits the entries into blocks: 250 characters make blocks of 100, 100 and 50, each headed by
  // its own count. An empty list writes no block.
  for (std::size_t i = 0; i < chars.size(); i += kCharsPerBlock) {
    const std::size_t end = std::min(chars.size(), i + kCharsPerBlock);
    AppendInteger(cmap, static_cast<long long>(end - i));
    cmap += " beginbfchar\n";
    for (std::size_t k = i; k < end; ++k) {
      cmap += '<';
      // Four digits match the two-byte codes of Identity-H: glyph 36 is written 0024. The text may
      // be several characters, as for an "fi" ligature.
      AppendHex(cmap, chars[k].first, 4);
      cmap += "> <" + Utf16Hex(chars[k].second) + ">\n";
    }
    cmap += "endbfchar\n";
  }
  cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
  return cmap;
}

}  // namespace

// Number stays 0 until one is reserved. Entries are held by pointer, so references to a face or
// resource name stay valid when more fonts are added.
struct FontSet::Entry {
  std::unique_ptr<FontFace> Face;
  std::string ResourceName;
  std::uint32_t Number = 0;
  std::vector<bool> Used;          // by glyph
  std::vector<std::string> Texts;  // by glyph: the text its first use showed
};

FontSet::FontSet() = default;
FontSet::~FontSet() = default;

// Compares paths as written, so two spellings of one path become two fonts. The entry is added
// last; if the face cannot be read, the set is unchanged.
int FontSet::Font(const std::string& file, int index) {
  for (std::size_t i = 0; i < fonts_.size(); ++i) {
    if (fonts_[i]->Face->Index() == index && fonts_[i]->Face->File() == file)
      return static_cast<int>(i);
  }
  auto entry = std::make_unique<Entry>();
  entry->Face = std::make_unique<FontFace>(file, index);
  entry->ResourceName = "F" + std::to_string(fonts_.size() + 1);
  entry->Used.assign(entry->Face->GlyphCount(), false);
  entry->Texts.resize(entry->Face->GlyphCount());
  fonts_.push_back(std::move(entry));
  return static_cast<int>(fonts_.size() - 1);
}

const FontFace& FontSet::Face(int id) const {
  return *fonts_.at(static_cast<std::size_t>(id))->Face;
}

const std::string& FontSet::Resource(int id) const {
  return fonts_.at(static_cast<std::size_t>(id))->ResourceName;
}

// Reserving also marks the font for writing, so Write must be given the sink that was used here.
std::uint32_t FontSet::Number(int id, ObjectSink& sink) {
  Entry& e = *fonts_.at(static_cast<std::size_t>(id));
  if (e.Number == 0) e.Number = sink.Reserve();
  return e.Number;
}

// Unlike Face and Resource, this does not check the id; it must be one that Font returned.
double FontSet::Advance(int id, std::uint32_t glyph) const {
  return fonts_[static_cast<std::size_t>(id)]->Face->Advance(glyph);
}

// Returns false for a glyph outside the face, which is not recorded. If a glyph was first used for
// "A", a later use for "B" returns false and the map keeps "A".
bool FontSet::Use(int id, std::uint32_t glyph, std::string_view text) {
  Entry& e = *fonts_[static_cast<std::size_t>(id)];
  if (glyph >= e.Used.size()) return false;
  if (!e.Used[glyph]) {
    e.Used[glyph] = true;
    e.Texts[glyph] = text;
    return true;
  }
  // A first use without text leaves room for a later one: "" and then "x" stores "x" and returns
  // true.
  if (e.Texts[glyph].empty() && !text.empty()) e.Texts[glyph] = text;
  return e.Texts[glyph] == text;
}

void FontSet::Write(ObjectSink& sink, Deflater& deflater) {
  std::string packed;
  for (const auto& entry : fonts_) {
    Entry& e = *entry;
    if (e.Number == 0) continue;
    const FontFace& face = *e.Face;
    std::vector<std::uint32_t> glyphs;
    std::vector<std::pair<std::uint32_t, std::string>> chars;
    for (std::uint32_t g = 0; g < e.Used.size(); ++g) {
      if (!e.Used[g]) continue;
      glyphs.push_back(g);
      // Glyphs used without a text fall back to the face's character map; those without a
      // character there are still embedded but get no ToUnicode entry.
      std::string text = e.Texts[g].empty() ? face.CharacterOf(g) : e.Texts[g];
      if (!text.empty()) chars.emplace_back(g, std::move(text));
    }
    // The same name goes into the Type0 font, the CIDFont and the descriptor, which have to agree.
    const std::string baseFont =
        Name(SubsetTag(glyphs, face.PostScriptName()) + "+" + face.PostScriptName());
    // Reserved together up front because the objects refer to ones written after them.
    const std::uint32_t cidFont = sink.Reserve(), descriptor = sink.Reserve(),
                        fontFile = sink.Reserve(), toUnicode = sink.Reserve();

    std::string type0 = "<< /Type /Font /Subtype /Type0 /BaseFont " + baseFont +
                        " /Encoding /Identity-H /DescendantFonts [";
    AppendRef(type0, cidFont);
    type0 += "] /ToUnicode ";
    AppendRef(type0, toUnicode);
    type0 += " >>";
    sink.Object(e.Number, type0);

    std::string cid = "<< /Type /Font /Subtype /CIDFontType2 /BaseFont " + baseFont +
                      " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>"
                      " /FontDescriptor ";
    AppendRef(cid, descriptor);
    cid += " /CIDToGIDMap /Identity /W [";
    // Groups consecutive ids, which works because the glyphs were gathered in ascending order: 3,
    // 4, 5 and 9 give one array starting at 3 with three widths and another at 9 with one.
    for (std::size_t i = 0; i < glyphs.size();) {
      std::size_t end = i + 1;
      while (end < glyphs.size() && glyphs[end] == glyphs[end - 1] + 1) ++end;
      cid += '\n';
      AppendInteger(cid, glyphs[i]);
      cid += " [";
      for (std::size_t k = i; k < end; ++k) {
        if (k > i) cid += ' ';
        AppendNumber(cid, face.Width(glyphs[k]));
      }
      cid += ']';
      i = end;
    }
    cid += "\n] >>";
    sink.Object(cidFont, cid);

    const FontFace::Metrics& m = face.Measures();
    std::string desc = "<< /Type /FontDescriptor /FontName " + baseFont + " /Flags ";
    AppendInteger(desc, m.FixedPitch ? 5 : 4);  // symbolic (its own glyph ids), fixed pitch
    desc += " /FontBBox [";
    for (const double v : {m.BoxLeft, m.BoxBottom, m.BoxRight, m.BoxTop}) {
      AppendNumber(desc, v);
      desc += ' ';
    }
    desc += "] /ItalicAngle ";
    AppendNumber(desc, m.ItalicAngle);
    desc += " /Ascent ";
    AppendNumber(desc, m.Ascent);
    desc += " /Descent ";
    AppendNumber(desc, m.Descent);
    desc += " /CapHeight ";
    AppendNumber(desc, m.CapHeight);
    desc += " /StemV 80 /FontFile2 ";
    AppendRef(desc, fontFile);
    desc += " >>";
    sink.Object(descriptor, desc);

    const std::string program = face.Subset(glyphs);
    deflater.Compress(program, packed);
    std::string dict = "/Filter /FlateDecode /Length1 ";
    // Length1 is the font program's size before compression, so it is taken from `program` and not
    // from `packed`.
    AppendInteger(dict, static_cast<long long>(program.size()));
    sink.Object(fontFile, StreamBody(dict, packed));

    // Reuses the buffer, so the font file's object has to be written before this.
    deflater.Compress(ToUnicodeCMap(chars), packed);
    sink.Object(toUnicode, StreamBody("/Filter /FlateDecode", packed));
  }
}

// A font line holds number, face index and hex path, then come its glyph lines: "font 12 0 6131"
// and "36 41" mean object 12, face 0 of file "a1", with glyph 36 showing "A".
std::string FontSet::Report() const {
  std::string out;
  for (const auto& entry : fonts_) {
    if (entry->Number == 0) continue;
    out += "font ";
    AppendInteger(out, entry->Number);
    out += ' ';
    AppendInteger(out, entry->Face->Index());
    out += ' ' + HexBytes(entry->Face->File()) + '\n';
    for (std::uint32_t g = 0; g < entry->Used.size(); ++g) {
      if (!entry->Used[g]) continue;
      AppendInteger(out, g);
      // Without a text the line still ends in a space after the glyph id, which Merge needs to
      // find. The character map is not consulted here; the joining set does that when it writes.
      out += ' ' + HexBytes(entry->Texts[g]) + '\n';
    }
  }
  return out;
}

// Glyph lines belong to the last font line above them. Fonts and glyphs taken before a bad line
// stay in the set when it throws.
void FontSet::Merge(std::string_view report, const std::function<void(std::uint32_t, int)>& found) {
  const auto bad = [] { return PdfError("Relatório de fontes de uma parte do PDF inválido"); };
  int current = -1;
  std::string file, text;
  while (!report.empty()) {
    const std::size_t eol = report.find('\n');
    // Each line must end in a line break, the last one included, so a report cut in mid-line is
    // rejected.
    if (eol == std::string_view::npos) throw bad();
    const std::string_view line = report.substr(0, eol);
    report.remove_prefix(eol + 1);
    const std::size_t space = line.find(' ');
    if (space == std::string_view::npos) throw bad();
    if (line.substr(0, space) == "font") {
      const std::string_view rest = line.substr(space + 1);
      const std::size_t a = rest.find(' ');
      // For "12 0 6131", `a` is 2 and `b` is 4. A missing first space carries over into `b`, so
      // one test below covers both.
      const std::size_t b = a == std::string_view::npos ? a : rest.find(' ', a + 1);
      std::uint32_t number = 0;
      int index = 0;
      // This test has to come first: the parses after it use `a` and `b` as offsets.
      if (b == std::string_view::npos ||
          std::from_chars(rest.data(), rest.data() + a, number).ec != std::errc{} ||
          std::from_chars(rest.data() + a + 1, rest.data() + b, index).ec != std::errc{} ||
          !FromHex(rest.substr(b + 1), file)) {
        throw bad();
      }
      current = Font(file, index);
      // Called before the font's glyphs are read. Merge reserves no object number itself, so
      // without a call to Number the font is not written.
      found(number, current);
      continue;
    }
    std::uint32_t glyph = 0;
    // A glyph line before any font line is an error, as there is no font to add it to.
    if (current < 0 || std::from_chars(line.data(), line.data() + space, glyph).ec != std::errc{} ||
        !FromHex(line.substr(space + 1), text)) {
      throw bad();
    }
    // The result is ignored: when this set already has another text for the glyph, the earlier one
    // stays.
    Use(current, glyph, text);
  }
}

}  // namespace livro::pdf

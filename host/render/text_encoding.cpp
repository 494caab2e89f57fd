// Text encoding for the text output; the CP850 table is read from the C library's converter.
#include "host/render/text_encoding.h"

#include <fmt/format.h>
#include <iconv.h>

#include <array>
#include <cstdint>
#include <map>
#include <optional>

#include "host/base/exception.h"
#include "host/base/strings.h"
#include "host/base/unicode_text.h"
#include "host/render/render_error.h"

namespace {

constexpr std::uint32_t kAsciiEnd = 0x80;
constexpr std::uint32_t kLatin1End = 0x100;

/// A converter of the C library, closed when it goes.
class Iconv {
 public:
  Iconv(const char* to, const char* from) : handle_(iconv_open(to, from)) {}
  ~Iconv() {
    if (Valid()) iconv_close(handle_);
  }
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;
  bool Valid() const { return handle_ != reinterpret_cast<iconv_t>(-1); }
  iconv_t Get() const { return handle_; }

 private:
  iconv_t handle_;
};

/// Code point of every upper byte of CP850, from the C library's converter.
std::map<std::uint32_t, char> LoadCp850() {
  const Iconv converter("UTF-32LE", "CP850");
  if (!converter.Valid())
    throw ERenderError("A codificação cp850 não está disponível neste sistema.");
  std::map<std::uint32_t, char> table;
  for (std::uint32_t byte = kAsciiEnd; byte < kLatin1End; ++byte) {
    char in = static_cast<char>(byte);
    std::array<unsigned char, 4> out{};
    char* inPtr = &in;
    auto* outPtr = reinterpret_cast<char*>(out.data());
    std::size_t inLeft = 1, outLeft = out.size();
    if (iconv(converter.Get(), &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1))
      continue;
    const auto at = [&out](std::size_t i) { return static_cast<std::uint32_t>(out[i]); };
    const std::uint32_t codePoint = at(0) | (at(1) << 8) | (at(2) << 16) | (at(3) << 24);
    table.emplace(codePoint, static_cast<char>(byte));
  }
  return table;
}

// CP850 by code point: a table for the first 256, the map for the rest (box drawing and a few
// letters). A code point of the first 256 without a place is kNone.
struct Cp850Table {
  static constexpr std::int16_t kNone = -1;
  std::array<std::int16_t, kLatin1End> Low{};
  std::map<std::uint32_t, char> High;
};

Cp850Table BuildCp850() {
  Cp850Table table;
  table.Low.fill(Cp850Table::kNone);
  for (std::uint32_t c = 0; c < kAsciiEnd; ++c) table.Low[c] = static_cast<std::int16_t>(c);
  for (const auto& [codePoint, byte] : LoadCp850()) {
    if (codePoint < kAsciiEnd) continue;  // ASCII stays itself
    if (codePoint < kLatin1End)
      table.Low[codePoint] = static_cast<std::int16_t>(static_cast<unsigned char>(byte));
    else
      table.High.emplace(codePoint, byte);
  }
  return table;
}

const Cp850Table& Cp850() {
  static const Cp850Table table = BuildCp850();
  return table;
}

// The byte of `codePoint` in the single-byte `encoding`; none when it has no place there.
std::optional<char> SingleByte(std::uint32_t codePoint, livro::TextCharset encoding) {
  if (encoding == livro::TextCharset::Latin1) {
    if (codePoint < kLatin1End) return static_cast<char>(codePoint);
    return std::nullopt;
  }
  const Cp850Table& table = Cp850();
  if (codePoint < kLatin1End) {
    const std::int16_t byte = table.Low[codePoint];
    if (byte == Cp850Table::kNone) return std::nullopt;
    return static_cast<char>(byte);
  }
  const auto found = table.High.find(codePoint);
  if (found == table.High.end()) return std::nullopt;
  return found->second;
}

/// Decodes the UTF-8 character at `pos` (advancing it); U+FFFD for an invalid byte.
std::uint32_t NextCodePoint(std::string_view text, std::size_t& pos) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(pos);
  int length = lead < 0x80             ? 1
               : (lead & 0xE0) == 0xC0 ? 2
               : (lead & 0xF0) == 0xE0 ? 3
               : (lead & 0xF8) == 0xF0 ? 4
                                       : 0;
  std::uint32_t codePoint = length == 1   ? lead
                            : length == 2 ? (lead & 0x1Fu)
                            : length == 3 ? (lead & 0x0Fu)
                                          : (lead & 0x07u);
  if (length == 0 || pos + static_cast<std::size_t>(length) > text.size()) {
    ++pos;
    return 0xFFFD;
  }
  for (int k = 1; k < length; ++k) {
    const unsigned char next = byte(pos + static_cast<std::size_t>(k));
    if ((next & 0xC0) != 0x80) {
      ++pos;
      return 0xFFFD;
    }
    codePoint = (codePoint << 6) | (next & 0x3Fu);
  }
  pos += static_cast<std::size_t>(length);
  return codePoint;
}

}  // namespace

std::optional<livro::TextCharset> TextEncodingByName(std::string_view name) {
  for (auto encoding :
       {livro::TextCharset::Utf8, livro::TextCharset::Cp850, livro::TextCharset::Latin1}) {
    if (SameText(std::string(name), TextEncodingName(encoding))) return encoding;
  }
  return std::nullopt;
}

const char* TextEncodingName(livro::TextCharset encoding) {
  switch (encoding) {
    case livro::TextCharset::Cp850:
      return "cp850";
    case livro::TextCharset::Latin1:
      return "iso-8859-1";
    case livro::TextCharset::Utf8:
      break;
  }
  return "utf-8";
}

namespace {

[[noreturn]] void NoPlaceFor(std::string_view character, std::uint32_t codePoint,
                             livro::TextCharset encoding) {
  throw ERenderError(fmt::format("O caractere \"{}\" (U+{:04X}) não existe na codificação {}.",
                                 character, codePoint, TextEncodingName(encoding)));
}

}  // namespace

std::string EncodeText(const std::string& text, livro::TextCharset encoding) {
  // Texts from the database come composed; a combining accent (U+0300..U+036F, lead bytes CC and
  // CD) from anywhere else is composed with its letter here.
  const bool combining = text.find_first_of("\xCC\xCD") != std::string::npos;
  const std::string composed = combining ? NormalizeNfc(text) : text;
  if (encoding == livro::TextCharset::Utf8) return composed;
  std::string out;
  out.reserve(composed.size());
  for (std::size_t pos = 0; pos < composed.size();) {
    const std::size_t start = pos;
    const std::uint32_t codePoint = NextCodePoint(composed, pos);
    if (const std::optional<char> byte = SingleByte(codePoint, encoding)) {
      out += *byte;
      continue;
    }
    NoPlaceFor(std::string_view(composed).substr(start, pos - start), codePoint, encoding);
  }
  return out;
}

char EncodeCharacter(std::string_view character, livro::TextCharset encoding) {
  std::size_t pos = 0;
  const std::uint32_t codePoint = NextCodePoint(character, pos);
  if (encoding != livro::TextCharset::Utf8)
    if (const std::optional<char> byte = SingleByte(codePoint, encoding)) return *byte;
  NoPlaceFor(character.substr(0, pos), codePoint, encoding);
}

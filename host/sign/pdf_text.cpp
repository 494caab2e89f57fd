// Writing PDF text strings and dates; showing PDF dates.
#include "host/sign/pdf_text.h"

#include <fmt/format.h>

#include <cctype>

namespace livro::sign {
namespace {

// The code points of `utf8`; a malformed sequence becomes U+FFFD.
std::u32string CodePoints(const std::string& utf8) {
  std::u32string points;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    // The lead byte's high bits give the number of continuation bytes; -1 marks a byte that cannot
    // start a sequence.
    const int extra = lead < 0x80           ? 0
                      : (lead >> 5) == 0x6  ? 1
                      : (lead >> 4) == 0xe  ? 2
                      : (lead >> 3) == 0x1e ? 3
                                            : -1;
    // Also catches a sequence cut off by the end of the text, so the loop below never reads past
    // it.
    if (extra < 0 || i + static_cast<std::size_t>(extra) + 1 > utf8.size()) {
      points.push_back(0xfffd);
      ++i;
      continue;
    }
    // The mask keeps the lead byte's payload: 0x1f, 0x0f or 0x07 for one, two or three extra
    // bytes. C3 A9 gives 3, then 3 << 6 | 0x29 = U+00E9.
    char32_t point = static_cast<char32_t>(extra == 0 ? lead : lead & (0x3f >> extra));
    bool good = true;
    for (int k = 1; k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(utf8[i + static_cast<std::size_t>(k)]);
      if ((next & 0xc0) != 0x80) good = false;
      point = (point << 6) | static_cast<char32_t>(next & 0x3f);
    }
    points.push_back(good ? point : 0xfffd);
    // After a bad sequence only one byte is skipped, so a valid character starting inside it is
    // still read.
    i += good ? static_cast<std::size_t>(extra) + 1 : 1;
  }
  return points;
}

bool PrintableAscii(const std::string& text) {
  for (char c : text) {
    // Works whether char is signed or not: a byte from 0x80 up is either negative or above 0x7e.
    // Empty text passes and is written as "()".
    if (c < 0x20 || c > 0x7e) return false;
  }
  return true;
}

}  // namespace

std::string PdfTextString(const std::string& utf8) {
  if (PrintableAscii(utf8)) {
    std::string literal = "(";
    for (char c : utf8) {
      // Unescaped, a parenthesis or backslash could end the literal early or change its meaning.
      if (c == '(' || c == ')' || c == '\\') literal += '\\';
      literal += c;
    }
    return literal + ")";
  }
  std::string hex = "<FEFF";
  for (char32_t point : CodePoints(utf8)) {
    // UTF-16 needs a surrogate pair here: U+1F600 leaves 0xF600, which gives D83D DE00.
    if (point >= 0x10000) {
      const char32_t rest = point - 0x10000;
      hex += fmt::format("{:04X}{:04X}", 0xd800 + (rest >> 10), 0xdc00 + (rest & 0x3ff));
    } else {
      hex += fmt::format("{:04X}", static_cast<unsigned>(point));
    }
  }
  return hex + ">";
}

std::string PdfDateString(std::time_t when) {
  std::tm parts{};
  gmtime_r(&when, &parts);
  // tm_year counts from 1900 and tm_mon from 0, hence the additions; gmtime_r has already put the
  // parts in UTC, matching the fixed offset.
  return fmt::format("(D:{:04}{:02}{:02}{:02}{:02}{:02}+00'00')", parts.tm_year + 1900,
                     parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
}

std::string DisplayPdfDate(const std::string& date) {
  std::string text = date.rfind("D:", 0) == 0 ? date.substr(2) : date;
  constexpr std::size_t kDigits = 14;
  if (text.size() < kDigits) return date;
  for (std::size_t i = 0; i < kDigits; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return date;
  }
  std::string shown = text.substr(6, 2) + "/" + text.substr(4, 2) + "/" + text.substr(0, 4) + " " +
                      text.substr(8, 2) + ":" + text.substr(10, 2) + ":" + text.substr(12, 2);
  const std::string zone = text.substr(kDigits);
  // A date without an offset is shown as UTC, as ParsePdfDate also reads it.
  if (zone.empty() || zone[0] == 'Z' || zone.rfind("+00'00", 0) == 0 || zone == "+00") {
    return shown + " UTC";
  }
  if (zone.size() >= 3 && (zone[0] == '+' || zone[0] == '-')) {
    // The minutes follow an apostrophe, so -03'30' takes them from position 4 and shows -03:30; a
    // bare -03 shows -03:00.
    std::string minutes = zone.size() >= 6 ? zone.substr(4, 2) : "00";
    return shown + " " + zone.substr(0, 3) + ":" + minutes;
  }
  return shown;
}

std::optional<std::time_t> ParsePdfDate(const std::string& date) {
  const std::string text = date.rfind("D:", 0) == 0 ? date.substr(2) : date;
  constexpr std::size_t kDigits = 14;
  if (text.size() < kDigits) return std::nullopt;
  for (std::size_t i = 0; i < kDigits; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return std::nullopt;
  }
  std::tm parts{};
  parts.tm_year = std::stoi(text.substr(0, 4)) - 1900;
  parts.tm_mon = std::stoi(text.substr(4, 2)) - 1;
  parts.tm_mday = std::stoi(text.substr(6, 2));
  parts.tm_hour = std::stoi(text.substr(8, 2));
  parts.tm_min = std::stoi(text.substr(10, 2));
  parts.tm_sec = std::stoi(text.substr(12, 2));
  // timegm reads the parts as UTC, unaffected by the machine's time zone; the offset is taken off
  // afterwards.
  std::time_t when = timegm(&parts);
  const std::string zone = text.substr(kDigits);
  if (zone.size() >= 3 && (zone[0] == '+' || zone[0] == '-') &&
      std::isdigit(static_cast<unsigned char>(zone[1])) &&
      std::isdigit(static_cast<unsigned char>(zone[2]))) {
    int minutes = std::stoi(zone.substr(1, 2)) * 60;
    if (zone.size() >= 6 && std::isdigit(static_cast<unsigned char>(zone[4])) &&
        std::isdigit(static_cast<unsigned char>(zone[5])))
      minutes += std::stoi(zone.substr(4, 2));
    // Local time is UTC plus the offset, so the offset is subtracted: 12:30 at -03'00' adds 180
    // minutes and gives 15:30 UTC.
    when -= (zone[0] == '+' ? 1 : -1) * static_cast<std::time_t>(minutes) * 60;
  }
  return when;
}

}  // namespace livro::sign

// Buffered line reading of EFD files, the encoding test and the field split.
#include "host/efd/efd_line_reader.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "host/base/exception.h"
#include "host/efd/efd_text.h"

namespace {

// Reads a file in blocks of 1 MiB and hands out one line at a time. ReadRawLine joins the bytes of
// a line across blocks; Next then decodes them into text_ and splits that. The fields are views
// into text_, so they hold only until the following Next.
constexpr std::size_t kBufferSize = 1 << 20;
constexpr std::string_view kClosingPrefix = "|9999|";
// A UTF-8 byte order mark some editors put at the start of the file.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The last line of a file without a line end.
bool EndOfRaw(std::string& raw) {
  // Nothing left after the last line end means no further line, rather than an empty one.
  if (!raw.empty() && raw.back() == '\r') raw.pop_back();
  return !raw.empty();
}

}  // namespace

bool livro::EfdLine::Split(std::string_view text) {
  // Cleared before the test, so a malformed line does not keep the fields of the one before.
  fields_.clear();
  if (text.size() < 2 || text.front() != '|' || text.back() != '|') return false;
  std::size_t start = 1;
  const std::size_t last = text.size() - 1;
  // The closing bar guarantees that find succeeds: "|C100|0||" gives "C100", "0" and an empty
  // third field.
  while (start <= last) {
    const std::size_t bar = text.find('|', start);
    fields_.push_back(text.substr(start, bar - start));
    start = bar + 1;
  }
  return true;
}

livro::EfdLineReader::EfdLineReader(const std::string& path, bool utf8)
    : file_(std::fopen(path.c_str(), "rb")), utf8_(utf8), buffer_(kBufferSize) {
  if (!file_) {
    throw Exception("Não foi possível abrir o arquivo " + path + ": " + std::strerror(errno));
  }
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  // An unknown size becomes 0, so progress code must not divide by it unchecked.
  fileSize_ = ec ? 0 : size;
}

livro::EfdLineReader::~EfdLineReader() = default;

bool livro::EfdLineReader::IsUtf8File(const std::string& path) {
  livro::EfdLineReader reader(path, true);
  std::string raw;
  while (reader.ReadRawLine(raw)) {
    // Testing line by line is sound because a line feed byte never occurs inside a multi-byte
    // UTF-8 sequence.
    if (!IsValidUtf8(raw)) return false;
    if (std::string_view(raw).substr(0, kClosingPrefix.size()) == kClosingPrefix) break;
  }
  return true;
}

bool livro::EfdLineReader::ReadRawLine(std::string& raw) {
  raw.clear();
  for (;;) {
    if (begin_ == end_) {
      if (eof_) return EndOfRaw(raw);
      end_ = std::fread(buffer_.data(), 1, buffer_.size(), file_.get());
      begin_ = 0;
      // A file of exactly 1 MiB fills the buffer and needs one more read, which returns 0.
      if (end_ < buffer_.size()) eof_ = true;
      if (end_ == 0) return EndOfRaw(raw);
    }
    const char* start = buffer_.data() + begin_;
    const auto* nl = static_cast<const char*>(std::memchr(start, '\n', end_ - begin_));
    if (nl == nullptr) {
      raw.append(start, end_ - begin_);
      bytesRead_ += end_ - begin_;
      begin_ = end_;
      continue;
    }
    const auto len = static_cast<std::size_t>(nl - start);
    raw.append(start, len);
    begin_ += len + 1;
    bytesRead_ += len + 1;
    // Removed from the joined line, so a CR and LF split between two blocks are handled too.
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    return true;
  }
}

bool livro::EfdLineReader::Next() {
  if (sawClosing_) return false;
  if (!ReadRawLine(raw_)) return false;
  ++lineNumber_;
  // Left in place, the mark would stop the first line from beginning with "|" and Split would
  // refuse it.
  if (lineNumber_ == 1 && raw_.compare(0, kByteOrderMark.size(), kByteOrderMark) == 0)
    raw_.erase(0, kByteOrderMark.size());
  if (utf8_) {
    text_.swap(raw_);
  } else {
    text_.clear();
    AppendLatin1AsUtf8(raw_, text_);
  }
  wellFormed_ = line_.Split(text_);
  if (wellFormed_ && line_.Reg() == "9999") sawClosing_ = true;
  return true;
}

// EfdLineReader: reads an EFD file line by line, decoded to UTF-8 and split on "|".
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace livro {

/// One line of an EFD file split into its fields: Field(1) is the record type (REG).
class EfdLine {
 public:
  /// Splits `text` ("|REG|a|b|"); false when it does not begin and end with "|".
  bool Split(std::string_view text);
  /// The field at `position` (1 = REG); empty beyond the last field.
  std::string_view Field(std::size_t position) const {
    return position >= 1 && position <= fields_.size() ? fields_[position - 1] : std::string_view{};
  }
  std::string_view Reg() const { return Field(1); }
  std::size_t FieldCount() const { return fields_.size(); }

 private:
  std::vector<std::string_view> fields_;
};

/// Reads a file once, front to back, with a bounded buffer; stops after the "|9999|" line (what
/// follows it, such as a signature block, is never read as lines).
class EfdLineReader {
 public:
  /// Opens `path`; raises Exception when it cannot be read.
  EfdLineReader(const std::string& path, bool utf8);
  ~EfdLineReader();
  EfdLineReader(const EfdLineReader&) = delete;
  EfdLineReader& operator=(const EfdLineReader&) = delete;

  /// Whether the bytes of the file up to its "|9999|" line are valid UTF-8 (else they are read
  /// as ISO-8859-1 / Windows-1252).
  static bool IsUtf8File(const std::string& path);

  /// Reads the next line (CR LF or LF); false at the end of the file or after the 9999 line.
  bool Next();
  /// The line's text in UTF-8, without its line end.
  const std::string& Text() const { return text_; }
  /// The line split into fields; false from Split when the line is not "|...|".
  const EfdLine& Line() const { return line_; }
  bool WellFormed() const { return wellFormed_; }
  long LineNumber() const { return lineNumber_; }
  bool SawClosing() const { return sawClosing_; }
  std::uint64_t BytesRead() const { return bytesRead_; }
  std::uint64_t FileSize() const { return fileSize_; }

 private:
  struct Closer {
    void operator()(std::FILE* f) const noexcept { std::fclose(f); }
  };
  bool ReadRawLine(std::string& raw);

  std::unique_ptr<std::FILE, Closer> file_;
  bool utf8_;
  std::vector<char> buffer_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  bool eof_ = false;
  std::string raw_;
  std::string text_;
  EfdLine line_;
  bool wellFormed_ = false;
  long lineNumber_ = 0;
  bool sawClosing_ = false;
  std::uint64_t bytesRead_ = 0;
  std::uint64_t fileSize_ = 0;
};

}  // namespace livro

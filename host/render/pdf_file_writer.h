// A PDF file written object by object: each numbered object at a recorded offset, then the
// cross-reference table and trailer. Nothing of the document is kept but the offsets.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace livro {

class PdfFileWriter {
 public:
  /// Creates (or empties) `path` and writes the header of a file of PDF `version` ("1.5").
  PdfFileWriter(const std::string& path, const std::string& version);

  /// A new object number, for an object written later (in any order).
  std::uint32_t Reserve();
  /// Writes the object `number` whose body (its value, or a stream's dictionary, "stream",
  /// data and "endstream") the calls until `EndObject` write.
  void BeginObject(std::uint32_t number);
  void Write(std::string_view bytes);
  void EndObject();
  /// Writes the object `number` whose body is `body`.
  void WriteObject(std::uint32_t number, std::string_view body);

  /// Ends the file: raises the header to `version` when it is higher, writes the
  /// cross-reference table and a trailer with `root`, `info` and `id` (two hex strings' worth of
  /// bytes), and closes it. Raises std::runtime_error when an object reserved was not written or
  /// the file cannot be written.
  void Finish(std::uint32_t root, std::uint32_t info, const std::string& id,
              const std::string& version);

 private:
  struct FileCloser {
    void operator()(std::FILE* f) const noexcept { std::fclose(f); }
  };
  void Flush();
  [[noreturn]] void Fail() const;

  std::string path_;
  std::string version_;
  std::unique_ptr<std::FILE, FileCloser> file_;
  std::string buffer_;
  std::uint64_t offset_ = 0;               // of the end of what was written, buffer included
  std::vector<std::uint64_t> offsets_{0};  // by object number; 0: not written
};

}  // namespace livro

// A file read by qpdf through a window of it in memory: few system calls for its many short
// reads and seeks, and memory that does not grow with the file.
#pragma once

// qpdf's shared pointers without the old PointerHolder type.
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/InputSource.hh>
#include <string>
#include <vector>

namespace livro {

class PdfFileSource : public InputSource {
 public:
  /// Opens `path`; raises std::runtime_error when it cannot be read.
  explicit PdfFileSource(const std::string& path);
  ~PdfFileSource() override;
  PdfFileSource(const PdfFileSource&) = delete;
  PdfFileSource& operator=(const PdfFileSource&) = delete;

  qpdf_offset_t findAndSkipNextEOL() override;
  std::string const& getName() const override { return name_; }
  qpdf_offset_t tell() override { return at_; }
  void seek(qpdf_offset_t offset, int whence) override;
  void rewind() override { at_ = 0; }
  size_t read(char* into, size_t length) override;
  void unreadCh(char ch) override;

 private:
  // Makes the window hold the byte at `at_` (at_ < size_); returns its index in the window.
  std::size_t Window();
  [[noreturn]] void Fail(const std::string& what) const;

  std::string name_;
  int fd_ = -1;
  qpdf_offset_t size_ = 0;
  qpdf_offset_t at_ = 0;
  std::vector<char> window_;
  qpdf_offset_t windowStart_ = 0;
  qpdf_offset_t windowEnd_ = 0;  // windowStart_ == windowEnd_: empty
};

}  // namespace livro

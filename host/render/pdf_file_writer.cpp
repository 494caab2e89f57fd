// PdfFileWriter: objects at recorded offsets, the cross-reference table and the trailer.
#include "host/render/pdf_file_writer.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace {

// Writes a PDF in one forward pass, through a buffer flushed at this size. Reserve hands out
// object numbers, BeginObject records where each object starts, and Finish turns those offsets
// into the cross-reference table. offset_ counts buffered bytes too, so the offsets hold whether
// or not the data has reached the file. Finish must come last, as it closes the file.
constexpr std::size_t kFlushAt = 1 << 18;

// A version's major and minor numbers ("1.5" → {1, 5}); {0, 0} when it is not one.
std::pair<int, int> VersionNumbers(const std::string& version) {
  int major = 0, minor = 0;
  if (std::sscanf(version.c_str(), "%d.%d", &major, &minor) != 2) return {0, 0};
  return {major, minor};
}

}  // namespace

livro::PdfFileWriter::PdfFileWriter(const std::string& path, const std::string& version)
    : path_(path), version_(version), file_(std::fopen(path.c_str(), "wb")) {
  if (!file_) Fail();
  buffer_.reserve(kFlushAt * 2);
  // A comment of bytes above 127 marks the file as binary.
  Write("%PDF-" + version_ + "\n%\xBF\xF7\xA2\xFE\n");
}

std::uint32_t livro::PdfFileWriter::Reserve() {
  // Slot 0 exists from the start for the table's free entry, so the first number given is 1.
  offsets_.push_back(0);
  return static_cast<std::uint32_t>(offsets_.size() - 1);
}

void livro::PdfFileWriter::BeginObject(std::uint32_t number) {
  // at() throws for a number that was never reserved. No object can start at offset 0, where the
  // header stands, so 0 can mean not written.
  offsets_.at(number) = offset_;
  Write(std::to_string(number));
  Write(" 0 obj\n");
}

void livro::PdfFileWriter::Write(std::string_view bytes) {
  if (bytes.size() >= kFlushAt) {
    // What is buffered must go out first, or the large block would land ahead of it and break the
    // recorded offsets.
    Flush();
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_.get()) != bytes.size()) Fail();
  } else {
    buffer_.append(bytes);
    if (buffer_.size() >= kFlushAt) Flush();
  }
  offset_ += bytes.size();
}

void livro::PdfFileWriter::EndObject() {
  Write("\nendobj\n");
}

void livro::PdfFileWriter::WriteObject(std::uint32_t number, std::string_view body) {
  BeginObject(number);
  Write(body);
  EndObject();
}

void livro::PdfFileWriter::Finish(std::uint32_t root, std::uint32_t info, const std::string& id,
                                  const std::string& version) {
  // Taken before the table is written, because startxref must point at its first byte.
  const std::uint64_t xref = offset_;
  Write("xref\n0 " + std::to_string(offsets_.size()) + "\n0000000000 65535 f \n");
  char line[32];
  for (std::size_t n = 1; n < offsets_.size(); ++n) {
    if (offsets_[n] == 0) {
      throw std::logic_error("o objeto " + std::to_string(n) + " não foi escrito");
    }
    // Each entry must be exactly 20 bytes, as readers find entries by multiplication: 10 digits, a
    // space, 5 digits, a space, n, a space and the line break.
    std::snprintf(line, sizeof line, "%010llu 00000 n \n",
                  static_cast<unsigned long long>(offsets_[n]));
    Write(line);
  }
  Write("trailer\n<< /Size " + std::to_string(offsets_.size()) + " /Root " + std::to_string(root) +
        " 0 R /Info " + std::to_string(info) + " 0 R /ID [<" + id + "> <" + id +
        ">] >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n");
  Flush();
  // The header names the highest version of the parts (same length: it is rewritten in place).
  if (VersionNumbers(version) > VersionNumbers(version_) && version.size() == version_.size()) {
    // Position 5 is just after "%PDF-". The flush above has to come before this seek, or buffered
    // bytes would be written over the header.
    if (std::fseek(file_.get(), 5, SEEK_SET) != 0 ||
        std::fwrite(version.data(), 1, version.size(), file_.get()) != version.size()) {
      Fail();
    }
  }
  // Released first so the deleter does not close it again; fclose writes out the last stdio data,
  // so its result is checked.
  std::FILE* f = file_.release();
  if (std::fclose(f) != 0) Fail();
}

void livro::PdfFileWriter::Flush() {
  if (buffer_.empty()) return;
  if (std::fwrite(buffer_.data(), 1, buffer_.size(), file_.get()) != buffer_.size()) Fail();
  buffer_.clear();
}

void livro::PdfFileWriter::Fail() const {
  throw std::runtime_error("não foi possível gravar '" + path_ + "': " + std::strerror(errno));
}

// ObjectWriter: objects at recorded offsets, the cross-reference table and the trailer.
#include "host/pdf/pdf_object_writer.h"

#include <charconv>

#include "host/pdf/pdf_error.h"
#include "host/pdf/pdf_numbers.h"

namespace livro::pdf {

namespace {

// Streams a PDF to the sink while counting every byte, so that each object's position is known
// without reading anything back. A number is reserved first, its offset is recorded when the
// object begins, and the closing table is built from those offsets. Small writes gather in a
// buffer up to this size; larger ones bypass it. Finish comes last, once every reserved number has
// been written.
constexpr std::size_t kFlushAt = 1 << 18;

}  // namespace

std::string StreamBody(std::string_view dictionary, std::string_view data) {
  std::string body = "<< ";
  body.append(dictionary);
  if (!dictionary.empty()) body += ' ';
  body += "/Length ";
  // The length covers the data alone, not the line feed added before endstream.
  AppendInteger(body, static_cast<long long>(data.size()));
  body += " >>\nstream\n";
  body.append(data);
  body += "\nendstream";
  return body;
}

std::string IdString(const DocumentId& id) {
  std::string out = "<";
  for (const unsigned char b : id) AppendHex(out, b, 2);
  return out + ">";
}

ObjectWriter::ObjectWriter(Sink sink, std::string_view version) : sink_(std::move(sink)) {
  buffer_.reserve(kFlushAt + kFlushAt / 4);
  // The header goes through Write so that it counts in the offsets; no object can then begin at 0,
  // the mark for "not written".
  Write("%PDF-");
  Write(version);
  // A comment of bytes above 127 marks the file as binary.
  Write("\n%\xE2\xE3\xCF\xD3\n");
}

std::uint32_t ObjectWriter::Reserve() {
  offsets_.push_back(0);
  return static_cast<std::uint32_t>(offsets_.size() - 1);
}

void ObjectWriter::BeginObject(std::uint32_t number) {
  // Taken before the head is written, so it points at the object number. A number beyond those
  // reserved raises std::out_of_range.
  offsets_.at(number) = offset_;
  std::string head;
  AppendInteger(head, number);
  head += " 0 obj\n";
  Write(head);
}

void ObjectWriter::Write(std::string_view bytes) {
  if (bytes.size() >= kFlushAt) {
    // What is buffered must go out first, or the large piece would overtake it.
    Flush();
    sink_(bytes);
  } else {
    buffer_.append(bytes);
    if (buffer_.size() >= kFlushAt) Flush();
  }
  offset_ += bytes.size();
}

void ObjectWriter::EndObject() {
  Write("\nendobj\n");
}

void ObjectWriter::Object(std::uint32_t number, std::string_view body) {
  BeginObject(number);
  Write(body);
  EndObject();
}

void ObjectWriter::Finish(std::uint32_t root, std::uint32_t info, const DocumentId& id) {
  xref_ = offset_;
  std::string table = "xref\n0 ";
  AppendInteger(table, static_cast<long long>(offsets_.size()));
  table += "\n0000000000 65535 f \n";
  table.reserve(table.size() + 20 * offsets_.size());
  for (std::size_t n = 1; n < offsets_.size(); ++n) {
    if (offsets_[n] == 0) {
      throw PdfError("Erro interno do PDF: o objeto " + std::to_string(n) + " não foi escrito");
    }
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, offsets_[n]).ptr;
    // Entries have a fixed 20 bytes, so the offset is padded to ten digits: 1234 becomes
    // 0000001234.
    table.append(10 - static_cast<std::size_t>(end - digits), '0');
    table.append(digits, end);
    table += " 00000 n \n";
    if (table.size() >= kFlushAt) {
      Write(table);
      table.clear();
    }
  }
  table += "trailer\n<< /Size ";
  AppendInteger(table, static_cast<long long>(offsets_.size()));
  table += " /Root ";
  AppendRef(table, root);
  table += " /Info ";
  AppendRef(table, info);
  const std::string idText = IdString(id);
  table += " /ID [" + idText + " " + idText + "] >>\nstartxref\n";
  AppendInteger(table, static_cast<long long>(xref_));
  table += "\n%%EOF\n";
  Write(table);
  Flush();
}

void ObjectWriter::Flush() {
  if (buffer_.empty()) return;
  // The sink gets a view of the buffer, which is cleared right after, so it must use the bytes
  // before it returns.
  sink_(buffer_);
  buffer_.clear();
}

}  // namespace livro::pdf

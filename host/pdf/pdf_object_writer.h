// A PDF file written object by object to a byte sink: offsets recorded, then a classic
// cross-reference table and a trailer with /ID, as an incremental revision appended later expects.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace livro::pdf {

/// Where numbered objects go: the writer of a new file, or of the joined one.
class ObjectSink {
 public:
  virtual ~ObjectSink() = default;
  /// A new object number, for an object written later (in any order).
  virtual std::uint32_t Reserve() = 0;
  /// Writes the object `number` with `body` (a value, or a stream's dictionary and data).
  virtual void Object(std::uint32_t number, std::string_view body) = 0;
};

/// The body of a stream object: `dictionary` entries ("/Filter /FlateDecode ..."), its /Length
/// and the data.
std::string StreamBody(std::string_view dictionary, std::string_view data);

/// A document identifier: 16 bytes, the same in both entries of a new file's /ID.
using DocumentId = std::array<unsigned char, 16>;
/// "<hex>" of `id`.
std::string IdString(const DocumentId& id);

/// Writes a PDF to `sink` in pieces of about 256 KiB. Nothing of an object is kept once written
/// but its offset. The file ends with one cross-reference section in the classic table form and
/// a trailer with /Size, /Root, /Info and /ID.
class ObjectWriter final : public ObjectSink {
 public:
  using Sink = std::function<void(std::string_view)>;
  /// Writes the header of a file of PDF `version` ("1.7") with its binary comment.
  ObjectWriter(Sink sink, std::string_view version);

  std::uint32_t Reserve() override;
  void Object(std::uint32_t number, std::string_view body) override;
  /// Begins the object `number`; its body goes through `Write` until `EndObject`.
  void BeginObject(std::uint32_t number);
  void Write(std::string_view bytes);
  void EndObject();
  /// Bytes written so far (the offset of what comes next).
  std::uint64_t Offset() const { return offset_; }

  /// Writes the cross-reference table and the trailer and hands every byte to the sink. Raises
  /// PdfError when a reserved object was not written.
  void Finish(std::uint32_t root, std::uint32_t info, const DocumentId& id);
  /// Where the last cross-reference table begins (after `Finish`): the /Prev of a revision
  /// appended to the file.
  std::uint64_t XrefOffset() const { return xref_; }
  /// The /Size of the trailer (after `Finish`): the first number a revision appended may use.
  std::uint32_t Size() const { return static_cast<std::uint32_t>(offsets_.size()); }

 private:
  void Flush();

  Sink sink_;
  std::string buffer_;
  std::uint64_t offset_ = 0;
  std::uint64_t xref_ = 0;
  std::vector<std::uint64_t> offsets_{0};  // by object number; 0: not written
};

}  // namespace livro::pdf

// Recorded query rows: a scratch file of keyed records, written and read in order.
#include "host/fiscal/recorded_rows.h"

#include <cstdint>
#include <cstring>

namespace {

// A record: the key (length, bytes), the row count, then per row the column count and per
// value its kind and payload (integer: 8 bytes; float and date: the double's 8 bytes; text:
// length and bytes; null: nothing).
class Writer {
 public:
  // Numbers are stored as they lie in memory, without a fixed byte order. That is enough because
  // the file is a temporary one, read back by the process that wrote it.
  void U32(std::uint32_t v) { Raw(&v, sizeof v); }
  void I64(std::int64_t v) { Raw(&v, sizeof v); }
  void F64(double v) { Raw(&v, sizeof v); }
  void Text(const std::string& s) {
    // The length goes first, so a text may hold any byte, zero included. "AB" takes 4 + 2 = 6
    // bytes.
    U32(static_cast<std::uint32_t>(s.size()));
    Raw(s.data(), s.size());
  }
  void Value(const TVariant& v) {
    const TVariant::Kind kind = v.GetKind();
    // The kind goes before the payload because Reader::Value chooses by it how many bytes to read.
    // A new kind needs a case in both.
    bytes_.push_back(static_cast<char>(kind));
    switch (kind) {
      case TVariant::Kind::Integer:
        I64(v.AsInteger());
        break;
      case TVariant::Kind::Float:
        F64(v.AsFloat());
        break;
      case TVariant::Kind::Date:
        F64(v.AsDateTime());
        break;
      case TVariant::Kind::Text:
        Text(v.AsString());
        break;
      case TVariant::Kind::Null:
        break;
    }
  }
  const std::string& Bytes() const { return bytes_; }

 private:
  // Collects the record in memory, so that Add can write it with a single call.
  void Raw(const void* p, std::size_t n) { bytes_.append(static_cast<const char*>(p), n); }
  std::string bytes_;
};

// Reads back what Writer lays out, in the same order. Each method returns false when the file ends
// early, and the caller must then drop what it has read so far.
class Reader {
 public:
  explicit Reader(std::FILE* file) : file_(file) {}
  bool U32(std::uint32_t& v) { return Raw(&v, sizeof v); }
  bool Text(std::string& s) {
    std::uint32_t size = 0;
    if (!U32(size)) return false;
    s.resize(size);
    return size == 0 || Raw(s.data(), size);
  }
  bool Value(TVariant& v) {
    // Kept as an int so that EOF stays distinct from a stored byte; it yields false in the Null
    // case or at the final return.
    const int kind = std::fgetc(file_);
    std::int64_t i = 0;
    double d = 0;
    std::string s;
    switch (static_cast<TVariant::Kind>(kind)) {
      case TVariant::Kind::Null:
        v = TVariant();
        return kind != EOF;
      case TVariant::Kind::Integer:
        if (!Raw(&i, sizeof i)) return false;
        v = TVariant(i);
        return true;
      case TVariant::Kind::Float:
        if (!Raw(&d, sizeof d)) return false;
        v = TVariant(d);
        return true;
      case TVariant::Kind::Date:
        if (!Raw(&d, sizeof d)) return false;
        v = TVariant::Date(d);
        return true;
      case TVariant::Kind::Text:
        if (!Text(s)) return false;
        v = TVariant(std::move(s));
        return true;
    }
    return false;
  }

 private:
  bool Raw(void* p, std::size_t n) { return std::fread(p, 1, n, file_) == n; }
  std::FILE* file_;
};

}  // namespace

namespace livro {

void RecordedRows::Closer::operator()(std::FILE* file) const noexcept {
  std::fclose(file);
}

}  // namespace livro

// When no temporary file can be made the pointer is null, and the object acts as an empty record:
// Add does nothing and Find finds nothing.
livro::RecordedRows::RecordedRows() : file_(std::tmpfile()) {}

livro::RecordedRows::~RecordedRows() = default;

void livro::RecordedRows::Fail() noexcept {
  // Closing also deletes the temporary file. From here on each Add and Find returns at its first
  // test, so a failure costs the recording but raises nothing.
  file_.reset();
}

// Nullopt has two meanings: another key at `offset`, which leaves the file open, or a failed read,
// which closes it through Fail. Find tells them apart by file_. `next` is set only when the record
// was read whole.
std::optional<livro::RecordedRows::Rows> livro::RecordedRows::ReadAt(long offset,
                                                                     const std::string& key,
                                                                     long& next) {
  // Besides placing the read, the seek is required by C between a write and a read on the same
  // stream.
  if (std::fseek(file_.get(), offset, SEEK_SET) != 0) {
    Fail();
    return std::nullopt;
  }
  Reader reader(file_.get());
  std::string recordKey;
  std::uint32_t rowCount = 0;
  if (!reader.Text(recordKey)) {
    Fail();
    return std::nullopt;
  }
  if (recordKey != key) return std::nullopt;
  if (!reader.U32(rowCount)) {
    Fail();
    return std::nullopt;
  }
  Rows rows(rowCount);
  for (auto& row : rows) {
    std::uint32_t columns = 0;
    if (!reader.U32(columns)) {
      Fail();
      return std::nullopt;
    }
    row.resize(columns);
    for (TVariant& value : row) {
      if (!reader.Value(value)) {
        Fail();
        return std::nullopt;
      }
    }
  }
  // The record ends where the next one starts. Should ftell fail, the -1 is turned away by the
  // range test in Find.
  next = std::ftell(file_.get());
  return rows;
}

// Looks in two places only: the record after the last one found, then the first record. With A, B
// and C added, the calls A, B, C, A all succeed, the last by going back to the start; C straight
// after A finds nothing. A miss leaves next_ where it was.
std::optional<livro::RecordedRows::Rows> livro::RecordedRows::Find(const std::string& key) {
  if (!file_ || !any_) return std::nullopt;
  long next = 0;
  if (next_ >= 0 && next_ < end_) {
    if (auto rows = ReadAt(next_, key, next)) {
      next_ = next;
      return rows;
    }
    // Still open means only that the key differed, so the first record is worth trying.
    if (!file_) return std::nullopt;
  }
  if (key != firstKey_) return std::nullopt;
  auto rows = ReadAt(0, key, next);
  if (rows) next_ = next;
  return rows;
}

void livro::RecordedRows::Add(const std::string& key, const Rows& rows) {
  if (!file_) return;
  Writer writer;
  writer.Text(key);
  writer.U32(static_cast<std::uint32_t>(rows.size()));
  for (const auto& row : rows) {
    writer.U32(static_cast<std::uint32_t>(row.size()));
    for (const TVariant& value : row) writer.Value(value);
  }
  const std::string& bytes = writer.Bytes();
  // Reads may have moved the position, so each record is placed at end_ explicitly.
  if (std::fseek(file_.get(), end_, SEEK_SET) != 0 ||
      std::fwrite(bytes.data(), 1, bytes.size(), file_.get()) != bytes.size()) {
    Fail();
    return;
  }
  // Moves only after a complete write, so end_ always marks the end of the last whole record.
  end_ += static_cast<long>(bytes.size());
  // Kept in memory so that Find can rule out a return to the start without reading the file.
  if (!any_) firstKey_ = key;
  any_ = true;
}

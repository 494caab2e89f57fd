// Slices of a .zip's central directory, each opened by libzip over a source of its own.
#include "host/dfe/zip_slices.h"

#include <fcntl.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "host/dfe/xml_source.h"

namespace livro::dfe {

namespace {

// Splits the central directory of a large .zip into runs of entries and hands each run to libzip
// as if it were a complete archive. FindDirectory locates the directory from the end records,
// CutDirectory walks its entries to find the cuts, and OpenSlice builds a source that shows the
// file up to the end of a slice followed by end records made in memory. File bytes keep their
// positions in that view, so the member offsets stored in the directory entries still hold. The
// sources read through one shared Fd, which must outlive the archives opened over it.
constexpr std::size_t kEndRecord = 22;  // end of central directory, without comment
constexpr std::size_t kMaxComment = 0xFFFF;
constexpr std::size_t kLocator64 = 20;        // ZIP64 end of central directory locator
constexpr std::size_t kEndRecord64 = 56;      // ZIP64 end of central directory, fixed part
constexpr std::size_t kDirectoryHeader = 46;  // central directory file header, fixed part
constexpr std::uint32_t kEndMagic = 0x06054b50;
constexpr std::uint32_t kLocator64Magic = 0x07064b50;
constexpr std::uint32_t kEndRecord64Magic = 0x06064b50;
constexpr std::uint32_t kDirectoryMagic = 0x02014b50;
constexpr std::uint16_t kMax16 = 0xFFFF;
constexpr std::uint32_t kMax32 = 0xFFFFFFFF;

// Builds the value from its last byte down, whatever the byte order or alignment of the host: the
// bytes 50 4B 01 02 give 0x02014b50.
std::uint64_t Le(const unsigned char* p, int bytes) {
  std::uint64_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

void PutLe(std::string& out, std::uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

/// An open file descriptor, closed when it goes.
class Fd {
 public:
  explicit Fd(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  bool Ok() const { return fd_ >= 0; }
  /// Reads `len` bytes at `offset`; false when the file has fewer.
  bool Read(std::uint64_t offset, void* to, std::size_t len) const {
    auto* out = static_cast<char*>(to);
    // pread may deliver fewer bytes than asked, so the loop goes on until len is used up; 0 means
    // the end of the file and counts as failure. It leaves the descriptor's position alone, so it
    // does not interfere with the lseek in Size.
    while (len > 0) {
      const ssize_t got = ::pread(fd_, out, len, static_cast<off_t>(offset));
      if (got <= 0) return false;
      out += got;
      len -= static_cast<std::size_t>(got);
      offset += static_cast<std::uint64_t>(got);
    }
    return true;
  }
  std::uint64_t Size() const {
    const off_t end = ::lseek(fd_, 0, SEEK_END);
    return end < 0 ? 0 : static_cast<std::uint64_t>(end);
  }

 private:
  int fd_;
};

/// Where the central directory is and how many members it lists.
struct Directory {
  std::uint64_t Offset = 0;
  std::uint64_t Size = 0;
  std::uint64_t Members = 0;
};

/// A run of whole directory entries.
struct Slice {
  std::uint64_t Begin = 0;
  std::uint64_t End = 0;
  std::uint64_t Members = 0;
};

std::optional<Directory> FindDirectory(const Fd& file) {
  const std::uint64_t size = file.Size();
  if (size < kEndRecord) return std::nullopt;
  // The end record is followed by a comment of at most 65535 bytes, so the last 65557 bytes of the
  // file are enough to search.
  const std::size_t tailSize =
      static_cast<std::size_t>(std::min<std::uint64_t>(size, kEndRecord + kMaxComment));
  std::vector<unsigned char> tail(tailSize);
  const std::uint64_t tailAt = size - tailSize;
  if (!file.Read(tailAt, tail.data(), tailSize)) return std::nullopt;
  // The last end record whose comment reaches the end of the file.
  for (std::size_t at = tailSize - kEndRecord + 1; at-- > 0;) {
    const unsigned char* e = tail.data() + at;
    // The signature could also occur inside a comment or member data, so a match must also have a
    // comment length that ends exactly at the end of the file.
    if (Le(e, 4) != kEndMagic || at + kEndRecord + Le(e + 20, 2) != tailSize) continue;
    if (Le(e + 4, 2) != 0 || Le(e + 6, 2) != 0) return std::nullopt;  // several disks
    Directory d{Le(e + 16, 4), Le(e + 12, 4), Le(e + 10, 2)};
    // A field filled with ones means that the real value is in the ZIP64 record, so one such field
    // is enough to go and read it.
    if (d.Members != kMax16 && d.Size != kMax32 && d.Offset != kMax32) return d;
    // ZIP64: the locator just before the end record names the ZIP64 end record.
    const std::uint64_t endAt = tailAt + at;
    if (endAt < kLocator64) return std::nullopt;
    unsigned char loc[kLocator64];
    if (!file.Read(endAt - kLocator64, loc, sizeof loc) || Le(loc, 4) != kLocator64Magic)
      return std::nullopt;
    unsigned char e64[kEndRecord64];
    if (!file.Read(Le(loc + 8, 8), e64, sizeof e64) || Le(e64, 4) != kEndRecord64Magic ||
        Le(e64 + 16, 4) != 0 || Le(e64 + 20, 4) != 0)
      return std::nullopt;
    return Directory{Le(e64 + 48, 8), Le(e64 + 40, 8), Le(e64 + 32, 8)};
  }
  return std::nullopt;
}

/// The directory cut into slices of at most `perSlice` entries; none when it does not read as
/// `directory` says.
std::optional<std::vector<Slice>> CutDirectory(const Fd& file, const Directory& directory,
                                               std::size_t perSlice) {
  std::vector<Slice> slices;
  std::uint64_t at = directory.Offset;
  const std::uint64_t end = directory.Offset + directory.Size;
  Slice slice{at, at, 0};
  unsigned char header[kDirectoryHeader];
  for (std::uint64_t member = 0; member < directory.Members; ++member) {
    if (at + kDirectoryHeader > end || !file.Read(at, header, sizeof header) ||
        Le(header, 4) != kDirectoryMagic)
      return std::nullopt;
    // An entry is its fixed part plus the name, extra field and comment, whose lengths are at 28,
    // 30 and 32. A 20-byte name with neither of the others makes an entry of 66 bytes.
    at += kDirectoryHeader + Le(header + 28, 2) + Le(header + 30, 2) + Le(header + 32, 2);
    if (at > end) return std::nullopt;
    slice.End = at;
    // Slices touch, each starting where the previous one ended. With 2500 members and 1024 a slice
    // they hold 1024, 1024 and 452; the last, partial one is added after the loop.
    if (++slice.Members == perSlice) {
      slices.push_back(slice);
      slice = Slice{at, at, 0};
    }
  }
  if (slice.Members > 0) slices.push_back(slice);
  return slices;
}

/// The end records of an archive whose directory is `slice` alone, placed right after it.
std::string EndRecords(const Slice& slice) {
  std::string out;
  const std::uint64_t size = slice.End - slice.Begin;
  // The comparisons include the maximum itself, because in the short record that value is the mark
  // for "see ZIP64".
  const bool zip64 =
      slice.Members >= kMax16 || size >= kMax32 || slice.Begin >= kMax32 || slice.End >= kMax32;
  if (zip64) {
    PutLe(out, kEndRecord64Magic, 4);
    PutLe(out, kEndRecord64 - 12, 8);  // size of the rest of the record
    PutLe(out, 45, 2);                 // made by, needed to extract: 4.5
    PutLe(out, 45, 2);
    PutLe(out, 0, 4);
    PutLe(out, 0, 4);
    PutLe(out, slice.Members, 8);
    PutLe(out, slice.Members, 8);
    PutLe(out, size, 8);
    PutLe(out, slice.Begin, 8);
    PutLe(out, kLocator64Magic, 4);
    PutLe(out, 0, 4);
    PutLe(out, slice.End, 8);  // where the ZIP64 end record starts
    PutLe(out, 1, 4);
  }
  PutLe(out, kEndMagic, 4);
  PutLe(out, 0, 4);
  // With ZIP64 records present, the short record carries the marker values in its counts, size and
  // offset, which send the reader to the records written above.
  const std::uint64_t members = zip64 ? kMax16 : slice.Members;
  PutLe(out, members, 2);
  PutLe(out, members, 2);
  PutLe(out, zip64 ? kMax32 : size, 4);
  PutLe(out, zip64 ? kMax32 : slice.Begin, 4);
  PutLe(out, 0, 2);
  return out;
}

/// What the source of one slice shows: the file up to the slice's end, then its end records.
struct SliceSource {
  const Fd* File = nullptr;
  std::uint64_t FileBytes = 0;
  std::string Tail;
  std::uint64_t Position = 0;
  zip_error_t Error;

  std::uint64_t Size() const { return FileBytes + Tail.size(); }

  zip_int64_t Read(void* data, zip_uint64_t len) {
    // A read may straddle the file and the tail. With FileBytes 1000, a 22-byte tail, Position 990
    // and len 100, n is 32: 10 bytes come from the file and 22 from the tail. At or past the end n
    // is 0, which libzip takes as end of data.
    const std::uint64_t n = std::min<std::uint64_t>(len, Size() - std::min(Position, Size()));
    auto* out = static_cast<char*>(data);
    std::uint64_t done = 0;
    if (Position < FileBytes) {
      const std::uint64_t fromFile = std::min(n, FileBytes - Position);
      if (!File->Read(Position, out, static_cast<std::size_t>(fromFile))) {
        zip_error_set(&Error, ZIP_ER_READ, EIO);
        return -1;
      }
      done = fromFile;
    }
    if (done < n) {
      const std::uint64_t inTail = Position + done - FileBytes;
      std::memcpy(out + done, Tail.data() + inTail, static_cast<std::size_t>(n - done));
      done = n;
    }
    Position += done;
    return static_cast<zip_int64_t>(done);
  }
};

zip_int64_t SliceCallback(void* state, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
  auto* s = static_cast<SliceSource*>(state);
  switch (cmd) {
    case ZIP_SOURCE_OPEN:
      s->Position = 0;
      return 0;
    case ZIP_SOURCE_READ:
      return s->Read(data, len);
    case ZIP_SOURCE_CLOSE:
      return 0;
    case ZIP_SOURCE_STAT: {
      auto* st = static_cast<zip_stat_t*>(data);
      zip_stat_init(st);
      st->size = s->Size();
      st->valid |= ZIP_STAT_SIZE;
      return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_SEEK: {
      const zip_int64_t to =
          zip_source_seek_compute_offset(s->Position, s->Size(), data, len, &s->Error);
      if (to < 0) return -1;
      s->Position = static_cast<std::uint64_t>(to);
      return 0;
    }
    case ZIP_SOURCE_TELL:
      return static_cast<zip_int64_t>(s->Position);
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&s->Error, data, len);
    // The state belongs to the source once OpenSlice has released it, so it is deleted here and
    // must not be touched after this command.
    case ZIP_SOURCE_FREE:
      zip_error_fini(&s->Error);
      delete s;
      return 0;
    case ZIP_SOURCE_SUPPORTS:
      return zip_source_make_command_bitmap(
          ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT, ZIP_SOURCE_SEEK,
          ZIP_SOURCE_TELL, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_SUPPORTS, -1);
    default:
      zip_error_set(&s->Error, ZIP_ER_OPNOTSUPP, 0);
      return -1;
  }
}

struct ZipCloser {
  // Discarding closes the archive without writing changes, and also lets go of the source it was
  // opened from.
  void operator()(zip_t* z) const { zip_discard(z); }
};
using ZipHandle = std::unique_ptr<zip_t, ZipCloser>;

[[noreturn]] void Unreadable(const std::string& path, zip_error_t& error) {
  // The text is copied first because the string from libzip belongs to the error, which the next
  // line finishes.
  const std::string text = zip_error_strerror(&error);
  zip_error_fini(&error);
  throw XmlError(path, 0, {}, "arquivo .zip ilegível (" + text + ")");
}

ZipHandle OpenWhole(const std::string& path) {
  int code = 0;
  zip_t* z = zip_open(path.c_str(), ZIP_RDONLY, &code);
  if (z == nullptr) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    Unreadable(path, error);
  }
  return ZipHandle(z);
}

ZipHandle OpenSlice(const std::string& path, const Fd& file, const Slice& slice) {
  auto state = std::make_unique<SliceSource>();
  state->File = &file;
  state->FileBytes = slice.End;
  state->Tail = EndRecords(slice);
  zip_error_init(&state->Error);
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* src = zip_source_function_create(SliceCallback, state.get(), &error);
  // No source took the state over, so unique_ptr still deletes it; its zip_error_t has no
  // destructor and is finished by hand.
  if (src == nullptr) {
    zip_error_fini(&state->Error);
    Unreadable(path, error);
  }
  state.release();  // the source frees it
  zip_t* z = zip_open_from_source(src, ZIP_RDONLY, &error);
  if (z == nullptr) {
    // A failed open leaves the source with the caller. Freeing it runs ZIP_SOURCE_FREE, which
    // deletes the state.
    zip_source_free(src);
    Unreadable(path, error);
  }
  zip_error_fini(&error);
  return ZipHandle(z);
}

}  // namespace

// The archive is closed as soon as `use` returns, so the pointer must not be kept. If a later
// slice fails to open, `use` has already run for the earlier ones.
void ForEachZipSlice(const std::string& path, std::size_t perSlice,
                     const std::function<void(zip* archive)>& use) {
  const Fd file(path);
  std::optional<std::vector<Slice>> slices;
  if (file.Ok() && perSlice > 0) {
    if (const std::optional<Directory> directory = FindDirectory(file);
        directory && directory->Members > perSlice) {
      slices = CutDirectory(file, *directory, perSlice);
    }
  }
  // Empty slices here cover an unopened file, a perSlice of 0, a small archive and a directory
  // that did not read as expected. Nothing has been passed to `use` yet, so opening the whole
  // archive repeats no member.
  if (!slices) {
    const ZipHandle whole = OpenWhole(path);
    use(whole.get());
    return;
  }
  for (const Slice& slice : *slices) {
    const ZipHandle z = OpenSlice(path, file, slice);
    use(z.get());
  }
}

}  // namespace livro::dfe

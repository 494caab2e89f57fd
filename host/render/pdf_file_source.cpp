// PdfFileSource: reads served from a window of the file, refilled with pread.
#include "host/render/pdf_file_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace {

// Serves qpdf's reads from one in-memory window over an open descriptor. at_ is the logical
// position, and seeking only moves it; Window() refills the buffer when at_ falls outside it, and
// the line search and short reads go through that call. Long reads bypass the window. Since pread
// takes an explicit offset, the descriptor's own position plays no part.
constexpr std::size_t kWindow = 1 << 13;

}  // namespace

livro::PdfFileSource::PdfFileSource(const std::string& path) : name_(path), window_(kWindow) {
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) Fail("não foi possível abrir");
  struct stat st {};
  if (::fstat(fd_, &st) != 0) {
    // The destructor does not run when the constructor throws, so the descriptor is closed here;
    // errno is kept across close because Fail reads it.
    const int error = errno;
    ::close(fd_);
    errno = error;
    Fail("não foi possível ler");
  }
  size_ = st.st_size;
}

livro::PdfFileSource::~PdfFileSource() {
  ::close(fd_);
}

std::size_t livro::PdfFileSource::Window() {
  if (at_ < windowStart_ || at_ >= windowEnd_) {
    // Some reads go back a little (a token unread, an object's start): the window starts a bit
    // before the byte asked for.
    windowStart_ = std::max<qpdf_offset_t>(0, at_ - 256);
    windowEnd_ = windowStart_;
    ssize_t got = -1;
    do {
      got = ::pread(fd_, window_.data(), window_.size(), windowStart_);
    } while (got < 0 && errno == EINTR);
    if (got < 0) Fail("não foi possível ler");
    windowEnd_ = windowStart_ + got;
    // size_ was taken at opening, so finding no byte at a position below it means the file has
    // shrunk.
    if (at_ >= windowEnd_) throw std::runtime_error("'" + name_ + "' mudou durante a leitura");
  }
  return static_cast<std::size_t>(at_ - windowStart_);
}

qpdf_offset_t livro::PdfFileSource::findAndSkipNextEOL() {
  while (at_ < size_) {
    const std::size_t from = Window();
    const auto end = window_.begin() + (windowEnd_ - windowStart_);
    const auto eol = std::find_if(window_.begin() + static_cast<std::ptrdiff_t>(from), end,
                                  [](char c) { return c == '\r' || c == '\n'; });
    at_ = windowStart_ + (eol - window_.begin());
    // No line end in this window: at_ now equals windowEnd_, so the next Window() call loads the
    // following stretch.
    if (eol == end) continue;
    const qpdf_offset_t result = at_;
    ++at_;
    // The whole run of CR and LF is skipped, even across a refill, while the result is the offset
    // of its first byte.
    while (at_ < size_) {
      const char c = window_[Window()];
      if (c != '\r' && c != '\n') break;
      ++at_;
    }
    return result;
  }
  last_offset = size_;
  at_ = size_;
  return size_;
}

void livro::PdfFileSource::seek(qpdf_offset_t offset, int whence) {
  qpdf_offset_t to = offset;
  if (whence == SEEK_END) to += size_;
  if (whence == SEEK_CUR) to += at_;
  if (to < 0) throw std::runtime_error(name_ + ": seek before beginning of file");
  at_ = to;
}

size_t livro::PdfFileSource::read(char* into, size_t length) {
  if (at_ >= size_) {
    last_offset = size_;
    return 0;
  }
  // last_offset is qpdf's record of where the latest read began, so it is set before at_ moves.
  last_offset = at_;
  const auto wanted = std::min<qpdf_offset_t>(size_ - at_, static_cast<qpdf_offset_t>(length));
  std::size_t done = 0;
  const auto total = static_cast<std::size_t>(wanted);
  if (total >= window_.size()) {
    // Long reads (streams' data) straight into the caller's buffer.
    while (done < total) {
      const ssize_t got = ::pread(fd_, into + done, total - done, at_);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) Fail("não foi possível ler");
      if (got == 0) break;
      done += static_cast<std::size_t>(got);
      at_ += got;
    }
    return done;
  }
  while (done < total) {
    const std::size_t from = Window();
    const std::size_t take =
        std::min(total - done, static_cast<std::size_t>(windowEnd_ - windowStart_) - from);
    std::memcpy(into + done, window_.data() + from, take);
    done += take;
    at_ += static_cast<qpdf_offset_t>(take);
  }
  return done;
}

void livro::PdfFileSource::unreadCh(char) {
  // The character is not needed: the file still holds it, so stepping back one byte is enough.
  if (at_ > 0) --at_;
}

void livro::PdfFileSource::Fail(const std::string& what) const {
  // The message uses errno, so Fail must be called before another call can change it.
  throw std::runtime_error(what + " '" + name_ + "': " + std::strerror(errno));
}

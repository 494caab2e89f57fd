// Temporary output files: mkstemp beside the final name, fsync, rename.
#include "host/render/temp_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <utility>
#include <vector>

#include "host/base/exception.h"
#include "host/render/render_error.h"

namespace {

// The folder part of a path ("" for the current folder) and its file name.
std::pair<std::string, std::string> SplitPath(const std::string& path) {
  // The slash stays with the folder, so the two halves join again by plain concatenation:
  // "out/livro.pdf" gives "out/" and "livro.pdf". A path ending in a slash gives an empty name.
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return {"", path};
  return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

// Permissions a file created with open(0666) would get under the current umask.
mode_t DefaultFileMode() {
  // The mask can only be read by setting it, so it is put back at once. A mask of 022 gives mode
  // 0644.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return static_cast<mode_t>(0666) & ~mask;
}

// fsync of a file or folder by its path; the errno of the failure, or 0.
int SyncPath(const std::string& path, int flags) {
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
  if (fd < 0) return errno;
  int error = 0;
  // EINVAL means this kind of file cannot be synced, which is not counted as a failure.
  if (::fsync(fd) != 0 && errno != EINVAL) error = errno;
  ::close(fd);
  return error;
}

}  // namespace

namespace livro {

// The temporaries that exist, in a list a signal handler walks. It is changed only with the
// signals that end a run held back, so the handler never sees it half changed.
struct PendingTemp {
  std::string Path;
  bool Folder = false;
  // The links do not own: each entry belongs to a TempFile or TempFolder, and its address stays
  // the same when a TempFile is moved.
  PendingTemp* Prev = nullptr;
  PendingTemp* Next = nullptr;
};

}  // namespace livro

namespace {

livro::PendingTemp* gPending = nullptr;
// Runs on several threads list and unlist their temporaries one at a time (the signal handler
// only reads the list).
std::mutex gPendingMutex;

// Blocks the three signals in the calling thread for the life of the object; one that arrives
// meanwhile stays pending until the destructor.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&set, s);
    pthread_sigmask(SIG_BLOCK, &set, &previous_);
  }
  // Restores the earlier mask rather than unblocking, so a nested use does not release signals an
  // outer one holds.
  ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t previous_;
};

}  // namespace

namespace {

// Both with the signals held back.
void List(livro::PendingTemp* entry) {
  const std::lock_guard<std::mutex> lock(gPendingMutex);
  entry->Next = gPending;
  if (gPending != nullptr) gPending->Prev = entry;
  gPending = entry;
}

void Unlist(livro::PendingTemp* p) {
  // Declared before the lock and so destroyed after it: the mutex is free again before a pending
  // signal is let through.
  SignalsHeld held;
  const std::lock_guard<std::mutex> lock(gPendingMutex);
  if (p->Prev != nullptr) p->Prev->Next = p->Next;
  if (p->Next != nullptr) p->Next->Prev = p->Prev;
  if (gPending == p) gPending = p->Next;
}

// The head of a getdents64 record; the name follows it.
struct LinuxDirent64 {
  ino64_t d_ino;
  off64_t d_off;
  unsigned short d_reclen;
  unsigned char d_type;
};
// The name starts right after d_type, at 8 + 8 + 2 + 1 = 19, while sizeof the struct also counts
// padding at its end and would skip the first letters.
constexpr std::size_t kDirentNameAt =
    sizeof(ino64_t) + sizeof(off64_t) + sizeof(unsigned short) + sizeof(unsigned char);

// Unlinks the files of a folder and the folder, with system calls only (safe in a handler).
void RemoveFolderOnSignal(const char* path) noexcept {
  const int dir = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    alignas(8) char buffer[4096];
    for (;;) {
      // The raw call fills a stack buffer; opendir and readdir may allocate, which a signal
      // handler must not do.
      const long got = ::syscall(SYS_getdents64, dir, buffer, sizeof buffer);
      if (got <= 0) break;
      for (long at = 0; at < got;) {
        LinuxDirent64 entry;
        std::memcpy(&entry, buffer + at, sizeof entry);
        const char* name = buffer + at + kDirentNameAt;
        const bool dots =
            name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
        if (!dots) ::unlinkat(dir, name, 0);
        // Records vary in length with their names, so each one tells where the next begins.
        at += entry.d_reclen;
      }
    }
    ::close(dir);
  }
  ::rmdir(path);
}

}  // namespace

void livro::TempFile::Forget() noexcept {
  if (!pending_) return;
  // Unlinked from the list before it is freed, or the handler would follow a dangling pointer. The
  // file on disk is not touched.
  Unlist(pending_.get());
  pending_.reset();
}

void RemoveTempFilesOnSignal() noexcept {
  // Takes no lock, since the interrupted thread may be the one holding gPendingMutex and the
  // handler would then wait forever.
  for (const livro::PendingTemp* p = gPending; p != nullptr; p = p->Next) {
    if (!p->Folder) ::unlink(p->Path.c_str());
  }
  for (const livro::PendingTemp* p = gPending; p != nullptr; p = p->Next) {
    if (p->Folder) RemoveFolderOnSignal(p->Path.c_str());
  }
}

livro::TempFolder::TempFolder(const std::string& besidePath) {
  const std::string folder = SplitPath(besidePath).first;
  std::string pattern = folder + ".livro-icms-partes-" + std::to_string(::getpid()) + "-XXXXXX";
  // mkdtemp writes the chosen name over the X's, so it needs a writable, terminated copy.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  pending_ = std::make_unique<livro::PendingTemp>();
  pending_->Folder = true;
  int createError = 0;
  {
    SignalsHeld held;
    if (::mkdtemp(buffer.data()) != nullptr) {
      pending_->Path.assign(buffer.data());
      List(pending_.get());
    } else {
      createError = errno;
    }
  }
  if (createError != 0) {
    pending_.reset();
    throw ERenderError("Não foi possível criar a pasta temporária ao lado de '" + besidePath +
                       "': " + std::strerror(createError));
  }
  path_ = pending_->Path;
}

livro::TempFolder::~TempFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
  // Unlisted after the removal, so a signal arriving in between still finds the folder.
  Unlist(pending_.get());
}

livro::TempFile::TempFile(std::string finalPath) : finalPath_(std::move(finalPath)) {
  const auto [folder, name] = SplitPath(finalPath_);
  if (name.empty()) throw ERenderError("Nome de arquivo de saída inválido: '" + finalPath_ + "'");
  // The same folder keeps the later rename within one file system. For "out/livro.pdf" and process
  // 4321 this is "out/.livro.pdf.tmp-4321-XXXXXX".
  std::string pattern = folder + "." + name + ".tmp-" + std::to_string(::getpid()) + "-XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  pending_ = std::make_unique<livro::PendingTemp>();
  int fd = -1;
  int createError = 0;
  {
    // Created and listed with the signals held, so an interrupted run never leaves it behind.
    SignalsHeld held;
    fd = ::mkstemp(buffer.data());
    // Saved before the guard's destructor and later calls can change errno.
    createError = errno;
    if (fd >= 0) {
      pending_->Path.assign(buffer.data());
      List(pending_.get());
    }
  }
  if (fd < 0) {
    pending_.reset();
    Fail("criar", createError);
  }
  tempPath_ = pending_->Path;
  ::fchmod(fd, DefaultFileMode());
  file_.reset(::fdopen(fd, "wb"));
  if (!file_) {
    const int error = errno;
    ::close(fd);
    ::unlink(tempPath_.c_str());
    Fail("abrir", error);
  }
}

livro::TempFile::~TempFile() {
  Discard();
}

livro::TempFile::TempFile(livro::TempFile&& other) noexcept
    : finalPath_(other.finalPath_),
      tempPath_(std::move(other.tempPath_)),
      pending_(std::move(other.pending_)),
      file_(std::move(other.file_)),
      committed_(other.committed_) {
  // A moved-from string has no guaranteed value; it must be empty so that the source's Discard
  // does not unlink the file now owned here.
  other.tempPath_.clear();
  other.committed_ = false;
}

livro::TempFile& livro::TempFile::operator=(livro::TempFile&& other) noexcept {
  if (this != &other) {
    // Removes the uncommitted temporary this object held, which would otherwise lose its owner.
    Discard();
    finalPath_ = other.finalPath_;
    tempPath_ = std::move(other.tempPath_);
    pending_ = std::move(other.pending_);
    file_ = std::move(other.file_);
    committed_ = other.committed_;
    other.tempPath_.clear();
    other.committed_ = false;
  }
  return *this;
}

void livro::TempFile::Write(const void* data, std::size_t size) {
  if (!file_) throw ERenderError("Arquivo de saída '" + finalPath_ + "' já fechado");
  if (size > 0 && std::fwrite(data, 1, size, file_.get()) != size) Fail("gravar", errno);
}

void livro::TempFile::Close() {
  if (!file_) return;
  // Ownership leaves file_ first, so when Fail raises, the destructor does not close the stream a
  // second time.
  std::FILE* f = file_.release();
  int error = 0;
  if (std::fflush(f) != 0) error = errno;
  // fflush moves the buffered bytes to the kernel and fsync moves them to disk, so the order
  // matters. The stream is closed even after an error, and the first error is the one reported.
  if (error == 0 && ::fsync(::fileno(f)) != 0 && errno != EINVAL) error = errno;
  if (std::fclose(f) != 0 && error == 0) error = errno;
  if (error != 0) Fail("gravar", error);
}

void livro::TempFile::Commit(bool syncFolder) {
  if (committed_) return;
  if (file_) {
    Close();
  } else if (const int error = SyncPath(tempPath_, O_RDONLY); error != 0) {
    Fail("gravar", error);  // closed earlier: it may have been written by another stream since
  }
  if (std::rename(tempPath_.c_str(), finalPath_.c_str()) != 0) Fail("renomear", errno);
  // Set before the folder flush, which can raise: by then the file already has its final name and
  // there is no temporary left to discard.
  committed_ = true;
  Forget();
  if (syncFolder) {
    const std::string folder = SplitPath(finalPath_).first;
    if (const int error = SyncPath(folder.empty() ? "." : folder, O_RDONLY | O_DIRECTORY);
        error != 0) {
      throw ERenderError("Não foi possível gravar no disco a pasta do arquivo de saída '" +
                         finalPath_ + "': " + std::strerror(error));
    }
  }
}

std::string livro::TempFile::Release() {
  if (file_) Close();
  // Copied before the member is cleared; the empty path then keeps Discard from unlinking a file
  // that is now the caller's. If Close raises above, this object still owns it.
  std::string path = tempPath_;
  Forget();
  tempPath_.clear();
  return path;
}

pid_t TempFileOwner(const std::string& name) {
  for (const char* mark : {".tmp-", ".livro-icms-partes-"}) {
    // The last mark counts, since the final name may contain one itself. In
    // ".livro.pdf.tmp-4321-a1B2c3" the rest is "4321-a1B2c3": the dash is at 4, six characters
    // follow it, and the result is 4321.
    const auto at = name.rfind(mark);
    if (name.empty() || name[0] != '.' || at == std::string::npos) continue;
    const std::string rest = name.substr(at + std::strlen(mark));
    const auto dash = rest.find('-');
    if (dash == std::string::npos || dash == 0 || rest.size() - dash - 1 != 6) continue;
    pid_t pid = 0;
    for (std::size_t i = 0; i < dash; ++i) {
      if (rest[i] < '0' || rest[i] > '9') return 0;
      pid = pid * 10 + (rest[i] - '0');
    }
    return pid;
  }
  return 0;
}

// The error is passed in because errno may have changed since the failing call.
void livro::TempFile::Fail(const std::string& action, int error) const {
  throw ERenderError("Não foi possível " + action + " o arquivo de saída '" + finalPath_ +
                     "': " + std::strerror(error));
}

void livro::TempFile::Discard() noexcept {
  file_.reset();
  // Unlinked before Forget, so the handler's list covers the file until it is gone. A committed
  // file is skipped, as its temporary name no longer exists.
  if (!committed_ && !tempPath_.empty()) ::unlink(tempPath_.c_str());
  Forget();
  tempPath_.clear();
}

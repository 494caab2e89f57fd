// renameat2 with RENAME_EXCHANGE, rename and the folder's fsync.
#include "app/run/file_exchange.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/base/exception.h"

namespace livro {

namespace {

// Wraps the Linux calls that put an output in place and get it to disk: exchanging or renaming
// names, then fsync of a file or its folder. Failures surface as an Exception carrying the
// output's name and the system's error text. The one exception is an exchange that is not
// supported, which ExchangeFiles reports as false so that the caller can fall back to plain
// renames.
[[noreturn]] void Fail(const char* action, const std::string& file, int error) {
  throw Exception(std::string("Não foi possível ") + action + " o arquivo de saída '" + file +
                  "': " + std::strerror(error));
}

std::string FolderOf(const std::string& file) {
  // "out/livro.pdf" gives "out", "/livro.pdf" gives "/" and a bare "livro.pdf" gives ".", so open
  // never gets an empty path.
  const auto slash = file.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : file.substr(0, slash);
}

}  // namespace

bool ExchangeFiles(const std::string& a, const std::string& b) {
  if (::syscall(SYS_renameat2, AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0) {
    return true;
  }
  const int error = errno;
  if (error == EINVAL || error == ENOSYS || error == ENOTSUP) return false;
  Fail("renomear", b, error);
}

void RenameFile(const std::string& from, const std::string& to) {
  if (std::rename(from.c_str(), to.c_str()) != 0) Fail("renomear", to, errno);
}

void SyncFile(const std::string& path, const std::string& final) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) Fail("gravar", final, errno);
  const int synced = ::fsync(fd);
  // Saved before close, which may overwrite errno. EINVAL is let through below: it means the
  // descriptor does not support fsync.
  const int error = errno;
  ::close(fd);
  if (synced != 0 && error != EINVAL) Fail("gravar", final, error);
}

void SyncFolderOf(const std::string& file) {
  const int fd = ::open(FolderOf(file).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) Fail("gravar no disco a pasta d", file, errno);
  const int synced = ::fsync(fd);
  const int error = errno;
  ::close(fd);
  if (synced != 0 && error != EINVAL) {
    throw Exception("Não foi possível gravar no disco a pasta do arquivo de saída '" + file +
                    "': " + std::strerror(error));
  }
}

}  // namespace livro

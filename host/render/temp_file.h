// TempFile: a file written under a temporary name beside its final name, renamed when complete.
#pragma once

#include <cstddef>
#include <sys/types.h>

#include <cstdio>
#include <memory>
#include <string>

namespace livro {

struct PendingTemp;

/// Writes to a hidden temporary file in the folder of `finalPath` (".name.tmp-PID-XXXXXX": the
/// process that writes it is in its name, see TempFileOwner). `Commit` renames it to
/// `finalPath`; destroyed uncommitted, it removes the temporary, so no half-written file is left.
/// A moved-from file keeps its final name.
class TempFile {
 public:
  explicit TempFile(std::string finalPath);
  ~TempFile();
  TempFile(TempFile&& other) noexcept;
  TempFile& operator=(TempFile&& other) noexcept;
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  /// Appends bytes; raises Exception naming the file when the write fails.
  void Write(const void* data, std::size_t size);
  void Write(const std::string& text) { Write(text.data(), text.size()); }
  /// Flushes and closes the temporary (still under its temporary name).
  void Close();
  /// Closes (when open), flushes it to disk and renames the temporary to the final name; with
  /// `syncFolder` the rename itself is flushed to disk too.
  void Commit(bool syncFolder = true);

  /// Closes it (when open) and gives the temporary up: it is the caller's to rename or remove,
  /// also on a signal. Returns its path.
  std::string Release();

  const std::string& FinalPath() const { return finalPath_; }
  const std::string& TempPath() const { return tempPath_; }
  bool Committed() const { return committed_; }

 private:
  struct FileCloser {
    void operator()(std::FILE* f) const noexcept { std::fclose(f); }
  };
  void Forget() noexcept;
  [[noreturn]] void Fail(const std::string& action, int error) const;
  void Discard() noexcept;

  std::string finalPath_;
  std::string tempPath_;
  std::unique_ptr<PendingTemp> pending_;  // its entry in the list a signal handler removes
  std::unique_ptr<std::FILE, FileCloser> file_;
  bool committed_ = false;
};

/// A private folder (mode 0700) beside `besidePath` (".livro-icms-partes-PID-XXXXXX"), for the files of a run's parts before they
/// are joined or renamed into place. Destroyed, it removes itself and the files in it (not
/// folders); a signal's RemoveTempFilesOnSignal does too.
class TempFolder {
 public:
  explicit TempFolder(const std::string& besidePath);
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  /// The folder, without a final slash.
  const std::string& Path() const { return path_; }
  /// The path of `name` in the folder.
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
  std::unique_ptr<PendingTemp> pending_;
};

}  // namespace livro

/// The process named in a temporary's or a temporary folder's name (see TempFile); 0 when
/// `name` (a file name, no folder) is not one.
pid_t TempFileOwner(const std::string& name);

/// Removes every temporary file not yet committed or discarded. Safe in a signal handler (it only
/// reads a list kept with the signals held back and calls unlink); the program must end after it.
/// Temporary folders are emptied and removed after the files.
void RemoveTempFilesOnSignal() noexcept;

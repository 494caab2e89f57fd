// TkTempFile: a file written under a temporary name beside its final name, renamed when complete.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>

/// Writes to a hidden temporary file in the folder of `finalPath`. `Commit` renames it to
/// `finalPath`; destroyed uncommitted, it removes the temporary, so no half-written file is left.
class TkTempFile {
 public:
  explicit TkTempFile(std::string finalPath);
  ~TkTempFile();
  TkTempFile(TkTempFile&& other) noexcept;
  TkTempFile& operator=(TkTempFile&& other) noexcept;
  TkTempFile(const TkTempFile&) = delete;
  TkTempFile& operator=(const TkTempFile&) = delete;

  /// Appends bytes; raises Exception naming the file when the write fails.
  void Write(const void* data, std::size_t size);
  void Write(const std::string& text) { Write(text.data(), text.size()); }
  /// Flushes and closes the temporary (still under its temporary name).
  void Close();
  /// Closes (when open), flushes it to disk and renames the temporary to the final name; with
  /// `syncFolder` the rename itself is flushed to disk too.
  void Commit(bool syncFolder = true);

  const std::string& FinalPath() const { return finalPath_; }
  const std::string& TempPath() const { return tempPath_; }
  bool Committed() const { return committed_; }

 private:
  struct FileCloser {
    void operator()(std::FILE* f) const noexcept { std::fclose(f); }
  };
  [[noreturn]] void Fail(const std::string& action, int error) const;
  void Discard() noexcept;

  std::string finalPath_;
  std::string tempPath_;
  std::unique_ptr<std::FILE, FileCloser> file_;
  bool committed_ = false;
};

// The page's EFD upload: each file part of a multipart request in a private temporary file.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

/// A file of the upload: its bytes in a temporary file of the server's own (mode 0600, named by
/// the server, removed when this ends) and the name the browser gave, for messages only.
class UploadedFile {
 public:
  /// Creates the file in `folder`; raises std::runtime_error when it cannot.
  UploadedFile(const std::string& folder, std::string shownName);
  UploadedFile(const UploadedFile&) = delete;
  UploadedFile& operator=(const UploadedFile&) = delete;
  ~UploadedFile();

  /// Appends bytes; false when the write failed.
  bool Write(const char* data, std::size_t size);
  /// Closes it (the bytes are all in the file); false when that failed.
  bool Close();
  const std::string& Path() const { return path_; }
  const std::string& ShownName() const { return shownName_; }

 private:
  std::string path_;
  std::string shownName_;
  int fd_ = -1;
};

/// Receives the parts of one multipart request: parts with a file name become UploadedFiles,
/// the few small form fields are kept as text. At most `limit` bytes in all.
class EfdUpload {
 public:
  EfdUpload(std::string folder, std::size_t limit) : folder_(std::move(folder)), limit_(limit) {}

  /// A part begins; false (stop reading) when it cannot be received.
  bool Begin(const std::string& name, const std::string& fileName);
  /// Bytes of the current part; false (stop reading) past the limit or on a failed write.
  bool Receive(const char* data, std::size_t size);
  /// Closes the last file; false when that failed.
  bool Finish();

  bool TooLarge() const { return tooLarge_; }
  /// Why receiving stopped when it was not the limit ("" when it was not stopped).
  const std::string& Failure() const { return failure_; }
  const std::vector<std::unique_ptr<UploadedFile>>& Files() const { return files_; }
  /// The text of the form field `name` ("" when not sent).
  std::string Field(const std::string& name) const;

 private:
  std::string folder_;
  std::size_t limit_;
  std::size_t received_ = 0;
  bool tooLarge_ = false;
  std::string failure_;
  std::vector<std::unique_ptr<UploadedFile>> files_;
  std::vector<std::pair<std::string, std::string>> fields_;
  bool inFile_ = false;
  bool inField_ = false;
};

/// The browser's file name as shown in messages: its last path part, without control
/// characters, at most 120 bytes (never cut inside a character).
std::string ShownFileName(const std::string& fileName);

// Writing uploaded parts to temporary files named by the server, never by the browser.
#include "app/web/efd_upload.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace {

// Turns the parts of a multipart request into temporary files and short text fields. The caller
// runs Begin for each part, Receive for its bytes and Finish after the last one; Begin itself
// finishes the file before it. The flags inFile_ and inField_ say where bytes go, which is the
// last entry of files_ or of fields_. A false from EfdUpload means stop reading, with the reason
// in failure_ or tooLarge_. An UploadedFile owns its descriptor and its path, and takes the file
// off the disk when it is destroyed.
constexpr std::size_t kMaxShownName = 120;
constexpr std::size_t kMaxFieldBytes = 256;
constexpr std::size_t kMaxParts = 200;

}  // namespace

std::string ShownFileName(const std::string& fileName) {
  const std::size_t slash = fileName.find_last_of("/\\");
  const std::string base = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
  std::string shown;
  for (const char c : base) {
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) shown += c;
  }
  if (shown.size() > kMaxShownName) {
    // A UTF-8 continuation byte has the form 10xxxxxx. When byte 120 is one, the cut moves back to
    // the lead byte and drops it too: a two-byte character at 119 and 120 leaves 119 bytes.
    std::size_t end = kMaxShownName;
    while (end > 0 && (static_cast<unsigned char>(shown[end]) & 0xC0U) == 0x80U) --end;
    shown.resize(end);
  }
  return shown.empty() ? "arquivo sem nome" : shown;
}

UploadedFile::UploadedFile(const std::string& folder, std::string shownName)
    : shownName_(std::move(shownName)) {
  std::string pattern = folder + "/efd-XXXXXX";
  fd_ = mkstemp(pattern.data());  // mode 0600, a name no one else has
  if (fd_ < 0) {
    throw std::runtime_error("não foi possível criar o arquivo temporário do envio: " +
                             std::string(std::strerror(errno)));
  }
  path_ = pattern;
}

UploadedFile::~UploadedFile() {
  Close();
  unlink(path_.c_str());
}

bool UploadedFile::Write(const char* data, std::size_t size) {
  // write may take fewer bytes than asked, so the loop goes on from where it stopped.
  while (size > 0) {
    const ssize_t written = write(fd_, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

bool UploadedFile::Close() {
  if (fd_ < 0) return true;
  const int rc = close(fd_);
  // Cleared even when close fails, so that the destructor does not close a number another file may
  // have by then.
  fd_ = -1;
  return rc == 0;
}

bool EfdUpload::Begin(const std::string& name, const std::string& fileName) {
  if (!Finish()) return false;
  // A part with neither name leaves both flags false: Receive counts its bytes towards the limit
  // and drops them.
  inFile_ = inField_ = false;
  if (files_.size() + fields_.size() >= kMaxParts) {
    failure_ = "o envio tem partes demais";
    return false;
  }
  if (!fileName.empty()) {
    try {
      files_.push_back(std::make_unique<UploadedFile>(folder_, ShownFileName(fileName)));
    } catch (const std::exception& e) {
      failure_ = e.what();
      return false;
    }
    inFile_ = true;
  } else if (!name.empty()) {
    fields_.emplace_back(name, std::string());
    inField_ = true;
  }
  return true;
}

bool EfdUpload::Receive(const char* data, std::size_t size) {
  received_ += size;
  if (received_ > limit_) {
    tooLarge_ = true;
    return false;
  }
  if (inFile_) {
    if (!files_.back()->Write(data, size)) {
      failure_ = "não foi possível gravar o arquivo temporário do envio: " +
                 std::string(std::strerror(errno));
      return false;
    }
  } else if (inField_) {
    std::string& text = fields_.back().second;
    if (text.size() + size > kMaxFieldBytes) {
      failure_ = "o campo " + fields_.back().first + " do envio é longo demais";
      return false;
    }
    text.append(data, size);
  }
  return true;
}

bool EfdUpload::Finish() {
  if (!inFile_) return true;
  inFile_ = false;
  if (files_.back()->Close()) return true;
  failure_ =
      "não foi possível gravar o arquivo temporário do envio: " + std::string(std::strerror(errno));
  return false;
}

std::string EfdUpload::Field(const std::string& name) const {
  for (const auto& [field, text] : fields_) {
    if (field == name) return text;
  }
  return "";
}

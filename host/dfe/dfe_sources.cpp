// Walking the inputs; archives through libzip, from their file or, nested, from memory.
#include "host/dfe/dfe_sources.h"

#include <zip.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <memory>

#include "host/base/exception.h"
#include "host/dfe/xml_source.h"
#include "host/dfe/zip_slices.h"

namespace livro::dfe {

namespace fs = std::filesystem;

namespace {

constexpr int kMaxNesting = 4;
constexpr std::string_view kZipMagic = "PK\x03\x04";
// An archive without members starts directly with its end record, so it needs a signature of its
// own.
constexpr std::string_view kEmptyZipMagic = "PK\x05\x06";

struct ZipCloser {
  // zip_discard closes without writing anything back; the archives are only read here.
  void operator()(zip_t* z) const { zip_discard(z); }
};
using ZipHandle = std::unique_ptr<zip_t, ZipCloser>;
struct ZipFileCloser {
  void operator()(zip_file_t* f) const { zip_fclose(f); }
};

std::string Lower(std::string_view text) {
  std::string out(text);
  // The lambda takes unsigned char because std::tolower is undefined for negative values, which
  // accented bytes in file names would give where char is signed.
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

bool EndsWith(const std::string& text, std::string_view suffix) {
  return text.size() >= suffix.size() &&
         text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool LooksLikeZip(std::string_view head) {
  return head.substr(0, 4) == kZipMagic || head.substr(0, 4) == kEmptyZipMagic;
}

bool IsZipFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  char head[4] = {};
  in.read(head, sizeof head);
  // gcount keeps a file shorter than four bytes from matching on the zeros of `head`. A file that
  // cannot be opened yields an empty view and counts as no archive, so Visit reports it when it
  // opens the file itself.
  return LooksLikeZip(std::string_view(head, static_cast<std::size_t>(in.gcount())));
}

// libzip reads straight from `bytes` without copying or freeing it (the 0 argument), so the string
// must outlive the returned handle.
ZipHandle OpenBuffer(const std::string& name, const std::string& bytes) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* src = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  zip_t* z = src == nullptr ? nullptr : zip_open_from_source(src, ZIP_RDONLY, &error);
  if (z == nullptr) {
    // Once opened, the archive owns the source; only after a failed open does it still have to be
    // freed here.
    if (src != nullptr) zip_source_free(src);
    // The message belongs to `error`, so it is copied before zip_error_fini releases it.
    const std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    throw XmlError(name, 0, {}, "arquivo .zip ilegível (" + text + ")");
  }
  zip_error_fini(&error);
  return ZipHandle(z);
}

void ReadMember(zip_t* z, zip_uint64_t index, const std::string& name, std::string& bytes) {
  bytes.clear();
  std::unique_ptr<zip_file_t, ZipFileCloser> f(zip_fopen_index(z, index, 0));
  if (!f)
    throw XmlError(name, 0, {}, std::string("membro ilegível do .zip (") + zip_strerror(z) + ")");
  char chunk[1 << 16];
  for (;;) {
    const zip_int64_t n = zip_fread(f.get(), chunk, sizeof chunk);
    if (n < 0)
      throw XmlError(name, 0, {},
                     std::string("membro ilegível do .zip (") + zip_file_strerror(f.get()) + ")");
    if (n == 0) break;
    bytes.append(chunk, static_cast<std::size_t>(n));
    // Checked after each chunk of 64 KiB against the bytes really unpacked, not against a size the
    // archive declares, so memory stays bounded. Nested archives are read through here too and
    // have the same limit.
    if (bytes.size() > XmlInputs::kMaxXmlBytes)
      throw XmlError(name, 0, {}, "membro do .zip grande demais para um documento fiscal");
  }
}

// Counts or visits the members of an archive (`visit` null: only counts).
std::size_t WalkZip(zip_t* z, const std::string& name, const XmlVisitor* visit, int depth,
                    std::string& buffer) {
  std::size_t count = 0;
  const zip_int64_t n = zip_get_num_entries(z, 0);
  for (zip_int64_t i = 0; i < n; ++i) {
    const char* member = zip_get_name(z, static_cast<zip_uint64_t>(i), 0);
    if (member == nullptr) continue;
    const std::string lower = Lower(member);
    const std::string full = name + ":" + member;
    if (EndsWith(lower, ".xml")) {
      ++count;
      if (visit != nullptr) {
        // One buffer serves all members, at all depths; the view handed to the visitor is
        // overwritten by the next read, so a visitor that needs the bytes later must copy them.
        ReadMember(z, static_cast<zip_uint64_t>(i), full, buffer);
        (*visit)(full, buffer);
      }
    } else if (EndsWith(lower, ".zip") && depth < kMaxNesting) {
      // Each level needs its own string, because the nested archive reads from it while its
      // members go into `buffer`. `inner` is declared before `nested` so that it is destroyed
      // after it. Counting unpacks nested archives as well, since their member names are inside.
      std::string inner;
      ReadMember(z, static_cast<zip_uint64_t>(i), full, inner);
      const ZipHandle nested = OpenBuffer(full, inner);
      count += WalkZip(nested.get(), full, visit, depth + 1, buffer);
    }
  }
  return count;
}

}  // namespace

XmlInputs::XmlInputs(const std::vector<std::string>& paths) {
  for (const std::string& path : paths) {
    std::error_code ec;
    if (fs::is_directory(path, ec)) {
      std::vector<std::string> found;
      for (auto it = fs::recursive_directory_iterator(path, ec);
           !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        const std::string lower = Lower(it->path().filename().string());
        if (EndsWith(lower, ".xml") || EndsWith(lower, ".zip"))
          found.push_back(it->path().string());
      }
      // A walk cut short by an error must not pass for a complete folder, so nothing found so far
      // is used.
      if (ec) throw Exception(path + ": a pasta não pode ser lida (" + ec.message() + ")");
      if (found.empty()) throw Exception(path + ": a pasta não tem arquivos .xml nem .zip");
      // Directory iteration has no defined order; sorting makes runs repeatable. Only the files
      // within one folder argument are sorted, and the arguments themselves keep their order.
      std::sort(found.begin(), found.end());
      files_.insert(files_.end(), found.begin(), found.end());
    } else if (fs::is_regular_file(path, ec)) {
      // A file named directly is accepted whatever its extension.
      files_.push_back(path);
    } else {
      throw Exception(path + ": arquivo não encontrado");
    }
  }
}

std::size_t XmlInputs::Count() const {
  std::size_t count = 0;
  std::string buffer;
  for (const std::string& file : files_) {
    // The first bytes decide, not the extension: an archive under another name is opened, and a
    // file called .zip without the signature is treated as one XML.
    if (IsZipFile(file)) {
      ForEachZipSlice(file, kZipSliceMembers,
                      [&](zip_t* z) { count += WalkZip(z, file, nullptr, 0, buffer); });
    } else {
      ++count;
    }
  }
  return count;
}

void XmlInputs::Visit(const XmlVisitor& visit) const {
  std::string buffer;
  for (const std::string& file : files_) {
    if (IsZipFile(file)) {
      ForEachZipSlice(file, kZipSliceMembers,
                      [&](zip_t* z) { WalkZip(z, file, &visit, 0, buffer); });
      continue;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) throw XmlError(file, 0, {}, "o arquivo não pode ser lido");
    in.seekg(0, std::ios::end);
    // If tellg fails, its -1 becomes a huge size_t and the limit below refuses the file.
    const auto size = static_cast<std::size_t>(in.tellg());
    if (size > kMaxXmlBytes)
      throw XmlError(file, 0, {}, "arquivo grande demais para um documento fiscal");
    in.seekg(0);
    buffer.resize(size);
    in.read(buffer.data(), static_cast<std::streamsize>(size));
    visit(file, buffer);
  }
}

}  // namespace livro::dfe

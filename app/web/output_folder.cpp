// Staging, naming and listing the books of the output folder.
#include "app/web/output_folder.h"

#include <fmt/chrono.h>
#include <fmt/format.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

// Books reach their place in two steps: a print writes into a fresh folder under the staging
// folder, beside a small JSON record of its database, period and CNPJs, and settling then renames
// the finished files into root/database/establishment. That record lets the constructor settle
// folders left by an earlier process with the same code as a normal finish. Listing and looking up
// read the disk each time, so the root path is the only state kept in memory. Names from outside
// must pass one plain-name test before they become part of a path.
constexpr const char* kStagingName = ".em-andamento";
constexpr const char* kJobFile = ".impressao.json";

std::string Digits(const std::string& text) {
  std::string digits;
  for (const char c : text) {
    if (c >= '0' && c <= '9') digits.push_back(c);
  }
  return digits;
}

// dd/mm/yyyy as yyyymmdd.
std::string CompactDate(const std::string& date) {
  // With "31/01/2024" the digits are 31012024, and taking year, month and day gives 20240131. Text
  // without exactly eight digits comes back as its digits alone, so an empty date gives an empty
  // string.
  const std::string d = Digits(date);
  return d.size() == 8 ? d.substr(4, 4) + d.substr(2, 2) + d.substr(0, 2) : d;
}

// The leading dot is refused, which rules out "..", the staging folder and the job record; a slash
// is not in the accepted set, so a plain name is one path component.
bool IsPlainName(const std::string& name) {
  if (name.empty() || name[0] == '.') return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.';
  });
}

// A name not yet taken in `folder`: `stem.ext`, else `stem-2.ext`, ...
fs::path FreeName(const fs::path& folder, const std::string& stem, const std::string& ext) {
  // The first clash gives "-2", the next "-3", so a book already in place keeps its name and is
  // not overwritten by a reprint of the same period.
  fs::path path = folder / (stem + ext);
  for (int n = 2; fs::exists(path); ++n) path = folder / fmt::format("{}-{}{}", stem, n, ext);
  return path;
}

// UTC in a fixed-width form, so comparing the texts also compares the times; List sorts on this. A
// failed stat gives "", which sorts as the oldest.
std::string Modified(const fs::path& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return "";
  return fmt::format("{:%Y-%m-%dT%H:%M:%S}Z", fmt::gmtime(info.st_mtime));
}

}  // namespace

OutputFolder::OutputFolder(std::string root) : root_(fs::absolute(root).string()) {
  try {
    // create_directories is true only when it made the folder, so the permissions of a root that
    // already existed are left as they were.
    const bool created = fs::create_directories(root_);
    if (created) {
      fs::permissions(root_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    }
    fs::create_directories(fs::path(root_) / kStagingName);
  } catch (const fs::filesystem_error& e) {
    throw std::runtime_error("a pasta dos livros " + root_ + " não pôde ser criada nem usada (" +
                             e.code().message() + ")");
  }
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(fs::path(root_) / kStagingName, ec)) {
    if (!e.is_directory()) continue;
    try {
      // Each folder is tried by itself: one that throws does not keep the others from being
      // settled, nor the server from starting.
      SettleFolder(e.path().string());
    } catch (const std::exception&) {
      // left for the next start
    }
  }
}

OutputStaging OutputFolder::Stage(const std::string& databaseId, const std::string& from,
                                  const std::string& to, const nlohmann::json& federalIds,
                                  const std::string& extension) {
  // Staging lies under the root so that the rename in SettleFolder normally stays within one file
  // system. mkdtemp replaces the X's in place, so `pattern` holds the real folder name afterwards.
  std::string pattern = (fs::path(root_) / kStagingName / "impressao-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("a pasta dos livros " + root_ + " não aceita gravação");
  }
  const nlohmann::json job = {
      {"database", databaseId}, {"from", from}, {"to", to}, {"federalIds", federalIds}};
  {
    // The record is written before the output path is handed out, because SettleFolder knows the
    // database, period and CNPJs only from it. The inner block closes the file before the return.
    std::ofstream out(fs::path(pattern) / kJobFile);
    out << job.dump();
    if (!out) throw std::runtime_error("a pasta dos livros " + root_ + " não aceita gravação");
  }
  return {pattern, (fs::path(pattern) / ("livro" + extension)).string()};
}

std::vector<std::string> OutputFolder::Settle(const OutputStaging& staging) {
  return SettleFolder(staging.folder);
}

std::vector<std::string> OutputFolder::SettleFolder(const std::string& folder) {
  std::ifstream in(fs::path(folder) / kJobFile);
  // With exceptions off, a missing or broken record parses to a discarded value, and the folder is
  // then removed, since its books could not be named.
  const nlohmann::json job = nlohmann::json::parse(in, nullptr, false);
  std::vector<std::string> settled;
  if (job.is_discarded() || !IsPlainName(job.value("database", ""))) {
    fs::remove_all(folder);
    return settled;
  }
  // Only files with four-digit company and establishment numbers count as books, such as
  // livro-0012-0003.pdf. Whatever else is in the folder is deleted with it at the end.
  static const std::regex kSplitName(R"(^livro-(\d{4})-(\d{4})(\.pdf|\.txt)$)");
  const std::string database = job["database"];
  const std::string period =
      CompactDate(job.value("from", "")) + "_" + CompactDate(job.value("to", ""));
  for (const fs::directory_entry& e : fs::directory_iterator(folder)) {
    const std::string name = e.path().filename().string();
    std::smatch m;
    if (!e.is_regular_file() || !std::regex_match(name, m, kSplitName)) continue;
    // The conversion drops leading zeros: 0012 and 0003 become 12 and 3, which look up the CNPJ
    // under "12:3" and name the folder "12-3_" plus the CNPJ.
    const int company = std::stoi(m[1]);
    const int establishment = std::stoi(m[2]);
    const std::string code = fmt::format("{}:{}", company, establishment);
    std::string cnpj = Digits(job["federalIds"].value(code, ""));
    if (cnpj.empty()) cnpj = "sem-cnpj";
    const fs::path target =
        fs::path(root_) / database / fmt::format("{}-{}_{}", company, establishment, cnpj);
    fs::create_directories(target);
    const fs::path to = FreeName(target, "livro_" + cnpj + "_" + period, m[3].str());
    fs::rename(e.path(), to);
    // The path is relative to the database's folder, the form that List gives and Book takes.
    settled.push_back(fs::relative(to, fs::path(root_) / database).string());
  }
  // Removed only after every book has moved. If a rename throws, the record and the remaining
  // books stay here, and the next start can go on with them.
  fs::remove_all(folder);
  return settled;
}

void OutputFolder::Drop(const OutputStaging& staging) noexcept {
  // The error code keeps a file system failure from throwing, which in a noexcept method would end
  // the process.
  std::error_code ec;
  fs::remove_all(staging.folder, ec);
}

nlohmann::json OutputFolder::List(const std::string& databaseId) const {
  struct Book {
    std::string path, name, folder, modified;
    std::uintmax_t size;
  };
  std::vector<Book> books;
  const fs::path base = fs::path(root_) / databaseId;
  std::error_code ec;
  // A name that is not plain or a database without books yet gives an empty array, not an error.
  if (!IsPlainName(databaseId) || !fs::is_directory(base, ec)) return nlohmann::json::array();
  for (const fs::directory_entry& folder : fs::directory_iterator(base, ec)) {
    if (!folder.is_directory() || !IsPlainName(folder.path().filename().string())) continue;
    for (const fs::directory_entry& file : fs::directory_iterator(folder.path(), ec)) {
      const std::string name = file.path().filename().string();
      if (!file.is_regular_file() || !IsPlainName(name)) continue;
      books.push_back({folder.path().filename().string() + "/" + name, name,
                       folder.path().filename().string(), Modified(file.path()),
                       file.file_size(ec)});
    }
  }
  std::sort(books.begin(), books.end(), [](const Book& a, const Book& b) {
    // Newest first; books changed within the same second are ordered by path, so the list does not
    // depend on the order of the directory.
    return a.modified != b.modified ? a.modified > b.modified : a.path < b.path;
  });
  nlohmann::json list = nlohmann::json::array();
  for (const Book& b : books) {
    list.push_back({{"path", b.path},
                    {"name", b.name},
                    {"folder", b.folder},
                    {"size", b.size},
                    {"modified", b.modified}});
  }
  return list;
}

std::optional<std::string> OutputFolder::Book(const std::string& databaseId,
                                              const std::string& path) const {
  // The split is at the first slash, so "a/b/c" gives the name "b/c", which the plain-name test
  // refuses: exactly one folder level is accepted.
  const auto slash = path.find('/');
  if (slash == std::string::npos || !IsPlainName(databaseId)) return std::nullopt;
  const std::string folder = path.substr(0, slash);
  const std::string name = path.substr(slash + 1);
  if (!IsPlainName(folder) || !IsPlainName(name)) return std::nullopt;
  const fs::path file = fs::path(root_) / databaseId / folder / name;
  std::error_code ec;
  // is_regular_file follows symbolic links, so a link to a regular file passes it and needs the
  // second test to be refused.
  if (!fs::is_regular_file(file, ec) || fs::is_symlink(file, ec)) return std::nullopt;
  return file.string();
}

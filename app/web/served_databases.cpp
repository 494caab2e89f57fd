// Expanding the `--db` options into the server's list of databases.
#include "app/web/served_databases.h"

#include <algorithm>
#include <filesystem>
#include <regex>
#include <set>

#include "app/app_error.h"
#include "host/db/database.h"

namespace fs = std::filesystem;

namespace {

// Limits the part taken from the label; the "banco" prefix and the number UniqueId may add come on
// top.
constexpr std::size_t kMaxIdLength = 48;

// The comparison is case-sensitive: "livros.db" is taken from a folder, "livros.DB" is not.
bool IsDatabaseFile(const fs::path& path) {
  const std::string ext = path.extension().string();
  return ext == ".db" || ext == ".sqlite" || ext == ".sqlite3";
}

// The database name of a server target: the URI's path or conninfo's dbname.
std::string ServerDatabaseName(const std::string& target) {
  static const std::regex kUri(R"(^postgres(?:ql)?://[^/?]*/([^?#]+))");
  // The name must follow the start or a blank, so a longer key that merely ends in "dbname" is not
  // taken.
  static const std::regex kDbname(R"((?:^|\s)dbname\s*=\s*'?([^'\s]+))");
  std::smatch m;
  if (std::regex_search(target, m, kUri)) return m[1];
  std::string name = "postgres";  // libpq takes the last dbname a conninfo gives
  for (std::sregex_iterator it(target.begin(), target.end(), kDbname), end; it != end; ++it) {
    name = (*it)[1].str();
  }
  return name;
}

// A name made of letters, digits, '.', '_' and '-' only, unique among `taken`.
std::string UniqueId(const std::string& label, std::set<std::string>& taken) {
  std::string id;
  for (const char c : label) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '_' || c == '-' || c == '.';
    // Works byte by byte: "livros 2024.db" becomes "livros_2024.db", and a UTF-8 "ç" becomes two
    // underscores.
    id.push_back(plain ? c : '_');
    if (id.size() >= kMaxIdLength) break;
  }
  // The id also names a subfolder, so it must not be empty or start with a dot: ".." becomes
  // "banco..".
  if (id.empty() || id.front() == '.') id = "banco" + id;
  std::string unique = id;
  // Three files labelled "livros.db" get "livros.db", "livros.db-2" and "livros.db-3".
  for (int n = 2; taken.count(unique) != 0; ++n) unique = id + "-" + std::to_string(n);
  taken.insert(unique);
  return unique;
}

}  // namespace

// The order of the result matters: FindServedDatabase takes the first entry as the default, and
// the number a repeated name gets depends on what came before it.
std::vector<ServedDatabase> ServedDatabases(const std::vector<std::string>& options) {
  std::vector<ServedDatabase> databases;
  std::set<std::string> taken;
  auto add = [&](const std::string& label, const std::string& target, bool server) {
    databases.push_back({UniqueId(label, taken), label, target, server});
  };
  for (const std::string& text : options) {
    if (IsServerTarget(text)) {
      add(ServerDatabaseName(text), text, true);
      continue;
    }
    std::error_code ec;
    // With the error_code a path that does not exist gives false instead of raising, and falls to
    // the file test below.
    if (fs::is_directory(text, ec)) {
      std::vector<fs::path> files;
      for (const fs::directory_entry& e : fs::directory_iterator(text, ec)) {
        if (e.is_regular_file() && IsDatabaseFile(e.path())) files.push_back(e.path());
      }
      if (files.empty()) {
        throw UsageError("--db", "a pasta " + text + " não tem bancos de dados (.db, .sqlite)");
      }
      // A directory iterator has no specified order; sorting keeps the default database and the
      // numbered ids the same from one start to the next.
      std::sort(files.begin(), files.end());
      // Made absolute, so the target no longer depends on the working directory.
      for (const fs::path& f : files) add(f.filename().string(), fs::absolute(f).string(), false);
      continue;
    }
    if (!fs::is_regular_file(text, ec)) {
      throw UsageError("--db", "o arquivo de banco de dados " + text + " não existe");
    }
    add(fs::path(text).filename().string(), fs::absolute(text).string(), false);
  }
  if (databases.empty()) throw UsageError("--db", "informe o banco de dados");
  return databases;
}

// The pointer leads into `databases` and is good only while that vector lives unchanged.
const ServedDatabase* FindServedDatabase(const std::vector<ServedDatabase>& databases,
                                         const std::string& id) {
  if (databases.empty()) return nullptr;
  if (id.empty()) return &databases.front();
  for (const ServedDatabase& d : databases) {
    if (d.id == id) return &d;
  }
  return nullptr;
}

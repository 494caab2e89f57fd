// CheckRunPaths: real paths of the run's files, and the pairs that must not name one file.
#include "app/output_paths.h"

#include <sys/stat.h>

#include <filesystem>
#include <optional>

#include "app/app_error.h"

namespace fs = std::filesystem;

namespace {

struct TkResolved {
  fs::path Real;                              // absolute, links resolved as far as the path exists
  std::optional<std::pair<dev_t, ino_t>> Id;  // device and inode of an existing file
};

TkResolved Resolve(const std::string& path) {
  TkResolved r;
  std::error_code ec;
  r.Real = fs::weakly_canonical(fs::absolute(path, ec), ec);
  if (ec) r.Real = fs::absolute(path).lexically_normal();
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) r.Id = std::make_pair(st.st_dev, st.st_ino);
  return r;
}

bool SameFile(const TkResolved& a, const TkResolved& b) {
  if (a.Id && b.Id) return *a.Id == *b.Id;
  return a.Real == b.Real;
}

// The names a path stands for: itself, and for the database its companion files.
std::vector<std::string> Names(const TkRunPath& p) {
  if (!p.Database) return {p.Path};
  return {p.Path, p.Path + "-journal", p.Path + "-wal", p.Path + "-shm"};
}

// A PNG page of `pages` ("x.png": x-001.png, x-1234.png… in the same folder).
bool IsPageOf(const TkResolved& file, const TkRunPath& pages) {
  const fs::path real = Resolve(pages.Path).Real;
  if (file.Real.parent_path() != real.parent_path()) return false;
  const std::string stem = real.stem().string();
  const std::string name = file.Real.filename().string();
  const std::string ext = real.extension().string();
  if (name.size() <= stem.size() + 1 + ext.size()) return false;
  if (name.compare(0, stem.size() + 1, stem + "-") != 0) return false;
  if (name.compare(name.size() - ext.size(), ext.size(), ext) != 0) return false;
  const std::string number =
      name.substr(stem.size() + 1, name.size() - stem.size() - 1 - ext.size());
  return number.size() >= 3 && number.find_first_not_of("0123456789") == std::string::npos;
}

bool Collide(const TkRunPath& a, const TkRunPath& b) {
  for (const std::string& na : Names(a)) {
    for (const std::string& nb : Names(b)) {
      const TkResolved ra = Resolve(na);
      const TkResolved rb = Resolve(nb);
      if (!a.PngPages && !b.PngPages && SameFile(ra, rb)) return true;
      if (a.PngPages && !b.PngPages && IsPageOf(rb, a)) return true;
      if (b.PngPages && !a.PngPages && IsPageOf(ra, b)) return true;
      if (a.PngPages && b.PngPages && ra.Real.parent_path() == rb.Real.parent_path() &&
          ra.Real.stem() == rb.Real.stem()) {
        return true;
      }
    }
  }
  return false;
}

}  // namespace

void CheckRunPaths(const std::vector<TkRunPath>& paths) {
  for (std::size_t i = 0; i < paths.size(); ++i) {
    for (std::size_t j = i + 1; j < paths.size(); ++j) {
      const TkRunPath& a = paths[i];
      const TkRunPath& b = paths[j];
      if (a.Database && b.Database) continue;
      if (!Collide(a, b)) continue;
      const TkRunPath& db = a.Database ? a : b;
      const TkRunPath& out = a.Database ? b : a;
      if (a.Database || b.Database) {
        throw UsageError(out.Option + " " + out.Path + ": é o próprio banco de dados (" +
                         db.Option + " " + db.Path + "); escolha outro arquivo de saída");
      }
      throw UsageError(b.Option + " " + b.Path + ": é o mesmo arquivo que " + a.Option + " " +
                       a.Path + "; cada saída precisa de um arquivo próprio");
    }
  }
}

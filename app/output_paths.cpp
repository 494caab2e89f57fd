// CheckRunPaths: real paths of the run's files, and the pairs that must not name one file.
#include "app/output_paths.h"

#include <fmt/format.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <vector>

#include "app/app_error.h"

namespace fs = std::filesystem;

namespace {

struct Resolved {
  fs::path Real;                              // absolute, links resolved as far as the path exists
  std::optional<std::pair<dev_t, ino_t>> Id;  // device and inode of an existing file
};

Resolved Resolve(const std::string& path) {
  Resolved r;
  std::error_code ec;
  r.Real = fs::weakly_canonical(fs::absolute(path, ec), ec);
  if (ec) r.Real = fs::absolute(path).lexically_normal();
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) r.Id = std::make_pair(st.st_dev, st.st_ino);
  return r;
}

bool SameFile(const Resolved& a, const Resolved& b) {
  if (a.Id && b.Id) return *a.Id == *b.Id;
  return a.Real == b.Real;
}

// The names a path stands for: itself, and for the database its companion files.
std::vector<std::string> Names(const livro::RunPath& p) {
  if (!p.Database) return {p.Path};
  return {p.Path, p.Path + "-journal", p.Path + "-wal", p.Path + "-shm"};
}

// A PNG page of the output whose real path is `real` ("x.png": x-001.png, x-1234.png… in the same
// folder).
bool IsPageOf(const Resolved& file, const fs::path& real) {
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

// A path of the run with its names resolved once.
struct ResolvedPath {
  const livro::RunPath* Path = nullptr;
  std::vector<Resolved> Names;  // for PNG pages, the one name "x.png"
};

bool Collide(const ResolvedPath& a, const ResolvedPath& b) {
  for (const Resolved& ra : a.Names) {
    for (const Resolved& rb : b.Names) {
      if (!a.Path->PngPages && !b.Path->PngPages && SameFile(ra, rb)) return true;
      if (a.Path->PngPages && !b.Path->PngPages && IsPageOf(rb, ra.Real)) return true;
      if (b.Path->PngPages && !a.Path->PngPages && IsPageOf(ra, rb.Real)) return true;
      if (a.Path->PngPages && b.Path->PngPages && ra.Real.parent_path() == rb.Real.parent_path() &&
          ra.Real.stem() == rb.Real.stem()) {
        return true;
      }
    }
  }
  return false;
}

// Pairs (i < j) of paths that may collide, found through keys every collision shares: the file's
// identity or real path; a PNG output's folder and stem, met by each name's folder and each of
// its stems before a '-'. The paths of a run with a file per establishment are not compared in
// pairs.
std::vector<std::pair<std::size_t, std::size_t>> CandidatePairs(
    const std::vector<ResolvedPath>& paths) {
  auto pngKey = [](const fs::path& folder, const std::string& stem) {
    return "png\n" + folder.string() + "\n" + stem;
  };
  std::map<std::string, std::vector<std::size_t>> byKey;
  auto note = [&byKey](const std::string& key, std::size_t index) {
    std::vector<std::size_t>& at = byKey[key];
    if (std::find(at.begin(), at.end(), index) == at.end()) at.push_back(index);
  };
  for (std::size_t k = 0; k < paths.size(); ++k) {
    const ResolvedPath& p = paths[k];
    if (!p.Path->PngPages) continue;
    const fs::path& real = p.Names.front().Real;
    note(pngKey(real.parent_path(), real.stem().string()), k);
  }
  for (std::size_t k = 0; k < paths.size(); ++k) {
    const ResolvedPath& p = paths[k];
    for (const Resolved& r : p.Names) {
      if (r.Id) note(fmt::format("id\n{}:{}", r.Id->first, r.Id->second), k);
      note("real\n" + r.Real.string(), k);
      if (p.Path->PngPages) continue;
      // Only the stems of PNG outputs: the files of a split run share theirs with each other.
      const std::string name = r.Real.filename().string();
      for (std::size_t dash = name.find('-'); dash != std::string::npos;
           dash = name.find('-', dash + 1)) {
        const std::string key = pngKey(r.Real.parent_path(), name.substr(0, dash));
        if (byKey.contains(key)) note(key, k);
      }
    }
  }
  std::vector<std::pair<std::size_t, std::size_t>> pairs;
  for (const auto& [key, indices] : byKey) {
    for (std::size_t i = 0; i < indices.size(); ++i) {
      for (std::size_t j = i + 1; j < indices.size(); ++j) {
        pairs.push_back(std::minmax(indices[i], indices[j]));
      }
    }
  }
  std::sort(pairs.begin(), pairs.end());
  pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
  return pairs;
}

}  // namespace

void CheckRunPaths(const std::vector<livro::RunPath>& paths) {
  std::vector<ResolvedPath> resolved;
  resolved.reserve(paths.size());
  for (const livro::RunPath& p : paths) {
    ResolvedPath r;
    r.Path = &p;
    for (const std::string& name : Names(p)) r.Names.push_back(Resolve(name));
    resolved.push_back(std::move(r));
  }
  // The first colliding pair in the order of the paths, as a check of every pair finds it.
  for (const auto& [i, j] : CandidatePairs(resolved)) {
    const livro::RunPath& a = paths[i];
    const livro::RunPath& b = paths[j];
    if (a.Database && b.Database) continue;
    if (!Collide(resolved[i], resolved[j])) continue;
    const livro::RunPath& db = a.Database ? a : b;
    const livro::RunPath& out = a.Database ? b : a;
    if (a.Database || b.Database) {
      throw UsageError(out.Option, out.Path,
                       "é o próprio banco de dados (" + db.Option + " " + db.Path +
                           "); escolha outro arquivo de saída");
    }
    throw UsageError(b.Option, b.Path,
                     "é o mesmo arquivo que " + a.Option + " " + a.Path +
                         "; cada saída precisa de um arquivo próprio");
  }
}

// Where layout files are found: a setting, by default next to the host library or in the source
// tree.
#include <dlfcn.h>

#include <filesystem>
#include <mutex>
#include <string>

#include "host/engine/layout.h"

namespace {

std::mutex gLayoutDirMutex;
std::string gLayoutDir;  // empty: the default
const char gAnchor = 0;  // an address inside the host library, for dladdr

/// "<dir of the host library>/../<share subdir>/layouts" when it exists, else the source tree's.
std::string DefaultLayoutDirectory() {
  Dl_info info{};
  if (dladdr(&gAnchor, &info) != 0 && info.dli_fname != nullptr) {
    std::error_code ec;
    std::filesystem::path lib = std::filesystem::canonical(info.dli_fname, ec);
    if (!ec) {
      std::filesystem::path installed =
          lib.parent_path().parent_path() / LIVRO_SHARE_SUBDIR / "layouts";
      if (std::filesystem::is_directory(installed, ec)) return installed.string();
    }
  }
  return std::string(LIVRO_SOURCE_DIR) + "/layouts";
}

}  // namespace

void SetLayoutDirectory(const std::string& dir) {
  std::lock_guard<std::mutex> lock(gLayoutDirMutex);
  gLayoutDir = dir;
}

std::string LayoutDirectory() {
  {
    std::lock_guard<std::mutex> lock(gLayoutDirMutex);
    if (!gLayoutDir.empty()) return gLayoutDir;
  }
  return DefaultLayoutDirectory();
}

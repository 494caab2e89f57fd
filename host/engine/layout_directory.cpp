// Where layout files are found: a setting the application makes at start.
#include <mutex>
#include <string>

#include "host/base/exception.h"
#include "host/engine/engine_error.h"
#include "host/engine/layout.h"

namespace {

std::mutex gLayoutDirMutex;
std::string gLayoutDir;

}  // namespace

void SetLayoutDirectory(const std::string& dir) {
  std::lock_guard<std::mutex> lock(gLayoutDirMutex);
  gLayoutDir = dir;
}

std::string LayoutDirectory() {
  std::lock_guard<std::mutex> lock(gLayoutDirMutex);
  if (gLayoutDir.empty()) throw EEngineError("A pasta dos layouts do relatório não foi definida.");
  return gLayoutDir;
}

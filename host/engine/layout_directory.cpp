// Where layout files are found: a setting of the run context, made by the application.
#include <mutex>
#include <string>

#include "host/base/exception.h"
#include "host/base/run_context.h"
#include "host/engine/engine_error.h"
#include "host/engine/layout.h"

namespace {

// The run context's layout folder; its threads (the web form's) may read it while it is set.
struct LayoutFolder {
  std::mutex Mutex;
  std::string Dir;
};

LayoutFolder& Folder() {
  return livro::CurrentRunContext().Part<LayoutFolder>();
}

}  // namespace

void SetLayoutDirectory(const std::string& dir) {
  LayoutFolder& folder = Folder();
  std::lock_guard<std::mutex> lock(folder.Mutex);
  folder.Dir = dir;
}

std::string LayoutDirectory() {
  LayoutFolder& folder = Folder();
  std::lock_guard<std::mutex> lock(folder.Mutex);
  if (folder.Dir.empty()) throw EEngineError("A pasta dos layouts do relatório não foi definida.");
  return folder.Dir;
}

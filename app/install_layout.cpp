// The program's folders, found from /proc/self/exe.
#include "app/install_layout.h"

#include <stdexcept>
#include <string>

namespace fs = std::filesystem;

// Derives the program's folders from the link to the running executable, so an installation can be
// moved as a whole. The parent of the program's folder serves as prefix: for /opt/x/bin/livro-icms
// it is /opt/x. The folders are not checked for existence.
fs::path ProgramDirectory() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) throw std::runtime_error("não foi possível localizar o programa: " + ec.message());
  return exe.parent_path();
}

fs::path PrivateLibraryDirectory() {
  return ProgramDirectory().parent_path() / LIVRO_PRIVATE_LIBDIR;
}

fs::path LayoutsDirectory() {
  return ProgramDirectory().parent_path() / LIVRO_DATADIR / "layouts";
}

fs::path DataTablesDirectory() {
  return ProgramDirectory().parent_path() / LIVRO_DATADIR / "data";
}

fs::path WebDirectory() {
  return ProgramDirectory().parent_path() / LIVRO_DATADIR / "web";
}

// Loading the report module with dlopen.
#include "app/module_library.h"

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "app/install_layout.h"

namespace fs = std::filesystem;

namespace {

// Loads the report module and keeps it open for the life of a ModuleLibrary, which takes its
// function pointers and report class from it once, at construction. FindModuleLibrary works out
// which path to load.
constexpr const char* kModuleFile = "kFisORLivroApuracaoICMSRSSimples.so";

template <class F>
F Resolve(void* handle, const char* name, const std::string& path) {
  void* symbol = dlsym(handle, name);
  if (symbol == nullptr) {
    throw std::runtime_error("o módulo de relatório " + path + " não exporta " + name);
  }
  // The cast is unchecked: F has to match the signature the module exports under that name.
  return reinterpret_cast<F>(symbol);
}

}  // namespace

void ModuleLibrary::Closer::operator()(void* handle) const noexcept {
  dlclose(handle);
}

// RTLD_NOW makes an unresolved function fail here instead of in the middle of a print.
ModuleLibrary::ModuleLibrary(const std::string& path)
    : path_(path), handle_(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
  if (!handle_) {
    const char* why = dlerror();
    throw std::runtime_error("não foi possível carregar o módulo de relatório " + path + ": " +
                             (why != nullptr ? why : "erro desconhecido"));
  }
  // handle_ already owns the library, so a throw from here on closes it.
  classDll_ = Resolve<TClassDllFunc>(handle_.get(), "ClassDll", path);
  imprimir_ = Resolve<TImprimirProc>(handle_.get(), "Imprimir", path);
  confirmarLivros_ = Resolve<TConfirmarLivrosFunc>(handle_.get(), "ConfirmarLivros", path);
  reportClass_ = classDll_();
  if (reportClass_ == nullptr) {
    throw std::runtime_error("o módulo de relatório " + path + " não registrou nenhum relatório");
  }
}

ModuleLibrary::~ModuleLibrary() = default;

std::string FindModuleLibrary() {
  // An empty setting counts as unset; a wrong path is not noticed until dlopen.
  if (const char* setting = std::getenv("LIVRO_ICMS_MODULE"); setting != nullptr && *setting) {
    return setting;
  }
  std::error_code ec;
  for (const fs::path& candidate :
       {ProgramDirectory() / kModuleFile, PrivateLibraryDirectory() / kModuleFile}) {
    if (fs::exists(candidate, ec)) return fs::weakly_canonical(candidate, ec).string();
  }
  throw std::runtime_error(std::string("o módulo de relatório ") + kModuleFile +
                           " não foi encontrado junto ao programa (defina LIVRO_ICMS_MODULE)");
}

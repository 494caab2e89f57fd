// The report module library, loaded at run time and reached through its two exported functions.
#pragma once

#include <memory>
#include <string>

#include "host/engine/base_dll.h"

class ModuleLibrary {
 public:
  /// Loads the library at `path`; raises std::runtime_error with dlerror's text on failure.
  explicit ModuleLibrary(const std::string& path);
  ModuleLibrary(ModuleLibrary&&) noexcept = default;
  ModuleLibrary& operator=(ModuleLibrary&&) noexcept = default;
  ~ModuleLibrary();

  const std::string& Path() const { return path_; }
  /// The registered report class (ClassDll); null when the library registered none.
  const TkrwBaseDllClass* ClassDll() const { return classDll_(); }
  /// Prints the report of that handle (Imprimir); exceptions of the run pass through.
  void Imprimir(std::int32_t handle) const { imprimir_(handle); }

 private:
  struct Closer {
    void operator()(void* handle) const noexcept;
  };
  std::string path_;
  std::unique_ptr<void, Closer> handle_;
  TClassDllFunc classDll_ = nullptr;
  TImprimirProc imprimir_ = nullptr;
};

/// Where the module library is: the LIVRO_ICMS_MODULE setting, else next to the executable, else
/// in the library folder beside the executable's bin/. Raises std::runtime_error when not found.
std::string FindModuleLibrary();

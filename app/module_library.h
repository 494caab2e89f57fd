// The report module library, loaded at run time and reached through its two exported functions.
#pragma once

#include <memory>
#include <string>

#include "host/engine/base_dll.h"

class ModuleLibrary {
 public:
  /// Loads the library at `path` and reads its registered report class; raises
  /// std::runtime_error when it cannot be loaded, lacks an entry point or registered no report.
  explicit ModuleLibrary(const std::string& path);
  ModuleLibrary(ModuleLibrary&&) noexcept = default;
  ModuleLibrary& operator=(ModuleLibrary&&) noexcept = default;
  ~ModuleLibrary();

  const std::string& Path() const { return path_; }
  /// The registered report class (what ClassDll answered at load time).
  const TkrwBaseDllClass& ClassDll() const { return *reportClass_; }
  /// Prints the report of that handle (Imprimir); exceptions of the run pass through.
  void Imprimir(std::int32_t handle) const { imprimir_(handle); }
  /// Locks the books of the report of that handle and asks the numbering's question, for a run
  /// that prints in workers (ConfirmarLivros); false when cancelled (the report's messages say so).
  bool ConfirmarLivros(std::int32_t handle) const { return confirmarLivros_(handle) != 0; }

 private:
  struct Closer {
    void operator()(void* handle) const noexcept;
  };
  std::string path_;
  std::unique_ptr<void, Closer> handle_;
  TClassDllFunc classDll_ = nullptr;
  TImprimirProc imprimir_ = nullptr;
  TConfirmarLivrosFunc confirmarLivros_ = nullptr;
  const TkrwBaseDllClass* reportClass_ = nullptr;
};

/// Where the module library is: the LIVRO_ICMS_MODULE setting, else next to the executable, else
/// in the private library folder lib/livro-icms beside its bin/. Raises std::runtime_error when not
/// found.
std::string FindModuleLibrary();

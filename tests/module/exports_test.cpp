// The module exports its two functions by name, as the application resolves them with dlsym.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "host/engine/base_dll.h"
#include "module/entry_points.h"

namespace {

// Lets unique_ptr own the library handle; unique_ptr does not call the deleter for a null handle,
// so a failed dlopen is never closed.
struct DlClose {
  void operator()(void* handle) const noexcept { dlclose(handle); }
};

TEST(ModuleExports, ImprimirAndClassDllResolveByName) {
  const std::string path = LIVRO_BINARY_DIR "/" LIVRO_PRIVATE_LIBDIR "/kFisORLivroApuracaoICMSRSSimples.so";
  std::unique_ptr<void, DlClose> lib(dlopen(path.c_str(), RTLD_NOW));
  // RTLD_NOW resolves undefined functions at load, so a missing one fails here with the dlerror
  // text.
  ASSERT_NE(lib, nullptr) << dlerror();
  void* imprimir = dlsym(lib.get(), "Imprimir");
  void* classDll = dlsym(lib.get(), "ClassDll");
  ASSERT_NE(imprimir, nullptr);
  ASSERT_NE(classDll, nullptr);
  const auto classDllFunc = reinterpret_cast<TClassDllFunc>(classDll);
  const TkrwBaseDllClass* registered = classDllFunc();
  ASSERT_NE(registered, nullptr);
  // The class reached through dlsym must be the same object that a direct call returns, not an
  // equal copy.
  EXPECT_EQ(registered, ClassDll());
  EXPECT_EQ(registered->ClassName(), "TkFisORLivroApuracaoICMSRSSimples");
}

}  // namespace

// The two exported functions of the module: Imprimir and ClassDll.
#include "module/entry_points.h"

#include <fmt/format.h>

#include <cstdint>

#include "host/base/exception.h"
#include "module/krw_base_dll_reg.h"
#include "report/run/confirm_books.h"

extern "C" {

/// Prints the report whose host handle is `report`.
__attribute__((visibility("default"))) void Imprimir(std::int32_t report) {
  TkrwReport* rep = FindReportByHandle(report);
  if (rep == nullptr) {
    throw Exception(fmt::format("Erro: Endereço: {:08X} nao é de relatório.",
                                static_cast<std::uint32_t>(report)));
  }
  if (FClassDll == nullptr) throw Exception("FClassDll está nil.");
  std::unique_ptr<TkrwBaseDll> obj = FClassDll->Create(*rep);
  rep->Execute([&obj] { obj->ImprimirInterno(); });
}

/// Locks the books of the report's establishments and asks the numbering's question.
__attribute__((visibility("default"))) int ConfirmarLivros(std::int32_t report) {
  TkrwReport* rep = FindReportByHandle(report);
  if (rep == nullptr) {
    throw Exception(fmt::format("Erro: Endereço: {:08X} nao é de relatório.",
                                static_cast<std::uint32_t>(report)));
  }
  return ConfirmarBloquearLivros(*rep) ? 1 : 0;
}

/// The registered report class (null before the load-time code has run).
__attribute__((visibility("default"))) const TkrwBaseDllClass* ClassDll() {
  return FClassDll;
}

}  // extern "C"

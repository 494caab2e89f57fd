// Load-time registration of the report class.
#include "module/krw_base_dll_reg.h"

#include "report/livro_apuracao_icms_rs_simples.h"

const TkrwBaseDllClass* FClassDll = nullptr;

namespace {

const TkrwBaseDllClassOf<TkFisORLivroApuracaoICMSRSSimples> kReportClass(
    "TkFisORLivroApuracaoICMSRSSimples");

// Runs when the shared object is loaded.
__attribute__((constructor)) void RegisterReportClass() {
  FClassDll = &kReportClass;
}

}  // namespace

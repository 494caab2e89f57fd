// TkrwBaseDll: what the base class of report modules does by itself.
#include "host/engine/base_dll.h"

#include "host/base/exception.h"
#include "host/engine/engine_error.h"

// Gives report modules access to their report's parameters and establishment list; the report is
// held by reference and must outlive the module.
TkrwBaseDll::TkrwBaseDll(TkrwReport& report) : report_(report) {}
TkrwBaseDll::~TkrwBaseDll() = default;
TkrwBaseDllClass::~TkrwBaseDllClass() = default;

std::string TkrwBaseDll::RepParam(const std::string& name) const {
  return report_.GetParams().GetValues(name);
}

void TkrwBaseDll::RepParam(const std::string& name, const std::string& value) {
  report_.GetParams().SetValues(name, value);
}

TkClientDataSet& TkrwBaseDll::EstablishmentList() const {
  TkClientDataSet* list = report_.EstablishmentList();
  // Raising here lets callers use the returned reference without a null test.
  if (list == nullptr) throw EEngineError("O relatório não tem lista de estabelecimentos.");
  return *list;
}

// These handlers do nothing, so a module overrides just the events it needs; ImprimirInterno is
// the operation it has to supply.
void TkrwBaseDll::DoParamChange(TObject*, TkpqParamItem&) {}
void TkrwBaseDll::DoParamEnter(TObject*, TkpqParamItem&) {}
void TkrwBaseDll::DoParamExit(TObject*, TkpqParamItem&) {}
void TkrwBaseDll::DoZebradoBeforeSection(TObject*, int) {}

// TkDMPowerParam: the parts every data provider shares (parameter list, owned datasets).
#include "host/fiscal/provider.h"

#include <memory>

TkDMPowerParam::~TkDMPowerParam() = default;

TObject* TkDMPowerParam::GetPropertyValue(const std::string&) {
  return nullptr;
}

TkClientDataSetMem& TkDMPowerParam::AddDataSet(const std::string& name) {
  return static_cast<TkClientDataSetMem&>(
      AddComponent(name, std::make_unique<TkClientDataSetMem>()));
}

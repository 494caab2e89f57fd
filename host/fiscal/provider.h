// TkDMPowerParam: a data provider module with a parameter list, a run method and datasets.
#pragma once

#include <string>

#include "host/base/data_module.h"
#include "host/data/client_dataset.h"
#include "host/engine/params.h"

class TkDMPowerParam : public TkDataModule {
 public:
  ~TkDMPowerParam() override;
  TkpqPowerParam& Params() { return params_; }
  /// The parameter of that name (raises Exception when the provider has no such parameter).
  TkpqParamItem& Param(const std::string& name) { return params_.Param(name); }
  /// Refills the provider's datasets for its current parameters.
  virtual void Executar() = 0;
  /// A published property by name (e.g. "ListaUF"); nullptr when it has none.
  virtual TObject* GetPropertyValue(const std::string& name);

 protected:
  /// Adds a dataset component owned by the provider.
  TkClientDataSetMem& AddDataSet(const std::string& name);

 private:
  TkpqPowerParam params_;
};

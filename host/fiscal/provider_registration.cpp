// Registers the data providers under their class names when the host library loads.
#include <memory>

#include "host/base/data_module.h"
#include "host/fiscal/assessment_provider.h"
#include "host/fiscal/difal_fcp_provider.h"
#include "host/fiscal/entries_provider.h"
#include "host/fiscal/observations_provider.h"
#include "host/fiscal/substitution_provider.h"

namespace {

// The factory builds a new T on each call and hands it over as a TkDataModule, so T needs
// kClassName and a default constructor.
template <class T>
void Register() {
  RegisterDMClass(T::kClassName,
                  [] { return std::unique_ptr<TkDataModule>(std::make_unique<T>()); });
}

// Initializing this constant runs the registrations; a new provider needs its own line here.
const bool kProvidersRegistered = [] {
  Register<TkFisDPListarLctoFisFisco>();
  Register<TkGemDPListarControleLivroObs>();
  Register<TkFisDPGerarSubTribut>();
  Register<TkFisDPGerarDIFALFCP>();
  Register<TkFisDPGerarICMSRSSimples>();
  return true;
}();

}  // namespace

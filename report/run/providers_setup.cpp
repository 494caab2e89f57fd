// First pass of a run: the data providers, the string list and the terms sub-report.
#include <utility>

#include "host/base/data_module.h"
#include "host/base/exception.h"
#include "host/engine/host_ui.h"
#include "report/livro_apuracao_icms_rs_simples.h"
#include "report/sections.h"

namespace {

/// A module created by class name, which must be of class T.
template <class T>
std::unique_ptr<T> CriarModulo(const std::string& className) {
  // The cast is made while `module` still owns the object, so a class mismatch that throws frees
  // it. Ownership is released only after the cast succeeded and passes at once to the returned
  // pointer.
  std::unique_ptr<TkDataModule> module = CriarDMNovo(className, nullptr);
  T& typed = CastAs<T>(module.get());
  module.release();
  return std::unique_ptr<T>(&typed);
}

void DefinirParametros(TkDMPowerParam& provider,
                       std::initializer_list<std::pair<const char*, const char*>> values) {
  for (const auto& [name, value] : values) provider.Param(name).SetValue(value);
}

}  // namespace

void TkFisORLivroApuracaoICMSRSSimples::CriarProvedores() {
  FDMFisco = CriarModulo<TkDMPowerParam>("TkFisDPListarLctoFisFisco");
  // These switches hold for the whole run; ImprimirEstabelecimento and ImprimirPeriodo later add
  // the establishment and the dates to the same provider.
  DefinirParametros(*FDMFisco, {{"pListarICMS", "1"},
                                {"pListarIPI", "0"},
                                {"pListarSubTribut", "0"},
                                {"pListarPISCOFINS", "0"},
                                {"pListarCompl", "0"},
                                {"pTotalEstado", "0"},
                                {"pTotalCFOP", "1"},
                                {"pListarDadosPessoa", "0"},
                                {"pEntrada", "1"},
                                {"pSaida", "1"},
                                {"pEntradaRet", "0"},
                                {"pSaidaRet", "0"},
                                {"pListarISS", "0"}});
  FDMObs = CriarModulo<TkDMPowerParam>("TkGemDPListarControleLivroObs");
  DefinirParametros(*FDMObs, {{"pTipoLivro", "6"}});
  FDMSubstTrib = CriarModulo<TkDMPowerParam>("TkFisDPGerarSubTribut");
  FDMDifalFCP = CriarModulo<TkDMPowerParam>("TkFisDPGerarDIFALFCP");
  FDMICMSRSSimples = CriarModulo<TkDMPowerParam>("TkFisDPGerarICMSRSSimples");
  DefinirParametros(*FDMICMSRSSimples, {{"pDetalhar", "0"}});

  FStrLista = std::make_unique<TStringList>();
  // Drops the terms report of an earlier run, so a run without terms does not find one.
  FDMRepAE.reset();
  if (FImprimirTermos) {
    // Outside the try on purpose of scope: an error here ends the setup, whereas a failure to
    // create the terms report does not.
    CriarConfigLivro();
    try {
      // Any layout value other than kModeloGrafico takes the text terms.
      FDMRepAE = CriarModulo<TkDMReport>(FModeloImpressao == kModeloGrafico
                                             ? "kFisRRTermoAbertEncerGrafico"
                                             : "kFisRRTermoAbertEncer");
    } catch (const Exception& e) {
      // The user sees the message and the book is printed without terms. FDMRepAE is then null
      // although FImprimirTermos is still true, so code using it must test the pointer, not the
      // flag.
      ShowMessage(e.what());
      FDMRepAE.reset();
    }
  }
}

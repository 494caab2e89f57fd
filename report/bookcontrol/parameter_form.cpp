// The parameter form: terms and the accountant's signature enable the editors that depend on them.
#include "host/base/strings.h"
#include "report/livro_apuracao_icms_rs_simples.h"

// Keeps the dependent editors of the parameter form in step with two switches, reading a switch as
// on when its control holds "1". pCodigoCont needs both pImprimirTermos and pAssinCont: turning
// the terms off disables it whatever the signature switch says.
void TkFisORLivroApuracaoICMSRSSimples::DoParamChange(TObject*, TkpqParamItem& param) {
  TkpqPowerParam& params = Relatorio().GetParams();
  auto isOn = [&params](const char* name) {
    return params.EdFindFieldControl(name).GetAsString() == "1";
  };
  const std::string& name = param.Name();
  if (SameText(name, "pImprimirTermos")) {
    const bool termos = isOn("pImprimirTermos");
    params.EdEnabledField("pAssinCont", termos);
    params.EdEnabledField("pAssinSocio", termos);
    params.EdEnabledField("pDataEncExercSocial", termos);
    if (!termos) {
      params.EdEnabledField("pCodigoCont", false);
    } else {
      // Turning the terms on is not enough by itself; the signature switch still decides.
      params.EdEnabledField("pCodigoCont", isOn("pAssinCont"));
    }
  }
  if (SameText(name, "pAssinCont")) params.EdEnabledField("pCodigoCont", isOn("pAssinCont"));
}

// Book-control messages after each establishment and the store of the numbering after the run.
#include "host/fiscal/formatting.h"
#include "report/livro_apuracao_icms_rs_simples.h"

void TkFisORLivroApuracaoICMSRSSimples::AvisarNumeracaoLivro() {
  if (FDMControleLivro->GetExisteNumeracaoLivro() || !IsDrawNormal()) return;
  const std::string prefixo = CriarTextoItemEmpresa(EstablishmentList(), true);
  Relatorio().MsgMensagem(
      tmAviso,
      prefixo + " : Não foi encontrada a implantação da numeração das páginas para este livro.");
  if (FAtualizarControleLivro) FImplantacoesAdicionadas.push_back(prefixo);
}

void TkFisORLivroApuracaoICMSRSSimples::GravarNumeracaoLivro() {
  if (!FAtualizarControleLivro) return;
  if (FImprimirTermos && !FSegundaPassagem) return;  // a two-pass run stores after its second pass
  FDMControleLivro->InserirPeriodoBanco(FImprimirTermos);
  // Said only once the rows are written.
  for (const std::string& prefixo : FImplantacoesAdicionadas) {
    Relatorio().MsgMensagem(
        tmAviso, prefixo +
                     " : Adicionada implantação da numeração das páginas para este livro (valores "
                     "padrão).");
  }
  FImplantacoesAdicionadas.clear();
}

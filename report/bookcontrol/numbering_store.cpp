// Book-control messages after each establishment and the store of the numbering after the run.
#include "host/fiscal/formatting.h"
#include "report/livro_apuracao_icms_rs_simples.h"

void TkFisORLivroApuracaoICMSRSSimples::AvisarNumeracaoLivro() {
  if (FDMControleLivro->GetExisteNumeracaoLivro() || !IsDrawNormal()) return;
  const std::string prefixo = CriarTextoItemEmpresa(EstablishmentList(), true);
  Relatorio().MsgMensagem(
      tmAviso,
      prefixo + " : Não foi encontrada a implantação da numeração das páginas para este livro.");
  if (FAtualizarControleLivro) {
    Relatorio().MsgMensagem(tmAviso, prefixo +
                                         " : Adicionada implantação da numeração das páginas "
                                         "para este livro (valores padrão).");
  }
}

void TkFisORLivroApuracaoICMSRSSimples::GravarNumeracaoLivro() {
  if (!FAtualizarControleLivro) return;
  if (FImprimirTermos && !FSegundaPassagem) return;  // a two-pass run stores after its second pass
  FDMControleLivro->InserirPeriodoBanco(FImprimirTermos);
}

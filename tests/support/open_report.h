// The report class opened for tests: its protected members public and a print run a test may
// replace. One rig for every test folder that drives the report's methods directly.
#pragma once

#include <functional>

#include "report/livro_apuracao_icms_rs_simples.h"

namespace livro_test {

class TLivroAberto : public TkFisORLivroApuracaoICMSRSSimples {
 public:
  using Base = TkFisORLivroApuracaoICMSRSSimples;
  using Base::Base;

  /// When set, runs in place of the print run (the engine still calls it once per pass).
  std::function<void(TLivroAberto&)> Roteiro;
  void ImprimirInterno() override {
    if (Roteiro)
      Roteiro(*this);
    else
      Base::ImprimirInterno();
  }

  // Methods.
  using Base::AjustarEtiquetasResumo;
  using Base::AvisarNumeracaoLivro;
  using Base::CriarConfigLivro;
  using Base::EncerrarLivroEstab;
  using Base::FLadoInicial;
  using Base::FPaginaAberta;
  using Base::FVersoEmBranco;
  using Base::GravarNumeracaoLivro;
  using Base::ImprimirDebitosVencidos;
  using Base::ImprimirICMSARecolher;
  using Base::ImprimirLinhaCFOP;
  using Base::ImprimirLinhasDescricao;
  using Base::ImprimirLinhaUF;
  using Base::ImprimirMovimento;
  using Base::ImprimirObservacoes;
  using Base::ImprimirPaginaEmBranco;
  using Base::ImprimirResumo;
  using Base::ImprimirSubstTribDifal;
  using Base::ImprimirTermo;
  using Base::IniciarPeriodoLivro;
  using Base::LimparParametrosLinha;
  using Base::MontarTituloUF;
  using Base::PrepararParametrosTermo;
  using Base::QuebraLivroNoMes;
  using Base::RemoverSinalDescricao;
  using Base::SomarTotais;
  using Base::TemTotal;
  using Base::VerificarQuebraLivro;
  using Base::ZerarTotais;

  // Fields.
  using Base::cdsCFOP;
  using Base::cdsConfigLivro;
  using Base::cdsDetalhe;
  using Base::cdsFator;
  using Base::cdsICMS;
  using Base::cdsObs;
  using Base::cdsPeriodo;
  using Base::cdsResumo;
  using Base::cdsSubstTrib;
  using Base::curEstado;
  using Base::curOpcaoICMS;
  using Base::FAberturaPendente;
  using Base::FAtualizarControleLivro;
  using Base::FControleBorda;
  using Base::FDMControleLivro;
  using Base::FDMDifalFCP;
  using Base::FDMFisco;
  using Base::FDMICMSRSSimples;
  using Base::FDMObs;
  using Base::FDMRepAE;
  using Base::FDMSubstTrib;
  using Base::FEstado;
  using Base::FEtqDescrCFOP;
  using Base::FEtqObs;
  using Base::FFolhaAtual;
  using Base::FImprimirTermos;
  using Base::fldCodigoEmpresa;
  using Base::fldCodigoEstab;
  using Base::FLivAtual;
  using Base::FMapPeriodo;
  using Base::FModeloImpressao;
  using Base::FPeriodoFinal;
  using Base::FPeriodoInicial;
  using Base::FPeriodoTermoFim;
  using Base::FPeriodoTermoIni;
  using Base::FQuebrarLivro;
  using Base::FSegundaPassagem;
  using Base::FStrLista;
  using Base::FTermo;
  using Base::FTipoCabecalho;
  using Base::FTotPagina;
  using Base::ixCFOP_DESCRCFOP;
};

}  // namespace livro_test

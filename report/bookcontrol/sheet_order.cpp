// The order of the sheets in front and back printing: a book and each of its terms begin on the
// front of a sheet, and a back that must stay free is printed blank and unnumbered.
#include <string>

#include "report/livro_apuracao_icms_rs_simples.h"

namespace {

/// Puts back, when the scope ends, what printing a blank page changes of the page being printed:
/// the heading after a page header, the text line and its label.
class TEstadoTextoGuard {
 public:
  TEstadoTextoGuard(int& tipoCabecalho, TkpqPowerParam& params, TkpqLabel& etiTexto)
      : tipoCabecalho_(tipoCabecalho),
        tipoSalvo_(tipoCabecalho),
        params_(params),
        textoSalvo_(params.GetValues("pTexto")),
        etiTexto_(etiTexto),
        alinhamento_(etiTexto.Alignment),
        fonte_(etiTexto.Font) {}
  ~TEstadoTextoGuard() {
    tipoCabecalho_ = tipoSalvo_;
    params_.SetValues("pTexto", textoSalvo_);
    etiTexto_.Alignment = alinhamento_;
    etiTexto_.Font = fonte_;
  }
  TEstadoTextoGuard(const TEstadoTextoGuard&) = delete;
  TEstadoTextoGuard& operator=(const TEstadoTextoGuard&) = delete;

 private:
  int& tipoCabecalho_;
  int tipoSalvo_;
  TkpqPowerParam& params_;
  std::string textoSalvo_;
  TkpqLabel& etiTexto_;
  int alinhamento_;
  livro::pqFont fonte_;
};

/// Sets a flag for the scope, clearing it when the scope ends, also when an exception passes.
class TFlagScope {
 public:
  explicit TFlagScope(bool& flag) : flag_(flag) { flag_ = true; }
  ~TFlagScope() { flag_ = false; }
  TFlagScope(const TFlagScope&) = delete;
  TFlagScope& operator=(const TFlagScope&) = delete;

 private:
  bool& flag_;
};

}  // namespace

bool TkFisORLivroApuracaoICMSRSSimples::FrenteVerso() {
  return FDMControleLivro != nullptr && FDMControleLivro->GetFrenteVerso();
}

int TkFisORLivroApuracaoICMSRSSimples::LadosIniciados() {
  return Relatorio().PageCount() - FLadoInicial + (FPaginaAberta ? 1 : 0);
}

void TkFisORLivroApuracaoICMSRSSimples::CompletarFolha() {
  if (!FrenteVerso() || LadosIniciados() % 2 == 0) return;
  TkrwReport& rel = Relatorio();
  const TEstadoTextoGuard estado(FTipoCabecalho, rel.GetParams(), rel.LabelByName("etiTexto"));
  const TFlagScope verso(FVersoEmBranco);
  if (!rel.GetCSLIsPageEnd()) rel.SetCSLIsPageEnd(true);
  ImprimirPaginaSemFiguras(true, true);
  // The back is closed now, while it is still known as the blank back of a sheet.
  rel.SetCSLIsPageEnd(true);
}

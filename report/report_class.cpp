// Construction, destruction, version and the parameter-form hooks of the report class.
#include "report/livro_apuracao_icms_rs_simples.h"

// Binds the before-report event to DoBeforeReport for the life of this object: the handler
// captures this, so the destructor has to clear it, while the two parameter-form hooks do nothing.
TkFisORLivroApuracaoICMSRSSimples::TkFisORLivroApuracaoICMSRSSimples(TkrwReport& report)
    : TkrwBaseDll(report) {
  Relatorio().OnBeforeReport = [this](TObject* sender) { DoBeforeReport(sender); };
}

TkFisORLivroApuracaoICMSRSSimples::~TkFisORLivroApuracaoICMSRSSimples() {
  Relatorio().OnBeforeReport = nullptr;
}

std::string TkFisORLivroApuracaoICMSRSSimples::Versao() {
  return "[versao: 1.1.31.0]";
}

void TkFisORLivroApuracaoICMSRSSimples::DoParamEnter(TObject*, TkpqParamItem&) {}

void TkFisORLivroApuracaoICMSRSSimples::DoParamExit(TObject*, TkpqParamItem&) {}

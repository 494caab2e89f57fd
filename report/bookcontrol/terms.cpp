// Opening and closing terms of a book, printed by the terms sub-report inside the book.
#include "host/base/strings.h"
#include "report/livro_apuracao_icms_rs_simples.h"

namespace {

constexpr int kTermoAbertura = 1;
constexpr int kTermoEncerramento = 2;

/// Clears a flag when the scope ends, also when an exception passes.
class TFlagGuard {
 public:
  explicit TFlagGuard(bool& flag) : flag_(flag) { flag_ = true; }
  ~TFlagGuard() { flag_ = false; }
  TFlagGuard(const TFlagGuard&) = delete;
  TFlagGuard& operator=(const TFlagGuard&) = delete;

 private:
  bool& flag_;
};

int IntegerOrZero(TkClientDataSet& dataset, const char* field) {
  const TField& f = dataset.FieldByName(field);
  return f.IsNull() ? 0 : f.AsInteger();
}

}  // namespace

void TkFisORLivroApuracaoICMSRSSimples::ImprimirTermo(int tipo, int numLivro, int qtdeFolhas) {
  if (tipo == kTermoAbertura) {
    FAberturaPendente = false;
    // The book begins with the period it opens for; its pages come after this term.
    FInicioLivro = FPeriodoInicial;
    FFimLivro = FPeriodoFinal;
  }
  if (!FImprimirTermos || FDMRepAE == nullptr) return;
  TFlagGuard termo(FTermo);
  if (!Relatorio().GetCSLIsPageEnd()) Relatorio().SetCSLIsPageEnd(true);
  // A term begins on a front: the back of the book's last sheet stays blank.
  CompletarFolha();
  // The period the book covers: from its opening's period to the period of its last page.
  FPeriodoTermoIni = FInicioLivro;
  FPeriodoTermoFim = FFimLivro;
  if (tipo == kTermoAbertura && FSegundaPassagem) {
    numLivro = 0;
    qtdeFolhas = 0;
    if (cdsConfigLivro != nullptr) {
      cdsConfigLivro->FindNearest({fldCodigoEmpresa->AsInteger(), fldCodigoEstab->AsInteger(),
                                   TVariant::Date(FPeriodoFinal), FLivAtual + 1});
      if (!cdsConfigLivro->IsEmpty()) {
        numLivro = IntegerOrZero(*cdsConfigLivro, "NumLivro");
        qtdeFolhas = IntegerOrZero(*cdsConfigLivro, "QtdeFolhas");
        FPeriodoTermoFim = cdsConfigLivro->FieldByName("DataPeriodo").AsDateTime();
      }
    }
  } else if (tipo == kTermoEncerramento && !FSegundaPassagem && cdsConfigLivro != nullptr) {
    // Dated at the end of the book's last period (which later skipped periods do not move).
    cdsConfigLivro->InsertRecord({fldCodigoEmpresa->AsInteger(), fldCodigoEstab->AsInteger(),
                                  TVariant::Date(FFimLivro), numLivro, qtdeFolhas});
  }
  PrepararParametrosTermo(tipo, numLivro, qtdeFolhas);
  RepInterno(*FDMRepAE);
  // The term's sheet carries nothing else.
  CompletarFolha();
  if (tipo == kTermoAbertura) FLivroAberto = true;
  if (tipo == kTermoEncerramento) {
    FLivroAberto = false;
    FTotPagina = 0;
  }
}

void TkFisORLivroApuracaoICMSRSSimples::PrepararParametrosTermo(int tipo, int numLivro,
                                                                int qtdeFolhas) {
  TkpqPowerParam& principal = Relatorio().GetParams();
  TkpqPowerParam& termo = FDMRepAE->GetParams();
  termo.SetValues("pTermo", IntToStr(tipo));
  termo.SetValues("pTipoLivro", "6");
  termo.SetValues("pNumeroLivro", IntToStr(numLivro));
  termo.SetValues("pNumeroFolha", IntToStr(qtdeFolhas));
  termo.SetValues("pDataInicial", DateToStr(FPeriodoTermoIni));
  termo.SetValues("pDataFinal", DateToStr(FPeriodoTermoFim));
  termo.SetValues("pAssinCont", principal.GetValues("pAssinCont"));
  termo.SetValues("pCodigoCont", principal.GetValues("pCodigoCont"));
  termo.SetValues("pAssinSocio", principal.GetValues("pAssinSocio"));
  termo.SetValues("pCodigoEmpresa", fldCodigoEmpresa->AsString());
  termo.SetValues("pCodigoEstab", fldCodigoEstab->AsString());
  termo.SetValues("pDataEncExercSocial", principal.GetValues("pDataEncExercSocial"));
}

void TkFisORLivroApuracaoICMSRSSimples::IniciarPeriodoLivro() {
  if (FLivAtual == 0 && !FLivroAberto) {
    // The establishment's first page continues its stored book on the side where it stands.
    FTotPagina = FImprimirTermos && FDMControleLivro->ContinuaNoVerso(FPeriodoFinal) ? 1 : 0;
  }
  if ((FLivAtual == 0 && !FLivroAberto) || FAberturaPendente) ImprimirTermo(kTermoAbertura, 0, 0);
}

void TkFisORLivroApuracaoICMSRSSimples::EncerrarLivroEstab() {
  // The page-end handler closes the book when the establishment's last page ends; this catches
  // the book left open when the last periods were skipped after that page.
  // A break asked for after the last period ends with this book: the next establishment starts
  // its own book and must not break it.
  FQuebrarLivro = false;
  FLivroCheioPendente = false;
  FAberturaPendente = false;
  FFimPeriodo = false;
  if (!FLivroAberto) return;
  ImprimirTermo(kTermoEncerramento, FLivAtual, FFolhaAtual + 1);
  if (!Relatorio().GetCSLIsPageEnd()) Relatorio().SetCSLIsPageEnd(true);
}

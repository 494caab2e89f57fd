// Opening and closing terms of a book, printed by the terms sub-report inside the book.
#include "host/base/strings.h"
#include "host/fiscal/book_numbering.h"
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

/// The largest book number; the next book is book 1 again.
constexpr int kMaiorLivro = livro::LivroFolha::kMaiorNumero;

/// The book `livro` of an establishment whose book numbers restarted `recomecos` times, as a
/// number that keeps growing: what orders the closing rows of cdsConfigLivro, so that the
/// opening term finds its book's row also after the restart.
int SequenciaLivro(int recomecos, int livro) {
  // Before the establishment's first numbered page no restart is counted yet.
  return livro == 0 ? 0 : recomecos * kMaiorLivro + livro;
}

/// The printed book number of a SequenciaLivro.
int LivroDaSequencia(int sequencia) {
  return sequencia <= kMaiorLivro ? sequencia : (sequencia - 1) % kMaiorLivro + 1;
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
                                   TVariant::Date(FPeriodoFinal),
                                   SequenciaLivro(FRecomecosLivro, FLivAtual) + 1});
      if (!cdsConfigLivro->IsEmpty()) {
        numLivro = LivroDaSequencia(IntegerOrZero(*cdsConfigLivro, "NumLivro"));
        qtdeFolhas = IntegerOrZero(*cdsConfigLivro, "QtdeFolhas");
        FPeriodoTermoFim = cdsConfigLivro->FieldByName("DataPeriodo").AsDateTime();
      }
    }
  } else if (tipo == kTermoEncerramento && !FSegundaPassagem && cdsConfigLivro != nullptr) {
    // Dated at the end of the book's last period (which later skipped periods do not move).
    cdsConfigLivro->InsertRecord({fldCodigoEmpresa->AsInteger(), fldCodigoEstab->AsInteger(),
                                  TVariant::Date(FFimLivro),
                                  SequenciaLivro(FRecomecosLivro, numLivro), qtdeFolhas});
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

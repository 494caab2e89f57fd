// The print run: parameters, confirmation, set-up of the pass and its final block.
#include <regex>

#include "host/base/exception.h"
#include "host/base/strings.h"
#include "host/db/database.h"
#include "host/engine/host_ui.h"
#include "report/book_constants.h"
#include "report/livro_apuracao_icms_rs_simples.h"
#include "report/sections.h"

namespace {

// Runs one pass of the book: reads the parameters, asks for confirmation, checks the state,
// prepares the providers, prints the establishments and stores the numbering. The same object can
// serve several passes. Queries, book control and section events are renewed in each one, while
// the providers stay alive until the normal draw ends or a pass fails.
constexpr const char* kDataInvertida = "A data inicial deve ser menor que a data final!";
constexpr int kBotaoSim = 0;

}  // namespace

void TkFisORLivroApuracaoICMSRSSimples::ImprimirInterno() {
  if (EstablishmentList().IsEmpty()) return;
  // A run cancelled at the confirmation prints nothing in any later pass either.
  if (FCancelado) return;
  if (IsDrawNormal()) Relatorio().MsgConfigurar({"Mensagem"});
  LerParametrosExecucao();
  if (!FSegundaPassagem && !ConfirmarExecucao()) return;
  ValidarEstado();

  AjustarEtiquetasResumo(false);
  FTipoCabecalho = kCabecalhoMovimento;
  FTermo = false;
  // From the binding of the events on, the final block runs whatever happens.
  try {
    Relatorio().OnBeforeSection = [this](TObject* sender, int section) {
      DoBeforeSection(sender, section);
    };
    Relatorio().OnAfterSection = [this](TObject* sender, int section) {
      DoAfterSection(sender, section);
    };
    Relatorio().OnAfterPage = [this](TObject* sender) { DoAfterPage(sender); };
    // Clearing these makes the pass start anew: AbrirPeriodos and AbrirEstados create their
    // queries only when the pointer is null, and the dataset pointers are fetched again for each
    // period.
    cdsPeriodo.reset();
    curOpcaoICMS.reset();
    curEstado.reset();
    FMapPeriodo = nullptr;
    cdsResumo = nullptr;
    cdsICMS = nullptr;
    cdsFator = nullptr;
    cdsDetalhe = nullptr;
    cdsSubstTrib = nullptr;
    cdsObs = nullptr;
    cdsCFOP = nullptr;

    FDMControleLivro = CriarControleLivro();
    if (!FSegundaPassagem) CriarProvedores();
    FEtqDescrCFOP = &Relatorio().LabelByName("etiDescrCFOP");
    // The observation label is looked up for the graphic layout only, which is also the only one
    // where ImprimirObservacoes wraps text to it.
    if (FModeloImpressao == kModeloGrafico) FEtqObs = &Relatorio().LabelByName("etiTexto");
    ImprimirEstabelecimentos();
    // Reached only after the whole list has been printed; an exception on the way skips it.
    GravarNumeracaoLivro();
  } catch (...) {
    // A failure frees the providers as well, whatever the pass, and then lets the exception go on
    // to the caller.
    LiberarPassagem(true);
    throw;
  }
  LiberarPassagem(IsDrawNormal());
}

void TkFisORLivroApuracaoICMSRSSimples::LerParametrosExecucao() {
  TkpqPowerParam& params = Relatorio().GetParams();
  // Unreadable text gives 0 instead of an exception, here and in the numbers below; the two flags
  // are on only for the number 1.
  FDataInicial = StrToDateDef(params.GetValues("pDataInicial"), 0);
  FDataFinal = StrToDateDef(params.GetValues("pDataFinal"), 0);
  FModeloImpressao = StrToIntDef(RepParam("ReportFor"), 0);
  FEstado = RepParam("pEstado");
  FImprimirTermos = StrToIntDef(RepParam("pImprimirTermos"), 0) == 1;
  FAtualizarControleLivro = StrToIntDef(RepParam("pAtualizarControleLivro"), 0) == 1;
  // LiberarPassagem drops cdsConfigLivro only at the last pass, so finding it set means an earlier
  // pass left it. The confirmation, the check of the dates and the creation of the providers are
  // then skipped.
  FSegundaPassagem = cdsConfigLivro != nullptr;
}

bool TkFisORLivroApuracaoICMSRSSimples::ConfirmarExecucao() {
  if (FAtualizarControleLivro) {
    const int botao = kMessageDlg(kPerguntaAtualizar, mtConfirmation, {"Sim", "Não"}, 0, 1, 1);
    if (botao != kBotaoSim) {
      // Stays set on the object, so later passes return at the top of ImprimirInterno without
      // asking again.
      FCancelado = true;
      // In the first of two passes the list was not set up yet; the note is made only once.
      if (!IsDrawNormal()) Relatorio().MsgConfigurar({"Mensagem"});
      Relatorio().MsgMensagem(tmNota, kCancelada);
      return false;
    }
  }
  if (FDataInicial > FDataFinal) throw Exception(kDataInvertida);
  return true;
}

void TkFisORLivroApuracaoICMSRSSimples::ValidarEstado() {
  static const std::regex sigla("^[A-Z]{2}$");
  const std::string invalido =
      "O parâmetro pEstado deve ser a sigla de um estado cadastrado; recebido: \"" + FEstado +
      "\".";
  // Exactly two capital letters pass: "RS" does, "rs" and an empty text throw. This runs before
  // the value goes into the SQL condition; the lookup then refuses a pair that is not in the state
  // table.
  if (!std::regex_match(FEstado, sigla)) throw Exception(invalido);
  const TVariant existe = kDMSQLDataSet().PegarValorCampo(
      "ESTADO", "SIGLAESTADO",
      TSqlExpr("SIGLAESTADO = ") + ValorParaSQL(TVariant(FEstado), TFieldType::ftString));
  if (existe.IsNull()) throw Exception(invalido);
}

// Runs at the normal end and inside the catch block. It is noexcept, so an exception leaving it
// would end the program instead of reaching the caller.
void TkFisORLivroApuracaoICMSRSSimples::LiberarPassagem(bool ultimaPassagem) noexcept {
  DestruirSQL(cdsPeriodo);
  FMapPeriodo = nullptr;
  DestruirSQL(curOpcaoICMS);
  FDMControleLivro.reset();
  DestruirSQL(curEstado);
  if (ultimaPassagem) {
    // These pointers refer to datasets found inside the providers, so they are cleared before the
    // modules are destroyed.
    cdsCFOP = nullptr;
    cdsDetalhe = nullptr;
    cdsResumo = nullptr;
    cdsICMS = nullptr;
    cdsFator = nullptr;
    cdsObs = nullptr;
    cdsSubstTrib = nullptr;
    FDMFisco.reset();
    FDMObs.reset();
    FDMSubstTrib.reset();
    FDMDifalFCP.reset();
    FDMICMSRSSimples.reset();
    FStrLista.reset();
    FDMRepAE.reset();
    cdsConfigLivro.reset();
  }
  // The handlers capture this and are bound again by each pass, so they are removed even when the
  // providers are kept.
  Relatorio().OnBeforeSection = nullptr;
  Relatorio().OnAfterSection = nullptr;
  Relatorio().OnAfterPage = nullptr;
}

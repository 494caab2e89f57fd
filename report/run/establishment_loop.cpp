// The establishment loop of the print run and the period loop of each establishment.
#include <optional>

#include "host/base/date_time.h"
#include "host/base/strings.h"
#include "host/fiscal/formatting.h"
#include "report/book_constants.h"
#include "report/livro_apuracao_icms_rs_simples.h"

namespace {

/// A date of the establishment list; an empty field (or date zero) is no date.
std::optional<TDateTime> DataAtividade(const TField& field) {
  if (field.IsNull()) return std::nullopt;
  const TDateTime d = field.AsDateTime();
  // Date zero counts as empty; otherwise an unset end of activity would lie before every period
  // and clip them all away.
  if (d == 0) return std::nullopt;
  return d;
}

/// "TipoInscr" 1, 2 or 3; any other value is taken as a CNPJ.
TkTipoInscrFederal TipoInscricao(const TField& field) {
  // Null and non-numeric text both become 0, which falls to the default branch below.
  const int tipo = field.IsNull() ? 0 : StrToIntDef(field.AsString(), 0);
  switch (tipo) {
    case 2:
      return TkTipoInscrFederal::tifCPF;
    case 3:
      return TkTipoInscrFederal::tifCEI;
    default:
      return TkTipoInscrFederal::tifCNPJ;
  }
}

constexpr const char* kRegimeDiferente = " : Regime de apuração diferente de SIMPLES.";

}  // namespace

void TkFisORLivroApuracaoICMSRSSimples::ImprimirEstabelecimentos() {
  TkClientDataSet& lista = EstablishmentList();
  // The field pointers are bound once and follow the list's cursor, so ImprimirEstabelecimento
  // reads the row this loop stands on and takes no arguments.
  fldCodigoEmpresa = &lista.FieldByName("CodigoEmpresa");
  fldCodigoEstab = &lista.FieldByName("CodigoEstab");
  fldNomeEstab = &lista.FieldByName("NomeEstab");
  fldTipoInscr = &lista.FieldByName("TipoInscr");
  fldInscrFederal = &lista.FieldByName("InscrFederal");
  fldInscrEstad = &lista.FieldByName("InscrEstad");
  fldDataInicioAtiv = &lista.FieldByName("DataInicioAtiv");
  fldDataEncerAtiv = &lista.FieldByName("DataEncerAtiv");

  int feitos = 0;
  const int total = lista.RecordCount();
  lista.First();
  while (!lista.Eof()) {
    ImprimirEstabelecimento();
    // Counted even when the establishment returned early without periods, so the progress still
    // reaches the total.
    ++feitos;
    Relatorio().CSLShowProgress(feitos, total);
    lista.Next();
  }
}

// The term covers the requested range cut to the activity dates. For a run from 01/01 to 31/01 and
// an activity begun on 10/01 with no end, it becomes 10/01 to 31/01. A missing date leaves that
// side as requested.
void TkFisORLivroApuracaoICMSRSSimples::DefinirPeriodoTermo() {
  const std::optional<TDateTime> inicio = DataAtividade(*fldDataInicioAtiv);
  const std::optional<TDateTime> fim = DataAtividade(*fldDataEncerAtiv);
  FPeriodoTermoIni = inicio && *inicio > FDataInicial ? *inicio : FDataInicial;
  FPeriodoTermoFim = fim && *fim < FDataFinal ? *fim : FDataFinal;
}

void TkFisORLivroApuracaoICMSRSSimples::ImprimirEstabelecimento() {
  FCodigoEmpresa = fldCodigoEmpresa->AsInteger();
  FCodigoEstab = fldCodigoEstab->AsInteger();
  DefinirPeriodoTermo();

  // Set ahead of the early return for an empty period list, so no path leaves the control module
  // on the previous establishment.
  FDMControleLivro->SetCodigoEmpresa(FCodigoEmpresa);
  FDMControleLivro->SetCodigoEstab(FCodigoEstab);
  FDMControleLivro->SetDataInicial(FDataInicial);
  FDMControleLivro->SetDataFinal(FDataFinal);
  FDMControleLivro->SetTipoLivro(kTipoLivro);

  AbrirPeriodos();
  if (cdsPeriodo->IsEmpty()) {
    AvisarSemApuracao(FDataInicial, FDataFinal);
    AvisarNumeracaoLivro();
    return;
  }

  const std::string empresa = fldCodigoEmpresa->AsString();
  const std::string estab = fldCodigoEstab->AsString();
  // The establishment is the same for all its periods, so it is set once here; the dates of
  // FDMFisco and FDMICMSRSSimples change with each period and are set in ImprimirPeriodo.
  for (TkDMPowerParam* provedor : {FDMFisco.get(), FDMICMSRSSimples.get(), FDMObs.get(),
                                   FDMSubstTrib.get(), FDMDifalFCP.get()}) {
    provedor->Param("pCodigoEmpresa").SetValue(empresa);
    provedor->Param("pCodigoEstab").SetValue(estab);
  }

  TkpqPowerParam& params = Relatorio().GetParams();
  params.SetValues("pNomeEstab", fldNomeEstab->AsString());
  TkTipoInscrFederal tipo = TipoInscricao(*fldTipoInscr);
  params.SetValues("pInscrFed", FormatarInscrFederal(tipo, fldInscrFederal->AsString(),
                                                     fldCodigoEmpresa->AsInteger(), true));
  // The caption of the number, for the kind it was printed as.
  params.SetValues("pTipoInscrFed", LegendaInscrFederal(tipo));
  params.SetValues("pInscrEstad",
                   "Inscrição Estadual: " + FormatarInscricaoEstadual(fldInscrEstad->AsString()));

  // The book state starts anew for each establishment. FLadoInicial keeps the page count reached
  // before its first page, since the report's own count runs on across establishments.
  FLivAtual = 0;
  FPeriodoInicialTermo = 0;
  FTotPagina = 0;
  FLadoInicial = Relatorio().PageCount();

  AbrirOpcaoICMS();
  cdsPeriodo->First();
  const TDateTime primeiroInicio = FMapPeriodo->DataInicial->AsDateTime();
  // Tells of the gap before the first period: a run from 01/01 whose first period starts on 01/02
  // gets a note for 01/01 to 31/01.
  if (primeiroInicio > FDataInicial) AvisarSemApuracao(FDataInicial, IncDay(primeiroInicio, -1));

  const std::optional<TDateTime> inicioAtiv = DataAtividade(*fldDataInicioAtiv);
  const std::optional<TDateTime> fimAtiv = DataAtividade(*fldDataEncerAtiv);
  // Each path through the body must move cdsPeriodo exactly once. The two skipping branches call
  // Next themselves, while ImprimirPeriodo moves the cursor at its end; a further Next here would
  // lose a period.
  while (!cdsPeriodo->Eof()) {
    FPeriodoInicial = FMapPeriodo->DataInicial->AsDateTime();
    // Both ends are cut to the activity. An activity that ended on 15/12 turns a period of 01/01
    // to 31/01 into 01/01 to 15/12, whose start lies after its end, and the test below skips it.
    if (inicioAtiv && *inicioAtiv > FPeriodoInicial) FPeriodoInicial = *inicioAtiv;
    FPeriodoFinal = FMapPeriodo->DataFinal->AsDateTime();
    if (fimAtiv && *fimAtiv < FPeriodoFinal) FPeriodoFinal = *fimAtiv;
    // A period wholly outside the activity has nothing to print (the coverage note tells it).
    if (FPeriodoInicial > FPeriodoFinal) {
      cdsPeriodo->Next();
      continue;
    }

    const int regime = RegimeApuracaoNaData();
    // Only regimes 1 and 3 are printed. The notice depends on IsDrawNormal() so that a run with
    // several passes does not repeat it, but the period is skipped in every pass.
    if (regime != 1 && regime != 3) {
      if (IsDrawNormal()) {
        Relatorio().MsgMensagem(
            tmAviso, CriarTextoItemEmpresa(EstablishmentList(), true) + kRegimeDiferente);
      }
      cdsPeriodo->Next();
      continue;
    }
    ImprimirPeriodo();
  }
  // Runs after the loop, when the pages of the printed periods are known, and before the
  // establishment's book is closed.
  FDMControleLivro->ConferirNumeracaoGravada();
  EncerrarLivroEstab();

  // FPeriodoFinal still holds the end of the last period looked at. If that was 20/01 and the run
  // goes to 31/01, the note covers 21/01 to 31/01.
  if (FDataFinal > FPeriodoFinal) AvisarSemApuracao(IncDay(FPeriodoFinal, 1), FDataFinal);
  AvisarNumeracaoLivro();
}

void TkFisORLivroApuracaoICMSRSSimples::ImprimirPeriodo() {
  TkpqPowerParam& params = Relatorio().GetParams();
  params.SetValues("pDataPeriodoIni", DateToStr(FPeriodoInicial));
  params.SetValues("pDataPeriodoFim", DateToStr(FPeriodoFinal));

  // The queries take the whole period from the map, while the printed dates set above are those
  // cut to the activity.
  FDMFisco->Param("pDataInicial").SetValue(FMapPeriodo->DataInicial->AsString());
  FDMFisco->Param("pDataFinal").SetValue(FMapPeriodo->DataFinal->AsString());
  FDMFisco->Executar();
  // The datasets are looked up again after each Executar, so no pointer from an earlier period is
  // used.
  cdsDetalhe = &CDSM(FDMFisco->FindComponent("cdsTotalCFOP"));
  cdsDetalhe->SetIndexFieldNames("ORIGEM;CODIGOCFOP");
  cdsCFOP = &CDSM(FDMFisco->FindComponent("cdsCFOP"));
  cdsCFOP->SetIndexFieldNames("CODIGOCFOP");
  ixCFOP_DESCRCFOP = cdsCFOP->FieldByName("DESCRCFOP").Index();
  AjustarCFOPcom7para4(*cdsCFOP);

  IniciarPeriodoLivro();
  ImprimirMovimento("A");
  ImprimirMovimento("B");

  FDMICMSRSSimples->Param("pCompetenciaIni").SetValue(FMapPeriodo->DataInicial->AsString());
  FDMICMSRSSimples->Param("pCompetenciaFim").SetValue(FMapPeriodo->DataFinal->AsString());
  FDMICMSRSSimples->Executar();
  cdsResumo = &CastAs<TkClientDataSet>(FDMICMSRSSimples->FindComponent("cdsDados"));
  cdsResumo->SetIndexFieldNames("CLASSIF;CODIGO");
  ImprimirResumo();
  cdsICMS = &CastAs<TkClientDataSet>(FDMICMSRSSimples->FindComponent("cdsICMS"));
  ImprimirICMSARecolher();
  cdsFator = &CastAs<TkClientDataSet>(FDMICMSRSSimples->FindComponent("cdsFator"));
  ImprimirDebitosVencidos();
  ImprimirObservacoes();
  ImprimirSubstTribDifal();

  // The cursor moves on before VerificarQuebraLivro, which therefore runs with cdsPeriodo on the
  // following period or at Eof. The loop in ImprimirEstabelecimento relies on this step, so
  // FMapPeriodo must not be read for the printed period after it.
  cdsPeriodo->Next();
  VerificarQuebraLivro();
  // Ends the page unless it has already ended, so the next period does not continue on it.
  if (!Relatorio().GetCSLIsPageEnd()) Relatorio().SetCSLIsPageEnd(true);
}

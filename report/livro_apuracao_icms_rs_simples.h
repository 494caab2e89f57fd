// The report class of the ICMS assessment book (RS, simplified regime): all its fields and methods.
// Methods live in run/ (print run), bookcontrol/ (eligibility, numbering, terms, blank pages,
// parameter form), movement/ (entries and exits, summary of values) and summaries/ (framed blocks).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/base/date_time.h"
#include "host/base/string_list.h"
#include "host/data/client_dataset.h"
#include "host/data/map_periodo.h"
#include "host/engine/base_dll.h"
#include "host/fiscal/book_control.h"
#include "host/fiscal/provider.h"

/// The five amounts of an item of the entries and exits table.
struct TTotaisCFOP {
  double ValorContabil = 0;
  double BaseCalculo = 0;
  double ValorImposto = 0;
  double Isentas = 0;
  double Outras = 0;
};

class TkFisORLivroApuracaoICMSRSSimples : public TkrwBaseDll {
 public:
  explicit TkFisORLivroApuracaoICMSRSSimples(TkrwReport& report);
  ~TkFisORLivroApuracaoICMSRSSimples() override;

  static std::string Versao();

  void ImprimirInterno() override;
  void DoParamChange(TObject* sender, TkpqParamItem& param) override;
  void DoParamEnter(TObject* sender, TkpqParamItem& param) override;
  void DoParamExit(TObject* sender, TkpqParamItem& param) override;

  // Event methods bound to the report's events.
  void DoBeforeReport(TObject* sender);
  void DoBeforeSection(TObject* sender, int section);
  void DoAfterSection(TObject* sender, int section);
  void DoAfterPage(TObject* sender);

 protected:
  // Print run.
  void AbrirPeriodos();
  void AbrirOpcaoICMS();
  int RegimeApuracaoNaData();
  void AvisarSemApuracao(TDateTime dataInicial, TDateTime dataFinal);

  // Print run helpers.
  /// Reads the run's parameters into the fields and sets FSegundaPassagem.
  void LerParametrosExecucao();
  /// Asks for the numbering update and checks the range (first pass); false when cancelled.
  bool ConfirmarExecucao();
  /// Raises Exception unless FEstado is a state code of ESTADO.
  void ValidarEstado();
  /// Creates the five providers with their fixed parameters, the string list and the terms.
  void CriarProvedores();
  /// Walks the establishment list.
  void ImprimirEstabelecimentos();
  /// One establishment: scope, periods, coverage messages and numbering messages.
  void ImprimirEstabelecimento();
  /// One period whose regime is accepted.
  void ImprimirPeriodo();
  /// FPeriodoTermoIni/FPeriodoTermoFim from the current establishment's activity.
  void DefinirPeriodoTermo();
  /// The run's final block; `ultimaPassagem`: nothing of this run is needed any more.
  void LiberarPassagem(bool ultimaPassagem) noexcept;

  // Book control.
  void CriarConfigLivro();
  void ImprimirTermo(int tipo, int numLivro, int qtdeFolhas);
  void PrepararParametrosTermo(int tipo, int numLivro, int qtdeFolhas);
  void VerificarQuebraLivro();
  bool QuebraLivroNoMes();
  void ImprimirPaginaEmBranco(bool emBranco);
  /// ImprimirPaginaEmBranco; with `umaPagina` every line only where it fits, so that the page
  /// never runs over onto a second one (the blank back of a sheet).
  void ImprimirPaginaSemFiguras(bool emBranco, bool umaPagina);
  /// Closes the establishment's book after its periods are done, unless it is already closed.
  void EncerrarLivroEstab();
  /// The last numbered sheet is the book's last one (or past it).
  bool LivroCheio();
  /// Pages are printed on both sides of the sheet (the book control's setting).
  bool FrenteVerso();
  /// Pages of the establishment begun so far, terms and the open one included: odd when the last
  /// is a front (each establishment's book begins on a front).
  int LadosIniciados();
  /// In front and back printing, when the last page begun is a front, prints its back blank and
  /// unnumbered, so that what follows begins on a front.
  void CompletarFolha();
  /// Before a printed period: the side the establishment's first page takes when it continues
  /// a stored book, and the opening term when a book is to open.
  void IniciarPeriodoLivro();
  /// The book-control messages after an establishment (no numbering set up).
  void AvisarNumeracaoLivro();
  /// Stores the numbering reached, when asked and not in the first of two passes.
  void GravarNumeracaoLivro();

  // Entries and exits, summary of values.
  void ZerarTotais(TTotaisCFOP& totais);
  void SomarTotais(TTotaisCFOP& destino, const TTotaisCFOP& parcela);
  bool TemTotal(TTotaisCFOP totais);
  void LimparParametrosLinha();
  void ImprimirLinhaCFOP(const std::string& codigo, const std::string& descricao,
                         TTotaisCFOP totais);
  void ImprimirLinhasDescricao(const std::string& codigo, const std::string& descricao,
                               TTotaisCFOP totais);
  void ImprimirMovimento(const std::string& origem);
  void ImprimirResumo();
  std::string RemoverSinalDescricao(const std::string& s);

  // Framed blocks.
  void AjustarEtiquetasResumo(bool duasColunas);
  void ImprimirICMSARecolher();
  void ImprimirDebitosVencidos();
  void ImprimirObservacoes();
  void ImprimirSubstTribDifal();
  void ExecutarProvedoresSTDifal();
  void ImprimirSubstTribUF(const std::string& uf);
  void ImprimirDifalUF(const std::string& uf);
  void ImprimirLinhaUF();
  std::string MontarTituloUF(const std::string& uf, int tipo);
  void ImprimirTituloUF(const std::string& titulo);
  void AbrirEstados();

  // Fields, in declaration order.
  std::unique_ptr<TStringList> FStrLista;
  TkpqLabel* FEtqDescrCFOP = nullptr;
  TkpqLabel* FEtqObs = nullptr;
  bool FControleBorda = false;
  bool FAtualizarControleLivro = false;
  bool FImprimirTermos = false;
  bool FTermo = false;
  bool FSegundaPassagem = false;
  bool FQuebrarLivro = false;
  std::string FEstado;
  std::unique_ptr<TkDMPowerParam> FDMICMSRSSimples;
  std::unique_ptr<TkDMPowerParam> FDMObs;
  std::unique_ptr<TkDMPowerParam> FDMSubstTrib;
  std::unique_ptr<TkDMPowerParam> FDMDifalFCP;
  std::unique_ptr<TkDMPowerParam> FDMFisco;
  std::unique_ptr<TkDMControleLivro> FDMControleLivro;
  /// Establishments (their message prefixes) whose default numbering the store adds; told to the
  /// user once it is written.
  std::vector<std::string> FImplantacoesAdicionadas;
  TDateTime FPeriodoTermoIni = 0;
  TDateTime FPeriodoTermoFim = 0;
  TDateTime FPeriodoInicialTermo = 0;
  TDateTime FPeriodoInicial = 0;
  TDateTime FPeriodoFinal = 0;
  TDateTime FDataInicial = 0;
  TDateTime FDataFinal = 0;
  std::unique_ptr<TkDMReport> FDMRepAE;
  int FTipoCabecalho = 0;
  int FModeloImpressao = 0;
  int FFolhaAtual = 0;
  int FLivAtual = 0;
  /// Times the establishment's book numbers restarted at 1 after 999.999, counted from its first
  /// numbered page on (terms.cpp orders the closing rows by it).
  int FRecomecosLivro = 0;
  int FTotPagina = 0;
  int FCodigoEstab = 0;
  int FCodigoEmpresa = 0;
  int ixCFOP_DESCRCFOP = 0;
  int ixEST_NOMEESTADO = 0;
  int ixDET_CODIGOCFOP = 0;
  int ixDET_VALORCONTABIL = 0;
  int ixDET_BASECALCULO = 0;
  int ixDET_VALORIMPOSTO = 0;
  int ixDET_ISENTAS = 0;
  int ixDET_OUTRAS = 0;
  int ixDET_CONTACTB = 0;
  TField* fldCodigoEmpresa = nullptr;
  TField* fldCodigoEstab = nullptr;
  TField* fldNomeEstab = nullptr;
  TField* fldTipoInscr = nullptr;
  TField* fldInscrFederal = nullptr;
  TField* fldInscrEstad = nullptr;
  TField* fldDataInicioAtiv = nullptr;
  TField* fldDataEncerAtiv = nullptr;
  std::unique_ptr<TkClientDataSet> cdsPeriodo;
  std::unique_ptr<TkClientDataSet> curOpcaoICMS;
  std::unique_ptr<TkClientDataSet> curEstado;
  TkClientDataSet* cdsResumo = nullptr;
  TkClientDataSet* cdsICMS = nullptr;
  TkClientDataSet* cdsFator = nullptr;
  TkClientDataSet* cdsObs = nullptr;
  TkClientDataSet* cdsSubstTrib = nullptr;
  std::unique_ptr<TkClientDataSet> cdsConfigLivro;
  TMapPeriodo* FMapPeriodo = nullptr;
  TkClientDataSetMem* cdsCFOP = nullptr;
  TkClientDataSetMem* cdsDetalhe = nullptr;
  // Book state kept so that every opened book gets exactly one closing term after all its pages.
  bool FLivroAberto = false;             // an opening term was printed and no closing yet
  bool FPaginaEmBrancoPendente = false;  // a blank back page follows the page just closed
  bool FLivroCheioPendente = false;      // the book filled up on a page closed before that pad
  bool FFimPeriodo = false;        // the page that closes now ends a period (until the next header)
  bool FAberturaPendente = false;  // the next book opens with the next printed period
  bool FPaginaAberta = false;      // a page of the book is open (its header printed)
  int FLadoInicial = 0;            // pages of the pass before the establishment's first one
  bool FVersoEmBranco = false;     // the blank, unnumbered back of a sheet is being printed
  TDateTime FInicioLivro = 0;      // first day of the current book: its opening's period start
  TDateTime FFimLivro = 0;         // last day of the period of the last page printed
  /// The user cancelled the run at the confirmation; later passes print nothing.
  bool FCancelado = false;
};

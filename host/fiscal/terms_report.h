// The terms sub-report: opening and closing terms of a book, registered under the class names
// "kFisRRTermoAbertEncerGrafico" (graphic layout) and "kFisRRTermoAbertEncer" (text layout).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/engine/sub_report.h"

/// The opening or closing term of a book, for its twelve parameters:
/// "pTermo" (1 opening, 2 closing), "pTipoLivro" (6), "pNumeroLivro", "pNumeroFolha" (sheets of
/// the book), "pDataInicial", "pDataFinal" (period stated), "pAssinCont" ("1": the accountant
/// signs), "pCodigoCont" (CONTADOR.CODIGOCONT), "pAssinSocio" ("1": the partner signs),
/// "pCodigoEmpresa", "pCodigoEstab", "pDataEncExercSocial" (end of the financial year; optional).
///
/// Print reads the company, the establishment and (when it signs) the accountant from the default
/// connection, sets the derived parameters below and prints, on a page of its own:
///   2 title and book; 3 one line of the statement (once per line); 4 the establishment;
///   5 the period; 6 the end of the financial year (when given); 7 place and date;
///   8 the partner's signature (when "pAssinSocio" is "1"); 9 the accountant's signature (when
///   "pAssinCont" is "1").
/// Derived parameters the layouts show: "pTituloTermo", "pNomeLivroTermo", "pNumeroLivroTermo",
/// "pTextoTermo" (the current statement line), "pNomeEstabTermo", "pNomeEmpresaTermo",
/// "pEnderecoTermo", "pMunicipioTermo", "pInscrFedTermo", "pInscrEstadTermo", "pPeriodoTermo",
/// "pExercicioSocialTermo", "pLocalDataTermo", "pNomeSocioTermo", "pNomeContTermo",
/// "pCRCContTermo".
/// Bad parameters and unknown company, establishment or accountant raise Exception.
class TkFisRRTermoAbertEncer : public TkDMReport {
 public:
  explicit TkFisRRTermoAbertEncer(std::unique_ptr<livro::pqLayout> layout);
  ~TkFisRRTermoAbertEncer() override;

  /// Loads the layout file `layoutFile` from LayoutDirectory().
  static std::unique_ptr<TkFisRRTermoAbertEncer> FromLayoutFile(const std::string& layoutFile);

  void Print(livro::SubReportPrinter& printer) override;

 private:
  /// Fills the derived parameters; returns the statement lines.
  std::vector<std::string> PrepararParametros();
  /// `text` in lines that fit the statement label, wrapped by the engine's wrapper.
  std::vector<std::string> LinhasTexto(const std::string& text);
};

/// Layout files of the two registrations.
inline constexpr const char* kLayoutTermoGrafico = "termo_grafico.json";
inline constexpr const char* kLayoutTermoTexto = "termo_texto.json";

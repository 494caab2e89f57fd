// The terms sub-report: derived parameters from the database, sections printed in order.
#include "host/fiscal/terms_report.h"

#include "host/base/date_time.h"
#include "host/base/exception.h"
#include "host/base/format_float.h"
#include "host/base/numbers.h"
#include "host/base/strings.h"
#include "host/db/database.h"
#include "host/engine/layout.h"
#include "host/engine/wrap_text.h"
#include "host/fiscal/book_type.h"
#include "host/fiscal/fiscal_error.h"
#include "host/fiscal/formatting.h"
#include "host/fiscal/terms_band.h"
#include "host/fiscal/terms_text.h"

namespace {

constexpr int kTipoLivroApuracaoICMS = livro::kTipoLivroApuracaoIcms;
constexpr const char* kNomeLivro = "Livro Registro de Apuração do ICMS";
constexpr const char* kNomeLivroTitulo = "LIVRO REGISTRO DE APURAÇÃO DO ICMS";
constexpr const char* kLabelTexto = "etiTextoTermo";

// These numbers are the keys of the sections in the layout, so they must agree with the layout
// files.
enum TermsSection {
  secTitulo = 2,
  secTexto = 3,
  secEstabelecimento = 4,
  secPeriodo = 5,
  secExercicioSocial = 6,
  secLocalData = 7,
  secAssinaturaSocio = 8,
  secAssinaturaContador = 9
};

// Text that is empty or not a number becomes -1 and is refused together with negative numbers;
// zero passes.
int IntParam(const TkpqPowerParam& params, const char* name, const char* what) {
  const std::string text = Trim(params.GetValues(name));
  const int value = StrToIntDef(text, -1);
  if (value < 0) {
    throw EFiscalError(std::string("Termo de abertura/encerramento: ") + what + " inválido (" +
                       name + " = '" + text + "').");
  }
  return value;
}

// Raises on text that ReadSwitch cannot read, so a mistyped flag does not silently drop a
// signature.
bool FlagParam(const TkpqPowerParam& params, const char* name) {
  const std::string text = params.GetValues(name);
  if (const std::optional<bool> on = ReadSwitch(text)) return *on;
  throw EFiscalError(std::string("Termo de abertura/encerramento: ") + name +
                     " deve ser \"0\" ou \"1\" (recebeu '" + Trim(text) + "').");
}

/// The single row of a lookup, or Exception `missing` when there is none.
std::unique_ptr<TkClientDataSet> OneRow(const char* sql, const std::vector<TVariant>& values,
                                        const std::string& missing) {
  auto row = ExecutarSQL(sql, values, true, false);
  row->First();
  if (row->IsEmpty()) throw EFiscalError(missing);
  return row;
}

}  // namespace

TkFisRRTermoAbertEncer::TkFisRRTermoAbertEncer(std::unique_ptr<livro::pqLayout> layout)
    : TkDMReport(std::move(layout)) {
  // The input parameters a caller fills in. The derived ones, such as "pTituloTermo", are written
  // by PrepararParametros.
  for (const char* name : {"pTermo", "pTipoLivro", "pNumeroLivro", "pNumeroFolha", "pDataInicial",
                           "pDataFinal", "pAssinCont", "pCodigoCont", "pAssinSocio",
                           "pCodigoEmpresa", "pCodigoEstab", "pDataEncExercSocial"}) {
    GetParams().Add(name);
  }
}

TkFisRRTermoAbertEncer::~TkFisRRTermoAbertEncer() = default;

std::unique_ptr<TkFisRRTermoAbertEncer> TkFisRRTermoAbertEncer::FromLayoutFile(
    const std::string& layoutFile) {
  return std::make_unique<TkFisRRTermoAbertEncer>(
      livro::pqLayout::LoadFile(LayoutDirectory() + "/" + layoutFile));
}

// Wraps with the font and width of the label that prints the statement, so that a returned line
// fits one printing of the text section.
std::vector<std::string> TkFisRRTermoAbertEncer::LinhasTexto(const std::string& text) {
  const TkpqLabel* label = Layout().FindLabel(kLabelTexto);
  if (label == nullptr) {
    throw EFiscalError(std::string("Layout do termo sem a etiqueta ") + kLabelTexto + ".");
  }
  return WrapToWidth({text}, label->Font, label->Width, Layout().Mode, true);
}

// Checks the numeric parameters, looks up the company and the establishment, writes the derived
// parameters the sections show, and returns the statement cut into lines. It raises EFiscalError
// on a bad parameter or a missing row.
std::vector<std::string> TkFisRRTermoAbertEncer::PrepararParametros() {
  TkpqPowerParam& params = GetParams();
  const int termo = IntParam(params, "pTermo", "tipo de termo");
  // Checked before the cast below, so `kind` holds one of the two known terms from there on.
  if (termo != static_cast<int>(livro::TipoTermo::ttAbertura) &&
      termo != static_cast<int>(livro::TipoTermo::ttEncerramento)) {
    throw EFiscalError("Termo de abertura/encerramento: tipo de termo inválido (pTermo = '" +
                       params.GetValues("pTermo") + "').");
  }
  const auto kind = static_cast<livro::TipoTermo>(termo);
  if (IntParam(params, "pTipoLivro", "tipo de livro") != kTipoLivroApuracaoICMS) {
    throw EFiscalError(
        "Termo de abertura/encerramento: tipo de livro não suportado (pTipoLivro = '" +
        params.GetValues("pTipoLivro") + "').");
  }
  const int livro = IntParam(params, "pNumeroLivro", "número do livro");
  const int folhas = IntParam(params, "pNumeroFolha", "número de folhas");
  const int empresa = IntParam(params, "pCodigoEmpresa", "código da empresa");
  const int estab = IntParam(params, "pCodigoEstab", "código do estabelecimento");
  const std::string dataInicial = Trim(params.GetValues("pDataInicial"));
  const std::string dataFinal = Trim(params.GetValues("pDataFinal"));

  // Both lookups come before the first SetValues, so an unknown company or establishment leaves
  // the derived parameters as they were.
  auto company = OneRow(
      "select NOMEEMPRESA, NOMERESPONSAVEL from EMPRESA where "
      "CODIGOEMPRESA = :CodigoEmpresa",
      {empresa}, "Empresa " + IntToStr(empresa) + " não encontrada.");
  auto establishment = OneRow(
      "select NOMEESTAB, TIPOINSCR, INSCRFEDERAL, INSCRESTAD, SIGLAESTADO, ENDERECO, "
      "MUNICIPIO from ESTAB where CODIGOEMPRESA = :CodigoEmpresa and "
      "CODIGOESTAB = :CodigoEstab",
      {empresa, estab},
      "Empresa " + IntToStr(empresa) + " - Estabelecimento " + IntToStr(estab) +
          " não encontrado.");

  params.SetValues("pTituloTermo", TituloTermo(kind));
  params.SetValues("pNomeLivroTermo", kNomeLivroTitulo);
  // Padded to four digits here: book 7 shows as "Livro nº 0007", while the statement text below
  // says "número 7".
  params.SetValues("pNumeroLivroTermo", "Livro nº " + FormatFloat("0000", livro));

  params.SetValues("pNomeEstabTermo", establishment->FieldByName("NOMEESTAB").AsString());
  params.SetValues("pNomeEmpresaTermo", company->FieldByName("NOMEEMPRESA").AsString());
  params.SetValues("pEnderecoTermo", establishment->FieldByName("ENDERECO").AsString());
  const std::string municipio = Trim(establishment->FieldByName("MUNICIPIO").AsString());
  const std::string uf = Trim(establishment->FieldByName("SIGLAESTADO").AsString());
  // Without a state the town stands alone, with no dangling dash.
  params.SetValues("pMunicipioTermo", uf.empty() ? municipio : municipio + " - " + uf);
  // The column counts from 1 and the enumeration from 0, so 2 becomes the enumerator of value 1.
  // Empty or unreadable text counts as 1, and numbers outside 1 to 3 fall back to CNPJ.
  const int tipoInscr = StrToIntDef(establishment->FieldByName("TIPOINSCR").AsString(), 1);
  auto inscrKind = tipoInscr >= 1 && tipoInscr <= 3 ? static_cast<TkTipoInscrFederal>(tipoInscr - 1)
                                                    : TkTipoInscrFederal::tifCNPJ;
  const std::string inscrFederal = FormatarInscrFederal(
      inscrKind, establishment->FieldByName("INSCRFEDERAL").AsString(), empresa, true);
  params.SetValues("pInscrFedTermo", LegendaInscrFederal(inscrKind) + " " + inscrFederal);
  params.SetValues(
      "pInscrEstadTermo",
      "Inscrição Estadual: " +
          FormatarInscricaoEstadual(establishment->FieldByName("INSCRESTAD").AsString()));

  // The dates are shown as the caller wrote them, trimmed but not parsed.
  params.SetValues("pPeriodoTermo", "Período: " + dataInicial + " a " + dataFinal);
  std::string exercicio = Trim(params.GetValues("pDataEncExercSocial"));
  // An ISO date is rewritten in the display format; any other text is kept as given.
  if (TDateTime isoDate = 0; TryISOToDate(exercicio, isoDate)) exercicio = DateToStr(isoDate);
  // Left empty when there is no date, which Print takes as the sign to omit the section.
  params.SetValues(
      "pExercicioSocialTermo",
      exercicio.empty() ? "" : "Data de encerramento do exercício social: " + exercicio);
  // The opening term is dated with the first day of the period, the closing term with the last.
  params.SetValues(
      "pLocalDataTermo",
      LocalDataTermo(municipio, kind == livro::TipoTermo::ttAbertura ? dataInicial : dataFinal));

  // Written in both cases, so that a name from an earlier term does not stay when the partner does
  // not sign.
  params.SetValues("pNomeSocioTermo", FlagParam(params, "pAssinSocio")
                                          ? company->FieldByName("NOMERESPONSAVEL").AsString()
                                          : "");
  // Cleared first for the same reason: the block below fills them in only when the accountant
  // signs.
  params.SetValues("pNomeContTermo", "");
  params.SetValues("pCRCContTermo", "");
  if (FlagParam(params, "pAssinCont")) {
    const std::string code = Trim(params.GetValues("pCodigoCont"));
    // Tested ahead of IntParam, which would also refuse an empty code but would call it invalid
    // instead of asking for it.
    if (code.empty()) {
      throw EFiscalError(
          "Termo de abertura/encerramento: informe o código do contador que assina.");
    }
    const int contador = IntParam(params, "pCodigoCont", "código do contador");
    auto accountant = OneRow("select NOMECONT, CRC from CONTADOR where CODIGOCONT = :CodigoCont",
                             {contador}, "Contador " + IntToStr(contador) + " não encontrado.");
    params.SetValues("pNomeContTermo", accountant->FieldByName("NOMECONT").AsString());
    params.SetValues("pCRCContTermo",
                     "Contador - CRC: " + accountant->FieldByName("CRC").AsString());
  }

  const std::string livroTexto = std::string(kNomeLivro) + " número " + IntToStr(livro);
  return LinhasTexto(TextoTermo(kind, livroTexto, folhas, dataInicial, dataFinal));
}

// Prepares the parameters, builds the list of sections, checks that an opening term fits, and then
// prints the list on one page. Since the same list is measured and printed, a section added to it
// is covered by the check.
void TkFisRRTermoAbertEncer::Print(livro::SubReportPrinter& printer) {
  // Must come first: the choice of sections below reads "pExercicioSocialTermo", which this call
  // writes.
  const std::vector<std::string> lines = PrepararParametros();
  TkpqPowerParam& params = GetParams();
  std::vector<int> sections = {secTitulo};
  // The text section is listed once for each line of the statement: three lines give 2, 3, 3, 3,
  // 4, 5 and so on.
  sections.insert(sections.end(), lines.size(), secTexto);
  sections.insert(sections.end(), {secEstabelecimento, secPeriodo});
  if (!params.GetValues("pExercicioSocialTermo").empty()) sections.push_back(secExercicioSocial);
  sections.push_back(secLocalData);
  if (FlagParam(params, "pAssinSocio")) sections.push_back(secAssinaturaSocio);
  if (FlagParam(params, "pAssinCont")) sections.push_back(secAssinaturaContador);

  // The opening term keeps the top of its page free for the authentication of the book.
  const bool abertura =
      IntParam(params, "pTermo", "tipo de termo") == static_cast<int>(livro::TipoTermo::ttAbertura);
  // Zero for a closing term: the check is skipped and the margin held below stays the layout's
  // own.
  const double faixa = abertura ? printer.AuthenticationSpace() : 0;
  if (faixa > 0) {
    // Done before anything is printed, so a term that does not fit raises without leaving part of
    // a page. Heights come from the printer, which is asked after the parameters were filled in.
    CheckTermFitsBelowBand(Layout(), sections, faixa,
                           [&](int section) { return printer.SectionHeight(section); });
  }
  // Named, not a temporary, so that the margin holds until Print returns, EndPage included.
  const livro::TopMarginHold margin(Layout(), AuthenticationBand(faixa, Layout().Mode));

  // No statement line yet: the previous term's last line is not this term's.
  params.SetValues("pTextoTermo", "");
  std::size_t line = 0;
  for (const int section : sections) {
    // The parameter is set just before its section is printed, since all the lines share one
    // label. The index stays in range because the list holds exactly as many text sections as
    // there are lines.
    if (section == secTexto) params.SetValues("pTextoTermo", lines[line++]);
    printer.PrintSection(section);
  }
  printer.EndPage();
}

namespace {

// Registered when the host library is loaded.
const bool kTermsRegistered = [] {
  RegisterDMClass("kFisRRTermoAbertEncerGrafico", [] {
    return std::unique_ptr<TkDataModule>(
        TkFisRRTermoAbertEncer::FromLayoutFile(kLayoutTermoGrafico));
  });
  RegisterDMClass("kFisRRTermoAbertEncer", [] {
    return std::unique_ptr<TkDataModule>(TkFisRRTermoAbertEncer::FromLayoutFile(kLayoutTermoTexto));
  });
  return true;
}();

}  // namespace

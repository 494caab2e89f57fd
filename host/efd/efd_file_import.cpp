// Reading one EFD file: the first pass, then the records of blocks 0, C and D through the record
// table.
#include "host/efd/efd_file_import.h"

#include <fmt/format.h>

#include <cmath>
#include <cstdint>

#include "host/efd/efd_file_check.h"
#include "host/efd/efd_text.h"

using livro::EfdAnalyticLayout;
using livro::EfdDocumentLayout;
using livro::EfdRecordSpec;

namespace {

// Layout versions (COD_VER) of the format, from the first one on.
constexpr int kFirstVersion = 1;
// Upper end of the versions On0000 accepts: "020" passes and "021" is an error.
constexpr int kLastVersion = 20;

// A document with one of these codes is still opened, marked as ignored, so its analytic lines are
// skipped quietly instead of being reported as lines without a document.
bool IsCancelled(std::string_view codSit) {
  return codSit == "02" || codSit == "03" || codSit == "04" || codSit == "05";
}

// These codes mark the document as late, which can move its date into the file's period and keeps
// the tax of its exits out of the debits, apart from the CFOP rules in WriteRow.
bool IsLate(std::string_view codSit) {
  return codSit == "01" || codSit == "07";
}

bool IsDigits(std::string_view s) {
  if (s.empty()) return false;
  for (const char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// Four digits starting with 1, 2, 3, 5, 6 or 7: "5102" passes, "4102" and "8102" do not.
// ReadAnalytic accepts the same first digits.
bool IsCfop(std::string_view s) {
  return s.size() == 4 && IsDigits(s) && s[0] != '0' && s[0] != '4' && s[0] <= '7';
}

// A record of blocks C and D this import does not know that is laid out as the analytic ones
// are (CST, CFOP, rate, VL_OPR): its values would be left out of the book.
bool LooksAnalytic(const livro::EfdLine& line) {
  const std::string_view reg = line.Reg();
  if (reg.size() != 4 || (reg[0] != 'C' && reg[0] != 'D')) return false;
  std::int64_t cents = 0;
  // All of these must hold, so an unrelated record is unlikely to be taken for an analytic one.
  // The amount is parsed only as a test; CountNotRead reads it again to add it up.
  return line.Field(2).size() == 3 && IsDigits(line.Field(2)) && IsCfop(line.Field(3)) &&
         ParseEfdAmount(line.Field(5), cents);
}

std::string DayText(TDateTime d) {
  return fmt::format("{:02}/{:02}/{}", DayOf(d), MonthOf(d), YearOf(d));
}

}  // namespace

// The error count is taken before this file adds messages, so that its own errors can be told from
// those already there.
livro::EfdFileImport::EfdFileImport(const std::string& path, livro::EfdStore& store,
                                    const livro::EfdReferenceTables& tables,
                                    const livro::EfdImportSettings& settings,
                                    livro::EfdMessages& messages)
    : path_(path),
      store_(store),
      tables_(tables),
      settings_(settings),
      messages_(messages),
      errorsAtStart_(messages.ErrorCount()) {}

// Reads the file twice. The first pass only checks, and a failure there or an overlap with a
// stored period returns an empty result before any record is dispatched; the second pass handles
// the records and Finish completes them.
livro::EfdFileResult livro::EfdFileImport::Run(const livro::EfdProgress& progress) {
  // Half of the progress for each pass over the file.
  auto half = [&](std::uint64_t offset) -> EfdProgress {
    // An empty callback stays empty, so both passes can skip reporting with a plain test. With a
    // total of 1000, 400 bytes done shows as 200 in the first pass and as 700 in the second.
    if (!progress) return {};
    return [&progress, offset](std::uint64_t done, std::uint64_t total) {
      progress(offset * (total / 2) + done / 2, total);
    };
  };
  livro::EfdFileResult result;
  livro::EfdFileHeader header;
  if (!livro::CheckEfdFile(path_, messages_, header, half(0))) return result;
  // The body returns, so the first overlap found ends the import and is the one named in the
  // message.
  for (const auto& [inicio, fim] :
       store_.OverlappingPeriods(header.Inscricao, header.Inicio, header.Fim)) {
    messages_.Error(
        {path_, 1, "0000", "DT_INI", 4},
        fmt::format("o período do arquivo ({} a {}) se sobrepõe ao período {} a {} "
                    "já importado do estabelecimento sem ser o mesmo; nada foi "
                    "importado (importe um arquivo do período inteiro)",
                    DayText(header.Inicio), DayText(header.Fim), DayText(inicio), DayText(fim)));
    return result;
  }

  // Uses the encoding found by the first pass, so both passes read the same text.
  livro::EfdLineReader reader(path_, header.Utf8);
  const livro::EfdProgress second = half(1);
  constexpr long kProgressEvery = 65536;
  while (reader.Next()) {
    const long number = reader.LineNumber();
    if (!reader.WellFormed()) continue;  // reported by the first pass
    const livro::EfdLine& line = reader.Line();
    livro::EfdFieldReader f(line, path_, number, messages_);
    Dispatch(line, f);
    if (second && number % kProgressEvery == 0) second(reader.BytesRead(), reader.FileSize());
  }
  // Files shorter than the reporting interval get no report from the loops, and the halves are
  // rounded down; this call shows the exact end.
  if (progress) progress(reader.FileSize(), reader.FileSize());
  Finish(result);
  result.Ignorados = ignorados_;
  return result;
}

// Sets a minimum only: a line with more fields is accepted, while a shorter one is reported and
// its handler is not run, since the handler would read positions that are not there.
bool livro::EfdFileImport::CheckFieldCount(const livro::EfdLine& line, livro::EfdFieldReader& f,
                                           std::size_t minimum) {
  if (line.FieldCount() >= minimum) return true;
  messages_.Error(livro::EfdPlace{path_, f.Place(1, "").Line, std::string(line.Reg()), "", 0},
                  fmt::format("leiaute desconhecido: {} campos, o registro tem ao menos {}",
                              line.FieldCount(), minimum));
  return false;
}

// Routes a line by its record type. An unknown type is counted, its value is noted if it looks
// analytic, and it may end the open document; otherwise analytic lines under it would be booked
// with the date and state of the previous document.
void livro::EfdFileImport::Dispatch(const livro::EfdLine& line, livro::EfdFieldReader& f) {
  const std::string_view reg = line.Reg();
  if (!temAbertura_ && reg != "0000") return;  // after a refused first line
  // The first record outside block 0 needs the establishment's key for its rows. By then the 0000
  // and 0005 data have been read. On0990 makes the same call, and whichever comes first does the
  // work.
  if (!estabSalvo_ && temAbertura_ && !reg.empty() && reg[0] != '0') SaveEstablishment();
  const EfdRecordSpec* spec = FindRecord(reg);
  if (spec == nullptr) {
    ++ignorados_[EscapeControls(reg)];  // listed on the terminal by --verbose
    if (LooksAnalytic(line)) CountNotRead(line);
    // A document of a kind this import does not read ends the one before it.
    if (reg.size() == 4 && (reg[0] == 'C' || reg[0] == 'D') && reg.substr(2) == "00")
      CloseDocument();
    return;
  }
  // The spec goes along with the line, so one handler can serve several record types that differ
  // only in field positions.
  if (CheckFieldCount(line, f, spec->MinFields)) (this->*spec->Handler)(*spec, f, line);
}

// Collects lines and operation value by record type for the warning Finish gives. An amount that
// does not parse adds nothing, but its line still counts.
void livro::EfdFileImport::CountNotRead(const livro::EfdLine& line) {
  NotRead& n = naoLidos_[std::string(line.Reg())];
  ++n.Linhas;
  std::int64_t cents = 0;
  if (ParseEfdAmount(line.Field(5), cents)) n.Valor += cents;
}

void livro::EfdFileImport::On0000(const EfdRecordSpec&, livro::EfdFieldReader& f,
                                  const livro::EfdLine&) {
  // The first opening record stays in force; a second one is reported and changes nothing.
  if (temAbertura_) {
    f.Error(1, "REG", "segundo registro 0000 no arquivo");
    return;
  }
  // Set before the fields are checked, so an error in them does not stop the rest of the file from
  // being read and checked.
  temAbertura_ = true;
  const std::string versao = f.Required(2, "COD_VER");
  // Three digits keep std::stoi from throwing; text of any other shape becomes -1, which the range
  // test below refuses.
  const int v = IsDigits(versao) && versao.size() == 3 ? std::stoi(versao) : -1;
  if (!versao.empty() && (v < kFirstVersion || v > kLastVersion))
    f.Error(2, "COD_VER", fmt::format("versão de leiaute desconhecida \"{}\"", versao));
  const std::string finalidade = f.Text(3);
  if (finalidade != "0" && finalidade != "1")
    f.Error(3, "COD_FIN", fmt::format("finalidade \"{}\" inválida (0 ou 1)", finalidade));
  inicio_ = f.Date(4, "DT_INI");
  fim_ = f.Date(5, "DT_FIN");
  if (inicio_ != 0 && fim_ != 0 && fim_ < inicio_)
    f.Error(5, "DT_FIN", "a data final é anterior à inicial");
  estab_.Nome = f.StoredText(6, "NOME", true);
  estab_.Cnpj = f.Text(7);
  estab_.Cpf = f.Text(8);
  // The CNPJ takes precedence: the CPF is examined only when the CNPJ is empty, and at least one
  // of them must be present.
  if (estab_.Cnpj.empty() && estab_.Cpf.empty())
    f.Error(7, "CNPJ", "o arquivo não informa o CNPJ nem o CPF do estabelecimento");
  else if (!estab_.Cnpj.empty() && (!IsDigits(estab_.Cnpj) || estab_.Cnpj.size() != 14))
    f.Error(7, "CNPJ", fmt::format("CNPJ \"{}\" inválido", estab_.Cnpj));
  else if (estab_.Cnpj.empty() && (!IsDigits(estab_.Cpf) || estab_.Cpf.size() != 11))
    f.Error(8, "CPF", fmt::format("CPF \"{}\" inválido", estab_.Cpf));
  estab_.Uf = f.Required(9, "UF");
  if (!estab_.Uf.empty() && NomeEstado(estab_.Uf).empty())
    f.Error(9, "UF", fmt::format("estado \"{}\" desconhecido", estab_.Uf));
  else if (!estab_.Uf.empty() && estab_.Uf != "RS")
    f.Warning(9, "UF",
              fmt::format("estabelecimento de outro estado ({}) importado; o livro o imprime "
                          "com o leiaute do RS",
                          estab_.Uf));
  estab_.Ie = f.StoredText(10, "IE");
  estab_.CodMun = f.Text(11);
  // May be null for a code outside the table. That is a warning, and the import goes on without
  // the name.
  estab_.Municipio = tables_.Municipio(estab_.CodMun);
  if (estab_.Municipio == nullptr)
    f.Warning(
        11, "COD_MUN",
        fmt::format("município \"{}\" fora da tabela do RS: o nome fica vazio", estab_.CodMun));
}

// Joins the parts that are filled in, each with its own separator: street "Rua A", number "10",
// complement "sala 2" and district "Centro" give "Rua A, 10 sala 2 - Centro".
void livro::EfdFileImport::On0005(const EfdRecordSpec&, livro::EfdFieldReader& f,
                                  const livro::EfdLine&) {
  std::string endereco = f.StoredText(4, "END");
  if (const std::string num = f.StoredText(5, "NUM"); !num.empty()) endereco += ", " + num;
  if (const std::string compl_ = f.StoredText(6, "COMPL"); !compl_.empty())
    endereco += " " + compl_;
  if (const std::string bairro = f.StoredText(7, "BAIRRO"); !bairro.empty())
    endereco += " - " + bairro;
  estab_.Endereco = endereco;
}

void livro::EfdFileImport::On0100(const EfdRecordSpec&, livro::EfdFieldReader& f,
                                  const livro::EfdLine&) {
  const std::string nome = f.StoredText(2, "NOME", true);
  const std::string cpf = f.Required(3, "CPF");
  const std::string crc = f.StoredText(4, "CRC", true);
  // Saved at once, without the establishment's key, which does not exist yet at this point of
  // block 0. A line lacking the CPF or the name is checked but not saved.
  if (Writing() && !cpf.empty() && !nome.empty()) store_.SaveAccountant(cpf, nome, crc);
}

void livro::EfdFileImport::On0150(const EfdRecordSpec&, livro::EfdFieldReader& f,
                                  const livro::EfdLine&) {
  const std::string codigo = f.Required(2, "COD_PART");
  const std::string pais = f.Text(4);
  const std::string municipio = f.Text(8);
  std::string uf;
  // An empty country is treated like these two codes, and the state then comes from the
  // municipality. Any other country gives "EX" without looking at the municipality.
  if (!pais.empty() && pais != "1058" && pais != "01058") {
    uf = "EX";
  } else {
    // The first two digits of an IBGE municipality code are its state: "4314902" gives "43", which
    // is RS. Taking the prefix of an empty code is valid and yields an empty text.
    uf = std::string(UfFromIbgeCode(std::string_view(municipio).substr(0, 2)));
    if (uf.empty())
      f.Error(8, "COD_MUN", fmt::format("município \"{}\" sem estado conhecido", municipio));
  }
  // Stored even when the state was not found, so documents naming this participant do not also
  // report a missing 0150. A repeated code replaces the earlier state.
  participantes_[codigo] = uf;
}

void livro::EfdFileImport::On0460(const EfdRecordSpec&, livro::EfdFieldReader& f,
                                  const livro::EfdLine&) {
  // Kept by code for the analytic lines, which refer to it, and for Finish, which writes the texts
  // used. A repeated code replaces the text.
  observacoes_[f.Required(2, "COD_OBS")] = f.StoredText(3, "TXT", true);
}

void livro::EfdFileImport::On0990(const EfdRecordSpec&, livro::EfdFieldReader&,
                                  const livro::EfdLine&) {
  SaveEstablishment();
}

void livro::EfdFileImport::OnClose(const EfdRecordSpec&, livro::EfdFieldReader&,
                                   const livro::EfdLine&) {
  CloseDocument();
}

void livro::EfdFileImport::OnDetail(const EfdRecordSpec& spec, livro::EfdFieldReader&,
                                    const livro::EfdLine&) {
  // A known record whose contents are not used; it is listed together with the unknown ones. The
  // name comes from the table and not from the file, so it needs no escaping.
  ++ignorados_[std::string(spec.Reg)];
}

void livro::EfdFileImport::OnC101(const EfdRecordSpec&, livro::EfdFieldReader& f,
                                  const livro::EfdLine&) {
  // The amounts belong to the open document and wait in parent_ until FlushPending shares them.
  // Documents whose layout has no sharing do not hold rows back, so the line is skipped for them.
  if (!parent_.Ativo || !parent_.ComPartilha) return;
  parent_.Fcp = f.Amount(2, "VL_FCP_UF_DEST");
  parent_.Difal = f.Amount(3, "VL_ICMS_UF_DEST");
}

void livro::EfdFileImport::SaveEstablishment() {
  if (estabSalvo_ || !temAbertura_) return;
  // Set before the writing test, so the step runs once per file whether or not anything is
  // written.
  estabSalvo_ = true;
  if (!Writing()) return;
  key_ = store_.SaveEstablishment(estab_, estabNovo_);
  // Without a configured start, the regime applies from the first day of the file.
  const TDateTime desde = settings_.RegimeDesde != 0 ? settings_.RegimeDesde : inicio_;
  // The regime is added only to an establishment this import creates; one that already exists is
  // left as it is.
  if (estabNovo_ && settings_.Regime != 0) {
    store_.AddRegime(key_, settings_.Regime, desde);
    if (estab_.Uf != "RS")
      messages_.Warning(fmt::format(
          "{}: regime {} gravado desde {} em OPCAOICMSRS, a tabela de regimes do livro do RS: o "
          "estabelecimento de {} sai no livro do RS",
          path_, settings_.Regime, DayText(desde), estab_.Uf));
  } else if (estabNovo_) {
    messages_.Warning(
        fmt::format("{}: estabelecimento novo ({}:{}) sem regime de apuração: seus "
                    "períodos só serão impressos com um regime em OPCAOICMSRS "
                    "(importe com --regime)",
                    path_, key_.Empresa, key_.Estab));
  }
  // Clearing comes before the next id is taken and before the first row is inserted, so it cannot
  // touch rows of this import.
  store_.ClearRange(key_, inicio_, fim_);
  nextId_ = store_.NextLancamentoId(key_);
  ufs_.insert(estab_.Uf);
}

// State for a row from its participant code. An empty code means the establishment's own state,
// and an unknown code is reported and falls back to the same value, so the line can still be
// checked to its end.
std::string livro::EfdFileImport::UfOfParticipant(livro::EfdFieldReader& f, std::size_t position) {
  const std::string codigo = f.Text(position);
  if (codigo.empty()) return estab_.Uf;
  const auto it = participantes_.find(codigo);
  if (it == participantes_.end()) {
    f.Error(position, "COD_PART", fmt::format("participante \"{}\" sem registro 0150", codigo));
    return estab_.Uf;
  }
  return it->second;
}

void livro::EfdFileImport::CloseDocument() {
  // Must come before the reset: the flush reads the DIFAL and FCP held in parent_, which the next
  // statement sets back to their defaults.
  FlushPending();
  parent_ = Parent{};
}

TDateTime livro::EfdFileImport::DocumentDate(livro::EfdFieldReader& f, std::size_t position,
                                             const char* name) {
  const TDateTime date = f.Date(position, name);
  // Only the end of the period is a limit here. Earlier dates pass because OpenDocument handles
  // late documents itself; a zero on either side skips the comparison.
  if (date != 0 && fim_ != 0 && date > fim_)
    f.Error(position, name,
            fmt::format("data {} posterior ao fim do período do arquivo ({})", DayText(date),
                        DayText(fim_)));
  return date;
}

void livro::EfdFileImport::OnDocument(const EfdRecordSpec& spec, livro::EfdFieldReader& f,
                                      const livro::EfdLine&) {
  OpenDocument(spec.Document, f);
}

// Sets the date, state and lateness that the analytic lines below the document inherit. In the
// layout, position 0 means that the record lacks the field.
void livro::EfdFileImport::OpenDocument(const EfdDocumentLayout& d, livro::EfdFieldReader& f) {
  CloseDocument();
  parent_.Ativo = true;
  parent_.ComPartilha = d.ComPartilha;
  const std::string situacao = d.CodSit != 0 ? f.Text(d.CodSit) : std::string();
  parent_.Ignorado = IsCancelled(situacao);
  // An ignored document stays active but its other fields are not read or checked.
  if (parent_.Ignorado) return;
  parent_.Extemporaneo = IsLate(situacao);
  // The entry/exit date dates the rows; the document date is validated all the same.
  TDateTime entrada = 0;
  const bool comEntrada = d.DtEntrada != 0 && f.OptionalDate(d.DtEntrada, d.DtEntradaName, entrada);
  parent_.DataDocumento = DocumentDate(f, d.DtDoc, d.DtDocName);
  // The document date is the default; an entry date replaces it below, even one reported as out of
  // range, so later steps have a date to work with.
  parent_.Data = parent_.DataDocumento;
  if (comEntrada) {
    if (fim_ != 0 && entrada > fim_)
      f.Error(d.DtEntrada, d.DtEntradaName,
              fmt::format("data {} posterior ao fim do período do arquivo ({})", DayText(entrada),
                          DayText(fim_)));
    else if (parent_.DataDocumento != 0 && entrada < parent_.DataDocumento)
      f.Error(d.DtEntrada, d.DtEntradaName,
              fmt::format("data {} anterior à data do documento ({})", DayText(entrada),
                          DayText(parent_.DataDocumento)));
    parent_.Data = entrada;
  }
  // For a record covering several documents, the first date may not come after the last. The start
  // of the period is a limit only where the layout asks for it.
  if (d.DtDocIni != 0) {
    const TDateTime primeiro = f.Date(d.DtDocIni, "DT_DOC_INI");
    if (primeiro != 0 && parent_.DataDocumento != 0 && primeiro > parent_.DataDocumento)
      f.Error(d.DtDocIni, "DT_DOC_INI",
              fmt::format("data {} posterior à data final dos documentos ({})", DayText(primeiro),
                          DayText(parent_.DataDocumento)));
    else if (d.DtDocIniNoPeriodo && primeiro != 0 && primeiro < inicio_)
      f.Error(d.DtDocIni, "DT_DOC_INI",
              fmt::format("data {} anterior ao início do período do arquivo ({})",
                          DayText(primeiro), DayText(inicio_)));
  }
  // Some layouts treat any earlier date as late, even without a code. In a file starting on 1
  // March, such a document of 20 February is marked late and dated 1 March, so its rows fall
  // inside the file's range.
  if (d.AnteriorEhExtemporaneo && parent_.Data != 0 && parent_.Data < inicio_)
    parent_.Extemporaneo = true;
  // A late document of an earlier month is recorded in this file's period.
  if (parent_.Extemporaneo && parent_.Data != 0 && parent_.Data < inicio_) parent_.Data = inicio_;
  // The participant decides the state if the layout has one, then the municipality, then the
  // establishment itself. An unknown municipality is an error but still leaves a usable state.
  if (d.CodPart != 0) {
    parent_.Uf = UfOfParticipant(f, d.CodPart);
  } else if (d.CodMun != 0) {
    const std::string municipio = f.Text(d.CodMun);
    parent_.Uf = std::string(UfFromIbgeCode(std::string_view(municipio).substr(0, 2)));
    if (parent_.Uf.empty()) {
      f.Error(d.CodMun, "COD_MUN", fmt::format("município \"{}\" sem estado conhecido", municipio));
      parent_.Uf = estab_.Uf;
    }
  } else {
    parent_.Uf = estab_.Uf;
  }
}

void livro::EfdFileImport::OnAnalytic(const EfdRecordSpec& spec, livro::EfdFieldReader& f,
                                      const livro::EfdLine&) {
  // A record that is its own document opens it from the same line first, so that the reading below
  // finds a parent with date and state.
  if (spec.Analytic.ProprioDocumento) OpenDocument(spec.Document, f);
  ReadAnalytic(spec.Analytic, f);
}

// Turns one analytic line into a book row: the origin comes from the CFOP, the columns from
// SplitColumns, and the date, state and lateness from the open document. Reading goes on after a
// bad field so that the line's other errors are reported too.
void livro::EfdFileImport::ReadAnalytic(const EfdAnalyticLayout& layout, livro::EfdFieldReader& f) {
  if (!parent_.Ativo) {
    f.Error(1, "REG", "registro analítico fora de um documento");
    return;
  }
  if (parent_.Ignorado) return;
  // A line with its own date must agree with its document. Records that are their own document are
  // left out because OpenDocument has already read that date.
  if (layout.Data != 0 && !layout.ProprioDocumento) {
    const TDateTime data = DocumentDate(f, layout.Data, "DT_DOC");
    if (data != 0 && parent_.DataDocumento != 0 && data != parent_.DataDocumento)
      f.Error(layout.Data, "DT_DOC",
              fmt::format("data {} diferente da data do documento ({})", DayText(data),
                          DayText(parent_.DataDocumento)));
  }
  const std::string cst = f.Text(layout.Cst);
  const std::string cfop = f.Required(layout.Cfop, "CFOP");
  livro::EfdLancamento row;
  if (!cfop.empty()) {
    if (!IsDigits(cfop) || cfop.size() != 4) {
      f.Error(layout.Cfop, "CFOP", fmt::format("CFOP \"{}\" inválido", cfop));
    } else if (cfop[0] >= '1' && cfop[0] <= '3') {
      row.Origem = 'A';
    } else if (cfop[0] >= '5' && cfop[0] <= '7') {
      row.Origem = 'B';
    } else {
      f.Error(layout.Cfop, "CFOP", fmt::format("CFOP \"{}\" não é de entrada nem de saída", cfop));
    }
  }
  livro::EfdAmounts a;
  a.Operacao = f.MandatoryAmount(layout.Operacao, "VL_OPR");
  // Where the layout makes base and tax optional they are read with the same call as the other
  // optional amounts; elsewhere they are mandatory.
  if (layout.BaseOpcional) {
    a.Base = f.Amount(layout.Base, "VL_BC_ICMS");
    a.Icms = f.Amount(layout.Icms, "VL_ICMS");
  } else {
    a.Base = f.MandatoryAmount(layout.Base, "VL_BC_ICMS");
    a.Icms = f.MandatoryAmount(layout.Icms, "VL_ICMS");
  }
  if (layout.IcmsSt != 0) a.IcmsSt = f.Amount(layout.IcmsSt, "VL_ICMS_ST");
  if (layout.ReducaoBase != 0) a.ReducaoBase = f.Amount(layout.ReducaoBase, "VL_RED_BC");
  if (layout.Ipi != 0) a.Ipi = f.Amount(layout.Ipi, "VL_IPI");
  // An empty or unknown CST is settled by the rule and ends in a warning, so the row is still
  // recorded.
  const livro::EfdColumns c = SplitColumns(cst, a, settings_.Reducao);
  if (!c.CstConhecido)
    f.Warning(layout.Cst, "CST_ICMS",
              fmt::format("CST \"{}\" desconhecido: o valor fora da base vai para Outras", cst));
  // With an operation of 1000, a base of 900 and a reduction of 200 placed in Isentas, Outras is
  // -100. The row still balances, so it is kept as it is.
  if (c.Outras < 0)
    f.Warning(layout.Operacao, "VL_OPR",
              fmt::format("a base e o que a regra do CST põe em Isentas passam do valor da "
                          "operação: a coluna Outras fica negativa ({})",
                          FormatCents(c.Outras)));
  row.Data = parent_.Data;
  row.Cfop = cfop;
  row.Contabil = a.Operacao;
  row.Base = c.Base;
  row.Icms = c.Icms;
  row.Isentas = c.Isentas;
  row.Outras = c.Outras;
  if (layout.BaseSt != 0) row.BaseSt = f.Amount(layout.BaseSt, "VL_BC_ICMS_ST");
  row.IcmsSt = a.IcmsSt;
  row.Uf = parent_.Uf;
  row.Extemporaneo = parent_.Extemporaneo;
  if (layout.Obs != 0) {
    const std::string obs = f.Text(layout.Obs);
    if (!obs.empty()) {
      // An observation without a text is dropped with a warning. Otherwise emplace tells whether
      // the entry is new, so a repeat is not queued again and obsUsadas_ keeps the order of first
      // use.
      if (observacoes_.count(obs) == 0)
        f.Warning(layout.Obs, "COD_OBS", fmt::format("observação \"{}\" sem registro 0460", obs));
      else if (obsVistas_.emplace(obs, row.Data).second)
        obsUsadas_.emplace_back(obs, row.Data);
    }
  }
  // Rows of a sharing document wait, because their share depends on the value of all its rows and
  // on the C101 amounts, both complete only when it closes.
  if (parent_.ComPartilha)
    pendentes_.push_back(std::move(row));
  else
    WriteRow(row);
}

void livro::EfdFileImport::FlushPending() {
  if (pendentes_.empty()) return;
  // The document's DIFAL and FCP shared over its rows in proportion to their value: each row
  // gets the rounded share of the running total less what the rows before it got.
  std::int64_t total = 0;
  // A first loop is needed because even the first row's share depends on the whole value.
  for (const livro::EfdLancamento& r : pendentes_) total += r.Contabil;
  std::int64_t acumulado = 0;
  std::int64_t difalDado = 0;
  std::int64_t fcpDado = 0;
  const std::size_t n = pendentes_.size();
  for (std::size_t i = 0; i < n; ++i) {
    livro::EfdLancamento& r = pendentes_[i];
    acumulado += r.Contabil;
    // A total of zero or less cannot serve as a divisor, so the rows then share equally by number.
    // In both cases the last row reaches exactly 1.
    const long double parte =
        total > 0 ? static_cast<long double>(acumulado) / static_cast<long double>(total)
                  : static_cast<long double>(i + 1) / static_cast<long double>(n);
    // Rounding the running total keeps the parts equal to the whole. A DIFAL of 100 cents over
    // three rows of equal value gives running totals of 33, 67 and 100, so the rows get 33, 34 and
    // 33.
    const std::int64_t difal = std::llround(static_cast<long double>(parent_.Difal) * parte);
    const std::int64_t fcp = std::llround(static_cast<long double>(parent_.Fcp) * parte);
    r.Difal = difal - difalDado;
    r.Fcp = fcp - fcpDado;
    difalDado = difal;
    fcpDado = fcp;
    WriteRow(r);
  }
  pendentes_.clear();
}

void livro::EfdFileImport::WriteRow(const livro::EfdLancamento& row) {
  // The day totals grow before the writing test below, so Finish can count rows outside the
  // periods even when nothing is stored.
  DayTotals& day = porDia_[row.Data];
  ++day.Linhas;
  day.Contabil += row.Contabil;
  // E110's totals: exits debit (late ones and 5605 aside, 1605 with them); entries credit
  // (1605 aside, 5605 with them).
  const bool saida = row.Origem == 'B';
  if (saida) day.Faturamento += row.Contabil;
  // The two branches exclude each other, so tax is counted once at most. A late exit with another
  // CFOP than 5605 enters neither sum, though its value still counts in Faturamento.
  if ((saida && !row.Extemporaneo && row.Cfop != "5605") || row.Cfop == "1605")
    day.Debitos += row.Icms;
  else if ((!saida && row.Cfop != "1605") || row.Cfop == "5605")
    day.Creditos += row.Icms;
  if (!Writing()) return;
  // Codes and states are gathered from written rows, and Finish uses the sets to complete the
  // reference tables.
  cfops_.insert(row.Cfop);
  if (!row.Uf.empty()) ufs_.insert(row.Uf);
  // The id advances only for rows that are stored, starting from the value SaveEstablishment
  // obtained.
  store_.InsertLancamento(key_, nextId_++, row);
}

// Reading one EFD file: the records of blocks 0, C and D, dispatched by type.
#include "host/efd/efd_file_import.h"

#include <fmt/format.h>

#include <cmath>
#include <cstdint>

namespace {

// Reads an EFD file line by line and turns the analytic records of its documents into rows. Run
// counts each well-formed line and passes it to Dispatch, which routes it by type. A document
// record fills parent_, from which ReadAnalytic takes date, state and flags for the records below
// it. Rows of documents that can carry DIFAL wait in pendentes_ until the document closes; the
// others go straight to WriteRow. Block 0 has to come first: later records look up its
// participants and observations, and SaveEstablishment needs its header to prepare the store.
constexpr std::uint32_t Tag(std::string_view reg) {
  if (reg.size() != 4) return 0;
  return static_cast<std::uint32_t>(static_cast<unsigned char>(reg[0])) << 24 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(reg[1])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(reg[2])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(reg[3]));
}

// Layout versions (COD_VER) of the format, from the first one on.
constexpr int kFirstVersion = 1;
constexpr int kLastVersion = 20;

// Field positions that differ between analytic records; 0 marks a field the record does not have,
// whose amount then stays 0. CST, CFOP, the operation value, base and tax sit at the same
// positions in all of them, so ReadAnalytic reads those directly.
constexpr TkAnalyticLayout kC190{8, 9, 10, 11, 12};
constexpr TkAnalyticLayout kC490{0, 0, 0, 0, 8};
constexpr TkAnalyticLayout kC590{8, 9, 10, 0, 11};
constexpr TkAnalyticLayout kC850{0, 0, 0, 0, 8};
constexpr TkAnalyticLayout kD190{0, 0, 8, 0, 9};
constexpr TkAnalyticLayout kD590{0, 0, 10, 0, 11};

// A document with one of these codes is skipped together with its analytic records.
bool IsCancelled(std::string_view codSit) {
  return codSit == "02" || codSit == "03" || codSit == "04" || codSit == "05";
}

// These documents may have their date moved into the file's period by OpenDocument, and WriteRow
// treats their tax apart.
bool IsLate(std::string_view codSit) {
  return codSit == "01" || codSit == "07";
}

// False for empty text, so a caller may convert the text after this test without checking for
// emptiness.
bool IsDigits(std::string_view s) {
  if (s.empty()) return false;
  for (const char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace

// TkEfdCounts keeps a reference to the string it is given, so path_ must live as long as counts_.
TkEfdFileImport::TkEfdFileImport(const std::string& path, TkEfdStore& store,
                                 const TkEfdReferenceTables& tables,
                                 const TkEfdImportSettings& settings, TkEfdMessages& messages)
    : path_(path),
      store_(store),
      tables_(tables),
      settings_(settings),
      messages_(messages),
      errorsAtStart_(messages.ErrorCount()),
      counts_(path_, messages) {}

TkEfdFileResult TkEfdFileImport::Run(const TkEfdProgress& progress) {
  const bool utf8 = TkEfdLineReader::IsUtf8File(path_);
  TkEfdLineReader reader(path_, utf8);
  constexpr long kProgressEvery = 65536;
  while (reader.Next()) {
    const long number = reader.LineNumber();
    const TkEfdLine& line = reader.Line();
    TkEfdFieldReader f(line, path_, number, messages_);
    // A malformed line is reported and skipped before counting, so it is missing from the tallies
    // that the file's own counts are compared with.
    if (!reader.WellFormed()) {
      messages_.Error({path_, number, "", "", 0},
                      fmt::format("linha fora do formato |REG|campo|...|: \"{}\"",
                                  reader.Text().substr(0, 60)));
      continue;
    }
    counts_.Add(line, number);
    // Without the opening record there is no establishment and no date range, so reading stops;
    // temAbertura_ stays false and Finish returns early.
    if (number == 1 && line.Reg() != "0000") {
      f.Error(1, "REG", "o arquivo não começa pelo registro 0000");
      break;
    }
    Dispatch(line, f);
    // The callback may be empty, so it is tested first here and at the end.
    if (progress && number % kProgressEvery == 0) progress(reader.BytesRead(), reader.FileSize());
  }
  if (progress) progress(reader.FileSize(), reader.FileSize());
  counts_.Finish(reader.SawClosing(), reader.LineNumber());
  TkEfdFileResult result;
  Finish(result);
  result.Ignorados = ignorados_;
  return result;
}

// Tests a minimum and not an exact number, so a record with extra fields at its end passes. A
// shorter one is reported and its reader is not called.
bool TkEfdFileImport::CheckFieldCount(const TkEfdLine& line, TkEfdFieldReader& f,
                                      std::size_t minimum) {
  if (line.FieldCount() >= minimum) return true;
  messages_.Error(TkEfdPlace{path_, f.Place(1, "").Line, std::string(line.Reg()), "", 0},
                  fmt::format("leiaute desconhecido: {} campos, o registro tem ao menos {}",
                              line.FieldCount(), minimum));
  return false;
}

void TkEfdFileImport::Dispatch(const TkEfdLine& line, TkEfdFieldReader& f) {
  const std::string_view reg = line.Reg();
  if (!temAbertura_ && reg != "0000") return;  // after a refused first line
  // The first record outside block 0 needs the establishment saved, because rows are written with
  // key_ and nextId_. The 0990 line normally does this earlier, and a second call has no effect.
  if (!estabSalvo_ && temAbertura_ && !reg.empty() && reg[0] != '0') SaveEstablishment();
  auto need = [&](std::size_t minimum) { return CheckFieldCount(line, f, minimum); };
  // Tag packs the four characters into one integer so that a switch can select by record type; a
  // type of any other length gives 0 and lands in the default case.
  switch (Tag(reg)) {
    case Tag("0000"):
      if (need(15)) Read0000(f);
      return;
    case Tag("0005"):
      if (need(10)) Read0005(f);
      return;
    case Tag("0100"):
      if (need(14)) Read0100(f);
      return;
    case Tag("0150"):
      if (need(13)) Read0150(f);
      return;
    case Tag("0460"):
      if (need(3)) Read0460(f);
      return;
    case Tag("0990"):
      SaveEstablishment();
      return;
    case Tag("C100"):
      // The numbers are field positions: situation, participant, document date, and the entry date
      // that is preferred over it. The last argument says that a C101 may follow with DIFAL and
      // FCP.
      if (need(29)) OpenDocument(f, 6, 4, 10, {11, "DT_E_S"}, true);
      return;
    case Tag("C101"):
      // The amounts are kept in parent_ until the document closes, when FlushPending shares them.
      // After a record other than an open C100 they are ignored.
      if (need(4) && parent_.Ativo && parent_.ComPartilha) {
        parent_.Fcp = f.Amount(2, "VL_FCP_UF_DEST");
        parent_.Difal = f.Amount(3, "VL_ICMS_UF_DEST");
      }
      return;
    case Tag("C190"):
      if (need(11)) ReadAnalytic(f, kC190);
      return;
    case Tag("C400"):
      // Ends the previous document; the date of the records that follow comes from the C405 lines.
      CloseDocument();
      return;
    case Tag("C405"):
      // Position 0 says that this record has no situation code.
      if (need(7)) OpenDailyDocument(f, 0, 2);
      return;
    case Tag("C490"):
      if (need(8)) ReadAnalytic(f, kC490);
      return;
    case Tag("C500"):
      if (need(27)) OpenDocument(f, 6, 4, 11, {12, "DT_E_S"}, false);
      return;
    case Tag("C590"):
      if (need(11)) ReadAnalytic(f, kC590);
      return;
    case Tag("C800"):
      if (need(17)) OpenDailyDocument(f, 3, 5);
      return;
    case Tag("C850"):
      if (need(8)) ReadAnalytic(f, kC850);
      return;
    case Tag("C860"):
      if (need(6)) OpenDailyDocument(f, 0, 4);
      return;
    case Tag("C890"):
      if (need(8)) ReadAnalytic(f, kC850);
      return;
    case Tag("D100"):
      if (need(23)) OpenDocument(f, 6, 4, 11, {12, "DT_A_P"}, false);
      return;
    case Tag("D190"):
      if (need(9)) ReadAnalytic(f, kD190);
      return;
    case Tag("D500"):
      if (need(24)) OpenDocument(f, 6, 4, 10, {11, "DT_A_P"}, false);
      return;
    case Tag("D590"):
      if (need(11)) ReadAnalytic(f, kD590);
      return;
    case Tag("E100"):
      CloseDocument();
      // The document is closed first, even when this record turns out too short, so its pending
      // rows are written.
      if (need(3)) ReadE100(f);
      return;
    case Tag("E110"):
      if (need(15)) ReadE110(f);
      return;
    case Tag("E111"):
      if (need(4)) ReadE111(f);
      return;
    case Tag("E116"):
      if (need(9)) ReadE116(f);
      return;
    case Tag("E200"):
      if (need(4)) ReadE200(f);
      return;
    case Tag("E210"):
      // The amounts only pass through the field reader; their values are not kept.
      if (need(15)) ReadAmounts(f, 3, 15);
      return;
    case Tag("E250"):
      if (need(9)) ReadE250(f);
      return;
    case Tag("E300"):
      if (need(4)) {
        f.Date(3, "DT_INI");
        f.Date(4, "DT_FIN");
      }
      return;
    case Tag("E310"):
      if (need(14)) ReadAmounts(f, 3, line.FieldCount());
      return;
    case Tag("E316"):
      if (need(9)) {
        f.MandatoryAmount(3, "VL_OR");
        f.Date(4, "DT_VCTO");
      }
      return;
    case Tag("C001"):
    case Tag("C990"):
    case Tag("D001"):
    case Tag("D990"):
    case Tag("E001"):
    case Tag("E990"):
      // The start or end of a block ends the open document, so pending rows are written and an
      // analytic record after it cannot attach to that document.
      CloseDocument();
      return;
    case Tag("0001"):
    case Tag("9001"):
    case Tag("9900"):
    case Tag("9990"):
    case Tag("9999"):
      return;
    default:
      // Counted by type for the result of Run, so that it can tell what was left out.
      ++ignorados_[std::string(reg)];
      // A document of a kind this import does not read ends the one before it.
      if (reg.size() == 4 && (reg[0] == 'C' || reg[0] == 'D') && reg.substr(2) == "00")
        CloseDocument();
      return;
  }
}

void TkEfdFileImport::Read0000(TkEfdFieldReader& f) {
  // The first header stays in force; a second one changes nothing.
  if (temAbertura_) {
    f.Error(1, "REG", "segundo registro 0000 no arquivo");
    return;
  }
  // Set before the fields are checked, so a header with errors does not keep the rest of the file
  // from being read and reported.
  temAbertura_ = true;
  const std::string versao = f.Required(2, "COD_VER");
  // The digit and length tests keep std::stoi from throwing: "020" gives 20, while "20" or "02A"
  // gives -1 and is reported below.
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
  estab_.Nome = f.Required(6, "NOME");
  estab_.Cnpj = f.Text(7);
  estab_.Cpf = f.Text(8);
  // Either number is enough. A CNPJ that is present must have 14 digits.
  if (estab_.Cnpj.empty() && estab_.Cpf.empty())
    f.Error(7, "CNPJ", "o arquivo não informa o CNPJ nem o CPF do estabelecimento");
  else if (!estab_.Cnpj.empty() && (!IsDigits(estab_.Cnpj) || estab_.Cnpj.size() != 14))
    f.Error(7, "CNPJ", fmt::format("CNPJ \"{}\" inválido", estab_.Cnpj));
  estab_.Uf = f.Required(9, "UF");
  if (!estab_.Uf.empty() && NomeEstado(estab_.Uf).empty())
    f.Error(9, "UF", fmt::format("estado \"{}\" desconhecido", estab_.Uf));
  else if (!estab_.Uf.empty() && estab_.Uf != "RS")
    f.Warning(9, "UF", fmt::format("estabelecimento de outro estado ({}) importado", estab_.Uf));
  estab_.Ie = f.Text(10);
  estab_.CodMun = f.Text(11);
  estab_.Municipio = tables_.Municipio(estab_.CodMun);
  // A null result is only a warning, so the pointer in estab_ can stay null.
  if (estab_.Municipio == nullptr)
    f.Warning(
        11, "COD_MUN",
        fmt::format("município \"{}\" fora da tabela do RS: o nome fica vazio", estab_.CodMun));
}

// Joins the parts that are filled, each with its own separator, as in "Rua A, 10 sala 2 - Centro";
// an empty part leaves no separator behind.
void TkEfdFileImport::Read0005(TkEfdFieldReader& f) {
  std::string endereco = f.Text(4);
  if (const std::string num = f.Text(5); !num.empty()) endereco += ", " + num;
  if (const std::string compl_ = f.Text(6); !compl_.empty()) endereco += " " + compl_;
  if (const std::string bairro = f.Text(7); !bairro.empty()) endereco += " - " + bairro;
  estab_.Endereco = endereco;
}

void TkEfdFileImport::Read0100(TkEfdFieldReader& f) {
  const std::string nome = f.Required(2, "NOME");
  const std::string cpf = f.Required(3, "CPF");
  const std::string crc = f.Required(4, "CRC");
  // Name and CPF are both needed to save the accountant; an empty CRC does not prevent it.
  if (Writing() && !cpf.empty() && !nome.empty()) store_.SaveAccountant(cpf, nome, crc);
}

void TkEfdFileImport::Read0150(TkEfdFieldReader& f) {
  const std::string codigo = f.Required(2, "COD_PART");
  const std::string pais = f.Text(4);
  const std::string municipio = f.Text(8);
  std::string uf;
  // Another country code means a participant abroad, with "EX" as state. An empty code counts as
  // domestic, and the state then comes from the first two digits of the municipality.
  if (!pais.empty() && pais != "1058" && pais != "01058") {
    uf = "EX";
  } else {
    uf = std::string(UfFromIbgeCode(std::string_view(municipio).substr(0, 2)));
    if (uf.empty())
      f.Error(8, "COD_MUN", fmt::format("município \"{}\" sem estado conhecido", municipio));
  }
  // Stored even when the state is unknown, so documents naming this participant do not raise a
  // second error. A repeated code keeps the last state.
  participantes_[codigo] = uf;
}

void TkEfdFileImport::Read0460(TkEfdFieldReader& f) {
  observacoes_[f.Required(2, "COD_OBS")] = f.Required(3, "TXT");
}

// Runs once per file, after the opening record. The mark is set even when nothing may be written,
// so later calls return at once.
void TkEfdFileImport::SaveEstablishment() {
  if (estabSalvo_ || !temAbertura_) return;
  estabSalvo_ = true;
  if (!Writing()) return;
  key_ = store_.SaveEstablishment(estab_, estabNovo_);
  // The regime is added only to an establishment that is new to the store, from the configured
  // date or, when that is 0, from the first day of the file.
  if (estabNovo_ && settings_.Regime != 0)
    store_.AddRegime(key_, settings_.Regime,
                     settings_.RegimeDesde != 0 ? settings_.RegimeDesde : inicio_);
  // Has to come before the first row is inserted, because it works on the same date range the new
  // rows fall into.
  store_.ClearRange(key_, inicio_, fim_);
  nextId_ = store_.NextLancamentoId(key_);
  ufs_.insert(estab_.Uf);
}

// A document without a participant takes the establishment's own state. So does one with an
// unknown code, after the error, so that reading can go on.
std::string TkEfdFileImport::UfOfParticipant(TkEfdFieldReader& f, std::size_t position) {
  const std::string codigo = f.Text(position);
  if (codigo.empty()) return estab_.Uf;
  const auto it = participantes_.find(codigo);
  if (it == participantes_.end()) {
    f.Error(position, "COD_PART", fmt::format("participante \"{}\" sem registro 0150", codigo));
    return estab_.Uf;
  }
  return it->second;
}

void TkEfdFileImport::CloseDocument() {
  // The order matters: FlushPending still reads the DIFAL and FCP amounts from parent_, which the
  // next line resets.
  FlushPending();
  parent_ = Parent{};
}

void TkEfdFileImport::OpenDocument(TkEfdFieldReader& f, std::size_t codSit, std::size_t codPart,
                                   std::size_t dtDoc, TkDateField dtEntrada, bool comPartilha) {
  CloseDocument();
  parent_.Ativo = true;
  parent_.ComPartilha = comPartilha;
  const std::string situacao = f.Text(codSit);
  parent_.Ignorado = IsCancelled(situacao);
  // The document stays active but ignored, so its analytic records are skipped silently and not
  // reported as lying outside a document.
  if (parent_.Ignorado) return;
  parent_.Extemporaneo = IsLate(situacao);
  // The entry date decides the day of the rows; the document date is read only when there is none.
  if (!f.OptionalDate(dtEntrada.Position, dtEntrada.Name, parent_.Data))
    parent_.Data = f.Date(dtDoc, "DT_DOC");
  // A late document of an earlier month is recorded in this file's period.
  if (parent_.Extemporaneo && parent_.Data != 0 && parent_.Data < inicio_) parent_.Data = inicio_;
  parent_.Uf = UfOfParticipant(f, codPart);
}

void TkEfdFileImport::OpenDailyDocument(TkEfdFieldReader& f, std::size_t codSit,
                                        std::size_t dtDoc) {
  CloseDocument();
  parent_.Ativo = true;
  // With position 0 the situation is not looked at and the document is never ignored.
  parent_.Ignorado = codSit != 0 && IsCancelled(f.Text(codSit));
  if (parent_.Ignorado) return;
  parent_.Data = f.Date(dtDoc, "DT_DOC");
  parent_.Uf = estab_.Uf;
}

void TkEfdFileImport::ReadAnalytic(TkEfdFieldReader& f, const TkAnalyticLayout& layout) {
  if (!parent_.Ativo) {
    f.Error(1, "REG", "registro analítico fora de um documento");
    return;
  }
  if (parent_.Ignorado) return;
  const std::string cst = f.Text(2);
  const std::string cfop = f.Required(3, "CFOP");
  TkEfdLancamento row;
  // The first digit of the CFOP gives the direction: 1 to 3 are entries ('A') and 5 to 7 exits
  // ('B'), so "5102" is an exit. After an error the row is still built, so the other fields are
  // checked too.
  if (!cfop.empty()) {
    if (!IsDigits(cfop) || cfop.size() != 4) {
      f.Error(3, "CFOP", fmt::format("CFOP \"{}\" inválido", cfop));
    } else if (cfop[0] >= '1' && cfop[0] <= '3') {
      row.Origem = 'A';
    } else if (cfop[0] >= '5' && cfop[0] <= '7') {
      row.Origem = 'B';
    } else {
      f.Error(3, "CFOP", fmt::format("CFOP \"{}\" não é de entrada nem de saída", cfop));
    }
  }
  TkEfdAmounts a;
  a.Operacao = f.MandatoryAmount(5, "VL_OPR");
  a.Base = f.MandatoryAmount(6, "VL_BC_ICMS");
  a.Icms = f.MandatoryAmount(7, "VL_ICMS");
  if (layout.IcmsSt != 0) a.IcmsSt = f.Amount(layout.IcmsSt, "VL_ICMS_ST");
  if (layout.ReducaoBase != 0) a.ReducaoBase = f.Amount(layout.ReducaoBase, "VL_RED_BC");
  if (layout.Ipi != 0) a.Ipi = f.Amount(layout.Ipi, "VL_IPI");
  const TkEfdColumns c = SplitColumns(cst, a, settings_.Reducao);
  if (!c.CstConhecido)
    f.Warning(2, "CST_ICMS",
              fmt::format("CST \"{}\" desconhecido: o valor fora da base vai para Outras", cst));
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
      // The same observation on the same date is queued once: emplace reports whether the pair is
      // new. obsUsadas_ keeps the order of first use, which Finish numbers by.
      if (observacoes_.count(obs) == 0)
        f.Warning(layout.Obs, "COD_OBS", fmt::format("observação \"{}\" sem registro 0460", obs));
      else if (obsVistas_.emplace(obs, row.Data).second)
        obsUsadas_.emplace_back(obs, row.Data);
    }
  }
  // Only these rows have to wait, since the amounts of a C101 apply to the document as a whole.
  // The row is moved away and must not be used after this.
  if (parent_.ComPartilha)
    pendentes_.push_back(std::move(row));
  else
    WriteRow(row);
}

void TkEfdFileImport::FlushPending() {
  if (pendentes_.empty()) return;
  // The document's DIFAL and FCP shared over its rows in proportion to their value: each row
  // gets the rounded share of the running total less what the rows before it got.
  std::int64_t total = 0;
  for (const TkEfdLancamento& r : pendentes_) total += r.Contabil;
  std::int64_t acumulado = 0;
  std::int64_t difalDado = 0;
  std::int64_t fcpDado = 0;
  const std::size_t n = pendentes_.size();
  for (std::size_t i = 0; i < n; ++i) {
    TkEfdLancamento& r = pendentes_[i];
    acumulado += r.Contabil;
    // When the values add up to zero there is no proportion to use, so the rows get equal parts.
    // The last row reaches a share of exactly 1 either way.
    const long double parte =
        total > 0 ? static_cast<long double>(acumulado) / static_cast<long double>(total)
                  : static_cast<long double>(i + 1) / static_cast<long double>(n);
    // Rounding the running total and not each share keeps the sum exact: 100 over three equal rows
    // gives totals of 33, 67 and 100, so the rows get 33, 34 and 33.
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

// The day totals are kept even when nothing is written, so Finish can fill its periods in both
// cases.
void TkEfdFileImport::WriteRow(const TkEfdLancamento& row) {
  DayTotals& day = porDia_[row.Data];
  ++day.Linhas;
  day.Contabil += row.Contabil;
  if (row.Origem == 'B') {
    day.Faturamento += row.Contabil;
    // A late exit counts as revenue, but its tax stays out of the debits that CheckTotals compares
    // with E110.
    if (!row.Extemporaneo) day.Debitos += row.Icms;
  } else {
    day.Creditos += row.Icms;
  }
  if (!Writing()) return;
  cfops_.insert(row.Cfop);
  if (!row.Uf.empty()) ufs_.insert(row.Uf);
  // Ids run on from the value SaveEstablishment fetched, so it must have run before the first row
  // is written.
  store_.InsertLancamento(key_, nextId_++, row);
}

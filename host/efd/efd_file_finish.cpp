// Reading one EFD file: block E, and what is written at the end of the file (periods, summary,
// ICMS to collect, observations, CFOP descriptions, states) with the checks of its totals.
#include <fmt/format.h>

#include <algorithm>

#include "host/efd/efd_file_import.h"

namespace {

// Positions of the E110 amounts in the line. The same numbers index EfdPeriod::E110 and
// kE110Names, so the checks below can use the field numbers of the layout directly.
constexpr std::size_t kE110First = 2;
constexpr std::size_t kE110Last = 15;

// Indexed by field position; the two empty entries fill positions 0 and 1 so that entry 2 is the
// first amount. A change to the range above needs the same change here.
const char* const kE110Names[] = {"",
                                  "",
                                  "VL_TOT_DEBITOS",
                                  "VL_AJ_DEBITOS",
                                  "VL_TOT_AJ_DEBITOS",
                                  "VL_ESTORNOS_CRED",
                                  "VL_TOT_CREDITOS",
                                  "VL_AJ_CREDITOS",
                                  "VL_TOT_AJ_CREDITOS",
                                  "VL_ESTORNOS_DEB",
                                  "VL_SLD_CREDOR_ANT",
                                  "VL_SLD_APURADO",
                                  "VL_TOT_DED",
                                  "VL_ICMS_RECOLHER",
                                  "VL_SLD_CREDOR_TRANSPORTAR",
                                  "DEB_ESP"};

std::string MonthText(TDateTime d) {
  return fmt::format("{:02}/{}", MonthOf(d), YearOf(d));
}

}  // namespace

// The period that the E records after an E100 belong to is the last one added. The pointer goes
// into the vector, so it must not be kept past the next E100, which may move the elements.
livro::EfdPeriod* livro::EfdFileImport::CurrentPeriod(livro::EfdFieldReader& f) {
  if (periodos_.empty()) {
    f.Error(1, "REG", "registro fora de um período (sem o registro E100 antes dele)");
    return nullptr;
  }
  return &periodos_.back();
}

void livro::EfdFileImport::OnE100(const livro::EfdRecordSpec&, livro::EfdFieldReader& f,
                                  const livro::EfdLine&) {
  // The last document of the earlier blocks may still hold rows waiting for their share of DIFAL
  // and FCP; this writes them before the period records start.
  CloseDocument();
  livro::EfdPeriod p;
  p.Inicio = f.Date(2, "DT_INI");
  p.Fim = f.Date(3, "DT_FIN");
  // Without both dates there is no range to assign days to, so no period is added.
  if (p.Inicio == 0 || p.Fim == 0) return;
  if (p.Fim < p.Inicio) f.Error(3, "DT_FIN", "a data final é anterior à inicial");
  if (p.Inicio < inicio_ || p.Fim > fim_)
    f.Error(2, "DT_INI", "o período está fora das datas do registro 0000");
  // Comparing with the last period is enough while periods come in ascending order, which this
  // check also demands. After a period ending on 31 January the next must start on 1 February or
  // later. A period that fails is reported but still added, so its records have an owner.
  if (!periodos_.empty() && p.Inicio <= periodos_.back().Fim)
    f.Error(2, "DT_INI", "o período se sobrepõe ao anterior");
  periodos_.push_back(std::move(p));
}

void livro::EfdFileImport::OnE110(const livro::EfdRecordSpec&, livro::EfdFieldReader& f,
                                  const livro::EfdLine&) {
  livro::EfdPeriod* p = CurrentPeriod(f);
  if (p == nullptr) return;
  // Fills entries 2 to 15, reading on after a bad field so that one pass can report all of them.
  for (std::size_t i = kE110First; i <= kE110Last; ++i)
    p->E110[i] = f.MandatoryAmount(i, kE110Names[i]);
  p->TemE110 = true;
}

void livro::EfdFileImport::OnE111(const livro::EfdRecordSpec&, livro::EfdFieldReader& f,
                                  const livro::EfdLine&) {
  livro::EfdPeriod* p = CurrentPeriod(f);
  if (p == nullptr) return;
  livro::EfdPeriod::Ajuste a;
  a.Codigo = f.Required(2, "COD_AJ_APUR");
  // An invalid code is reported and the adjustment is still stored; CheckE110 leaves it out of its
  // sums by the same negative kind.
  if (!a.Codigo.empty() && AdjustmentKind(a.Codigo) < 0)
    f.Error(2, "COD_AJ_APUR", fmt::format("código de ajuste \"{}\" inválido", a.Codigo));
  a.Descricao = f.StoredText(3, "DESCR_COMPL_AJ");
  a.Valor = f.MandatoryAmount(4, "VL_AJ_APUR");
  p->Ajustes.push_back(std::move(a));
}

void livro::EfdFileImport::OnE116(const livro::EfdRecordSpec&, livro::EfdFieldReader& f,
                                  const livro::EfdLine&) {
  livro::EfdPeriod* p = CurrentPeriod(f);
  if (p == nullptr) return;
  f.Required(2, "COD_OR");
  const std::int64_t valor = f.MandatoryAmount(3, "VL_OR");
  const TDateTime vencimento = f.Date(4, "DT_VCTO");
  // MES_REF (mmaaaa, from the 2010 layouts on): a month, not later than the file's.
  if (const std::string mes = f.Text(10); !mes.empty()) {
    // The digits are tested before std::stoi, which would throw on letters. Text of another shape
    // leaves the month at 0 and so falls into the invalid branch.
    const bool digits = mes.size() == 6 && mes.find_first_not_of("0123456789") == std::string::npos;
    const int m = digits ? std::stoi(mes.substr(0, 2)) : 0;
    const int y = digits ? std::stoi(mes.substr(2)) : 0;
    if (m < 1 || m > 12)
      f.Error(10, "MES_REF",
              fmt::format("mês de referência \"{}\" inválido (esperado mmaaaa)", mes));
    else if (inicio_ != 0 && y * 12 + m > YearOf(inicio_) * 12 + MonthOf(inicio_))
      f.Error(10, "MES_REF",
              fmt::format("mês de referência {:02}/{} posterior ao mês do arquivo ({})", m, y,
                          MonthText(inicio_)));
  }
  // Numbering continues from the last row of the period and starts at 1 in an empty list.
  const int ordem = p->ARecolher.empty() ? 1 : p->ARecolher.back().Ordem + 1;
  p->ARecolher.push_back({ordem, vencimento, valor, 0});
}

void livro::EfdFileImport::OnE200(const livro::EfdRecordSpec&, livro::EfdFieldReader& f,
                                  const livro::EfdLine&) {
  f.Required(2, "UF");
  const TDateTime inicio = f.Date(3, "DT_INI");
  f.Date(4, "DT_FIN");
  // Remembered for the E250 lines that follow. The E100 periods must already have been read; with
  // no match the index is negative and OnE250 adds nothing.
  periodoE200_ = PeriodOf(inicio);
  if (inicio != 0 && periodoE200_ < 0)
    f.Error(3, "DT_INI", "o período da substituição tributária não tem registro E100");
}

void livro::EfdFileImport::OnE250(const livro::EfdRecordSpec&, livro::EfdFieldReader& f,
                                  const livro::EfdLine&) {
  // Both fields are read before the period is tested, so their format is checked even when the
  // line has no period to go to.
  const std::int64_t valor = f.MandatoryAmount(3, "VL_OR");
  const TDateTime vencimento = f.Date(4, "DT_VCTO");
  if (periodoE200_ < 0) return;
  AddSubstitution(periodos_[static_cast<std::size_t>(periodoE200_)].ARecolher, vencimento, valor);
}

void livro::EfdFileImport::OnE210(const livro::EfdRecordSpec&, livro::EfdFieldReader& f,
                                  const livro::EfdLine&) {
  // The E210 amounts are read for their format and not kept; the book takes substitution to
  // collect from E250.
  ReadAmounts(f, 3, 15);
}

void livro::EfdFileImport::OnE300(const livro::EfdRecordSpec&, livro::EfdFieldReader& f,
                                  const livro::EfdLine&) {
  f.Date(3, "DT_INI");
  f.Date(4, "DT_FIN");
}

void livro::EfdFileImport::OnE310(const livro::EfdRecordSpec&, livro::EfdFieldReader& f,
                                  const livro::EfdLine& line) {
  // Reads up to the last field the line has, so the range follows the length of the line instead
  // of a fixed position.
  ReadAmounts(f, 3, line.FieldCount());
}

void livro::EfdFileImport::OnE316(const livro::EfdRecordSpec&, livro::EfdFieldReader& f,
                                  const livro::EfdLine&) {
  f.MandatoryAmount(3, "VL_OR");
  f.Date(4, "DT_VCTO");
}

// Both ends are included. The values are dropped and the reader is given the same field name for
// each, so the position is what tells one from another in a message.
void livro::EfdFileImport::ReadAmounts(livro::EfdFieldReader& f, std::size_t first,
                                       std::size_t last) {
  for (std::size_t i = first; i <= last; ++i) f.Amount(i, "VL");
}

// Index of the first period containing the date, with both end days included, or -1 when there is
// none. Callers must test for -1 before using it as an index.
int livro::EfdFileImport::PeriodOf(TDateTime date) const {
  for (std::size_t i = 0; i < periodos_.size(); ++i)
    if (date >= periodos_[i].Inicio && date <= periodos_[i].Fim) return static_cast<int>(i);
  return -1;
}

// Compares E110 with the sums of the imported rows, so Finish must have added the day totals to
// the period first. Differences are warnings and do not stop the import.
void livro::EfdFileImport::CheckTotals(const livro::EfdPeriod& p) {
  auto check = [&](const char* what, std::int64_t stated, std::int64_t imported) {
    if (stated == imported) return;
    messages_.Warning(
        fmt::format("{}: {} de {}: o E110 informa {} e os lançamentos importados somam {}", path_,
                    what, MonthText(p.Inicio), FormatCents(stated), FormatCents(imported)));
  };
  check("total de débitos", p.E110[2], p.Debitos);
  check("total de créditos", p.E110[6], p.Creditos);
  // What E116 gives to collect is the ICMS to collect and the special debits.
  std::int64_t aRecolher = 0;
  // Sums Proprio alone, because OnE250 brings substitution amounts into the same list and E110
  // does not count those. With field 13 at 1000.00 and field 15 at 50.00, the rows must give
  // 1050.00.
  for (const livro::EfdToCollect& row : p.ARecolher) aRecolher += row.Proprio;
  if (!p.ARecolher.empty() && aRecolher != p.E110[13] + p.E110[15])
    messages_.Warning(fmt::format(
        "{}: ICMS a recolher de {}: os registros E116 somam {} e o E110 informa {} (campo 13 "
        "VL_ICMS_RECOLHER {} + campo 15 DEB_ESP {})",
        path_, MonthText(p.Inicio), FormatCents(aRecolher), FormatCents(p.E110[13] + p.E110[15]),
        FormatCents(p.E110[13]), FormatCents(p.E110[15])));
}

// Checks E110 against itself and against its E111 adjustments, without looking at the imported
// rows. The expected value comes from the other fields, and a difference is a warning.
void livro::EfdFileImport::CheckE110(const livro::EfdPeriod& p) {
  const auto& e = p.E110;
  auto check = [&](std::size_t field, const char* made, std::int64_t expected) {
    if (e[field] == expected) return;
    messages_.Warning(fmt::format("{}: E110 de {}: o campo {} {} informa {} e os campos {} dão {}",
                                  path_, MonthText(p.Inicio), field, kE110Names[field],
                                  FormatCents(e[field]), made, FormatCents(expected)));
  };
  // One sum per adjustment kind: kinds 0, 1, 2 and 3 are compared with fields 4, 5, 8 and 9. The
  // range test below keeps other kinds from indexing outside the array.
  std::int64_t porTipo[4] = {};
  for (const livro::EfdPeriod::Ajuste& a : p.Ajustes) {
    const int kind = AdjustmentKind(a.Codigo);
    if (kind >= 0 && kind < 4) porTipo[kind] += a.Valor;
  }
  check(4, "dos ajustes E111 de outros débitos", porTipo[0]);
  check(5, "dos ajustes E111 de estorno de créditos", porTipo[1]);
  check(8, "dos ajustes E111 de outros créditos", porTipo[2]);
  check(9, "dos ajustes E111 de estorno de débitos", porTipo[3]);
  // The signed balance, negative when credits exceed debits. With debits of 1000, credits of 1200
  // and 50 in field 12, it is -200: fields 11 and 13 are expected to be 0 and field 14 to be 250.
  const std::int64_t saldo = (e[2] + e[3] + e[4] + e[5]) - (e[6] + e[7] + e[8] + e[9] + e[10]);
  check(11, "(2 + 3 + 4 + 5) − (6 + 7 + 8 + 9 + 10)", std::max<std::int64_t>(saldo, 0));
  // Starts from field 11 as stated, so an error there is not reported again here; field 14 uses
  // the balance computed above.
  check(13, "11 − 12", std::max<std::int64_t>(e[11] - e[12], 0));
  check(14, "12 − [(2 + 3 + 4 + 5) − (6 + 7 + 8 + 9 + 10)]",
        std::max<std::int64_t>(e[12] - saldo, 0));
}

// The order matters: pending rows are released first because they still add to the day totals,
// then the store is flushed, then the days are gathered into periods and the periods written.
void livro::EfdFileImport::Finish(livro::EfdFileResult& result) {
  FlushPending();
  if (Writing()) store_.FlushLancamentos();
  if (!temAbertura_) return;
  if (periodos_.empty())
    messages_.Error({path_, 0, "E100", "", 0}, "o arquivo não tem período de apuração (E100)");
  // Does nothing if a record after block 0 already caused it; otherwise it sets the key that the
  // inserts below need.
  SaveEstablishment();
  long foraDosPeriodos = 0;
  // The days are matched to periods only now, because rows of blocks C and D are read before the
  // E100 lines that define the periods. Days outside them are counted for a warning and enter no
  // period total.
  for (const auto& [data, day] : porDia_) {
    const int i = PeriodOf(data);
    if (i < 0) {
      foraDosPeriodos += day.Linhas;
      continue;
    }
    livro::EfdPeriod& p = periodos_[static_cast<std::size_t>(i)];
    p.Linhas += day.Linhas;
    p.Contabil += day.Contabil;
    p.Faturamento += day.Faturamento;
    p.Debitos += day.Debitos;
    p.Creditos += day.Creditos;
  }
  // What follows is warnings and store writes; the missing period above is reported in either
  // case.
  if (!Writing()) return;
  for (const auto& [reg, n] : naoLidos_)
    messages_.Warning(fmt::format(
        "{}: registro {} não lido ({} {}, valor das operações {}): esses "
        "valores ficam fora do livro",
        path_, reg, n.Linhas, n.Linhas == 1 ? "linha" : "linhas", FormatCents(n.Valor)));
  if (foraDosPeriodos > 0)
    messages_.Warning(fmt::format("{}: {} lançamentos com data fora dos períodos do E100", path_,
                                  foraDosPeriodos));

  // One counter per period, so the observations of each period are numbered from 1, in the order
  // they were first used.
  std::vector<int> obsSeq(periodos_.size(), 0);
  for (const auto& [codigo, data] : obsUsadas_) {
    const int i = PeriodOf(data);
    if (i < 0) continue;
    const livro::EfdPeriod& p = periodos_[static_cast<std::size_t>(i)];
    // The lookup with at() finds its code because ReadAnalytic queues an observation only after
    // seeing its 0460 text.
    store_.InsertObservation(key_, p.Inicio, p.Fim, ++obsSeq[static_cast<std::size_t>(i)],
                             observacoes_.at(codigo));
  }
  for (const livro::EfdPeriod& p : periodos_) {
    store_.InsertPeriod(key_, p.Inicio, p.Fim);
    // Without an E110 there is nothing to summarize or compare, yet the period, its rows to
    // collect and its entry in the result are still produced.
    if (p.TemE110) {
      for (const livro::EfdSummaryLine& line : BuildSummary(p))
        store_.InsertSummaryLine(key_, p.Inicio, p.Fim, line);
      CheckTotals(p);
      CheckE110(p);
    }
    for (const livro::EfdToCollect& row : p.ARecolher)
      store_.InsertToCollect(key_, p.Inicio, p.Fim, row);
    result.Meses.push_back({estab_.Nome, key_, p.Inicio, p.Fim, p.Linhas, p.Contabil});
  }
  for (const std::string& cfop : cfops_) {
    // A description already in the store is kept; the table is consulted only for codes the store
    // lacks.
    if (store_.HasCfop(cfop)) continue;
    if (const std::string* descricao = tables_.Cfop(cfop))
      store_.InsertCfop(cfop, *descricao);
    else
      messages_.Warning(
          fmt::format("{}: CFOP {} fora da tabela oficial: fica sem descrição", path_, cfop));
  }
  for (const std::string& uf : ufs_) store_.EnsureEstado(uf);
}

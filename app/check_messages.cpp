// Wording of each kind of finding of the database check.
#include "app/check_messages.h"

#include <fmt/format.h>

#include <charconv>

#include "host/base/format_float.h"
#include "host/base/unicode_text.h"

namespace {

// Turns the findings of a database check into Portuguese lines. DescribeReport walks the groups,
// puts the severity in front and calls DescribeFinding, which chooses a sentence by Kind and fills
// it from Key, Column, Value and Details. What each position in Details means depends on the kind,
// so the code that builds a finding and its case here must agree on the order. The small helpers
// give a fallback text or zero for an absent value.
constexpr const char* kSchemaScript =
    "pelo script schema.sql (share/livro-icms/schema.sql na instalação, host/fiscal/schema.sql no "
    "código-fonte)";

// Joins the key parts in their given order, shortening the two establishment columns: company 1,
// establishment 2 and DATAINICIAL 2020-01-01 give "empresa 1, estab. 2, DATAINICIAL 2020-01-01".
std::string KeyText(const livro::CheckFinding& f) {
  std::string text;
  for (const livro::CheckKeyPart& part : f.Key) {
    if (!text.empty()) text += ", ";
    if (part.Column == "CODIGOEMPRESA") {
      text += "empresa " + part.Value;
    } else if (part.Column == "CODIGOESTAB") {
      text += "estab. " + part.Value;
    } else {
      text += part.Column + " " + part.Value;
    }
  }
  return text;
}

// "TABLE (key): " or "TABLE: ".
std::string Where(const livro::CheckFinding& f) {
  return f.Key.empty() ? f.Table + ": " : f.Table + " (" + KeyText(f) + "): ";
}

// The stored value as found: text in quotes, numbers as stored, null said so.
std::string ValueText(const livro::CheckFinding& f) {
  // Must come first, since the returns for numbers and text dereference the value.
  if (!f.Value) return "(nulo)";
  if (f.StorageType == "blob") return "(dados binários)";
  if (f.StorageType == "integer" || f.StorageType == "real") return *f.Value;
  // The quotes make an empty string or stray spaces visible in the message.
  return "\"" + *f.Value + "\"";
}

// A position past the end and a null detail both come back as empty text; a case that must tell
// them from a real value tests Details itself.
std::string Detail(const livro::CheckFinding& f, std::size_t i) {
  return i < f.Details.size() && f.Details[i] ? *f.Details[i] : std::string();
}

// A figure of the database in the book's money form (1.234,56).
std::string Money(const std::optional<std::string>& text) {
  // An absent figure is shown as zero, 0,00.
  if (!text) return FormatFloat("#,##0.00", 0);
  double value = 0;
  const char* end = text->data() + text->size();
  // from_chars expects a point as the decimal mark whatever the locale, as the database writes it.
  const auto [ptr, ec] = std::from_chars(text->data(), end, value);
  // The whole text must be a number: "12abc" stops after 12 and is shown as stored instead of as
  // 12,00. A text of "1234.5" goes on to become 1.234,50.
  if (ec != std::errc() || ptr != end) return *text;
  return FormatFloat("#,##0.00", value);
}

// What a balance line of the summary is made of (E110's arithmetic), by the line's code.
std::string BalanceFormula(const std::string& codigo) {
  // The text is placed before "dá" and a figure in the sentence of SummaryArithmeticDiffers, hence
  // the comma that closes "quando positivo,".
  if (codigo == "1301") return "1104 (débitos) menos 1206 (créditos), quando positivo,";
  if (codigo == "1303") return "1301 (saldo devedor) menos 1302 (deduções), quando positivo,";
  if (codigo == "1304")
    return "1302 (deduções) menos a diferença entre 1104 (débitos) e 1206 (créditos), quando "
           "positivo,";
  return "a conta das linhas de que ela se compõe";
}

std::string Plural(long long count, const char* one, const char* many) {
  // Only 1 takes the singular; 0 takes the plural.
  return fmt::format("{} {}", count, count == 1 ? one : many);
}

std::string Sheets(const std::string& book1, const std::string& sheet1, const std::string& book2,
                   const std::string& sheet2) {
  // Within one book the sheets read as a range, "livro 3, folhas 10 a 25"; across two books each
  // sheet is named with its own book.
  if (book1 == book2) return fmt::format("livro {}, folhas {} a {}", book1, sheet1, sheet2);
  return fmt::format("livro {}, folha {}, a livro {}, folha {}", book1, sheet1, book2, sheet2);
}

// Words the bounds in Details 0 and 1, either of which may be missing. The leading space belongs
// to the result, because the caller appends it straight after a table name and wants nothing there
// when there is no range.
std::string RangeText(const livro::CheckFinding& f) {
  const std::string from = Detail(f, 0);
  const std::string to = Detail(f, 1);
  if (!from.empty() && !to.empty()) return fmt::format(" de {} a {}", from, to);
  if (!from.empty()) return " a partir de " + from;
  if (!to.empty()) return " até " + to;
  return {};
}

long long CountOf(const livro::CheckFinding& f, std::size_t i) {
  const std::string text = Detail(f, i);
  // from_chars leaves this 0 untouched when the detail is missing, not a number or too large.
  long long count = 0;
  std::from_chars(text.data(), text.data() + text.size(), count);
  return count;
}

}  // namespace

std::string DescribeFinding(const livro::CheckFinding& f) {
  const std::string at = Where(f);
  // Built for all kinds, though some sentences leave it out; ValueText copes with a finding that
  // has no value.
  const std::string value = f.Column + " " + ValueText(f);
  // With no default label, a compiler that checks enum switches can point out a kind added without
  // a sentence.
  switch (f.Kind) {
    case livro::CheckKind::MissingTable:
      return fmt::format("{}a tabela não existe no banco de dados; ela é criada {}.", at,
                         kSchemaScript);
    case livro::CheckKind::TableNotReadable:
      return fmt::format(
          "{}sem permissão de leitura na tabela {} para o usuário desta conexão; o administrador "
          "do banco de dados deve conceder SELECT nela.",
          at, f.Table);
    case livro::CheckKind::MissingColumn:
      return fmt::format("{}a coluna {} não existe; ela é criada {}.", at, f.Column, kSchemaScript);
    // The two state findings concern the --state option rather than a row, so they start with the
    // option in place of the table and key.
    case livro::CheckKind::StateNotRegistered:
      return fmt::format("--state {}: não é a sigla de um estado cadastrado em ESTADO.",
                         ValueText(f));
    case livro::CheckKind::StateWithoutRegimeTable:
      return fmt::format(
          "--state \"{}\": não existe no banco de dados a tabela de regime {} do estado; o "
          "esquema cria só a do RS (OPCAOICMSRS).",
          f.Value.value_or(""), f.Table);
    case livro::CheckKind::InvalidDate:
      return fmt::format("{}{} não é uma data aaaa-mm-dd.", at, value);
    case livro::CheckKind::AmountNotNumber:
      return fmt::format("{}{} não é um número.", at, value);
    case livro::CheckKind::AmountOutOfRange:
      return fmt::format(
          "{}{} está fora do que o livro imprime (até 999.999.999.999,99, com ou sem sinal).", at,
          value);
    case livro::CheckKind::CodeNotInteger:
      return fmt::format("{}{} não é um número inteiro.", at, value);
    case livro::CheckKind::InvalidOrigin:
      return fmt::format("{}{} não é 'A' (entrada) nem 'B' (saída).", at, value);
    case livro::CheckKind::InvalidCfop:
      return fmt::format("{}{} não tem 4 nem 7 dígitos.", at, value);
    // Reads the company from Key 0 and the establishment from Key 1; the size test leaves both
    // blank when the key is shorter.
    case livro::CheckKind::EntryWithoutEstablishment:
      return fmt::format("{}o estabelecimento {}:{} não existe em ESTAB.", at,
                         f.Key.size() > 1 ? f.Key[0].Value : "",
                         f.Key.size() > 1 ? f.Key[1].Value : "");
    // The value is the end date, and Details 0 holds the start date it is compared with.
    case livro::CheckKind::PeriodEndsBeforeStart:
      return fmt::format("{}{} é anterior a DATAINICIAL \"{}\".", at, value, Detail(f, 0));
    case livro::CheckKind::PeriodsOverlap:
      return fmt::format("{}o período sobrepõe o período de {} a {} do mesmo tipo de imposto.", at,
                         Detail(f, 0), Detail(f, 1));
    case livro::CheckKind::FirstSheetAfterLast:
      return fmt::format("{}{} é maior que FOLHAFINAL {}.", at, value, Detail(f, 0));
    case livro::CheckKind::LastSheetBelowOne:
      return fmt::format("{}{} é menor que 1.", at, value);
    case livro::CheckKind::EmptySheetCaption:
      return fmt::format("{}TEXTOFOLHA, o texto antes do número da folha, está vazio.", at);
    // Takes nine details: 0 to 3 are first book, first sheet, last book and last sheet of the
    // stored numbering, 4 names the other period, and 5 to 8 repeat the first four for that
    // period.
    case livro::CheckKind::NumberingOverlap:
      return fmt::format("{}a numeração guardada ({}) usa folhas do período de {} ({}).", at,
                         Sheets(Detail(f, 0), Detail(f, 1), Detail(f, 2), Detail(f, 3)),
                         Detail(f, 4),
                         Sheets(Detail(f, 5), Detail(f, 6), Detail(f, 7), Detail(f, 8)));
    // Details 0 carries the number of entries that use the code, as text.
    case livro::CheckKind::CfopWithoutDescription:
      return fmt::format(
          "{}não há descrição para o código, usado em {}; suas linhas sairão sem descrição.", at,
          Plural(CountOf(f, 0), "lançamento", "lançamentos"));
    case livro::CheckKind::StateWithoutName:
      return fmt::format(
          "{}não há o nome do estado, usado em {} de LCTOFIS; seu título sairá sem nome.", at,
          Plural(CountOf(f, 0), "lançamento", "lançamentos"));
    case livro::CheckKind::EstablishmentWithoutRegime:
      return fmt::format(
          "{}não há linha de regime de apuração em {} que conte (APURAICMS '1'); seus períodos "
          "não serão impressos.",
          at, Detail(f, 0));
    case livro::CheckKind::EstablishmentWithoutPeriod:
      return fmt::format("{}não há período de apuração do ICMS em PERIODOAPURADOFIS{}.", at,
                         RangeText(f));
    case livro::CheckKind::PeriodWithoutSummary:
      return fmt::format(
          "{}o período (até {}) não tem linhas em APURACAOICMS; o resumo de valores sairá "
          "vazio.",
          at, Detail(f, 0));
    // Value is the summary line and Details 0 the sum of the entries. Money receives the optional
    // itself, not Detail's empty string, so an absent sum prints as 0,00 instead of as a blank.
    case livro::CheckKind::ExitsDebitDiffers:
      return fmt::format(
          "{}a linha 1101 (saídas com débito do imposto) tem {}, mas o ICMS das saídas do "
          "período soma {}.",
          at, Money(f.Value), Money(f.Details.empty() ? std::nullopt : f.Details[0]));
    case livro::CheckKind::EntriesCreditDiffers:
      return fmt::format(
          "{}a linha 1201 (entradas com crédito do imposto) tem {}, mas o ICMS das entradas do "
          "período soma {}.",
          at, Money(f.Value), Money(f.Details.empty() ? std::nullopt : f.Details[0]));
    case livro::CheckKind::OwnIcmsToCollectDiffers:
      if (f.Details.size() > 1 && f.Details[1])
        return fmt::format(
            "{}o ICMS próprio a recolher soma {}, mas as linhas 1303 (imposto a recolher) e 1305 "
            "(débitos especiais, {}) de APURACAOICMS somam {}.",
            at, Money(f.Value), Money(f.Details[1]), Money(f.Details[0]));
      return fmt::format(
          "{}o ICMS próprio a recolher soma {}, mas a linha 1303 de APURACAOICMS (imposto a "
          "recolher) tem {}.",
          at, Money(f.Value), Money(f.Details.empty() ? std::nullopt : f.Details[0]));
    // The last part of the key must be the code of the summary line, since it selects the formula
    // that is quoted.
    case livro::CheckKind::SummaryArithmeticDiffers:
      return fmt::format("{}a linha tem {}, mas {} dá {}.", at, Money(f.Value),
                         BalanceFormula(f.Key.empty() ? std::string() : f.Key.back().Value),
                         Money(f.Details.empty() ? std::nullopt : f.Details[0]));
    // Details 0 is the origin of the entry; anything other than "A" gets the wording for 'B'.
    case livro::CheckKind::CfopAgainstOrigin:
      return Detail(f, 0) == "A"
                 ? fmt::format("{}{} é um CFOP de saída, mas ORIGEM 'A' o lança como entrada.", at,
                               value)
                 : fmt::format("{}{} é um CFOP de entrada, mas ORIGEM 'B' o lança como saída.", at,
                               value);
    case livro::CheckKind::NameMissing:
      return fmt::format("{}{} está vazio; o livro e os termos sairão sem esse nome.", at,
                         f.Column);
    // The value is escaped here as well, so that a character reversing the text direction cannot
    // garble the message that reports it.
    case livro::CheckKind::InvisibleCharacter:
      return fmt::format(
          "{}{} {} tem caracteres invisíveis ou de controle (como um que inverte o sentido do "
          "texto); o livro os imprime à vista, na forma <U+202E>.",
          at, f.Column, EscapeInvisibleControls(ValueText(f)));
    // Details 0 is the start of the first period concerned and Details 1 how many there are. With
    // 1 the sentence reads "1 período do intervalo, que começa em"; with 3, "3 períodos do
    // intervalo, o primeiro começando em".
    case livro::CheckKind::ActivityEndedBeforePeriod: {
      const long long periods = CountOf(f, 1);
      return fmt::format("{}{} é anterior a {} do intervalo, {} {}.", at, value,
                         Plural(periods, "período", "períodos"),
                         periods == 1 ? "que começa em" : "o primeiro começando em", Detail(f, 0));
    }
  }
  // Reached only by a kind without a case above; it still names the place and the column.
  return at + f.Column;
}

std::vector<std::string> DescribeReport(const livro::CheckReport& report) {
  std::vector<std::string> lines;
  for (const livro::CheckGroup& group : report.Groups) {
    // One severity serves the whole group, because it follows from the kind.
    const char* severity = SeverityOf(group.Kind) == livro::CheckSeverity::Error ? "erro" : "aviso";
    for (const livro::CheckFinding& finding : group.Listed) {
      lines.push_back(fmt::format("{}: {}", severity, DescribeFinding(finding)));
    }
    // Total counts all findings of the kind and Listed holds those kept in full: a total of 130
    // with 100 listed adds "… e mais 30." The cast keeps the subtraction signed.
    const long long rest = group.Total - static_cast<long long>(group.Listed.size());
    if (rest > 0) lines.push_back(fmt::format("{}: … e mais {}.", severity, rest));
  }
  return lines;
}

std::string DescribeCounts(const livro::CheckReport& report) {
  const long long errors = report.Count(livro::CheckSeverity::Error);
  const long long warnings = report.Count(livro::CheckSeverity::Warning);
  // Zero has its own wording, so Plural is never called with it here: 2 errors and no warnings
  // read "2 erros, nenhum aviso".
  const std::string errorText = errors == 0 ? "nenhum erro" : Plural(errors, "erro", "erros");
  const std::string warningText =
      warnings == 0 ? "nenhum aviso" : Plural(warnings, "aviso", "avisos");
  return errorText + ", " + warningText;
}

// BookDataCollector: trace lines parsed as they are written, rows built from the sections of the
// movement (CFOP lines and totals) and of the summary.
#include "app/book_data.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <streambuf>

namespace {

// Sections of the book's layouts that carry figures.
constexpr int kHeaderSection = 1;
constexpr int kCfopSection = 10;
constexpr int kCollectSection = 12;
// Its text names the group of the summary and collection rows that follow.
constexpr int kSummaryTitleSection = 13;
constexpr int kSummarySection = 14;
// Stands in the CFOP code's place on a total line.
constexpr const char* kTotalCode = "***";

// Positions in Row::Fields. The order must match BookDataColumns(), because Csv writes names and
// values by position alone; kColumns, kept last, is the number of fields.
enum Column {
  kTipo,
  kEstabelecimento,
  kInscricaoEstadual,
  kInscricaoFederal,
  kPeriodoInicial,
  kPeriodoFinal,
  kGrupo,
  kCfop,
  kDescricao,
  kContaContabil,
  kValorContabil,
  kBaseCalculo,
  kImposto,
  kIsentas,
  kOutras,
  kValor,
  kValorSt,
  kColumns
};

// "15.500,00" as "15500.00"; a text that is not an amount as it is.
std::string Amount(const std::string& printed) {
  std::string out;
  for (const char c : printed) {
    // Points separate thousands and are dropped, and the comma becomes the decimal point, so
    // "1.234,56" gives "1234.56" and an amount needs no quotes in the CSV.
    if (c == '.') continue;
    out += c == ',' ? '.' : c;
  }
  return out;
}

// Looks at the first character alone, enough to tell a figure from a heading: "15,00" and "-3,00"
// pass, while "", "-" and "Valor" do not.
bool IsAmount(const std::string& printed) {
  if (printed.empty()) return false;
  const char c = printed[0];
  return (c >= '0' && c <= '9') || (c == '-' && printed.size() > 1);
}

// "31/01/2020" as "2020-01-31".
std::string IsoDate(const std::string& date) {
  // Checks the length and the slashes, not the digits; text of another shape comes back unchanged.
  if (date.size() != 10 || date[2] != '/' || date[5] != '/') return date;
  return date.substr(6, 4) + "-" + date.substr(3, 2) + "-" + date.substr(0, 2);
}

// Cuts a printed label off its value: "IE: 123" gives "123". The cut is at the first ": ", and
// text without one is returned whole.
std::string AfterColon(const std::string& text) {
  const std::size_t colon = text.find(": ");
  return colon == std::string::npos ? text : text.substr(colon + 2);
}

// Quotes a field when a comma, a quote or a line break in it would upset the CSV, doubling the
// inner quotes: a "b", c is written as "a ""b"", c".
void AppendField(std::string& out, const std::string& field) {
  if (field.find_first_of(",\"\r\n") == std::string::npos) {
    out += field;
    return;
  }
  out += '"';
  for (const char c : field) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

// A missing parameter and one that is not a string both give "", so a caller that must tell absent
// from empty has to ask contains(), as Header does.
std::string Text(const nlohmann::json& params, const char* name) {
  const auto found = params.find(name);
  return found != params.end() && found->is_string() ? found->get<std::string>() : std::string();
}

}  // namespace

// Built once, on the first call, so the reference stays valid for later callers.
const std::vector<std::string>& BookDataColumns() {
  static const std::vector<std::string> columns = {"tipo",
                                                   "estabelecimento",
                                                   "inscricao_estadual",
                                                   "inscricao_federal",
                                                   "periodo_inicial",
                                                   "periodo_final",
                                                   "grupo",
                                                   "cfop",
                                                   "descricao",
                                                   "conta_contabil",
                                                   "valor_contabil",
                                                   "base_calculo",
                                                   "imposto",
                                                   "isentas",
                                                   "outras",
                                                   "valor",
                                                   "valor_st"};
  return columns;
}

// Cuts the written bytes into lines and parses each line in Take when its newline arrives.
// Finished rows wait in `rows` until Csv collects them. No put area is set up, so output arrives
// through overflow or xsputn and nothing is held back from `next_`.
class BookDataCollector::Buffer final : public std::streambuf {
 public:
  explicit Buffer(std::ostream* next) : next_(next) {}

  std::vector<Row> rows;

 protected:
  int_type overflow(int_type c) override {
    // An eof argument carries no character; not_eof reports success, where returning eof would
    // mark the stream as failed.
    if (c == traits_type::eof()) return traits_type::not_eof(c);
    const char ch = traits_type::to_char_type(c);
    xsputn(&ch, 1);
    return c;
  }

  // Writes may split a line anywhere: the unfinished part waits in line_ for the next call, and
  // one call may also complete several lines.
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    if (next_ != nullptr) next_->write(s, n);
    for (std::streamsize i = 0; i < n; ++i) {
      if (s[i] == '\n') {
        Take(line_);
        line_.clear();
      } else {
        line_ += s[i];
      }
    }
    return n;
  }

  // A flush concerns the forwarded stream; an unfinished line stays in line_ until its newline
  // comes.
  int sync() override {
    if (next_ != nullptr) next_->flush();
    return 0;
  }

 private:
  void Take(const std::string& line) {
    // Parsing without exceptions turns a malformed line into a value that is not an object, so the
    // test below drops it instead of breaking the report's output.
    const nlohmann::json record = nlohmann::json::parse(line, nullptr, false);
    if (!record.is_object() || record.value("report", "") != "main") return;
    const int pass = record.value("pass", 0);
    if (pass > pass_) {
      // A later pass prints the book again: only its rows count.
      pass_ = pass;
      rows.clear();
      // The open row belongs to the earlier pass too; kept, it would be flushed among the new
      // pass's rows.
      pending_.reset();
    }
    const int section = record.value("section", 0);
    const int page = record.value("page", 0);
    const nlohmann::json& params = record["params"];
    if (!params.is_object()) return;
    // A CFOP row may still be waiting for continuation lines. A record of another section ends it,
    // and flushing before the switch puts it ahead of the row that record adds.
    if (section != kCfopSection) Flush();
    switch (section) {
      case kHeaderSection:
        Header(params);
        break;
      case kCfopSection:
        Cfop(page, params);
        break;
      case kSummaryTitleSection:
        group_ = Text(params, "pTipoResumo");
        break;
      case kSummarySection: {
        Row row = Start(page, "resumo", group_);
        row.Fields[kDescricao] = Text(params, "pTexto");
        row.Fields[kValor] = Amount(Text(params, "pValor"));
        rows.push_back(std::move(row));
        break;
      }
      case kCollectSection: {
        const std::string own = Text(params, "pValor1");
        if (!IsAmount(own)) break;  // the table's header
        Row row = Start(page, "recolher", group_);
        row.Fields[kDescricao] = Text(params, "pTexto");
        row.Fields[kValor] = Amount(own);
        row.Fields[kValorSt] = Amount(Text(params, "pValor2"));
        rows.push_back(std::move(row));
        break;
      }
      default:
        break;
    }
  }

  // A value changes when the record carries its parameter, so a header spread over several records
  // fills in piece by piece. Rows started later copy what is held then.
  void Header(const nlohmann::json& params) {
    if (params.contains("pNomeEstab")) establishment_ = Text(params, "pNomeEstab");
    if (params.contains("pInscrEstad")) stateId_ = AfterColon(Text(params, "pInscrEstad"));
    if (params.contains("pInscrFed")) federalId_ = Text(params, "pInscrFed");
    if (params.contains("pDataPeriodoIni")) from_ = IsoDate(Text(params, "pDataPeriodoIni"));
    if (params.contains("pDataPeriodoFim")) to_ = IsoDate(Text(params, "pDataPeriodoFim"));
    const std::string movement = Text(params, "pTipoMovimento");
    // rfind from position 0 tests the beginning of the text. With neither prefix, or no movement
    // at all, the previous origin stays.
    if (movement.rfind("E N T", 0) == 0) {
      origin_ = "entradas";
    } else if (movement.rfind("S A", 0) == 0) {
      origin_ = "saídas";
    }
  }

  // Gives the row all its columns, empty at first, so those the caller leaves alone come out as
  // empty cells. The header values are copied, and a later header does not change rows already
  // started.
  Row Start(int page, const char* kind, const std::string& group) const {
    Row row;
    row.Page = page;
    row.Fields.resize(kColumns);
    row.Fields[kTipo] = kind;
    row.Fields[kEstabelecimento] = establishment_;
    row.Fields[kInscricaoEstadual] = stateId_;
    row.Fields[kInscricaoFederal] = federalId_;
    row.Fields[kPeriodoInicial] = from_;
    row.Fields[kPeriodoFinal] = to_;
    row.Fields[kGrupo] = group;
    return row;
  }

  static void Values(Row& row, const nlohmann::json& params) {
    // No accounting value means the line carries no figures: a description that goes on over
    // several lines must not blank the row's amounts.
    if (Text(params, "pValorContabil").empty()) return;
    row.Fields[kValorContabil] = Amount(Text(params, "pValorContabil"));
    row.Fields[kBaseCalculo] = Amount(Text(params, "pBaseCalculo"));
    row.Fields[kImposto] = Amount(Text(params, "pValorImposto"));
    row.Fields[kIsentas] = Amount(Text(params, "pIsentas"));
    row.Fields[kOutras] = Amount(Text(params, "pOutras"));
  }

  // A CFOP's line (its description may go on over the lines after it, its values on the last).
  void Cfop(int page, const nlohmann::json& params) {
    const std::string code = Text(params, "pCodigoCFOP");
    const std::string description = Text(params, "pDescrCFOP");
    if (code.empty()) {
      // Nothing is open to continue, as after a total line, which is closed at once.
      if (!pending_) return;
      if (!description.empty()) pending_->Fields[kDescricao] += " " + description;
      Values(*pending_, params);
      // A line with neither code nor description carries the values alone and closes the row. One
      // with a description leaves it open, since more text may follow.
      if (description.empty()) Flush();
      return;
    }
    // A new code ends the previous CFOP's row, whose last line could not be known until now.
    Flush();
    pending_ = std::make_unique<Row>(Start(page, code == kTotalCode ? "total" : "cfop", origin_));
    if (code != kTotalCode) pending_->Fields[kCfop] = code;
    pending_->Fields[kDescricao] = description;
    pending_->Fields[kContaContabil] = Text(params, "pContaCtb");
    Values(*pending_, params);
    // A total takes no continuation lines.
    if (code == kTotalCode) Flush();
  }

  void Flush() {
    if (!pending_) return;
    rows.push_back(std::move(*pending_));
    pending_.reset();
  }

  std::ostream* next_;
  // Bytes received since the last newline.
  std::string line_;
  // The highest pass seen so far; a record without a pass counts as 0.
  int pass_ = 0;
  // The CFOP or total row still being put together, null when there is none.
  std::unique_ptr<Row> pending_;
  // State taken from the latest headers and summary title, copied into each row by Start.
  std::string establishment_, stateId_, federalId_, from_, to_, origin_, group_;

  friend class BookDataCollector;
};

// The base is built before buffer_ exists, so it starts with a null buffer, which sets badbit;
// rdbuf() then installs the real one and clears that state.
BookDataCollector::BookDataCollector(std::ostream* next)
    : std::ostream(nullptr), buffer_(std::make_unique<Buffer>(next)) {
  rdbuf(buffer_.get());
}

BookDataCollector::~BookDataCollector() = default;

std::string BookDataCollector::Csv(int firstPage, int lastPage) {
  // The last CFOP row may still be open, as no later record has closed it.
  buffer_->Flush();
  std::string csv;
  for (std::size_t i = 0; i < BookDataColumns().size(); ++i) {
    if (i > 0) csv += ',';
    csv += BookDataColumns()[i];
  }
  csv += "\r\n";
  std::vector<Row>& rows = buffer_->rows;
  for (const Row& row : rows) {
    if (row.Page < firstPage || row.Page > lastPage) continue;
    for (std::size_t i = 0; i < row.Fields.size(); ++i) {
      if (i > 0) csv += ',';
      AppendField(csv, row.Fields[i]);
    }
    csv += "\r\n";
  }
  // Rows before `firstPage` go as well, so ranges must be asked for in ascending order: after
  // Csv(11, 20) the rows of pages 1 to 10 are gone, while those from 21 on remain.
  rows.erase(std::remove_if(rows.begin(), rows.end(),
                            [&](const Row& row) { return row.Page <= lastPage; }),
             rows.end());
  return csv;
}

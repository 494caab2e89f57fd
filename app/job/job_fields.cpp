// The rows of the job's field table, one helper per kind of field.
#include "app/job/job_fields.h"

#include <utility>

#include "app/app_error.h"
#include "app/cli_checks.h"
#include "host/base/exception.h"

namespace livro {

namespace {

using nlohmann::json;

// Builds one table with a row for each field of the print job and makes the conversions by walking
// it. A row's function pointers move its field between the command line, the job, the job's JSON
// and the web page's choices. Command line and page values land in PrintOptions as drafts, while
// JSON is read straight into PrintJob. Templates make the rows of the common kinds;
// establishments, parameters, layout, output and encoding have their own functions. Rows the page
// does not offer may leave the two choice functions null, so OnWebPage must be tested before
// calling them.
constexpr const char* kNotAFlag = "valor inválido (sim ou não)";
constexpr const char* kNotAText = "valor inválido (texto)";
constexpr const char* kNotAList = "valor inválido (lista)";
constexpr const char* kNotATextList = "valor inválido (lista de textos)";

// These two words go into the arguments, the JSON and the page's choices. LayoutByName here and
// ChooseLayout in print_job.cpp read them back, so the three must change together.
const char* LayoutName(LayoutMode mode) {
  return mode == LayoutMode::Text ? "text" : "graphic";
}

// Reads the name from a job's JSON, so an unknown one raises a plain Exception about the job,
// where ChooseLayout raises a UsageError about --layout.
LayoutMode LayoutByName(const std::string& name) {
  if (name == "graphic") return LayoutMode::Graphic;
  if (name == "text") return LayoutMode::Text;
  throw Exception("Layout desconhecido no trabalho de impressão: '" + name + "'");
}

// Accepts the text DateToISO wrote. A member that is not a string makes get raise a json
// exception, which JobFromJson translates; a string that is no date raises the Exception below.
TDateTime DateFromJson(const json& value) {
  TDateTime date = 0;
  if (!TryISOToDate(value.get<std::string>(), date)) {
    throw Exception("Data inválida no trabalho de impressão: '" + value.get<std::string>() + "'");
  }
  return date;
}

// An optional text of the page: absent, null or blank is none.
std::optional<std::string> Blank(std::string text) {
  // Tests for blanks but does not trim: " 12 " is returned with its spaces, while "" and a text of
  // spaces and tabs give none.
  if (text.find_first_not_of(" \t") == std::string::npos) return std::nullopt;
  return text;
}

// CLI11 keeps a reference to `to`, so the options object must outlive the parsing. The option is
// returned so that a row can chain check() or required() to it. `to` may be a text, a number, an
// optional or a list; a list makes the option repeatable.
CLI::Option* AddValue(CLI::App& command, const JobField& f, auto& to) {
  CLI::Option* option = command.add_option(f.Names, to, f.Help);
  if (f.TypeName != nullptr) option->type_name(f.TypeName);
  return option;
}

// --- flags: bool in the options, bool in the job.
template <bool PrintOptions::*Draft, bool PrintJob::*Job>
JobField Flag(const char* key, const char* option, const char* names, const char* help, bool web) {
  // The member pointers are template arguments because a lambda with captures cannot be converted
  // to the plain function pointer a row stores. Key, option name and help reach the lambdas at
  // call time through `f`.
  JobField row{key, option, names, help, nullptr, web};
  row.AddOption = [](CLI::App& c, PrintOptions& o, const JobField& f) {
    c.add_flag(f.Names, o.*Draft, f.Help);
  };
  row.ToArgs = [](const PrintJob& j, std::vector<std::string>& args, const JobField& f) {
    // A flag has no value on the command line: true gives the bare option and false gives no
    // argument.
    if (j.*Job) args.emplace_back(f.Option);
  };
  row.ToJson = [](const PrintJob& j, json& out, const JobField& f) { out[f.Key] = j.*Job; };
  row.FromJson = [](const json& in, PrintJob& j, const JobField& f) {
    // at() raises when the member is missing and get<bool> when it is not a boolean, so 1 or
    // "true" is refused and not converted.
    j.*Job = in.at(f.Key).get<bool>();
  };
  row.FromChoice = [](const json& v, PrintOptions& o) -> std::string {
    // The type is tested before get so that a wrong value gives a message for the page's field
    // instead of an exception, and the draft keeps its value.
    if (!v.is_boolean()) return kNotAFlag;
    o.*Draft = v.get<bool>();
    return "";
  };
  row.ToChoice = [](const PrintJob& j) -> json { return j.*Job; };
  return row;
}

// --- texts: a text in both.
template <std::string PrintOptions::*Draft, std::string PrintJob::*Job>
JobField Text(const char* key, const char* option, const char* names, const char* help,
              const char* typeName, bool web) {
  JobField row{key, option, names, help, typeName, web};
  row.AddOption = [](CLI::App& c, PrintOptions& o, const JobField& f) { AddValue(c, f, o.*Draft); };
  row.ToArgs = [](const PrintJob& j, std::vector<std::string>& args, const JobField& f) {
    // Option and value are separate elements, so a value with spaces needs no quoting in this
    // list. An empty text is still passed, as an empty element.
    args.insert(args.end(), {f.Option, j.*Job});
  };
  row.ToJson = [](const PrintJob& j, json& out, const JobField& f) { out[f.Key] = j.*Job; };
  row.FromJson = [](const json& in, PrintJob& j, const JobField& f) {
    j.*Job = in.at(f.Key).get<std::string>();
  };
  row.FromChoice = [](const json& v, PrintOptions& o) -> std::string {
    if (!v.is_string()) return kNotAText;
    o.*Draft = v.get<std::string>();
    return "";
  };
  row.ToChoice = [](const PrintJob& j) -> json { return j.*Job; };
  return row;
}

// --- optional texts (files, the accountant's code): absent or a text in both.
template <std::optional<std::string> PrintOptions::*Draft,
          std::optional<std::string> PrintJob::*Job>
JobField OptionalText(const char* key, const char* option, const char* names, const char* help,
                      const char* typeName, bool web) {
  // Absent has a different form in each direction: no argument at all, null in the JSON and an
  // empty text on the page.
  JobField row{key, option, names, help, typeName, web};
  row.AddOption = [](CLI::App& c, PrintOptions& o, const JobField& f) { AddValue(c, f, o.*Draft); };
  row.ToArgs = [](const PrintJob& j, std::vector<std::string>& args, const JobField& f) {
    if (j.*Job) args.insert(args.end(), {f.Option, *(j.*Job)});
  };
  row.ToJson = [](const PrintJob& j, json& out, const JobField& f) {
    // Absent is written as null and not left out, because FromJson uses at(), which raises on a
    // missing member.
    out[f.Key] = j.*Job ? json(*(j.*Job)) : json();
  };
  row.FromJson = [](const json& in, PrintJob& j, const JobField& f) {
    const json& v = in.at(f.Key);
    j.*Job = v.is_null() ? std::nullopt : std::optional<std::string>(v.get<std::string>());
  };
  row.FromChoice = [](const json& v, PrintOptions& o) -> std::string {
    if (!v.is_string()) return kNotAText;
    // A page field that was emptied arrives as "" and must count as not given; stored as it came,
    // it would be a present but empty text.
    o.*Draft = Blank(v.get<std::string>());
    return "";
  };
  // Gives "" for absent, which FromChoice turns back into absent through Blank, so a job's choices
  // can be read again.
  row.ToChoice = [](const PrintJob& j) -> json { return j.*Job ? json(*(j.*Job)) : json(""); };
  return row;
}

// --- whole numbers in a range.
template <int PrintOptions::*Draft, int PrintJob::*Job, int Min, int Max>
JobField Number(const char* key, const char* option, const char* names, const char* help,
                const char* typeName) {
  // The row is fixed as not on the page, which is why it sets neither FromChoice nor ToChoice.
  // Offering a number there needs both functions first, or ReadJobChoices would call a null
  // pointer.
  JobField row{key, option, names, help, typeName, false};
  row.AddOption = [](CLI::App& c, PrintOptions& o, const JobField& f) {
    // Min and Max are used here alone, so the range holds for the command line; FromJson takes the
    // number as it stands.
    AddValue(c, f, o.*Draft)->check(WholeNumberFrom(Min, Max));
  };
  row.ToArgs = [](const PrintJob& j, std::vector<std::string>& args, const JobField& f) {
    args.insert(args.end(), {f.Option, std::to_string(j.*Job)});
  };
  row.ToJson = [](const PrintJob& j, json& out, const JobField& f) { out[f.Key] = j.*Job; };
  row.FromJson = [](const json& in, PrintJob& j, const JobField& f) {
    j.*Job = in.at(f.Key).get<int>();
  };
  return row;
}

// --- dates: dd/mm/yyyy or yyyy-mm-dd as given, a date in the job.
template <std::string PrintOptions::*Draft, TDateTime PrintJob::*Job>
JobField Date(const char* key, const char* option, const char* help) {
  // The same text serves as Option and as Names, since dates have no short form. ToArgs needs the
  // single name, and CLI11 the list of names.
  JobField row{key, option, option, help, "DATA", true};
  row.AddOption = [](CLI::App& c, PrintOptions& o, const JobField& f) {
    // required() makes the parser refuse a command line without this date. That covers the command
    // line only, as the page's draft does not pass through CLI11.
    AddValue(c, f, o.*Draft)->required();
  };
  row.ToArgs = [](const PrintJob& j, std::vector<std::string>& args, const JobField& f) {
    args.insert(args.end(), {f.Option, DateToStr(j.*Job)});
  };
  row.ToJson = [](const PrintJob& j, json& out, const JobField& f) {
    // The JSON carries the ISO form because DateFromJson reads no other, whereas the arguments and
    // the page's choices use DateToStr.
    out[f.Key] = DateToISO(j.*Job);
  };
  row.FromJson = [](const json& in, PrintJob& j, const JobField& f) {
    j.*Job = DateFromJson(in.at(f.Key));
  };
  row.FromChoice = [](const json& v, PrintOptions& o) -> std::string {
    if (!v.is_string()) return kNotAText;
    // The text is kept even when blank, unlike in OptionalDate: this date is mandatory, and
    // ValidatePrintJob parses it whatever it holds.
    o.*Draft = v.get<std::string>();
    return "";
  };
  row.ToChoice = [](const PrintJob& j) -> json { return DateToStr(j.*Job); };
  return row;
}

// The optional counterpart of Date: the option is not required, null in the JSON means no date,
// and a blank page field clears the draft.
template <std::optional<std::string> PrintOptions::*Draft, std::optional<TDateTime> PrintJob::*Job>
JobField OptionalDate(const char* key, const char* option, const char* help) {
  JobField row{key, option, option, help, "DATA", true};
  row.AddOption = [](CLI::App& c, PrintOptions& o, const JobField& f) { AddValue(c, f, o.*Draft); };
  row.ToArgs = [](const PrintJob& j, std::vector<std::string>& args, const JobField& f) {
    if (j.*Job) args.insert(args.end(), {f.Option, DateToStr(*(j.*Job))});
  };
  row.ToJson = [](const PrintJob& j, json& out, const JobField& f) {
    out[f.Key] = j.*Job ? json(DateToISO(*(j.*Job))) : json();
  };
  row.FromJson = [](const json& in, PrintJob& j, const JobField& f) {
    const json& v = in.at(f.Key);
    // Null must be tested first, because DateFromJson asks for a string and would raise on it.
    j.*Job = v.is_null() ? std::nullopt : std::optional<TDateTime>(DateFromJson(v));
  };
  row.FromChoice = [](const json& v, PrintOptions& o) -> std::string {
    if (!v.is_string()) return kNotAText;
    // The date itself is not checked here; ValidatePrintJob parses a text that is left, and an
    // absent one it skips.
    o.*Draft = Blank(v.get<std::string>());
    return "";
  };
  row.ToChoice = [](const PrintJob& j) -> json {
    return j.*Job ? json(DateToStr(*(j.*Job))) : json("");
  };
  return row;
}

// A list field: the options hold "EMP:EST" texts, the job holds pairs of numbers. Texts become
// pairs in ValidatePrintJob, and KeyText turns pairs into texts again.
JobField Establishments() {
  JobField row{"establishments",
               "--establishment",
               "--establishment",
               "estabelecimento a imprimir, códigos da empresa e do estabelecimento (repetível; "
               "padrão: todos)",
               "EMP:EST",
               true};
  row.AddOption = [](CLI::App& c, PrintOptions& o, const JobField& f) {
    AddValue(c, f, o.establishments);
  };
  row.ToArgs = [](const PrintJob& j, std::vector<std::string>& args, const JobField& f) {
    for (const EstablishmentKey& key : j.Establishments) {
      // The option is repeated for each key: company 1, establishment 2 and then 3 give
      // --establishment 1:2 --establishment 1:3. An empty list adds nothing.
      args.insert(args.end(), {f.Option, PrintJob::KeyText(key)});
    }
  };
  row.ToJson = [](const PrintJob& j, json& out, const JobField& f) {
    json keys = json::array();
    for (const EstablishmentKey& key : j.Establishments) {
      // The braces make a JSON array of two numbers, so company 1 and establishment 2 are stored
      // as [1,2]. FromJson relies on that order.
      keys.push_back({key.Company, key.Establishment});
    }
    out[f.Key] = std::move(keys);
  };
  row.FromJson = [](const json& in, PrintJob& j, const JobField& f) {
    // Cleared first so that the list read replaces what the job held. An empty array is valid and
    // leaves the list empty.
    j.Establishments.clear();
    for (const json& key : in.at(f.Key)) {
      j.Establishments.push_back({key.at(0).get<int>(), key.at(1).get<int>()});
    }
  };
  row.FromChoice = [](const json& v, PrintOptions& o) -> std::string {
    if (!v.is_array()) return kNotAList;
    // Collected apart so that one bad item leaves the options untouched: ["1:2", 3] returns the
    // message and adds nothing, not even 1:2.
    std::vector<std::string> codes;
    for (const json& item : v) {
      if (!item.is_string()) return kNotATextList;
      codes.push_back(item.get<std::string>());
    }
    // Appends to establishments already in the options and does not replace them. The form of each
    // code is checked later, by ParseEstablishmentChoice.
    o.establishments.insert(o.establishments.end(), codes.begin(), codes.end());
    return "";
  };
  row.ToChoice = [](const PrintJob& j) -> json {
    json codes = json::array();
    for (const EstablishmentKey& key : j.Establishments) codes.push_back(PrintJob::KeyText(key));
    return codes;
  };
  return row;
}

// Another list field, not offered on the page and so without choice functions. Order and repeated
// names survive each conversion, because a list is used throughout and not a map.
JobField Params() {
  JobField row{
      "params",     "--param",
      "--param",    "qualquer parâmetro do relatório, como texto (repetível; lista abaixo)",
      "NOME=VALOR", false};
  row.AddOption = [](CLI::App& c, PrintOptions& o, const JobField& f) { AddValue(c, f, o.params); };
  row.ToArgs = [](const PrintJob& j, std::vector<std::string>& args, const JobField& f) {
    for (const ParamAssignment& p : j.Params) {
      // Joined again in the form ParseParams splits. That split is at the first '=', so a value
      // may itself contain '='.
      args.insert(args.end(), {f.Option, p.Name + "=" + p.Value});
    }
  };
  row.ToJson = [](const PrintJob& j, json& out, const JobField& f) {
    json params = json::array();
    // Two strings in braces pushed into a JSON array give a nested array, ["NOME","VALOR"], and
    // not an object member. FromJson reads them by position.
    for (const ParamAssignment& p : j.Params) params.push_back({p.Name, p.Value});
    out[f.Key] = std::move(params);
  };
  row.FromJson = [](const json& in, PrintJob& j, const JobField& f) {
    j.Params.clear();
    for (const json& p : in.at(f.Key)) {
      j.Params.push_back({p.at(0).get<std::string>(), p.at(1).get<std::string>()});
    }
  };
  return row;
}

// In the options the layout is an optional text, as it may follow from the output's extension; in
// the job it is settled, so arguments, JSON and choices state it.
JobField Layout() {
  JobField row{"layout", "--layout", "--layout", "graphic ou text (padrão: pela extensão da saída)",
               "LAYOUT", true};
  row.AddOption = [](CLI::App& c, PrintOptions& o, const JobField& f) { AddValue(c, f, o.layout); };
  row.ToArgs = [](const PrintJob& j, std::vector<std::string>& args, const JobField& f) {
    args.insert(args.end(), {f.Option, LayoutName(j.Layout)});
  };
  row.ToJson = [](const PrintJob& j, json& out, const JobField& f) {
    out[f.Key] = LayoutName(j.Layout);
  };
  row.FromJson = [](const json& in, PrintJob& j, const JobField& f) {
    j.Layout = LayoutByName(in.at(f.Key).get<std::string>());
  };
  // The page chooses the layout; the name of its book follows it.
  row.FromChoice = [](const json& v, PrintOptions& o) -> std::string {
    if (!v.is_string()) return kNotAText;
    o.layout = v.get<std::string>();
    // The Output row is not on the page, so the file name has to be set here. The two must agree,
    // since ValidatePrintJob refuses the graphic layout with a .txt output. A name that is neither
    // word gets livro.pdf here and is refused later by ChooseLayout.
    o.output = *o.layout == "text" ? "livro.txt" : "livro.pdf";
    return "";
  };
  row.ToChoice = [](const PrintJob& j) -> json { return LayoutName(j.Layout); };
  return row;
}

// Not on the page, where the Layout row sets the file name instead, so the choice functions stay
// null.
JobField Output() {
  JobField row{
      "output",      "--output",
      "-o,--output", "arquivo de saída: .pdf, .png (um por página) ou .txt (padrão: livro.pdf)",
      "ARQUIVO",     false};
  row.AddOption = [](CLI::App& c, PrintOptions& o, const JobField& f) { AddValue(c, f, o.output); };
  row.ToArgs = [](const PrintJob& j, std::vector<std::string>& args, const JobField& f) {
    args.insert(args.end(), {f.Option, j.Output.Path});
  };
  row.ToJson = [](const PrintJob& j, json& out, const JobField& f) { out[f.Key] = j.Output.Path; };
  row.FromJson = [](const json& in, PrintJob& j, const JobField& f) {
    j.Output.Path = in.at(f.Key).get<std::string>();
    // The kind is not stored in the JSON but derived from the path again, by the function
    // ParseOutput uses, so path and kind cannot disagree.
    j.Output.Kind = OutputKindForPath(j.Output.Path);
  };
  return row;
}

JobField Encoding() {
  JobField row{"encoding",    "--encoding",
               "--encoding",  "página de código da saída .txt: utf-8 (padrão), cp850 ou iso-8859-1",
               "CODIFICAÇÃO", false};
  row.AddOption = [](CLI::App& c, PrintOptions& o, const JobField& f) {
    // The same three names are spelled out in the messages of ChooseEncoding. A new encoding has
    // to be added here too, or the command line refuses it before the job is validated.
    AddValue(c, f, o.encoding)->check(OneOf({"utf-8", "cp850", "iso-8859-1"}));
  };
  row.ToArgs = [](const PrintJob& j, std::vector<std::string>& args, const JobField& f) {
    args.insert(args.end(), {f.Option, TextEncodingName(j.Encoding)});
  };
  row.ToJson = [](const PrintJob& j, json& out, const JobField& f) {
    out[f.Key] = TextEncodingName(j.Encoding);
  };
  row.FromJson = [](const json& in, PrintJob& j, const JobField& f) {
    const std::string name = in.at(f.Key).get<std::string>();
    // An unknown name gives an empty optional, which must be tested before it is dereferenced.
    const std::optional<TextCharset> encoding = TextEncodingByName(name);
    if (!encoding) throw Exception("Codificação desconhecida no trabalho de impressão: " + name);
    j.Encoding = *encoding;
  };
  return row;
}

// A new field needs its row here as well as its members in PrintOptions and PrintJob and its copy
// in ValidatePrintJob and DraftOf. The order of the rows is the order in which options are added
// and arguments written. In rows with a trailing bool, that bool decides whether the page offers
// the field.
std::vector<JobField> MakeFields() {
  return {
      OptionalText<&PrintOptions::database, &PrintJob::Database>(
          "database", "--db", "--db",
          "banco de dados: arquivo SQLite, ou servidor PostgreSQL por URI "
          "(postgresql://usuario@servidor/banco) ou texto de conexão (\"host=... "
          "dbname=...\"); padrão: o banco de exemplo embutido",
          "BANCO", false),
      Establishments(),
      Date<&PrintOptions::from, &PrintJob::From>(
          "from", "--from", "primeiro dia do intervalo (dd/mm/aaaa ou aaaa-mm-dd)"),
      Date<&PrintOptions::to, &PrintJob::To>("to", "--to",
                                             "último dia do intervalo (dd/mm/aaaa ou aaaa-mm-dd)"),
      Layout(),
      Text<&PrintOptions::state, &PrintJob::State>("state", "--state", "--state",
                                                   "a UF do livro (padrão: RS)", "UF", false),
      Flag<&PrintOptions::terms, &PrintJob::Terms>(
          "terms", "--terms", "--terms", "imprime os termos de abertura e de encerramento", true),
      Flag<&PrintOptions::updateNumbering, &PrintJob::UpdateNumbering>(
          "updateNumbering", "--update-numbering", "--update-numbering",
          "grava a numeração de livro e folhas alcançada (pede confirmação)", true),
      Flag<&PrintOptions::yes, &PrintJob::Yes>("yes", "--yes", "-y,--yes",
                                               "responde Sim à confirmação", false),
      Flag<&PrintOptions::accountantSigns, &PrintJob::AccountantSigns>(
          "accountantSigns", "--accountant-signs", "--accountant-signs",
          "o contador assina os termos (exige --terms e --accountant-code)", true),
      OptionalText<&PrintOptions::accountantCode, &PrintJob::AccountantCode>(
          "accountantCode", "--accountant-code", "--accountant-code",
          "código do contador que assina", "N", true),
      Flag<&PrintOptions::partnerSigns, &PrintJob::PartnerSigns>(
          "partnerSigns", "--partner-signs", "--partner-signs",
          "o sócio responsável assina os termos", true),
      OptionalDate<&PrintOptions::fiscalYearEnd, &PrintJob::FiscalYearEnd>(
          "fiscalYearEnd", "--fiscal-year-end", "fim do exercício social, citado nos termos"),
      Number<&PrintOptions::authSpace, &PrintJob::AuthSpace, 0, kMaxAuthSpace>(
          "authSpace", "--auth-space", "--auth-space",
          "milímetros livres no alto da página do termo de abertura, para a etiqueta e o "
          "carimbo da autenticação do livro (padrão: 70; no layout texto, as linhas dessa "
          "altura; 0: nenhum)",
          "MM"),
      Params(),
      Output(),
      Flag<&PrintOptions::split, &PrintJob::Split>(
          "split", "--split", "--split",
          "um arquivo por estabelecimento, com seus termos e numeração, ao lado da saída: "
          "livro-0001-0002.pdf (empresa e estabelecimento)",
          false),
      Flag<&PrintOptions::attachData, &PrintJob::AttachData>(
          "attachData", "--attach-data", "--attach-data",
          "o PDF leva os valores do livro num arquivo CSV anexado (PDF/A-3b): uma linha por "
          "estabelecimento, período, movimento e CFOP, os totais e o resumo",
          false),
      Encoding(),
      OptionalText<&PrintOptions::trace, &PrintJob::Trace>(
          "trace", "--trace", "--trace",
          "grava o rastro das seções impressas (JSON, uma por linha)", "ARQUIVO", false),
      OptionalText<&PrintOptions::dumpPages, &PrintJob::DumpPages>(
          "dumpPages", "--dump-pages", "--dump-pages",
          "grava os textos e linhas de cada página como desenhados (JSON, uma página por "
          "linha)",
          "ARQUIVO", false),
      Number<&PrintOptions::lockTimeoutSeconds, &PrintJob::LockTimeoutSeconds, 0, 86400>(
          "lockTimeoutSeconds", "--lock-timeout", "--lock-timeout",
          "segundos de espera por outra execução que grava no banco (padrão: 60)", "SEGUNDOS"),
      Number<&PrintOptions::jobs, &PrintJob::Jobs, 1, kMaxJobs>(
          "jobs", "--jobs", "-j,--jobs",
          "processos que imprimem estabelecimentos em paralelo (padrão: os núcleos "
          "disponíveis; 1: um só processo)",
          "N"),
      OptionalText<&PrintOptions::module, &PrintJob::Module>(
          "module", "--module", "--module",
          "a biblioteca do módulo de relatório (padrão: junto ao programa, ou "
          "LIVRO_ICMS_MODULE)",
          "ARQUIVO", false),
      Flag<&PrintOptions::noCheck, &PrintJob::NoCheck>(
          "noCheck", "--no-check", "--no-check",
          "não verifica o banco de dados antes de imprimir (para repetir a impressão de "
          "um banco já verificado)",
          false),
      OptionalText<&PrintOptions::sign, &PrintJob::Sign>(
          "sign", "--sign", "--sign",
          "assina o livro gravado (PDF) com este certificado A1, antes de pô-lo no lugar",
          "ARQUIVO.p12", false),
      Text<&PrintOptions::signProfile, &PrintJob::SignProfile>(
          "signProfile", "--sign-profile", "--sign-profile",
          "perfil da assinatura de --sign: icp-brasil (padrão) ou pades", "PERFIL", false),
      OptionalText<&PrintOptions::passwordFile, &PrintJob::PasswordFile>(
          "passwordFile", "--password-file", "--password-file",
          "arquivo cuja primeira linha é a senha do certificado de --sign (sem ele: a variável "
          "LIVRO_ICMS_CERT_PASSWORD ou a pergunta no terminal)",
          "ARQUIVO", false),
      OptionalText<&PrintOptions::manifest, &PrintJob::Manifest>(
          "manifest", "--manifest", "--manifest",
          "grava o manifesto da impressão (JSON: versões, parâmetros, SHA-256 de cada arquivo, "
          "páginas, livros e folhas)",
          "ARQUIVO", false),
  };
}

}  // namespace

// Built on the first call and constant afterwards, so references and pointers to the rows stay
// valid until the program ends.
const std::vector<JobField>& JobFields() {
  static const std::vector<JobField> fields = MakeFields();
  return fields;
}

// Compares contents: std::string against the row's C string, not two pointers. The scan is linear
// and the match is exact, including case.
const JobField* FindJobField(const std::string& key) {
  for (const JobField& f : JobFields()) {
    if (key == f.Key) return &f;
  }
  return nullptr;
}

// Binds CLI11 to the members of `options`, which must therefore stay in place until the command
// line has been parsed.
void AddJobOptions(CLI::App& print, PrintOptions& options) {
  for (const JobField& f : JobFields()) f.AddOption(print, options, f);
}

// Holds the options alone, without program name or subcommand. Absent optionals, false flags and
// empty lists add nothing; the other fields are written out even at their default.
std::vector<std::string> JobToArgs(const PrintJob& job) {
  std::vector<std::string> args;
  for (const JobField& f : JobFields()) f.ToArgs(job, args, f);
  return args;
}

// Every row writes its member, absent values as null, which is what JobFromJson requires to read
// the object back.
json JobToJson(const PrintJob& job) {
  json out = json::object();
  for (const JobField& f : JobFields()) f.ToJson(job, out, f);
  return out;
}

// Strict, unlike ReadJobChoices: a single missing member fails the whole job. Members without a
// row are ignored.
PrintJob JobFromJson(const json& in) {
  PrintJob job;
  try {
    // Exceptions raised by the rows themselves, such as for an unknown layout or a bad date, are
    // not json exceptions and pass through with their own message.
    for (const JobField& f : JobFields()) f.FromJson(in, job, f);
  } catch (const json::exception& e) {
    throw Exception(std::string("Trabalho de impressão ilegível: ") + e.what());
  }
  return job;
}

// Fills a draft and validates no more than types; ranges, dates and names are left to
// ValidatePrintJob. Input that is no object is ignored without an error.
void ReadJobChoices(const json& choices, PrintOptions& options, FieldErrors& errors) {
  if (!choices.is_object()) return;
  for (const JobField& f : JobFields()) {
    // Must come before FromChoice, which is null in some rows off the page. It also keeps the page
    // from setting such fields: a "database" member is ignored.
    if (!f.OnWebPage) continue;
    const auto it = choices.find(f.Key);
    if (it == choices.end() || it->is_null()) continue;
    std::string error = f.FromChoice(*it, options);
    // The loop goes on after an error, so the page gets the messages of its fields together and
    // valid fields are still read.
    if (!error.empty()) errors[f.Key] = std::move(error);
  }
}

// The counterpart of ReadJobChoices, with the same OnWebPage test, since ToChoice may be null in
// the other rows.
json JobChoices(const PrintJob& job) {
  json choices = json::object();
  for (const JobField& f : JobFields()) {
    if (f.OnWebPage) choices[f.Key] = f.ToChoice(job);
  }
  return choices;
}

}  // namespace livro

// Validating the options as given into a print job, and writing a job back as options.
#include "app/job/print_job.h"

#include <regex>

#include "app/app_error.h"
#include "app/establishment_list.h"
#include "app/report_parameters.h"
#include "host/base/exception.h"
#include "host/base/strings.h"

namespace livro {

namespace {

// Turns the options, still texts as given, into a typed job, and turns a job back into such
// options. ValidatePrintJob settles the output first, because its kind decides the default layout
// and which encodings, attachments and signatures are allowed. A refused value raises a UsageError
// naming its option, so a job that is returned has passed these checks. DraftOf reverses the copy
// field by field.
TDateTime ParseDate(const std::string& option, const std::string& text) {
  return StrToDateDef(NormalizeDateOption(option, text), 0);
}

// The kind comes from the path alone. The Exception for a path it cannot classify is raised again
// as a UsageError, so the message names --output.
OutputPath ParseOutput(const std::string& path) {
  try {
    return {path, OutputKindForPath(path)};
  } catch (const Exception& e) {
    throw UsageError("--output", e.Message());
  }
}

// Without --layout the output decides: livro.txt gives the text layout, other kinds the graphic
// one. A given name wins even against the kind; ValidatePrintJob then refuses graphic with .txt,
// while text in a PDF is accepted.
LayoutMode ChooseLayout(const std::optional<std::string>& layout, OutputKind kind) {
  if (!layout) return kind == OutputKind::Text ? LayoutMode::Text : LayoutMode::Graphic;
  if (*layout == "graphic") return LayoutMode::Graphic;
  if (*layout == "text") return LayoutMode::Text;
  throw UsageError("--layout", "'" + *layout + "' não é graphic nem text");
}

TextCharset ChooseEncoding(const std::string& name, OutputKind kind) {
  const std::optional<TextCharset> encoding = TextEncodingByName(name);
  if (!encoding) {
    throw UsageError("--encoding", "'" + name + "' não é utf-8, cp850 nem iso-8859-1");
  }
  // utf-8 is accepted with any output, as it is what a run without --encoding carries; cp850 with
  // livro.pdf is refused.
  if (kind != OutputKind::Text && *encoding != TextCharset::Utf8) {
    throw UsageError("--encoding", "a codificação vale só para a saída em texto (.txt)");
  }
  return *encoding;
}

std::vector<ParamAssignment> ParseParams(const std::vector<std::string>& params, LayoutMode mode) {
  std::vector<ParamAssignment> parsed;
  for (const std::string& assignment : params) {
    // Splits at the first '=': "NOME=a=b" gives the value "a=b", "NOME=" an empty value, and "=x"
    // is refused for lack of a name.
    const auto eq = assignment.find('=');
    if (eq == std::string::npos || eq == 0) {
      throw UsageError("--param", "'" + assignment + "' não está na forma NOME=VALOR");
    }
    const std::string name = assignment.substr(0, eq);
    parsed.push_back({name, CheckedParamValue(name, assignment.substr(eq + 1), mode)});
  }
  return parsed;
}

// Only a PDF book is signed, with a profile the signing knows.
void CheckSigning(const PrintJob& job) {
  if (job.SignProfile != "icp-brasil" && job.SignProfile != "pades")
    throw UsageError("--sign-profile",
                     "perfil desconhecido '" + job.SignProfile + "' (use icp-brasil ou pades)");
  if (job.Sign && job.Output.Kind != OutputKind::Pdf)
    throw UsageError("--sign", "só o livro em PDF pode ser assinado");
}

}  // namespace

std::string PrintJob::KeyText(const EstablishmentKey& key) {
  return std::to_string(key.Company) + ":" + std::to_string(key.Establishment);
}

// True when the flag or any matching parameter asks for it. Values are joined by "or", so a 1
// followed by a 0 for the same parameter still stores; a value that is no number counts as 0.
bool PrintJob::StoresNumbering() const {
  bool stores = UpdateNumbering;
  for (const ParamAssignment& p : Params) {
    if (SameText(p.Name, "pAtualizarControleLivro"))
      stores = stores || StrToIntDef(p.Value, 0) == 1;
  }
  return stores;
}

PrintJob ValidatePrintJob(const PrintOptions& o) {
  CheckPrintOptions(o);
  PrintJob job;
  // Output, then layout, then encoding and parameters: each step uses results of the ones before
  // it.
  job.Output = ParseOutput(o.output);
  job.Layout = ChooseLayout(o.layout, job.Output.Kind);
  if (job.Output.Kind == OutputKind::Text && job.Layout == LayoutMode::Graphic) {
    throw UsageError("--output", "o layout gráfico imprime em .pdf ou .png, não em .txt");
  }
  job.Encoding = ChooseEncoding(o.encoding, job.Output.Kind);
  job.Params = ParseParams(o.params, job.Layout);
  for (const std::string& text : o.establishments) {
    const auto [company, establishment] = ParseEstablishmentChoice(text);
    job.Establishments.push_back({company, establishment});
  }
  job.From = ParseDate("--from", o.from);
  job.To = ParseDate("--to", o.to);
  if (o.fiscalYearEnd) job.FiscalYearEnd = ParseDate("--fiscal-year-end", *o.fiscalYearEnd);
  // Repeated here because options that come from the page or from code have not passed the check
  // on the command line's option.
  if (o.authSpace < 0 || o.authSpace > kMaxAuthSpace) {
    throw UsageError("--auth-space", "deve ser um número inteiro de 0 a " +
                                         std::to_string(kMaxAuthSpace) + " (milímetros)");
  }
  job.AuthSpace = o.authSpace;
  job.Database = o.database;
  job.State = o.state;
  job.Terms = o.terms;
  job.UpdateNumbering = o.updateNumbering;
  job.Yes = o.yes;
  job.AccountantSigns = o.accountantSigns;
  job.AccountantCode = o.accountantCode;
  job.PartnerSigns = o.partnerSigns;
  job.Split = o.split;
  job.AttachData = o.attachData;
  if (job.AttachData && job.Output.Kind != OutputKind::Pdf) {
    throw UsageError("--attach-data", "os valores do livro vão anexados só na saída em PDF (.pdf)");
  }
  job.Trace = o.trace;
  job.DumpPages = o.dumpPages;
  job.Module = o.module;
  job.NoCheck = o.noCheck;
  job.LockTimeoutSeconds = o.lockTimeoutSeconds;
  job.Jobs = o.jobs;
  job.Sign = o.sign;
  job.SignProfile = o.signProfile;
  job.PasswordFile = o.passwordFile;
  job.Manifest = o.manifest;
  // Comes last because it reads the job's Output, Sign and SignProfile, which must be set by then.
  CheckSigning(job);
  return job;
}

// The reverse of ValidatePrintJob, written by hand: a field added there and forgotten here would
// silently return to its default.
PrintOptions DraftOf(const PrintJob& job) {
  PrintOptions o;
  o.database = job.Database;
  for (const EstablishmentKey& key : job.Establishments) {
    o.establishments.push_back(PrintJob::KeyText(key));
  }
  o.from = DateToStr(job.From);
  o.to = DateToStr(job.To);
  o.layout = job.Layout == LayoutMode::Text ? "text" : "graphic";
  o.state = job.State;
  o.terms = job.Terms;
  o.updateNumbering = job.UpdateNumbering;
  o.yes = job.Yes;
  o.accountantSigns = job.AccountantSigns;
  o.accountantCode = job.AccountantCode;
  o.partnerSigns = job.PartnerSigns;
  if (job.FiscalYearEnd) o.fiscalYearEnd = DateToStr(*job.FiscalYearEnd);
  o.authSpace = job.AuthSpace;
  // Rebuilds the NOME=VALOR text that ParseParams splits, with the value as CheckedParamValue left
  // it.
  for (const ParamAssignment& p : job.Params) o.params.push_back(p.Name + "=" + p.Value);
  o.output = job.Output.Path;
  o.split = job.Split;
  o.attachData = job.AttachData;
  o.encoding = TextEncodingName(job.Encoding);
  o.trace = job.Trace;
  o.dumpPages = job.DumpPages;
  o.module = job.Module;
  o.noCheck = job.NoCheck;
  o.lockTimeoutSeconds = job.LockTimeoutSeconds;
  o.jobs = job.Jobs;
  o.sign = job.Sign;
  o.signProfile = job.SignProfile;
  o.passwordFile = job.PasswordFile;
  o.manifest = job.Manifest;
  return o;
}

}  // namespace livro

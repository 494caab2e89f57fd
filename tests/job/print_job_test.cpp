// The print job's fields: every one survives each way a job travels (the workers' JSON, the
// command line, the web page's choices), and a way that forgets one is caught.
#include "app/job/print_job.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/app_error.h"
#include "app/check_command.h"
#include "app/establishment_list.h"
#include "app/job/job_fields.h"
#include "app/output_paths.h"
#include "app/print_part.h"
#include "app/run/worker_error.h"
#include "app/sample_database.h"
#include "app/web/print_choices.h"
#include "host/base/exception.h"
#include "host/db/database.h"
#include "support/test_folder.h"

namespace {

using livro::JobField;
using livro::JobFields;
using livro::PrintJob;
using nlohmann::json;

// Members of an aggregate, counted by how many initializers it takes.
struct AnyMember {
  // Converts to whatever type a member has, so one AnyMember can stand as the initializer of any
  // of them.
  template <class T>
  operator T() const;  // never called: only its type is used
};
// Tries to build T with one initializer more than already taken and calls itself as long as that
// compiles. For a struct of two members it accepts one, then two, fails at three and returns 2. T
// must be an aggregate, since with constructors the count would say nothing about members.
template <class T, class... Taken>
constexpr std::size_t MemberCount() {
  // The expression depends on T, so one initializer too many makes the condition false instead of
  // stopping the build.
  if constexpr (requires { T{Taken{}..., AnyMember{}}; }) {
    return MemberCount<T, Taken..., AnyMember>();
  } else {
    return sizeof...(Taken);
  }
}

// Sets the database and the period and leaves the other members at their defaults; the variations
// below are measured against this job.
PrintJob BaseJob() {
  PrintJob job;
  job.Database = "livro.db";
  job.From = EncodeDate(2020, 1, 1);
  job.To = EncodeDate(2020, 12, 31);
  return job;
}

// A value of each field other than the base job's, one the command line can give.
const std::map<std::string, std::function<void(PrintJob&)>>& Variations() {
  // Keyed by the same names as the rows of JobFields, so a new field needs an entry here too. A
  // value must differ from the base job's, or losing the field could not be noticed.
  static const std::map<std::string, std::function<void(PrintJob&)>> v = {
      {"database", [](PrintJob& j) { j.Database = "outro banco.db"; }},
      {"establishments",
       [](PrintJob& j) {
         j.Establishments = {{1, 2}, {30, 4}};
       }},
      {"from", [](PrintJob& j) { j.From = EncodeDate(2020, 3, 4); }},
      {"to", [](PrintJob& j) { j.To = EncodeDate(2021, 2, 28); }},
      {"layout", [](PrintJob& j) { j.Layout = livro::LayoutMode::Text; }},
      {"state", [](PrintJob& j) { j.State = "SC"; }},
      {"terms", [](PrintJob& j) { j.Terms = true; }},
      {"updateNumbering", [](PrintJob& j) { j.UpdateNumbering = true; }},
      {"yes", [](PrintJob& j) { j.Yes = true; }},
      {"accountantSigns", [](PrintJob& j) { j.AccountantSigns = true; }},
      {"accountantCode", [](PrintJob& j) { j.AccountantCode = "007"; }},
      {"partnerSigns", [](PrintJob& j) { j.PartnerSigns = true; }},
      {"fiscalYearEnd", [](PrintJob& j) { j.FiscalYearEnd = EncodeDate(2020, 6, 30); }},
      {"authSpace", [](PrintJob& j) { j.AuthSpace = 25; }},
      {"params",
       [](PrintJob& j) {
         j.Params = {{"pEstado", "SC"}, {"pDataFinal", "31/01/2020"}};
       }},
      {"output",
       [](PrintJob& j) {
         j.Output = {"saída/livro.png", livro::OutputKind::Png};
       }},
      {"split", [](PrintJob& j) { j.Split = true; }},
      {"attachData", [](PrintJob& j) { j.AttachData = true; }},
      {"encoding",
       [](PrintJob& j) {
         // The encoding cannot be varied alone: validation refuses one without text output, as the
         // "encoding" usage case below shows, so this entry also sets the output and the layout.
         j.Output = {"livro.txt", livro::OutputKind::Text};
         j.Layout = livro::LayoutMode::Text;
         j.Encoding = livro::TextCharset::Cp850;
       }},
      {"trace", [](PrintJob& j) { j.Trace = "rastro.jsonl"; }},
      {"dumpPages", [](PrintJob& j) { j.DumpPages = "paginas.jsonl"; }},
      {"lockTimeoutSeconds", [](PrintJob& j) { j.LockTimeoutSeconds = 5; }},
      {"jobs", [](PrintJob& j) { j.Jobs = 4; }},
      {"module", [](PrintJob& j) { j.Module = "/opt/modulo.so"; }},
      {"noCheck", [](PrintJob& j) { j.NoCheck = true; }},
      {"sign", [](PrintJob& j) { j.Sign = "socio.p12"; }},
      {"signProfile", [](PrintJob& j) { j.SignProfile = "pades"; }},
      {"passwordFile", [](PrintJob& j) { j.PasswordFile = "senha.txt"; }},
      {"manifest", [](PrintJob& j) { j.Manifest = "livro.manifest.json"; }},
  };
  return v;
}

// at() raises for a field without a variation, so a forgotten entry stops the test instead of
// leaving the job unchanged.
PrintJob Varied(const JobField& field) {
  PrintJob job = BaseJob();
  Variations().at(field.Key)(job);
  return job;
}

// The job the command line's arguments give, parsed as `livro-icms print` parses them.
PrintJob FromArgs(const std::vector<std::string>& args) {
  CLI::App app;
  PrintOptions options;
  livro::AddJobOptions(app, options);
  // The first entry takes the place of the program name, which the parser does not treat as an
  // argument.
  std::vector<const char*> argv = {"print"};
  // The pointers refer to the strings in `args`, which must stay unchanged until the parsing is
  // done.
  for (const std::string& a : args) argv.push_back(a.c_str());
  app.parse(static_cast<int>(argv.size()), argv.data());
  return livro::ValidatePrintJob(options);
}

// The ways a job travels, each as a round trip from a job to a job; `skip` names a field the way
// forgets (none: "").
using Way = std::function<PrintJob(const PrintJob&, const std::string& skip)>;

// With no field to skip, this goes through the functions the program uses. Otherwise it walks the
// field table itself, leaving the field out of both the writing and the reading, so that the job
// read back keeps its default for it.
PrintJob ThroughJson(const PrintJob& job, const std::string& skip) {
  if (skip.empty()) return livro::JobFromJson(livro::JobToJson(job));
  json out = json::object();
  PrintJob back;
  for (const JobField& f : JobFields()) {
    if (skip != f.Key) f.ToJson(job, out, f);
  }
  for (const JobField& f : JobFields()) {
    // Reading has to skip the field too: a missing key is an error for the reader, and the test
    // would then see a refusal instead of a lost value.
    if (skip != f.Key) f.FromJson(out, back, f);
  }
  return back;
}

// The field is left out only when the arguments are written; the parser then supplies the option's
// default, or raises if the option is required.
PrintJob ThroughCommandLine(const PrintJob& job, const std::string& skip) {
  if (skip.empty()) return FromArgs(livro::JobToArgs(job));
  std::vector<std::string> args;
  for (const JobField& f : JobFields()) {
    if (skip != f.Key) f.ToArgs(job, args, f);
  }
  return FromArgs(args);
}

// Turns the job into unparsed options and validates them again. The name to skip is ignored, so
// this way takes part only in the test of complete journeys.
PrintJob ThroughDraft(const PrintJob& job, const std::string&) {
  return livro::ValidatePrintJob(livro::DraftOf(job));
}

const std::vector<std::pair<const char*, Way>> kWays = {
    {"json", ThroughJson}, {"command line", ThroughCommandLine}, {"draft", ThroughDraft}};

TEST(PrintJobFields, TheTableHasARowForEveryMemberOfTheJob) {
  // Compares the table with the struct itself: a member added to PrintJob without a row makes the
  // two counts differ.
  EXPECT_EQ(JobFields().size(), MemberCount<PrintJob>());
  for (const JobField& f : JobFields()) {
    // Compares addresses, so the search must return this very row; two rows sharing a key could
    // not both pass.
    EXPECT_EQ(livro::FindJobField(f.Key), &f);
    EXPECT_EQ(Variations().count(f.Key), 1u) << "no variation of the field " << f.Key;
  }
  // Each field has a variation by the check above, so equal sizes also rule out a variation left
  // over from a field that no longer exists.
  EXPECT_EQ(Variations().size(), JobFields().size());
}

TEST(PrintJobFields, EveryFieldSurvivesEveryWay) {
  for (const JobField& f : JobFields()) {
    const PrintJob job = Varied(f);
    // Without this guard, a variation that changed nothing would survive every way and prove
    // nothing.
    ASSERT_NE(job, BaseJob()) << f.Key;
    for (const auto& [name, way] : kWays) {
      EXPECT_EQ(way(job, ""), job) << "the " << name << " loses " << f.Key;
    }
  }
}

// The job the web page's choices give: the page names the book by its layout.
PrintJob AsThePageGivesIt(PrintJob job) {
  // The page has no choice for the output, so the expected job must get the name that follows from
  // its layout before the two are compared.
  job.Output = job.Layout == livro::LayoutMode::Text
                   ? livro::OutputPath{"livro.txt", livro::OutputKind::Text}
                   : livro::OutputPath{"livro.pdf", livro::OutputKind::Pdf};
  return job;
}

// Turns the job into the page's choices and back, dropping the choice `skip` if one is named. The
// database is passed separately, so it must be set in the job.
PrintJob ThroughThePage(const PrintJob& job, const std::string& skip) {
  json choices = livro::JobChoices(job);
  if (!skip.empty()) choices.erase(skip);
  FieldErrors errors;
  const PrintOptions options = OptionsFromChoices(choices, *job.Database, errors);
  // Errors marked on fields are raised as an exception, so that Loses counts a refused choice as a
  // lost field.
  if (!errors.empty()) throw std::runtime_error(json(errors).dump());
  return livro::ValidatePrintJob(options);
}

// A way that forgets `key` either gives another job or raises (a required field).
bool Loses(const Way& way, const PrintJob& job, const std::string& key) {
  // Any exception counts as a loss, so this proves something only alongside the tests that show
  // the complete way giving the job back unchanged.
  try {
    return way(job, key) != job;
  } catch (const std::exception&) {
    return true;
  }
}

TEST(PrintJobFields, AWayThatForgetsAFieldIsCaught) {
  for (const JobField& f : JobFields()) {
    const PrintJob job = Varied(f);
    EXPECT_TRUE(Loses(ThroughJson, job, f.Key)) << "the JSON without " << f.Key;
    EXPECT_TRUE(Loses(ThroughCommandLine, job, f.Key)) << "the command line without " << f.Key;
    // Fields the page does not offer are left out, since dropping a choice that was never there
    // would change nothing.
    if (f.OnWebPage) {
      EXPECT_TRUE(Loses(ThroughThePage, AsThePageGivesIt(job), f.Key))
          << "the page without " << f.Key;
    }
  }
}

TEST(PrintJobFields, EveryFieldThePageOffersSurvivesItsChoices) {
  int offered = 0;
  for (const JobField& f : JobFields()) {
    if (!f.OnWebPage) continue;
    ++offered;
    const PrintJob job = AsThePageGivesIt(Varied(f));
    EXPECT_EQ(ThroughThePage(job, ""), job) << "the page loses " << f.Key;
  }
  // Guards the loop against passing with few or no fields; the number has to be changed together
  // with the set of fields offered on the page.
  EXPECT_EQ(offered, 10);
}

TEST(PrintJobFields, APageChoiceOfTheWrongTypeMarksItsField) {
  for (const JobField& f : JobFields()) {
    if (!f.OnWebPage) continue;
    FieldErrors errors;
    // An object is the wrong type for each of the offered fields. The single error must sit on the
    // field that was sent: the choices that are absent add none here.
    OptionsFromChoices(json{{f.Key, json::object()}}, "livro.db", errors);
    EXPECT_EQ(errors.size(), 1u) << f.Key;
    EXPECT_EQ(errors.count(f.Key), 1u) << f.Key;
  }
}

TEST(PrintJobFields, AJsonThatIsNotAJobIsRefused) {
  json broken = livro::JobToJson(BaseJob());
  // Has the form of a date but is no day of the calendar, so the value must be checked and not
  // just its shape.
  broken["from"] = "31/02/2020";
  EXPECT_THROW(livro::JobFromJson(broken), Exception);
  broken = livro::JobToJson(BaseJob());
  // A missing key must be refused and not filled with the default, or a field forgotten by the
  // writer would go unnoticed.
  broken.erase("terms");
  EXPECT_THROW(livro::JobFromJson(broken), Exception);
}

}  // namespace

// --- each usage error of the job names its option, and the page's field follows from it

struct UsageCase {
  const char* name;
  // Makes one change to options that are otherwise valid, so the error raised can only be about
  // that change.
  std::function<void(PrintOptions&)> spoil;
  const char* option;  // the option the error names
  const char* field;   // the page's field it marks ("" none)
};

// The smallest set of options that validates, with the dates as the text a user would type.
PrintOptions GoodOptions() {
  PrintOptions o;
  o.database = "livro.db";
  o.from = "01/01/2020";
  o.to = "31/12/2020";
  return o;
}

TEST(PrintJobUsageErrors, EachNamesItsOptionAndThePageField) {
  // The option named and the field marked can differ. The page has no output field and derives the
  // name from the layout, so errors of --output mark "layout"; signing without a code is reported
  // on --accountant-signs but marks the code, which is what has to be filled in. Options the page
  // does not offer mark nothing.
  const std::vector<UsageCase> cases = {
      {"from", [](PrintOptions& o) { o.from = "32/13/2020"; }, "--from", "from"},
      {"to", [](PrintOptions& o) { o.to = "amanhã"; }, "--to", "to"},
      {"fiscal year end", [](PrintOptions& o) { o.fiscalYearEnd = "2020-02-30"; },
       "--fiscal-year-end", "fiscalYearEnd"},
      {"layout", [](PrintOptions& o) { o.layout = "colorido"; }, "--layout", "layout"},
      {"output kind", [](PrintOptions& o) { o.output = "livro.docx"; }, "--output", "layout"},
      {"graphic to text",
       [](PrintOptions& o) {
         o.output = "livro.txt";
         o.layout = "graphic";
       },
       "--output", "layout"},
      {"accountant code", [](PrintOptions& o) { o.accountantCode = "sete"; }, "--accountant-code",
       "accountantCode"},
      {"signs without code",
       [](PrintOptions& o) {
         // The terms are switched on as well, since the accountant's signature belongs to them.
         o.terms = true;
         o.accountantSigns = true;
       },
       "--accountant-signs", "accountantCode"},
      {"establishment", [](PrintOptions& o) { o.establishments = {"1-2"}; }, "--establishment",
       "establishments"},
      {"param form", [](PrintOptions& o) { o.params = {"pEstado"}; }, "--param", ""},
      {"param value", [](PrintOptions& o) { o.params = {"ReportFor=3"}; }, "--param ReportFor", ""},
      {"encoding", [](PrintOptions& o) { o.encoding = "cp850"; }, "--encoding", ""},
      {"auth space", [](PrintOptions& o) { o.authSpace = 201; }, "--auth-space", ""},
  };
  for (const UsageCase& c : cases) {
    PrintOptions options = GoodOptions();
    c.spoil(options);
    try {
      livro::ValidatePrintJob(options);
      // Reached only if the options were accepted, which would otherwise let the case pass
      // unnoticed.
      ADD_FAILURE() << c.name << ": accepted";
    } catch (const UsageError& e) {
      EXPECT_EQ(e.Option(), c.option) << c.name;
      // The full message is the option, a colon and the detail, so the page can use the detail
      // without cutting up the text.
      EXPECT_EQ(std::string(e.what()), e.Option() + ": " + e.Detail()) << c.name;
      EXPECT_EQ(FieldOfUsageError(e).first, c.field) << c.name;
      if (*c.field != '\0') {
        // Command line options mean nothing to a user of the page, so its wording may not contain
        // one.
        EXPECT_EQ(FieldOfUsageError(e).second.find("--"), std::string::npos) << c.name;
      }
    }
  }
}

// --- the usage errors of every source a print or the page meets mark their field by the option
// they name, as raised and once crossed from a worker

// The error `raise` throws, once it went through a worker's result file and was raised again.
UsageError CrossedFromAWorker(const UsageError& error) {
  // Goes through a real file, as between two processes: the error is recorded in a result,
  // written, read back and raised again. The option and the value must survive this as well as the
  // text.
  livro::PartResult result;
  livro::RecordPartError(error, result);
  const std::string path =
      (livro_test::FreshTestFolder("usage-error") / "parte.resultado").string();
  WritePartResult(result, path);
  try {
    livro::RethrowPartError(ReadPartResult(path));
  } catch (const UsageError& crossed) {
    return crossed;
  }
  // Reached only if nothing was raised. The failure is recorded and an empty error returned, so
  // the caller's comparisons fail too instead of the test breaking off.
  ADD_FAILURE() << "not raised again as a usage error: " << error.what();
  return UsageError("");
}

struct SourceCase {
  const char* name;
  // Calls one source with bad input and is expected to throw a UsageError; the errors come from
  // the job, the establishment list, the check command and the path check.
  std::function<void()> raise;
  const char* option;  // the option the error names
  const char* value;   // the value of it the error names ("" none)
  const char* field;   // the page's field it marks ("" none)
};

TEST(PrintJobUsageErrors, EverySourceMarksItsFieldByItsOptionAlsoFromAWorker) {
  livro::Database sample = OpenSampleDatabase();
  // The data set is given a pointer to a local database, so it must be detached again before this
  // test returns.
  kDMSQLDataSet().SetDatabase(&sample);
  const std::vector<SourceCase> cases = {
      {"job: date",
       [] {
         PrintOptions o = GoodOptions();
         o.from = "32/13/2020";
         livro::ValidatePrintJob(o);
       },
       "--from", "", "from"},
      {"job: establishment form",
       [] {
         PrintOptions o = GoodOptions();
         o.establishments = {"1"};
         livro::ValidatePrintJob(o);
       },
       "--establishment", "", "establishments"},
      {"list: establishment not in the database", [] { BuildEstablishmentList({"9:99"}); },
       "--establishment", "", "establishments"},
      {"check: inverted range",
       [] {
         // Both dates are valid on their own; only their order is wrong, and the error is put on
         // the start date.
         CheckOptions o;
         o.from = "31/12/2020";
         o.to = "01/01/2020";
         RunCheck(o);
       },
       "--from", "", "from"},
      {"paths: output is the database",
       [] {
         CheckRunPaths({{"--db", "livro.db", false, true}, {"--output", "livro.db", false, false}});
       },
       "--output", "livro.db", "layout"},
      {"paths: trace is the output",
       [] {
         // The trace is listed first, yet the error is expected on the output, whose field the
         // page can mark.
         CheckRunPaths(
             {{"--trace", "livro.pdf", false, false}, {"--output", "livro.pdf", false, false}});
       },
       "--output", "livro.pdf", "layout"},
  };
  for (const SourceCase& c : cases) {
    try {
      c.raise();
      ADD_FAILURE() << c.name << ": accepted";
    } catch (const UsageError& e) {
      EXPECT_EQ(e.Option(), c.option) << c.name;
      EXPECT_EQ(e.Value(), c.value) << c.name;
      EXPECT_EQ(FieldOfUsageError(e).first, c.field) << c.name;
      // An error of a choice of the page says it in the page's words; one of a file names it.
      if (*c.value == '\0') {
        EXPECT_EQ(FieldOfUsageError(e).second.find("--"), std::string::npos) << c.name;
      } else {
        // rfind with position 0 matches only at the start, so the page's message must begin with
        // the file's name, such as "livro.db".
        EXPECT_EQ(FieldOfUsageError(e).second.rfind(c.value, 0), 0u) << c.name;
      }
      // The same error after crossing from a worker must mark the same field with the same words,
      // so the page need not know in which process it arose.
      const UsageError crossed = CrossedFromAWorker(e);
      EXPECT_EQ(crossed.Option(), e.Option()) << c.name;
      EXPECT_EQ(crossed.Value(), e.Value()) << c.name;
      EXPECT_EQ(std::string(crossed.what()), std::string(e.what())) << c.name;
      EXPECT_EQ(FieldOfUsageError(crossed), FieldOfUsageError(e)) << c.name;
    }
  }
  // Takes back the pointer to the local database before that object is destroyed at the end of the
  // test.
  kDMSQLDataSet().SetDatabase(nullptr);
}

// The field comes from the option member only: a message that merely starts like an option's
// marks nothing.
TEST(PrintJobUsageErrors, AMessageThatLooksLikeAnOptionMarksNoField) {
  // With one argument there is no option, whatever the text looks like; the two-argument form on
  // the next line sets it and so marks "from".
  EXPECT_EQ(FieldOfUsageError(UsageError("--from: a data")).first, "");
  EXPECT_EQ(FieldOfUsageError(UsageError("--from", "a data")).first, "from");
}

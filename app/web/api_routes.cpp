// The API's handlers: each reads its JSON (or an upload), answers JSON (or a file), never lets an
// error escape.
#include "app/web/api_routes.h"

#include <httplib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/app_error.h"
#include "app/web/audit_log.h"
#include "app/web/data_check.h"
#include "app/web/database_lists.h"
#include "app/web/efd_import.h"
#include "app/web/efd_upload.h"
#include "app/web/form_state.h"
#include "app/web/output_folder.h"
#include "app/web/preview.h"
#include "app/web/print_choices.h"
#include "app/web/request_guard.h"
#include "app/web/run_slot.h"
#include "app/web/server_prints.h"
#include "app/web/user_accounts.h"

namespace {

using nlohmann::json;

// Serves the page's JSON API by turning each request into a call on the print, preview, output,
// import or audit objects held in ApiContext. Handlers that take choices go through Body,
// DatabaseOf and CheckedOptions in that order; each of these answers the error itself and returns
// an empty result, on which the caller must simply return. Checks and imports run inside the
// request while holding the shared run slot, whereas prints and previews are started here and
// followed through their status routes. Prints and imports also leave a trail in the audit log.
constexpr std::size_t kMaxJsonBytes = 1024U * 1024U;
constexpr int kAuditEntries = 200;
constexpr const char* kFixFields = "Corrija os campos marcados.";
constexpr const char* kPreviewBusy =
    "Uma pré-visualização sua já está em andamento, ou o servidor está ocupado com outras; "
    "aguarde e tente de novo.";
constexpr const char* kOwnPrintRuns =
    "Sua impressão neste banco de dados está em andamento; aguarde o fim dela e tente de novo.";

// The replace handler matters because dump throws by default on a string that is not valid UTF-8,
// which would turn an odd file name into a failed request.
void Json(httplib::Response& res, int status, const json& body) {
  res.status = status;
  // A text that is not UTF-8 (a file name, a line of a file) is answered with replacements.
  res.set_content(body.dump(-1, ' ', false, json::error_handler_t::replace), "application/json");
}

void Error(httplib::Response& res, int status, const std::string& message) {
  Json(res, status, {{"error", message}});
}

// Has the same shape as the form's own errors, a general message plus a map from field to message,
// so a single wrong field and a whole wrong form read alike to the client.
void FieldError(httplib::Response& res, const std::string& field, const std::string& message) {
  Json(res, 400, {{"error", kFixFields}, {"errors", {{field, message}}}});
}

/// The request's JSON object; answers 400/413 and gives nullopt when there is none or a field
/// holds a control character.
std::optional<json> Body(const httplib::Request& req, httplib::Response& res) {
  // A body of exactly 1048576 bytes still passes; one byte more gets 413, before any parsing is
  // spent on it.
  if (req.body.size() > kMaxJsonBytes) {
    Error(res, 413, "A requisição é grande demais.");
    return std::nullopt;
  }
  // With exceptions turned off, a syntax error comes back as a discarded value, which the next
  // test catches together with valid JSON that is not an object, such as a list.
  json body = json::parse(req.body, nullptr, false);
  if (body.is_discarded() || !body.is_object()) {
    Error(res, 400, "A requisição não é um objeto JSON válido.");
    return std::nullopt;
  }
  if (const auto field = FieldWithControlCharacter(body)) {
    FieldError(res, *field, kControlCharacterMessage);
    return std::nullopt;
  }
  return body;
}

// Binary mode, since the same function reads PDF books and PNG pages. The file is held in memory
// whole, and the callers pass paths they have just obtained from OutputFolder or Preview.
std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

/// The database a request names ("database" of its JSON, or ?db=); answers 400 and gives null
/// when it names none the server offers.
const ServedDatabase* DatabaseOf(const ApiContext& c, const std::string& id,
                                 httplib::Response& res) {
  const ServedDatabase* db = FindServedDatabase(c.settings.databases, id);
  if (db == nullptr) FieldError(res, "database", "este servidor não oferece esse banco de dados");
  return db;
}

// Tells a missing choice from a malformed one: an absent or null field goes on as an empty id for
// FindServedDatabase to settle, while a number or a list is answered with 400 here. Without that
// type test, get<std::string> would throw below.
const ServedDatabase* DatabaseOf(const ApiContext& c, const json& body, httplib::Response& res) {
  const auto it = body.find("database");
  if (it != body.end() && !it->is_null() && !it->is_string()) {
    FieldError(res, "database", "valor inválido (texto)");
    return nullptr;
  }
  return DatabaseOf(c, it == body.end() || it->is_null() ? "" : it->get<std::string>(), res);
}

/// The print options of the request's choices, after the form checked them; answers 400 with
/// the form's field errors and gives nullopt when they are wrong.
std::optional<PrintOptions> CheckedOptions(const ApiContext& c, const ServedDatabase& db,
                                           const json& choices, httplib::Response& res) {
  json state = FormState(choices, db.target, c.reportClass, true);
  if (!state["errors"].empty()) {
    Json(res, 400, {{"error", kFixFields}, {"errors", state["errors"]}});
    return std::nullopt;
  }
  // FormState has already reported what is wrong with the choices and returned above, so the
  // errors collected by this second pass are dropped.
  FieldErrors ignored;
  PrintOptions options = OptionsFromChoices(choices, db.target, ignored);
  // The module path comes from the server's settings and overwrites whatever the options held, so
  // a request does not choose which library is loaded.
  options.module = c.settings.modulePath;
  return options;
}

/// Answers a usage error of a run as a field error when it names a field.
void RunError(httplib::Response& res, const std::exception& e) {
  // A UsageError is the caller's mistake and gets 400; any other exception gets 500. When the
  // error can be tied to a field, the top message is the general one and the detail sits under
  // that field; otherwise the detail itself is the top message.
  if (const auto* usage = dynamic_cast<const UsageError*>(&e); usage != nullptr) {
    auto [field, message] = FieldOfUsageError(*usage);
    json body = {{"error", field.empty() ? message : kFixFields}};
    if (!field.empty()) body["errors"] = {{field, message}};
    Json(res, 400, body);
    return;
  }
  Error(res, 500, PageWords(e.what()));
}

/// What the check reads of the choices: the database, the establishments and the period.
json CheckChoices(const json& choices) {
  // Copies just the fields that are present, so a missing one stays missing and is judged by the
  // form rather than sent on as null.
  json only = json::object();
  for (const char* field : {"database", "establishments", "from", "to"}) {
    if (choices.contains(field)) only[field] = choices[field];
  }
  return only;
}

/// Runs `run` on the options of the request's choices while holding the run slot, answering its
/// JSON, the form's field errors or "wait" when another run holds the slot.
template <typename Run>
void RunWithChoices(const ApiContext& c, const httplib::Request& req, httplib::Response& res,
                    const std::string& what, const Run& run) {
  auto body = Body(req, res);
  if (!body) return;
  // Choices that only matter to printing are dropped before the form checks them, so a mistake in
  // one of those fields does not stop a data check. The comparison depends on the exact word
  // passed by the /api/check route.
  if (what == "verificação") body = CheckChoices(*body);
  const ServedDatabase* db = DatabaseOf(c, *body, res);
  if (db == nullptr) return;
  const auto options = CheckedOptions(c, *db, *body, res);
  if (!options) return;
  const std::string user = c.caller(req).user;
  // The caller's own print is tested before the slot, which gives the more precise message and
  // avoids taking the slot for a request that would be refused.
  if (c.prints.Busy(user, db->id)) return Error(res, 409, kOwnPrintRuns);
  if (!c.slot.TryAcquire(what + " de " + user)) {
    return Error(res, 409, BusyMessage(c.slot));
  }
  // Created right after the slot is taken, so it spans the run and the answer, including the path
  // through the catch below.
  RunSlotHold hold(c.slot);
  try {
    Json(res, 200, run(*options, *db));
  } catch (const std::exception& e) {
    RunError(res, e);
  }
}

/// The establishments' CNPJ by code, for the books' names.
json FederalIds(const ServedDatabase& db) {
  json ids = json::object();
  for (const json& e : ListEstablishments(db.target))
    ids[e["code"].get<std::string>()] = e["federalId"];
  return ids;
}

/// The print in words for the audit log.
std::string PrintWhat(const PrintOptions& o, const ServedDatabase& db) {
  // Names the scope and the options that change the result. Establishments "1" and "2" give
  // "estabelecimento(s) 1, 2", an empty list is written as all of them, and terms and numbering
  // appear only when chosen.
  std::string what = "banco " + db.label + "; período " + o.from + " a " + o.to + "; ";
  if (o.establishments.empty()) {
    what += "todos os estabelecimentos";
  } else {
    what += "estabelecimento(s) ";
    for (std::size_t i = 0; i < o.establishments.size(); ++i) {
      what += (i == 0 ? "" : ", ") + o.establishments[i];
    }
  }
  if (o.terms) what += "; com termos";
  if (o.updateNumbering) what += "; atualizando a numeração";
  return what;
}

/// Answers an upload that could not be read; the connection is closed, as the rest of the body
/// may be unread.
void UploadError(httplib::Response& res, int status, const std::string& message) {
  Error(res, status, message);
  res.set_header("Connection", "close");
}

// Tests the permission, the content type and the database before reading the body, so a refused
// upload is not received first. Refusals up to the end of reading go through UploadError because
// unread bytes may remain on the connection; later ones use the plain answers. The audit record is
// opened before the import, so no import runs without one.
void ImportUpload(const ApiContext& c, const httplib::Request& req, httplib::Response& res,
                  const httplib::ContentReader& content) {
  const Caller caller = c.caller(req);
  if ((caller.permissions & kMayImport) == 0) {
    return UploadError(res, 403, "Sua conta não pode importar arquivos.");
  }
  if (!req.is_multipart_form_data()) {
    return UploadError(res, 400, "Envie os arquivos da EFD como formulário (multipart/form-data).");
  }
  const ServedDatabase* db = FindServedDatabase(c.settings.databases, req.get_param_value("db"));
  if (db == nullptr) return UploadError(res, 400, "Este servidor não oferece esse banco de dados.");
  EfdUpload upload(c.settings.workFolder, kMaxUploadBytes);
  // The first callback opens each form part and the second receives its data in pieces; a false
  // from either stops the reading. The result alone does not say why it stopped, so the size limit
  // and the upload's own failure are tested before the general message.
  const bool read = content(
      [&upload](const httplib::MultipartFormData& part) {
        return upload.Begin(part.name, part.filename);
      },
      [&upload](const char* data, std::size_t size) { return upload.Receive(data, size); });
  if (upload.TooLarge() || res.status == 413) {
    return UploadError(res, 413, "O envio passa do limite de 64 MB.");
  }
  if (!upload.Failure().empty()) {
    return UploadError(res, 400, "O envio não pôde ser recebido: " + upload.Failure() + ".");
  }
  // Finish is called only after a complete read, because of the short circuit.
  if (!read || !upload.Finish()) {
    return UploadError(res, 400, "O envio não é um formulário multipart válido.");
  }
  if (upload.Files().empty()) return Error(res, 400, "Escolha um ou mais arquivos da EFD.");
  // Problems with the three text fields and those found by UploadSettings gather in one object, so
  // the form can mark them all in a single answer.
  json errors = json::object();
  for (const char* field : {"reductionColumn", "regime", "regimeFrom"}) {
    if (HasControlCharacter(upload.Field(field))) errors[field] = kControlCharacterMessage;
  }
  const livro::EfdImportSettings settings = UploadSettings(upload, errors);
  if (!errors.empty()) return Json(res, 400, {{"error", kFixFields}, {"errors", errors}});
  if (c.prints.Busy(caller.user, db->id)) return Error(res, 409, kOwnPrintRuns);
  // The numbering print holds the database's write lock until its book is stored.
  if (const std::string holder = c.prints.NumberingHolder(db->id); !holder.empty()) {
    return Error(res, 409,
                 "Outra operação (" + holder +
                     ") está em andamento neste banco de dados; aguarde o fim dela e tente de "
                     "novo.");
  }
  // Acquired last, after the tests that can refuse the import, so a refused request does not keep
  // others waiting. The label is what others can see as the slot's holder.
  if (!c.slot.TryAcquire("importação de " + caller.user)) {
    return Error(res, 409, BusyMessage(c.slot));
  }
  RunSlotHold hold(c.slot);
  std::string names;
  for (const auto& f : upload.Files()) names += (names.empty() ? "" : ", ") + f->ShownName();
  long long auditId = 0;
  try {
    // A failure to write this record ends the request before anything is imported. The returned id
    // ties the outcome written by End to this entry.
    auditId = AuditLog::Begin(db->target, caller.user, "importação",
                              "banco " + db->label + "; arquivo(s) " + names);
  } catch (const std::exception& e) {
    return Error(res, 500,
                 std::string("O registro de auditoria não pôde ser gravado; nada foi importado: ") +
                     e.what());
  }
  try {
    json result = ImportUploadedEfd(db->target, upload.Files(), settings);
    const bool imported = result["imported"].get<bool>();
    // An import that ran but stored nothing is answered with 422, and its summary is repeated
    // under "error" so the client finds the reason where other failures put theirs.
    if (!imported) result["error"] = result["summary"];
    // End does not throw, so a failure to complete the record cannot send a finished import into
    // the catch below and have it reported as failed.
    AuditLog::End(db->target, auditId, result["summary"].get<std::string>());
    Json(res, imported ? 200 : 422, result);
  } catch (const std::exception& e) {
    AuditLog::End(db->target, auditId, std::string("falhou; nada gravado: ") + e.what());
    Error(res, 500,
          std::string("A importação falhou; o banco de dados não foi alterado: ") + e.what());
  }
}

/// Records a run the account was not allowed to start.
void RecordRefusal(const ServedDatabase& db, const Caller& caller, const std::string& action,
                   const std::string& what, const std::string& result) {
  try {
    // Begin runs first, as an argument, and its id goes straight to End, so the refusal is opened
    // and closed in one step. An error from Begin is swallowed, and the caller still sends its
    // 403.
    AuditLog::End(db.target, AuditLog::Begin(db.target, caller.user, action, what), result);
  } catch (const std::exception&) {
    // the refusal stands without its record
  }
}

/// Starts the caller's preview of the request's choices, then `answer(user)` replies.
template <typename Answer>
void StartPreview(const ApiContext& c, const httplib::Request& req, httplib::Response& res,
                  const Answer& answer) {
  const auto body = Body(req, res);
  if (!body) return;
  const ServedDatabase* db = DatabaseOf(c, *body, res);
  if (db == nullptr) return;
  const auto options = CheckedOptions(c, *db, *body, res);
  if (!options) return;
  const std::string user = c.caller(req).user;
  try {
    // A false result means the preview did not start and becomes 409. The answer callback runs
    // inside the same try, so an error while waiting for or reading the preview is also answered
    // through RunError.
    if (!c.preview.Start(*options, user)) return Error(res, 409, kPreviewBusy);
    answer(user);
  } catch (const std::exception& e) {
    RunError(res, e);
  }
}

// The choices are checked before the permissions because a refusal is recorded with the print
// described in words, which needs valid options. Printing and updating the numbering are separate
// permissions, tested in that order. An accepted print gets 202 with its first status, and the
// client follows it through /api/print/status.
void StartPrint(const ApiContext& c, const httplib::Request& req, httplib::Response& res) {
  const auto body = Body(req, res);
  if (!body) return;
  const Caller caller = c.caller(req);
  const ServedDatabase* db = DatabaseOf(c, *body, res);
  if (db == nullptr) return;
  const auto options = CheckedOptions(c, *db, *body, res);
  if (!options) return;
  if ((caller.permissions & kMayPrint) == 0) {
    RecordRefusal(*db, caller, options->updateNumbering ? "numeração" : "impressão",
                  PrintWhat(*options, *db), "recusado: a conta só pode pré-visualizar");
    return Error(res, 403, "Sua conta só pode pré-visualizar e verificar; não pode imprimir.");
  }
  if (options->updateNumbering && (caller.permissions & kMayNumber) == 0) {
    RecordRefusal(*db, caller, "numeração", PrintWhat(*options, *db),
                  "recusado: a conta não pode atualizar a numeração");
    return Json(res, 403,
                {{"error", "Sua conta não pode atualizar a numeração dos livros."},
                 {"errors", {{"updateNumbering", "sua conta não pode atualizar a numeração"}}}});
  }
  PrintRequest request{*options, db->id, caller.user, FederalIds(*db), PrintWhat(*options, *db)};
  try {
    // Start gives an empty text when the print was accepted and the reason when it was not; an
    // exception means it could not begin at all.
    const std::string refused = c.prints.Start(request);
    if (!refused.empty()) return Error(res, 409, refused);
  } catch (const std::exception& e) {
    return Error(res, 500, std::string("A impressão não começou: ") + PageWords(e.what()));
  }
  Json(res, 202, c.prints.Status(caller.user, db->id));
}

void SendBook(const std::string& file, httplib::Response& res) {
  const std::string name = std::filesystem::path(file).filename().string();
  // Only the exact extension ".pdf" is sent as PDF; any other book goes out as UTF-8 plain text.
  const bool pdf = std::filesystem::path(file).extension() == ".pdf";
  res.set_content(ReadWhole(file), pdf ? "application/pdf" : "text/plain; charset=utf-8");
  res.set_header("Content-Disposition", "attachment; filename=\"" + name + "\"");
  res.set_header("Cache-Control", "no-store");
}

}  // namespace

void AddApiRoutes(httplib::Server& server, const ApiContext& context) {
  // The handlers copy this pointer and run long after this function has returned, hence the rule
  // that the context outlives the server.
  const ApiContext* c = &context;
  server.Get("/api/info", [c](const httplib::Request& req, httplib::Response& res) {
    const ServedDatabase* db = DatabaseOf(*c, req.get_param_value("db"), res);
    if (db == nullptr) return;
    json databases = json::array();
    for (const ServedDatabase& d : c->settings.databases) {
      databases.push_back({{"id", d.id}, {"label", d.label}});
    }
    Json(res, 200,
         {{"database", db->label},
          {"databaseId", db->id},
          {"databases", databases},
          {"outputFolder", c->outputs.Root()},
          {"outputIsTemporary", c->settings.outputIsTemporary},
          {"establishments", ListEstablishments(db->target)},
          {"accountants", ListAccountants(db->target)}});
  });
  server.Post("/api/form", [c](const httplib::Request& req, httplib::Response& res) {
    const auto body = Body(req, res);
    if (!body) return;
    const ServedDatabase* db = DatabaseOf(*c, *body, res);
    if (db == nullptr) return;
    try {
      // Field errors are part of the form's state and travel in a 200 here, while CheckedOptions
      // turns the same errors into a 400 before a run.
      Json(res, 200, FormState(*body, db->target, c->reportClass));
    } catch (const std::exception& e) {
      RunError(res, e);
    }
  });
  server.Post("/api/print", [c](const httplib::Request& req, httplib::Response& res) {
    StartPrint(*c, req, res);
  });
  server.Get("/api/print/status", [c](const httplib::Request& req, httplib::Response& res) {
    json status = c->prints.Status(c->caller(req).user, req.get_param_value("db"));
    // The status itself concerns only the caller and the database asked for; these two additions
    // describe the server as a whole, so a page can show why a run has to wait.
    status["runs"] = c->prints.Runs();
    status["operation"] = c->slot.Holder();  // a check or an import of the server's own
    Json(res, 200, status);
  });
  server.Post("/api/print/answer", [c](const httplib::Request& req, httplib::Response& res) {
    const auto body = Body(req, res);
    if (!body) return;
    const auto button = body->find("button");
    if (button == body->end() || !button->is_number_integer()) {
      return Error(res, 400, "Informe o botão escolhido.");
    }
    const auto database = body->find("database");
    // A missing or non-text database becomes an empty id instead of a 400, and leaves it to Answer
    // to find no matching question.
    const std::string databaseId =
        database != body->end() && database->is_string() ? database->get<std::string>() : "";
    const std::string user = c->caller(req).user;
    if (!c->prints.Answer(button->get<int>(), user, databaseId)) {
      return Error(res, 409, "Não há pergunta sua esperando resposta.");
    }
    Json(res, 200, c->prints.Status(user, databaseId));
  });
  server.Get("/api/print/file", [c](const httplib::Request& req, httplib::Response& res) {
    const json status = c->prints.Status(c->caller(req).user, req.get_param_value("db"));
    // Only a finished print has something to download, and only the first of its files is sent.
    if (status["state"] != "done" || !status.contains("files")) {
      return Error(res, 404, "Nenhum livro impresso para baixar.");
    }
    // The file may have been removed since the print ended, so it is looked up again in the output
    // folder before being read.
    const auto file = c->outputs.Book(status["database"].get<std::string>(),
                                      status["files"][0].get<std::string>());
    if (!file) return Error(res, 404, "O livro não está mais na pasta dos livros.");
    SendBook(*file, res);
  });
  server.Get("/api/books", [c](const httplib::Request& req, httplib::Response& res) {
    const ServedDatabase* db = DatabaseOf(*c, req.get_param_value("db"), res);
    if (db == nullptr) return;
    Json(res, 200, {{"books", c->outputs.List(db->id)}});
  });
  server.Get("/api/books/file", [c](const httplib::Request& req, httplib::Response& res) {
    const ServedDatabase* db = DatabaseOf(*c, req.get_param_value("db"), res);
    if (db == nullptr) return;
    // The path from the query is not opened as given: Book looks it up for the chosen database,
    // and only the path it returns is read.
    const auto file = c->outputs.Book(db->id, req.get_param_value("path"));
    if (!file) return Error(res, 404, "Esse livro não está na pasta dos livros.");
    SendBook(*file, res);
  });
  server.Get("/api/audit", [c](const httplib::Request& req, httplib::Response& res) {
    const ServedDatabase* db = DatabaseOf(*c, req.get_param_value("db"), res);
    if (db == nullptr) return;
    Json(res, 200, {{"entries", AuditLog::List(db->target, kAuditEntries)}});
  });
  server.Post("/api/preview", [c](const httplib::Request& req, httplib::Response& res) {
    // Holds the request open until the preview ends. The lambda may capture by reference because
    // StartPreview calls it before returning.
    StartPreview(*c, req, res, [&](const std::string& user) {
      const json answer = c->preview.Wait(user);  // the whole preview laid out
      Json(res, answer["state"] == "failed" ? 500 : 200, answer);
    });
  });
  // The page's preview: answered at once, its pages shown as they come.
  server.Post("/api/preview/start", [c](const httplib::Request& req, httplib::Response& res) {
    StartPreview(*c, req, res,
                 [&](const std::string& user) { Json(res, 202, c->preview.Status(user)); });
  });
  server.Get("/api/preview/status", [c](const httplib::Request& req, httplib::Response& res) {
    Json(res, 200, c->preview.Status(c->caller(req).user));
  });
  server.Post("/api/check", [c](const httplib::Request& req, httplib::Response& res) {
    // This word both selects the narrowed choices in RunWithChoices and names the slot's holder,
    // so it must change in both places together.
    RunWithChoices(*c, req, res, "verificação",
                   [](const PrintOptions& o, const ServedDatabase&) { return CheckForPrint(o); });
  });
  // Taking a ContentReader makes the server hand the body over in pieces, so a large upload is not
  // collected in req.body first.
  server.Post("/api/import",
              [c](const httplib::Request& req, httplib::Response& res,
                  const httplib::ContentReader& content) { ImportUpload(*c, req, res, content); });
  server.Get("/api/preview/page", [c](const httplib::Request& req, httplib::Response& res) {
    int number = 0;
    try {
      // Throws for text that does not start with a number and for one too large for an int; both
      // are answered with 400.
      number = std::stoi(req.get_param_value("n"));
    } catch (const std::exception&) {
      return Error(res, 400, "Informe o número da página.");
    }
    bool coming = false;
    // Page sets the flag when the page is still being prepared. That case gets 503 with a
    // one-second Retry-After, so the client can ask again, while a page that will not come gets
    // 404.
    const auto file = c->preview.Page(c->caller(req).user, number, coming);
    if (!file && coming) {
      res.set_header("Retry-After", "1");
      return Error(res, 503,
                   "A página " + std::to_string(number) +
                       " ainda está sendo preparada; ela aparece em instantes.");
    }
    if (!file) return Error(res, 404, "Essa página não está na pré-visualização.");
    res.set_content(ReadWhole(*file), "image/png");
    res.set_header("Cache-Control", "no-store");
  });
}

// The API's handlers: each reads its JSON (or an upload), answers JSON (or a file), never lets an
// error escape.
#include "app/web/api_routes.h"

#include <httplib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/app_error.h"
#include "app/web/data_check.h"
#include "app/web/database_lists.h"
#include "app/web/efd_import.h"
#include "app/web/efd_upload.h"
#include "app/web/form_state.h"
#include "app/web/preview.h"
#include "app/web/print_choices.h"
#include "app/web/print_job.h"
#include "app/web/run_slot.h"

namespace {

using nlohmann::json;

// Applies to the bodies read by Body; the EFD upload has its own limit, kMaxUploadBytes.
constexpr std::size_t kMaxJsonBytes = 1024U * 1024U;
constexpr const char* kBusy =
    "Outra operação (impressão, pré-visualização, verificação ou importação) está em andamento; "
    "aguarde o fim dela e tente de novo.";

void Json(httplib::Response& res, int status, const json& body) {
  res.status = status;
  // A text that is not UTF-8 (a file name, a line of a file) is answered with replacements.
  res.set_content(body.dump(-1, ' ', false, json::error_handler_t::replace), "application/json");
}

void Error(httplib::Response& res, int status, const std::string& message) {
  Json(res, status, {{"error", message}});
}

/// The request's JSON object; answers 400/413 and gives nullopt when there is none.
std::optional<json> Body(const httplib::Request& req, httplib::Response& res) {
  // The size is tested before parsing. With exceptions turned off, parse returns a discarded value
  // for bad text; arrays and plain values are refused too, since the handlers look up members by
  // name.
  if (req.body.size() > kMaxJsonBytes) {
    Error(res, 413, "A requisição é grande demais.");
    return std::nullopt;
  }
  json body = json::parse(req.body, nullptr, false);
  if (body.is_discarded() || !body.is_object()) {
    Error(res, 400, "A requisição não é um objeto JSON válido.");
    return std::nullopt;
  }
  return body;
}

std::string ReadWhole(const std::string& path) {
  // Read in binary so that PDF and PNG bytes arrive unchanged. A file that cannot be opened gives
  // an empty text, not an error.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

/// The print options of the request's choices, after the form checked them; answers 400 with
/// the form's field errors and gives nullopt when they are wrong.
std::optional<PrintOptions> CheckedOptions(const ApiContext& c, const json& choices,
                                           httplib::Response& res) {
  // The same check that /api/form answers with, so printing refuses exactly the fields the form
  // marks. Its errors are the ones reported, which is why those of the second conversion below are
  // ignored.
  json state = FormState(choices, c.settings.database, c.reportClass);
  if (!state["errors"].empty()) {
    Json(res, 400, {{"error", "Corrija os campos marcados."}, {"errors", state["errors"]}});
    return std::nullopt;
  }
  FieldErrors ignored;
  PrintOptions options = OptionsFromChoices(choices, c.settings.database, ignored);
  // The module always comes from the server's settings, whatever the request's choices hold.
  options.module = c.settings.modulePath;
  return options;
}

/// Answers a usage error of a run as a field error when it names a field.
void RunError(httplib::Response& res, const std::exception& e) {
  // A usage error is something the user can correct, hence 400; any other exception becomes 500.
  // When no field can be named, the message itself takes the place of the general text.
  if (dynamic_cast<const UsageError*>(&e) != nullptr) {
    auto [field, message] = FieldOfUsageError(e.what());
    json body = {{"error", field.empty() ? message : "Corrija os campos marcados."}};
    if (!field.empty()) body["errors"] = {{field, message}};
    Json(res, 400, body);
    return;
  }
  Error(res, 500, e.what());
}

/// Runs `run` on the options of the request's choices while holding the run slot, answering its
/// JSON, the form's field errors or "wait" when another run holds the slot.
template <typename Run>
void RunWithChoices(const ApiContext& c, const httplib::Request& req, httplib::Response& res,
                    const Run& run) {
  // Body and CheckedOptions have already answered when they give nothing, so the handler only
  // returns. The slot is tried last, so a wrong form never keeps another run out.
  const auto body = Body(req, res);
  if (!body) return;
  const auto options = CheckedOptions(c, *body, res);
  if (!options) return;
  if (!c.slot.TryAcquire()) return Error(res, 409, kBusy);
  // Holds the slot for the rest of this scope, including when `run` throws.
  RunSlotHold hold(c.slot);
  try {
    // `run` finishes before Json touches the response, so an exception leaves no half-written
    // success for RunError to undo.
    Json(res, 200, run(*options));
  } catch (const std::exception& e) {
    RunError(res, e);
  }
}

/// Answers an upload that could not be read; the connection is closed, as the rest of the body
/// may be unread.
void UploadError(httplib::Response& res, int status, const std::string& message) {
  Error(res, status, message);
  res.set_header("Connection", "close");
}

void ImportUpload(const ApiContext& c, const httplib::Request& req, httplib::Response& res,
                  const httplib::ContentReader& content) {
  if (!req.is_multipart_form_data()) {
    return UploadError(res, 400, "Envie os arquivos da EFD como formulário (multipart/form-data).");
  }
  EfdUpload upload(c.settings.workFolder, kMaxUploadBytes);
  // The body is consumed piece by piece: Begin is called at the start of each part and Receive for
  // each block of its data. A false result from either stops the reading.
  const bool read = content(
      [&upload](const httplib::MultipartFormData& part) {
        return upload.Begin(part.name, part.filename);
      },
      [&upload](const char* data, std::size_t size) { return upload.Receive(data, size); });
  // The causes are tested from the most specific to the most general. Going over the limit can
  // also make the read fail, and testing that first would call a large upload a malformed form.
  // The 413 status covers a limit applied by the HTTP library itself.
  if (upload.TooLarge() || res.status == 413) {
    return UploadError(res, 413, "O envio passa do limite de 64 MB.");
  }
  if (!upload.Failure().empty()) {
    return UploadError(res, 400, "O envio não pôde ser recebido: " + upload.Failure() + ".");
  }
  if (!read || !upload.Finish()) {
    return UploadError(res, 400, "O envio não é um formulário multipart válido.");
  }
  // The body has been read to its end by now, so these answers no longer need to close the
  // connection.
  if (upload.Files().empty()) return Error(res, 400, "Escolha um ou mais arquivos da EFD.");
  json errors = json::object();
  const TkEfdImportSettings settings = UploadSettings(upload, errors);
  if (!errors.empty()) {
    return Json(res, 400, {{"error", "Corrija os campos marcados."}, {"errors", errors}});
  }
  // Taken only after the upload has arrived and its fields are valid, so a slow transfer does not
  // block a print or a preview.
  if (!c.slot.TryAcquire()) return Error(res, 409, kBusy);
  RunSlotHold hold(c.slot);
  try {
    json result = ImportUploadedEfd(c.settings.database, upload.Files(), settings);
    const bool imported = result["imported"].get<bool>();
    // A refused import still sends its full result, with messages, under status 422. The summary
    // is repeated as "error", the member the other failures use.
    if (!imported) result["error"] = result["summary"];
    Json(res, imported ? 200 : 422, result);
  } catch (const std::exception& e) {
    Error(res, 500,
          std::string("A importação falhou; o banco de dados não foi alterado: ") + e.what());
  }
}

}  // namespace

void AddApiRoutes(httplib::Server& server, const ApiContext& context) {
  // Each handler copies this pointer, so all requests share the same slot, job and preview.
  const ApiContext* c = &context;
  server.Get("/api/info", [c](const httplib::Request&, httplib::Response& res) {
    // Only the file's name is sent, without its folder. Both lists are read again for each
    // request, so they follow an import.
    Json(res, 200,
         {{"database", std::filesystem::path(c->settings.database).filename().string()},
          {"establishments", ListEstablishments(c->settings.database)},
          {"accountants", ListAccountants(c->settings.database)}});
  });
  server.Post("/api/form", [c](const httplib::Request& req, httplib::Response& res) {
    const auto body = Body(req, res);
    if (!body) return;
    try {
      // Wrong fields are part of the form's state, so they are answered with 200; the catch is for
      // a state that could not be worked out.
      Json(res, 200, FormState(*body, c->settings.database, c->reportClass));
    } catch (const std::exception& e) {
      RunError(res, e);
    }
  });
  server.Post("/api/print", [c](const httplib::Request& req, httplib::Response& res) {
    const auto body = Body(req, res);
    if (!body) return;
    const auto options = CheckedOptions(*c, *body, res);
    if (!options) return;
    // Start decides whether the print may begin, and its refusal gets the same answer as a taken
    // slot. Status 202 tells the page that the work goes on and has to be followed through
    // /api/print/status.
    if (!c->job.Start(*options)) return Error(res, 409, kBusy);
    Json(res, 202, c->job.Status());
  });
  server.Get("/api/print/status", [c](const httplib::Request&, httplib::Response& res) {
    Json(res, 200, c->job.Status());
  });
  server.Post("/api/print/answer", [c](const httplib::Request& req, httplib::Response& res) {
    const auto body = Body(req, res);
    if (!body) return;
    const auto button = body->find("button");
    // Only a JSON integer passes: the text "1" and the number 1.5 are refused before get<int>
    // could throw or cut off the fraction.
    if (button == body->end() || !button->is_number_integer()) {
      return Error(res, 400, "Informe o botão escolhido.");
    }
    // False means that no question is waiting, for example when it has already been answered.
    if (!c->job.Answer(button->get<int>())) {
      return Error(res, 409, "Não há pergunta esperando resposta.");
    }
    Json(res, 200, c->job.Status());
  });
  server.Get("/api/print/file", [c](const httplib::Request&, httplib::Response& res) {
    const auto file = c->job.File();
    if (!file) return Error(res, 404, "Nenhum livro impresso para baixar.");
    const std::string name = std::filesystem::path(*file).filename().string();
    // The extension chooses the type: "livro.pdf" goes out as application/pdf, "livro.txt" as
    // text/plain.
    const bool pdf = std::filesystem::path(*file).extension() == ".pdf";
    res.set_content(ReadWhole(*file), pdf ? "application/pdf" : "text/plain");
    res.set_header("Content-Disposition", "attachment; filename=\"" + name + "\"");
  });
  server.Post("/api/preview", [c](const httplib::Request& req, httplib::Response& res) {
    // Preview and check differ only in the function passed, so both validate, wait for no one and
    // report errors in the same way.
    RunWithChoices(*c, req, res, [c](const PrintOptions& o) { return c->preview.Render(o); });
  });
  server.Post("/api/check", [c](const httplib::Request& req, httplib::Response& res) {
    RunWithChoices(*c, req, res, [](const PrintOptions& o) { return CheckForPrint(o); });
  });
  // Taking a content reader keeps the library from gathering the whole body in memory first;
  // ImportUpload consumes it as it arrives.
  server.Post("/api/import",
              [c](const httplib::Request& req, httplib::Response& res,
                  const httplib::ContentReader& content) { ImportUpload(*c, req, res, content); });
  server.Get("/api/preview/page", [c](const httplib::Request& req, httplib::Response& res) {
    int number = 0;
    try {
      // A missing parameter reads as an empty text, on which stoi throws just as it does for
      // letters or a number out of range.
      number = std::stoi(req.get_param_value("n"));
    } catch (const std::exception&) {
      return Error(res, 400, "Informe o número da página.");
    }
    const auto file = c->preview.Page(number);
    if (!file) return Error(res, 404, "Essa página não está na pré-visualização.");
    res.set_content(ReadWhole(*file), "image/png");
    // The same page number shows another image after the next preview, so the browser must not
    // reuse a stored one.
    res.set_header("Cache-Control", "no-store");
  });
}

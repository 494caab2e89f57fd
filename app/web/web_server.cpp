// Routes of the local web page: the token check, the page's files, the API and its errors.
#include "app/web/web_server.h"

#include <httplib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "app/module_library.h"
#include "app/web/access_token.h"
#include "app/web/api_routes.h"
#include "app/web/preview.h"
#include "app/web/print_job.h"
#include "app/web/run_slot.h"

namespace {

constexpr const char* kTokenCookie = "livro_token";

struct PageFile {
  const char* path;
  const char* file;
  const char* type;
};

constexpr PageFile kPageFiles[] = {
    {"/", "index.html", "text/html; charset=utf-8"},
    {"/index.html", "index.html", "text/html; charset=utf-8"},
    {"/app.js", "app.js", "text/javascript; charset=utf-8"},
    {"/style.css", "style.css", "text/css; charset=utf-8"},
};

std::string CookieToken(const httplib::Request& req) {
  const std::string cookies = req.get_header_value("Cookie");
  const std::string key = std::string(kTokenCookie) + "=";
  std::size_t at = 0;
  while ((at = cookies.find(key, at)) != std::string::npos) {
    // The match must begin a cookie's name: in "xlivro_token=a; livro_token=b" the first one
    // follows an x and is passed over, and b is returned.
    if (at == 0 || cookies[at - 1] == ' ' || cookies[at - 1] == ';') {
      const std::size_t begin = at + key.size();
      // For the last cookie find gives npos; the length is then larger than what is left, and
      // substr stops at the end of the text.
      return cookies.substr(begin, cookies.find(';', begin) - begin);
    }
    at += key.size();
  }
  return "";
}

bool HasToken(const httplib::Request& req, const std::string& token) {
  bool ok = false;
  // All three places are compared, so the time taken does not tell which one matched.
  ok |= SameToken(req.get_param_value("t"), token);
  // The |= operator evaluates its right side each time, where || would stop at the first match.
  ok |= SameToken(req.get_header_value("X-Livro-Token"), token);
  ok |= SameToken(CookieToken(req), token);
  return ok;
}

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("arquivo da página ausente: " + path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void JsonError(httplib::Response& res, int status, const std::string& message) {
  res.status = status;
  res.set_content(nlohmann::json{{"error", message}}.dump(), "application/json");
}

}  // namespace

// The order of the members matters: they are built from top to bottom and destroyed in reverse.
// `job` keeps a reference to `slot`, and `api` is given the members above it. The server goes
// first, and the module stays until the job has joined its thread.
struct WebServer::State {
  explicit State(const WebServerSettings& s)
      : settings(s),
        module(s.modulePath),
        job(slot, s.workFolder),
        preview(s.workFolder),
        api{settings, module.ClassDll(), slot, job, preview} {}
  WebServerSettings settings;
  ModuleLibrary module;
  RunSlot slot;
  PrintJob job;
  Preview preview;
  ApiContext api;
  httplib::Server server;
};

WebServer::WebServer(const WebServerSettings& settings)
    : state_(std::make_unique<State>(settings)) {
  httplib::Server& server = state_->server;
  const std::string token = settings.token;
  server.set_payload_max_length(kMaxUploadBytes);
  server.set_keep_alive_timeout(1);  // Ctrl-C waits for idle browser connections no longer
  server.set_pre_routing_handler([token](const httplib::Request& req, httplib::Response& res) {
    if (HasToken(req, token)) {
      if (req.has_param("t")) {
        res.set_header("Set-Cookie", std::string(kTokenCookie) + "=" + token +
                                         "; Path=/; HttpOnly; SameSite=Strict");
      }
      // Unhandled lets the routing go on; Handled below ends the request with the 403 set there.
      return httplib::Server::HandlerResponse::Unhandled;
    }
    res.status = 403;
    res.set_content("Acesso negado: abra o endereço completo mostrado por livro-icms serve.",
                    "text/plain; charset=utf-8");
    return httplib::Server::HandlerResponse::Handled;
  });
  for (const PageFile& page : kPageFiles) {
    const std::string path = settings.webFolder + "/" + page.file;
    const std::string type = page.type;
    // Path and type are captured by value, because the handler is called after these locals are
    // gone.
    server.Get(page.path, [path, type](const httplib::Request&, httplib::Response& res) {
      // Read again for each request, so a changed file shows at the next load; no-store keeps the
      // browser from reusing an old copy.
      res.set_content(ReadWhole(path), type);
      res.set_header("Cache-Control", "no-store");
    });
  }
  AddApiRoutes(server, state_->api);
  server.set_exception_handler(
      [](const httplib::Request&, httplib::Response& res, std::exception_ptr ep) {
        std::string message = "erro interno";
        // Rethrowing is how the text is reached. A null pointer, or an exception not derived from
        // std::exception, keeps "erro interno".
        try {
          if (ep) std::rethrow_exception(ep);
        } catch (const std::exception& e) {
          message = e.what();
        } catch (...) {
        }
        JsonError(res, 500, message);
      });
  server.set_error_handler([](const httplib::Request&, httplib::Response& res) {
    // An answer that already has a body, such as the 403 above, keeps it; a bare 404 or 413 gets
    // its text here.
    if (!res.body.empty()) return;
    if (res.status == 404) JsonError(res, 404, "Endereço desconhecido.");
    if (res.status == 413) JsonError(res, 413, "O envio passa do limite de 64 MB.");
  });
}

WebServer::~WebServer() {
  Stop();
}

int WebServer::Bind(int port) {
  httplib::Server& server = state_->server;
  // With port 0 the system picks a free one, so the caller must use the number returned and not
  // the one it passed.
  if (port == 0) {
    const int bound = server.bind_to_any_port("127.0.0.1");
    if (bound <= 0) throw std::runtime_error("não foi possível abrir uma porta em 127.0.0.1");
    return bound;
  }
  if (!server.bind_to_port("127.0.0.1", port)) {
    throw std::runtime_error("não foi possível abrir a porta " + std::to_string(port) +
                             " em 127.0.0.1 (já está em uso?)");
  }
  return port;
}

bool WebServer::Listen() {
  return state_->server.listen_after_bind();
}

bool WebServer::IsRunning() const {
  return state_->server.is_running();
}

void WebServer::Stop() {
  state_->server.stop();
  // Answers a pending question with its last button and joins the print, so Stop can block until
  // the run is over.
  state_->job.Shutdown();
}

// Routes of the web page: who may ask (the local token, or the office's sessions), that the
// request is the page's own, the page's files, the API and its errors.
#include "app/web/web_server.h"

#include <httplib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "app/module_library.h"
#include "app/options.h"
#include "app/web/access_token.h"
#include "app/web/api_routes.h"
#include "app/web/output_folder.h"
#include "app/web/preview.h"
#include "app/web/request_guard.h"
#include "app/web/run_slot.h"
#include "app/web/server_prints.h"
#include "app/web/sessions.h"
#include "app/web/user_accounts.h"

namespace {

using nlohmann::json;

// Serves the page and its API, either to one local user behind a token or to an office over TLS
// with accounts and sessions. The constructor builds State and registers the handlers; Bind opens
// the port and fills in the origin, and Listen then takes requests, so Bind has to come first.
// Requests pass Admit before their route runs, and the API routes learn who asks through CallerOf.
// Login turns a password into a session cookie and a request token, which later state-changing
// requests must carry in a header.
constexpr const char* kTokenCookie = "livro_token";
constexpr const char* kSessionCookie = "livro_sessao";
constexpr unsigned kEverything = kMayPrint | kMayNumber | kMayImport;

struct PageFile {
  const char* path;
  const char* file;
  const char* type;
};

// In office mode Admit lets these paths through without a session, since the page has to load
// before anyone can log in; nothing private belongs in this table.
constexpr PageFile kPageFiles[] = {
    {"/", "index.html", "text/html; charset=utf-8"},
    {"/index.html", "index.html", "text/html; charset=utf-8"},
    {"/app.js", "app.js", "text/javascript; charset=utf-8"},
    {"/style.css", "style.css", "text/css; charset=utf-8"},
};

std::string CookieValue(const httplib::Request& req, const std::string& name) {
  const std::string cookies = req.get_header_value("Cookie");
  const std::string key = name + "=";
  std::size_t at = 0;
  while ((at = cookies.find(key, at)) != std::string::npos) {
    // A hit counts only at the start of a cookie's name. In "x_livro_token=a; livro_token=b" the
    // first hit follows an underscore and is skipped, so the value is "b". The last cookie has no
    // semicolon after it, and substr then runs to the end.
    if (at == 0 || cookies[at - 1] == ' ' || cookies[at - 1] == ';') {
      const std::size_t begin = at + key.size();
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
  ok |= SameToken(req.get_header_value(kTokenHeader), token);
  ok |= SameToken(CookieValue(req, kTokenCookie), token);
  return ok;
}

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("arquivo da página ausente: " + path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void JsonAnswer(httplib::Response& res, int status, const json& body) {
  res.status = status;
  // Bytes that are not valid UTF-8 are replaced; by default dump would throw on them, and error
  // messages can carry file names or other outside text.
  res.set_content(body.dump(-1, ' ', false, json::error_handler_t::replace), "application/json");
}

void JsonError(httplib::Response& res, int status, const std::string& message) {
  JsonAnswer(res, status, {{"error", message}});
}

bool IsPageFile(const std::string& path) {
  for (const PageFile& page : kPageFiles) {
    if (path == page.path) return true;
  }
  return false;
}

json Permissions(unsigned p) {
  return {{"print", (p & kMayPrint) != 0},
          {"number", (p & kMayNumber) != 0},
          {"import", (p & kMayImport) != 0},
          {"roles", RolesText(p)}};
}

std::unique_ptr<httplib::Server> MakeServer(const WebServerSettings& s) {
  if (!s.office) return std::make_unique<httplib::Server>();
  auto server = std::make_unique<httplib::SSLServer>(s.office->certificateFile.c_str(),
                                                     s.office->keyFile.c_str());
  // A bad certificate or key is reported here, at the start, rather than when the server is told
  // to listen.
  if (!server->is_valid()) {
    throw std::runtime_error("o certificado " + s.office->certificateFile + " ou a chave " +
                             s.office->keyFile +
                             " não puderam ser lidos (arquivos PEM, a chave sem senha)");
  }
  return server;
}

}  // namespace

// All that the handlers share. They keep a plain pointer to it and the API context captures this,
// so it must stay at one address, which the unique_ptr in WebServer ensures. Members are built in
// the order they are declared, not as listed here: outputs must stay ahead of prints, which keeps
// a reference to it, and the members passed to api must stay ahead of api.
struct WebServer::State {
  explicit State(const WebServerSettings& s)
      : settings(s),
        module(s.modulePath),
        outputs(s.outputFolder),
        prints(outputs, s.workFolder, AvailableCores()),
        preview(s.workFolder, AvailableCores()),
        api{settings,
            module.ClassDll(),
            slot,
            prints,
            preview,
            outputs,
            [this](const httplib::Request& req) { return CallerOf(req); }},
        server(MakeServer(s)) {
    // Office mode does not start without a readable accounts file holding at least one account.
    // The decoy is hashed once here, so a login with an unknown name costs one check and no extra
    // hashing.
    if (s.office) {
      accounts = AccountFile::Load(s.office->usersFile, false);
      if (accounts.Accounts().empty()) {
        throw std::runtime_error("o arquivo de contas " + s.office->usersFile +
                                 " não tem nenhuma conta");
      }
      decoy = DecoyHash();
    }
  }

  // With no live session the caller has an empty name and no permissions. Asking also restarts the
  // session's idle time.
  Caller CallerOf(const httplib::Request& req) {
    if (!settings.office) return {settings.localUser, kEverything};
    const auto session =
        sessions.Find(CookieValue(req, kSessionCookie), SessionStore::Clock::now());
    if (!session) return {"", 0};
    return {session->user, session->permissions};
  }

  /// Whether the request may go on; answers it otherwise.
  bool Admit(const httplib::Request& req, httplib::Response& res);
  void Login(const httplib::Request& req, httplib::Response& res);

  WebServerSettings settings;
  ModuleLibrary module;
  OutputFolder outputs;
  RunSlot slot;
  ServerPrints prints;
  Preview preview;
  ApiContext api;
  std::unique_ptr<httplib::Server> server;
  ServedOrigin origin;
  AccountFile accounts;
  std::string decoy;
  std::mutex accountsMutex;
  SessionStore sessions;
  LoginThrottle throttle;
};

// False means that the refusal is already written to the response. The order is: foreign requests,
// then the token or session, then, for requests that change state, the header token and the body's
// type.
bool WebServer::State::Admit(const httplib::Request& req, httplib::Response& res) {
  if (const auto refusal = RefuseForeignRequest(req, origin)) {
    JsonError(res, refusal->status, refusal->message);
    return false;
  }
  const bool changes = ChangesState(req);
  if (!settings.office) {
    if (!HasToken(req, settings.token)) {
      res.status = 403;
      res.set_content("Acesso negado: abra o endereço completo mostrado por livro-icms serve.",
                      "text/plain; charset=utf-8");
      return false;
    }
    // The browser sends the cookie by itself, even for a request the page did not make, so a
    // change must also show the token in a header.
    if (changes && !SameToken(req.get_header_value(kTokenHeader), settings.token)) {
      JsonError(res, 403, "Acesso negado: a requisição não veio da página.");
      return false;
    }
  } else if (!IsPageFile(req.path) && req.path != "/api/login" && req.path != "/api/session") {
    // Login has no session yet and /api/session answers a missing one itself. Logout is not
    // exempt, so it needs a live session.
    const auto session =
        sessions.Find(CookieValue(req, kSessionCookie), SessionStore::Clock::now());
    if (!session) {
      JsonError(res, 401, "Entre com a sua conta.");
      return false;
    }
    if (changes && !SameToken(req.get_header_value(kTokenHeader), session->requestToken)) {
      JsonError(res, 403, "Acesso negado: a requisição não veio da página.");
      return false;
    }
  }
  if (changes) {
    if (const auto refusal = RefuseBodyType(req, req.path == "/api/import")) {
      JsonError(res, refusal->status, refusal->message);
      return false;
    }
  }
  // The address opened first carries the token as a parameter; the cookie then covers what the
  // browser fetches without it, such as the script and the style sheet.
  if (!settings.office && req.has_param("t")) {
    res.set_header("Set-Cookie", std::string(kTokenCookie) + "=" + settings.token +
                                     "; Path=/; HttpOnly; SameSite=Strict");
  }
  return true;
}

void WebServer::State::Login(const httplib::Request& req, httplib::Response& res) {
  const json body = json::parse(req.body, nullptr, false);
  if (!body.is_object() || !body.contains("user") || !body["user"].is_string() ||
      !body.contains("password") || !body["password"].is_string()) {
    return JsonError(res, 400, "Informe a conta e a senha.");
  }
  if (const auto field = FieldWithControlCharacter(body)) {
    return JsonAnswer(res, 400,
                      {{"error", "Corrija os campos marcados."},
                       {"errors", {{*field, kControlCharacterMessage}}}});
  }
  // Accounts are stored in lower case, so "Ana" must become "ana" to be found, and both spellings
  // share one throttle key.
  std::string name = body["user"].get<std::string>();
  for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  const auto now = LoginThrottle::Clock::now();
  const std::string userKey = "conta:" + name;
  const std::string addressKey = "endereço:" + req.remote_addr;
  // The longer of the two waits counts. A refusal here comes before the password is checked and
  // does not add a failure.
  const int wait =
      std::max(throttle.WaitSeconds(userKey, now), throttle.WaitSeconds(addressKey, now));
  if (wait > 0) {
    res.set_header("Retry-After", std::to_string(wait));
    return JsonAnswer(res, 429,
                      {{"error", "Muitas tentativas erradas; tente de novo em " +
                                     std::to_string(wait) + " segundo(s)."},
                       {"retryAfter", wait}});
  }
  // A copy, because another login may replace the list once the lock is released, which would
  // leave a pointer into it dangling.
  std::optional<Account> account;
  {
    std::lock_guard<std::mutex> lock(accountsMutex);
    try {
      accounts = AccountFile::Load(settings.office->usersFile, false);  // changes take effect
    } catch (const std::exception&) {
      // the accounts read at the start stay
    }
    if (const Account* a = accounts.Find(name)) account = *a;
  }
  const std::string password = body["password"].get<std::string>();
  // The password check stands first so that it runs for an unknown name too, against the decoy;
  // with the account tested first, a quick answer would tell that the name does not exist.
  const bool ok = VerifyPassword(account ? account->hash : decoy, password) && account;
  if (!ok) {
    throttle.Failed(userKey, now);
    throttle.Failed(addressKey, now);
    return JsonError(res, 401, "Conta ou senha incorreta.");
  }
  throttle.Succeeded(userKey);
  throttle.Succeeded(addressKey);
  const std::string id = sessions.Open(account->name, account->permissions, now);
  // 8 hours give a Max-Age of 28800. The shorter idle limit is kept by the session store alone.
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(kSessionLifetime).count();
  res.set_header("Set-Cookie", std::string(kSessionCookie) + "=" + id +
                                   "; Path=/; Secure; HttpOnly; SameSite=Strict; Max-Age=" +
                                   std::to_string(seconds));
  // Open gives only the id, so the request token is fetched by looking the session up.
  const auto session = sessions.Find(id, now);
  json answer = {
      {"office", true}, {"user", account->name}, {"token", session ? session->requestToken : ""}};
  answer.update(Permissions(account->permissions));
  JsonAnswer(res, 200, answer);
}

WebServer::WebServer(const WebServerSettings& settings)
    : state_(std::make_unique<State>(settings)) {
  State* state = state_.get();
  httplib::Server& server = *state->server;
  server.set_payload_max_length(kMaxUploadBytes);
  server.set_keep_alive_timeout(1);  // Ctrl-C waits for idle browser connections no longer
  server.set_pre_routing_handler([state](const httplib::Request& req, httplib::Response& res) {
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_header("X-Frame-Options", "DENY");
    res.set_header("Referrer-Policy", "no-referrer");
    if (state->settings.office) {
      res.set_header("Strict-Transport-Security", "max-age=31536000");
    }
    // Handled ends the request with what Admit wrote; Unhandled lets it go on to its route.
    return state->Admit(req, res) ? httplib::Server::HandlerResponse::Unhandled
                                  : httplib::Server::HandlerResponse::Handled;
  });
  for (const PageFile& page : kPageFiles) {
    const std::string path = settings.webFolder + "/" + page.file;
    const std::string type = page.type;
    // The path and type are copied into the handler, which outlives this loop. The file is read
    // again at each request, and a missing one raises and ends as a 500.
    server.Get(page.path, [path, type](const httplib::Request&, httplib::Response& res) {
      res.set_content(ReadWhole(path), type);
      res.set_header("Cache-Control", "no-store");
    });
  }
  server.Get("/api/session", [state](const httplib::Request& req, httplib::Response& res) {
    if (!state->settings.office) {
      json answer = {
          {"office", false}, {"user", state->settings.localUser}, {"token", state->settings.token}};
      answer.update(Permissions(kEverything));
      return JsonAnswer(res, 200, answer);
    }
    const auto session =
        state->sessions.Find(CookieValue(req, kSessionCookie), SessionStore::Clock::now());
    if (!session)
      return JsonAnswer(res, 401, {{"office", true}, {"error", "Entre com a sua conta."}});
    json answer = {{"office", true}, {"user", session->user}, {"token", session->requestToken}};
    answer.update(Permissions(session->permissions));
    JsonAnswer(res, 200, answer);
  });
  if (settings.office) {
    server.Post("/api/login", [state](const httplib::Request& req, httplib::Response& res) {
      state->Login(req, res);
    });
    server.Post("/api/logout", [state](const httplib::Request& req, httplib::Response& res) {
      // The session is closed on the server as well as in the browser: clearing the cookie alone
      // would leave the id valid until it expired.
      state->sessions.Close(CookieValue(req, kSessionCookie));
      res.set_header("Set-Cookie", std::string(kSessionCookie) +
                                       "=; Path=/; Secure; HttpOnly; SameSite=Strict; Max-Age=0");
      JsonAnswer(res, 200, {{"office", true}});
    });
  }
  AddApiRoutes(server, state->api);
  server.set_exception_handler(
      [](const httplib::Request&, httplib::Response& res, std::exception_ptr ep) {
        std::string message = "erro interno";
        try {
          // Rethrowing is the way to reach the message inside an exception_ptr; something that is
          // not a std::exception keeps the general text.
          if (ep) std::rethrow_exception(ep);
        } catch (const std::exception& e) {
          message = e.what();
        } catch (...) {
        }
        JsonError(res, 500, message);
      });
  server.set_error_handler([](const httplib::Request&, httplib::Response& res) {
    // This also runs for errors the handlers answered themselves, so a body already there is left
    // alone. The 404 and 413 below are those the library sets with no body.
    if (!res.body.empty()) return;
    if (res.status == 404) JsonError(res, 404, "Endereço desconhecido.");
    if (res.status == 413) JsonError(res, 413, "O envio passa do limite de 64 MB.");
  });
}

WebServer::~WebServer() {
  Stop();
}

int WebServer::Bind(int port) {
  httplib::Server& server = *state_->server;
  const std::string address =
      state_->settings.office ? state_->settings.office->address : "127.0.0.1";
  int bound = port;
  // Port 0 lets the system choose. The port it gives, not the one asked for, goes into the origin
  // and back to the caller.
  if (port == 0) {
    bound = server.bind_to_any_port(address.c_str());
    if (bound <= 0) throw std::runtime_error("não foi possível abrir uma porta em " + address);
  } else if (!server.bind_to_port(address.c_str(), port)) {
    throw std::runtime_error("não foi possível abrir a porta " + std::to_string(port) + " em " +
                             address + " (já está em uso?)");
  }
  ServedOrigin& origin = state_->origin;
  origin.hosts.clear();
  if (state_->settings.office) {
    origin.scheme = "https";
    for (const std::string& name : state_->settings.office->names) {
      origin.hosts.push_back(name + ":" + std::to_string(bound));
      // Browsers leave the default HTTPS port out of the Host header, so at 443 a name is listed
      // both with and without it; at 8443 only "name:8443" is.
      if (bound == 443) origin.hosts.push_back(name);
    }
  } else {
    origin.scheme = "http";
    origin.hosts = {"127.0.0.1:" + std::to_string(bound), "localhost:" + std::to_string(bound)};
  }
  return bound;
}

// Blocks until the server stops, so Stop has to come from another thread or a handler.
bool WebServer::Listen() {
  return state_->server->listen_after_bind();
}

bool WebServer::IsRunning() const {
  return state_->server->is_running();
}

// The server stops first so that no new request can start a print or preview while those are being
// ended. Shutdown then waits for the prints still running, so this can take a while. The
// destructor calls it again after an explicit Stop, so each step must bear being repeated.
void WebServer::Stop() {
  state_->server->stop();
  state_->preview.StopAll();
  state_->prints.Shutdown();
}

// `livro-icms serve`: the parameter form as a web page, until a stop signal: on 127.0.0.1 with
// its access token, or (--listen) on the office's network over TLS with accounts.
#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "app/app_error.h"
#include "app/cli_checks.h"
#include "app/command.h"
#include "app/exit_status.h"
#include "app/install_layout.h"
#include "app/module_library.h"
#include "app/web/access_token.h"
#include "app/web/served_databases.h"
#include "app/web/web_server.h"
#include "host/engine/layout.h"

namespace {

// Runs the web server of the parameter form, from the command line to the exit status.
// SetupServeCommand binds the options to one shared ServeOptions, and the callback it returns
// hands them to RunServe. OfficeOf then picks the mode: without --listen there is no
// OfficeSettings and the page is protected by a token; with it, TLS files, accounts and station
// names are required. The server listens in a second thread while the main thread waits for a stop
// signal, so the signals must be blocked before the server is built.
struct ServeOptions {
  std::vector<std::string> databases;  // --db (repeatable)
  int port = 8765;                     // --port
  std::optional<std::string> module;   // --module
  std::optional<std::string> output;   // --output DIR
  std::optional<std::string> listen;   // --listen ADDR:PORT
  std::optional<std::string> tlsCert;  // --tls-cert
  std::optional<std::string> tlsKey;   // --tls-key
  std::optional<std::string> users;    // --users
  std::vector<std::string> names;      // --name
};

std::string WebFolder() {
  return WebDirectory().string();
}

// A private folder for the previews and uploads of this server, removed when it stops.
class WorkFolder {
 public:
  WorkFolder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "livro-icms-serve-XXXXXX").string();
    // mkdtemp replaces the XXXXXX inside the string itself, so the buffer must be writable and
    // holds the real folder name afterwards. The folder is created with access for its owner only.
    if (mkdtemp(pattern.data()) == nullptr) {
      throw AppError(kExitRunFailed, "não foi possível criar a pasta de trabalho do servidor");
    }
    path_ = pattern;
  }
  // A copy would remove the same folder a second time, perhaps while the other object still uses
  // it.
  WorkFolder(const WorkFolder&) = delete;
  WorkFolder& operator=(const WorkFolder&) = delete;
  ~WorkFolder() {
    std::error_code ec;
    // The error_code form reports a failed removal without throwing, which a destructor must not
    // do.
    std::filesystem::remove_all(path_, ec);
  }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// Blocks SIGINT, SIGTERM and SIGHUP in this thread and the threads it starts; they are waited
// for (also when the shell that started the server had them ignored).
sigset_t BlockStopSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int s : {SIGINT, SIGTERM, SIGHUP}) {
    std::signal(s, SIG_DFL);
    sigaddset(&set, s);
  }
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  std::signal(SIGPIPE, SIG_IGN);  // a child that ended is seen on the next write to it
  return set;
}

std::string LocalUser() {
  // The entry belongs to the C library, so the name is copied into the returned string. A user id
  // without an entry gives "local".
  const passwd* pw = getpwuid(getuid());
  return pw != nullptr && pw->pw_name != nullptr ? pw->pw_name : "local";
}

// Where the books go when no --output is given: the user's data folder.
std::string DefaultOutputFolder() {
  const char* data = std::getenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  std::filesystem::path base;
  // A relative value counts as unset, for either variable, so the books never depend on the
  // current folder. With only HOME=/home/u the result is /home/u/.local/share/livro-icms/livros.
  if (data != nullptr && *data == '/') {
    base = data;
  } else if (home != nullptr && *home == '/') {
    base = std::filesystem::path(home) / ".local" / "share";
  } else {
    throw UsageError("--output", "informe a pasta onde os livros são gravados");
  }
  return (base / "livro-icms" / "livros").string();
}

bool IsWildcard(const std::string& address) {
  return address.empty() || address == "0.0.0.0" || address == "::";
}

// --listen ADDR:PORT ([v6]:PORT) into the office settings' address and the port.
std::pair<std::string, int> ParseListen(const std::string& text) {
  static const std::regex kListen(R"(^(?:\[([0-9A-Fa-f:.]+)\]|([^:\[\]]+)):(\d{1,5})$)");
  std::smatch m;
  // The pattern admits at most five digits, so stoi cannot overflow and only 65536 to 99999 is
  // left to refuse. "[::1]:8443" gives "::1" and 8443; "::1:8443" fails, since an address with
  // colons needs its brackets.
  if (!std::regex_match(text, m, kListen) || std::stoi(m[3]) > 65535) {
    throw UsageError("--listen", "'" + text + "' não é ENDEREÇO:PORTA (por exemplo 0.0.0.0:8443)");
  }
  return {m[1].matched ? m[1].str() : m[2].str(), std::stoi(m[3])};
}

// Returns nothing in local mode and leaves `port` as the caller set it; with --listen, `port` is
// overwritten by the one in the address. Options are checked before the files, so a usage error
// comes before any look at the disk.
std::optional<OfficeSettings> OfficeOf(const ServeOptions& o, int& port) {
  if (!o.listen) {
    // An office option without --listen is refused instead of ignored; otherwise the user could
    // believe TLS or accounts were in force.
    if (o.tlsCert || o.tlsKey || o.users || !o.names.empty()) {
      throw UsageError("--listen", "--tls-cert, --tls-key, --users e --name valem só com --listen");
    }
    return std::nullopt;
  }
  // Never on the network without TLS and accounts.
  if (!o.tlsCert || !o.tlsKey || !o.users) {
    throw UsageError("--listen", "o servidor na rede exige --tls-cert, --tls-key e --users");
  }
  if (!o.output) throw UsageError("--output", "o servidor na rede exige a pasta dos livros");
  OfficeSettings office;
  std::tie(office.address, port) = ParseListen(*o.listen);
  office.certificateFile = *o.tlsCert;
  office.keyFile = *o.tlsKey;
  office.usersFile = *o.users;
  office.names = o.names;
  if (office.names.empty()) {
    // A wildcard address tells no station which host to call, so no name can be derived from it.
    if (IsWildcard(office.address)) {
      throw UsageError("--name",
                       "informe o nome pelo qual as estações chamam o servidor (o do "
                       "certificado)");
    }
    office.names.push_back(office.address.find(':') != std::string::npos
                               ? "[" + office.address + "]"
                               : office.address);
  }
  for (const std::string* file : {&office.certificateFile, &office.keyFile, &office.usersFile}) {
    if (!std::filesystem::is_regular_file(*file)) {
      throw UsageError("o arquivo " + *file + " não existe");
    }
  }
  return office;
}

int RunServe(const ServeOptions& o) {
  int port = o.port;
  std::optional<OfficeSettings> office = OfficeOf(o, port);
  WebServerSettings settings;
  settings.databases = ServedDatabases(o.databases);
  if (!std::filesystem::is_regular_file(WebFolder() + "/index.html")) {
    throw AppError(kExitRunFailed, "os arquivos da página não estão em " + WebFolder());
  }
  SetLayoutDirectory(LayoutsDirectory().string());  // the form and the runs read the layouts
  // Threads inherit the mask of the one that starts them. One started before this call would keep
  // the signals unblocked, and a stop signal delivered there would end the process without the
  // orderly stop below.
  const sigset_t stopSignals = BlockStopSignals();
  // Declared before `server`, so the folder also outlives it when an exception leaves this
  // function.
  WorkFolder work;
  settings.webFolder = WebFolder();
  settings.workFolder = work.Path();
  settings.outputFolder = o.output ? *o.output : DefaultOutputFolder();
  settings.modulePath = o.module ? *o.module : FindModuleLibrary();
  // In office mode the token stays empty, as users enter with their accounts.
  settings.token = office ? std::string() : NewAccessToken();
  settings.localUser = LocalUser();
  settings.office = office;
  std::unique_ptr<WebServer> server;
  try {
    server = std::make_unique<WebServer>(settings);
  } catch (const AppError&) {
    throw;
  } catch (const std::exception& e) {
    throw AppError(kExitRunFailed, e.what());
  }
  // The URLs below print this returned port and not the requested one, which may be 0 for any free
  // port.
  const int bound = server->Bind(port);
  std::atomic<bool> ended = false;
  std::atomic<bool> served = true;
  std::thread listener([&server, &served, &ended] {
    // `served` is stored before `ended`, so whoever sees `ended` also sees the final result.
    served = server->Listen();
    ended = true;
  });
  // The address is announced once the server answers; `ended` stops the wait if Listen returned
  // without ever running.
  while (!server->IsRunning() && !ended) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::printf("livro-icms: os livros são gravados em %s\n",
              std::filesystem::absolute(settings.outputFolder).string().c_str());
  if (office) {
    for (const std::string& name : office->names) {
      std::printf("livro-icms: servindo em https://%s:%d/ (sinal de parada encerra)\n",
                  name.c_str(), bound);
    }
  } else {
    std::printf("livro-icms: abra http://127.0.0.1:%d/?t=%s no navegador (Ctrl-C encerra)\n", bound,
                settings.token.c_str());
  }
  // Output to a pipe or file is buffered in full, so without the flush the address could stay
  // unseen while the server runs.
  std::fflush(stdout);

  constexpr long kWaitNanoseconds = 200'000'000;
  while (!ended) {
    const timespec wait{0, kWaitNanoseconds};
    // A timeout or an interruption gives -1 and the loop goes on. The 200 ms limit lets it notice
    // that the listener ended by itself, with no signal to wake it.
    if (sigtimedwait(&stopSignals, nullptr, &wait) > 0) break;
  }
  // A running print finishes (its book in place and its numbering stored) or rolls back whole;
  // a question waiting for an answer is answered with its last button ("Não").
  std::fprintf(stderr, "livro-icms: encerrando; uma impressão em andamento termina antes.\n");
  // Stop comes before join, which waits for Listen to return; the server object is destroyed only
  // after its thread has ended.
  server->Stop();
  listener.join();
  server.reset();
  std::fprintf(stderr, "livro-icms: servidor encerrado.\n");
  return served ? kExitPrinted : kExitRunFailed;
}

}  // namespace

livro::Command SetupServeCommand(CLI::App& app) {
  // The options outlive this function: the parser writes into these fields later, and the
  // callback's copy of the pointer keeps them alive.
  auto options = std::make_shared<ServeOptions>();
  CLI::App* cli = app.add_subcommand("serve", "abre o formulário do livro numa página web");
  cli->add_option("--db", options->databases,
                  "banco de dados: arquivo SQLite, pasta de arquivos SQLite ou servidor "
                  "PostgreSQL (postgresql://...); repetível")
      ->type_name("BANCO")
      ->required();
  cli->add_option("--port", options->port, "porta em 127.0.0.1 (padrão: 8765; 0: qualquer livre)")
      ->type_name("N")
      ->check(WholeNumberFrom(0, 65535));
  cli->add_option("--module", options->module, "a biblioteca do módulo de relatório")
      ->type_name("ARQUIVO");
  cli->add_option("--output", options->output,
                  "pasta dos livros impressos (padrão: ~/.local/share/livro-icms/livros)")
      ->type_name("PASTA");
  cli->add_option("--listen", options->listen,
                  "serve na rede do escritório, por TLS e com contas (ENDEREÇO:PORTA)")
      ->type_name("ENDEREÇO:PORTA");
  cli->add_option("--tls-cert", options->tlsCert, "certificado do servidor (PEM)")
      ->type_name("ARQUIVO");
  cli->add_option("--tls-key", options->tlsKey, "chave privada do certificado (PEM)")
      ->type_name("ARQUIVO");
  cli->add_option("--users", options->users, "arquivo das contas (livro-icms user add)")
      ->type_name("ARQUIVO");
  cli->add_option("--name", options->names,
                  "nome do servidor na rede, como as estações o chamam (repetível)")
      ->type_name("NOME");
  return {cli, [options] { return RunServe(*options); }};
}

// `livro-icms serve`: the parameter form as a local web page, until Ctrl-C.
#include <signal.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "app/app_error.h"
#include "app/cli_checks.h"
#include "app/command.h"
#include "app/exit_status.h"
#include "app/install_layout.h"
#include "app/module_library.h"
#include "app/web/access_token.h"
#include "app/web/web_server.h"
#include "host/engine/layout.h"

namespace {

struct ServeOptions {
  std::string database;               // --db
  int port = 8765;                    // --port
  std::optional<std::string> module;  // --module
};

std::string WebFolder() {
  return WebDirectory().string();
}

// A private folder for the prints and previews of this server, removed when it stops.
class WorkFolder {
 public:
  WorkFolder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "livro-icms-serve-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
      throw AppError(kExitRunFailed, "não foi possível criar a pasta de trabalho do servidor");
    }
    path_ = pattern;
  }
  WorkFolder(const WorkFolder&) = delete;
  WorkFolder& operator=(const WorkFolder&) = delete;
  ~WorkFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// Blocks SIGINT and SIGTERM in this thread and the threads it starts; they are waited for (also
// when the shell that started the server had them ignored).
sigset_t BlockStopSignals() {
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGTERM, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  return set;
}

int RunServe(const ServeOptions& o) {
  if (!std::filesystem::is_regular_file(o.database)) {
    throw UsageError("--db: o arquivo de banco de dados " + o.database + " não existe");
  }
  if (!std::filesystem::is_regular_file(WebFolder() + "/index.html")) {
    throw AppError(kExitRunFailed, "os arquivos da página não estão em " + WebFolder());
  }
  SetLayoutDirectory(LayoutsDirectory().string());  // the form and the runs read the layouts
  const sigset_t stopSignals = BlockStopSignals();
  WorkFolder work;
  WebServerSettings settings;
  settings.database = std::filesystem::absolute(o.database).string();
  settings.webFolder = WebFolder();
  settings.workFolder = work.Path();
  settings.modulePath = o.module ? *o.module : FindModuleLibrary();
  settings.token = NewAccessToken();
  WebServer server(settings);
  const int port = server.Bind(o.port);
  std::atomic<bool> ended = false;
  std::atomic<bool> served = true;
  std::thread listener([&server, &served, &ended] {
    served = server.Listen();
    ended = true;
  });
  while (!server.IsRunning() && !ended) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::printf("livro-icms: abra http://127.0.0.1:%d/?t=%s no navegador (Ctrl-C encerra)\n", port,
              settings.token.c_str());
  std::fflush(stdout);

  constexpr long kWaitNanoseconds = 200'000'000;
  while (!ended) {
    const timespec wait{0, kWaitNanoseconds};
    if (sigtimedwait(&stopSignals, nullptr, &wait) > 0) break;
  }
  server.Stop();
  listener.join();
  std::fprintf(stderr, "livro-icms: servidor encerrado.\n");
  return served ? kExitPrinted : kExitRunFailed;
}

}  // namespace

TkCommand SetupServeCommand(CLI::App& app) {
  auto options = std::make_shared<ServeOptions>();
  CLI::App* cli = app.add_subcommand("serve", "abre o formulário do livro numa página local");
  cli->add_option("--db", options->database, "banco de dados SQLite")
      ->type_name("ARQUIVO")
      ->required();
  cli->add_option("--port", options->port, "porta em 127.0.0.1 (padrão: 8765; 0: qualquer livre)")
      ->type_name("N")
      ->check(WholeNumberFrom(0, 65535));
  cli->add_option("--module", options->module, "a biblioteca do módulo de relatório")
      ->type_name("ARQUIVO");
  return {cli, [options] { return RunServe(*options); }};
}

// The web page's HTTP server: on 127.0.0.1 with its access token (the local page), or on the
// office's network over TLS with accounts, sessions and roles (office mode).
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/web/served_databases.h"

/// The largest request body the server reads (an upload of EFD files).
inline constexpr std::size_t kMaxUploadBytes = 64U * 1024U * 1024U;

/// What office mode needs besides the local page's settings.
struct OfficeSettings {
  std::string address;             // the address to listen on
  std::vector<std::string> names;  // the names the page is served under (Host without port)
  std::string certificateFile, keyFile;
  std::string usersFile;
};

struct WebServerSettings {
  std::vector<ServedDatabase> databases;
  std::string webFolder;           // the page's files (index.html, app.js, style.css)
  std::string workFolder;          // previews and uploads
  std::string outputFolder;        // the books
  bool outputIsTemporary = false;  // the output folder goes when the server stops
  std::string modulePath;          // the report module library
  std::string token;               // the local page's access token (unused in office mode)
  std::string localUser;           // who the local page's runs are recorded as
  std::optional<OfficeSettings> office;
};

class WebServer {
 public:
  /// Raises when the module, the output folder, the certificate or the accounts cannot be read.
  explicit WebServer(const WebServerSettings& settings);
  WebServer(const WebServer&) = delete;
  WebServer& operator=(const WebServer&) = delete;
  ~WebServer();

  /// Binds 127.0.0.1:`port` (office mode: its address; 0: any free port); returns the port.
  /// Raises std::runtime_error when the port cannot be bound.
  int Bind(int port);
  /// Serves until Stop; false when serving failed.
  bool Listen();
  /// Whether Listen is serving (Stop before that has no effect).
  bool IsRunning() const;
  /// Stops serving (from any thread); a pending question of a print is answered with its last
  /// button and the print is waited for.
  void Stop();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

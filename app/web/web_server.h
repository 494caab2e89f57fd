// The local web page's HTTP server: 127.0.0.1 only, every request carrying the access token.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

/// The largest request body the server reads (an upload of EFD files).
inline constexpr std::size_t kMaxUploadBytes = 64U * 1024U * 1024U;

struct WebServerSettings {
  std::string database;    // the SQLite database the page works on
  std::string webFolder;   // the page's files (index.html, app.js, style.css)
  std::string workFolder;  // where prints and previews are written
  std::string modulePath;  // the report module library
  std::string token;       // the access token
};

class WebServer {
 public:
  explicit WebServer(const WebServerSettings& settings);
  WebServer(const WebServer&) = delete;
  WebServer& operator=(const WebServer&) = delete;
  ~WebServer();

  /// Binds 127.0.0.1:`port` (0: any free port); returns the port. Raises std::runtime_error when
  /// the port cannot be bound.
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

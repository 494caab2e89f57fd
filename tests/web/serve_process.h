// Runs `livro-icms serve` on a free port for a test and reaches it over HTTP.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

class ServeProcess {
 public:
  /// Starts the server on `database`, its books in `output` (default: beside the database file);
  /// fails the test (and leaves Port() 0) when no address was printed within a few seconds.
  explicit ServeProcess(const std::string& database, const std::string& output = "");
  /// Starts `livro-icms serve` with `args`; `office`: it serves over TLS (--listen), with no
  /// token.
  ServeProcess(const std::vector<std::string>& args, bool office);
  ServeProcess(const ServeProcess&) = delete;
  ServeProcess& operator=(const ServeProcess&) = delete;
  /// Stops it with SIGINT (SIGKILL if it does not stop).
  ~ServeProcess();

  int Port() const { return port_; }
  const std::string& Token() const { return token_; }
  /// Sends SIGINT and waits up to `seconds`; the exit status, or -1 when it did not end.
  int Interrupt(int seconds);

 private:
  void Start(const std::vector<std::string>& args, bool office);
  pid_t pid_ = -1;
  int port_ = 0;
  std::string token_;
};

// Reading the password from a file, the environment or the terminal (echo off).
#include "app/password_source.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "app/app_error.h"

namespace {

// Finds the certificate's password by trying the file, then the environment variable, then the
// terminal, and stopping at the first that applies. The terminal path holds its descriptor and the
// silenced echo in scoped objects, so each early return and exception undoes them. ForgetSecret is
// for the caller to run once the password has been used.
std::string WithoutLineEnd(std::string line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  return line;
}

// Restores the terminal's echo when it goes.
class EchoOff {
 public:
  explicit EchoOff(int fd) : fd_(fd) {
    // When the settings cannot be read there is nothing to restore, so neither the constructor nor
    // the destructor changes the terminal.
    active_ = tcgetattr(fd_, &saved_) == 0;
    if (!active_) return;
    termios quiet = saved_;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    tcsetattr(fd_, TCSAFLUSH, &quiet);
  }
  EchoOff(const EchoOff&) = delete;
  EchoOff& operator=(const EchoOff&) = delete;
  ~EchoOff() {
    if (active_) tcsetattr(fd_, TCSAFLUSH, &saved_);
  }

 private:
  int fd_;
  termios saved_{};
  bool active_ = false;
};

// Owns the descriptor and closes it once; copying is disabled to prevent a second close. A
// negative value means the open failed and is not closed.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) close(fd_);
  }
  int Get() const { return fd_; }

 private:
  int fd_;
};

std::optional<std::string> AskTerminal() {
  // Opening the controlling terminal itself lets the question work even when standard input or
  // output is redirected.
  Descriptor tty(open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (tty.Get() < 0 || !isatty(tty.Get())) return std::nullopt;
  constexpr char kPrompt[] = "Senha do certificado: ";
  if (write(tty.Get(), kPrompt, sizeof kPrompt - 1) < 0) return std::nullopt;
  std::string password;
  {
    // The inner block ends the silence as soon as the line is read, before the newline is written.
    EchoOff echoOff(tty.Get());
    char c = 0;
    while (read(tty.Get(), &c, 1) == 1 && c != '\n') password.push_back(c);
  }
  // The user's Enter was not echoed, so the cursor is moved to the next line here.
  if (write(tty.Get(), "\n", 1) < 0) return password;
  return WithoutLineEnd(std::move(password));
}

}  // namespace

void ForgetSecret(std::string& secret) noexcept {
  // Volatile writes cannot be dropped as dead stores, and they must come before clear(), which
  // sets the size to zero.
  volatile char* bytes = secret.data();
  for (std::size_t i = 0; i < secret.size(); ++i) bytes[i] = '\0';
  secret.clear();
}

std::string ReadCertPassword(const std::optional<std::string>& passwordFile) {
  if (passwordFile) {
    std::ifstream in(*passwordFile, std::ios::binary);
    std::string line;
    // An empty file reaches its end without a read error, so it gives an empty password instead of
    // raising.
    if (!in || (!std::getline(in, line) && !in.eof()))
      throw AppError(kExitRunFailed, "não foi possível ler o arquivo da senha: " + *passwordFile);
    return WithoutLineEnd(std::move(line));
  }
  if (const char* variable = std::getenv(kCertPasswordVariable)) return variable;
  if (std::optional<std::string> typed = AskTerminal()) return std::move(*typed);
  throw UsageError(std::string("falta a senha do certificado: use --password-file ARQUIVO, a "
                               "variável de ambiente ") +
                   kCertPasswordVariable + " ou digite-a num terminal");
}

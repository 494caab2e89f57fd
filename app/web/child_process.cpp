// Starting the server's child processes and the JSON lines between them.
#include "app/web/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <filesystem>
#include <stdexcept>

namespace {

// Starts programs with fork and execv and carries JSON lines between the server and its children.
// ChildProcess keeps two pipes, one to the child's standard input and one from its descriptor 3,
// while RunProgram reads only standard error and waits for the end. The child's own side uses
// WriteChildEvent and ReadServerLine on those same descriptors. Whatever needs memory is prepared
// before fork, because the child may make only async-signal-safe calls until exec.
class Pipe {
 public:
  Pipe() {
    if (pipe2(fds_.data(), O_CLOEXEC) != 0)
      throw std::runtime_error("não foi possível abrir um canal");
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  ~Pipe() {
    for (const int fd : fds_) {
      if (fd >= 0) close(fd);
    }
  }
  int Read() const { return fds_[0]; }
  int Write() const { return fds_[1]; }
  /// Gives up one end (the caller closes it).
  int Take(int end) { return std::exchange(fds_[static_cast<std::size_t>(end)], -1); }
  // Take leaves -1 behind, so the destructor does not close the same number again, which by then
  // could belong to another file.
  void Close(int end) { close(Take(end)); }

 private:
  std::array<int, 2> fds_{-1, -1};
};

// In the child between fork and exec (only async-signal-safe calls): `fd` becomes `target`, kept
// across exec.
void MoveTo(int fd, int target) {
  // dup2 onto the same number does nothing and would leave close-on-exec set, so the flag is
  // cleared by hand. A real dup2 copy starts without the flag.
  if (fd == target) {
    fcntl(fd, F_SETFD, 0);
  } else {
    dup2(fd, target);
  }
}

// In the child between fork and exec: the signals the server holds back or ignores act again.
void RestoreSignals() {
  // An ignored signal and the blocked mask both survive exec, so without this the new program
  // would inherit them from the server.
  signal(SIGPIPE, SIG_DFL);
  sigset_t all;
  sigfillset(&all);
  sigprocmask(SIG_UNBLOCK, &all, nullptr);
}

// The pointers lead into `program` and `args`, which must outlive the result and stay unchanged.
// execv needs the closing null and does not write to the strings, hence the casts.
std::vector<char*> Argv(const std::string& program, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  return argv;
}

// Turns a waitpid status into one number as shells do: exit(2) gives 2, and a death by SIGTERM
// (15) gives 128 + 15 = 143.
int ExitStatus(int waitStatus) {
  return WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 128 + WTERMSIG(waitStatus);
}

int WaitFor(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    // Only an interrupted wait is tried again; another failure, such as a child already reaped,
    // gives -1.
    if (errno != EINTR) return -1;
  }
  return ExitStatus(status);
}

// A pipe may take only part of the text, so the loop goes on from `written` until all bytes are
// out. An interrupted write is repeated.
bool WriteAll(int fd, const std::string& text) {
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = write(fd, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    written += static_cast<std::size_t>(n);
  }
  return true;
}

// The next line of `fd` (without its break), buffered in `buffer`; nullopt at the end.
std::optional<std::string> NextLine(int fd, std::string& buffer) {
  for (;;) {
    const std::size_t end = buffer.find('\n');
    if (end != std::string::npos) {
      std::string line = buffer.substr(0, end);
      // Bytes after the break stay for the next call: with "a\nb" this returns "a" and leaves "b"
      // in the buffer.
      buffer.erase(0, end + 1);
      return line;
    }
    char chunk[4096];
    const ssize_t n = read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    // Text after the last break is not returned as a line; it stays in `buffer`, where RunProgram
    // picks it up.
    if (n <= 0) return std::nullopt;
    buffer.append(chunk, static_cast<std::size_t>(n));
  }
}

}  // namespace

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args,
                           const ChildSetup& setup) {
  Pipe input, events;
  // Opened before the fork, so a failure can be raised to the caller; a child could report it only
  // through its exit status.
  const int err = setup.errorFile.empty() ? open("/dev/null", O_WRONLY | O_CLOEXEC)
                                          : open(setup.errorFile.c_str(),
                                                 O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
  if (err < 0 || null < 0) {
    if (err >= 0) close(err);
    if (null >= 0) close(null);
    throw std::runtime_error("não foi possível abrir o registro de erros de " + program);
  }
  std::vector<char*> argv = Argv(program, args);
  const pid_t parent = getpid();
  pid_ = fork();
  if (pid_ == 0) {
    MoveTo(input.Read(), STDIN_FILENO);
    MoveTo(null, STDOUT_FILENO);
    MoveTo(err, STDERR_FILENO);
    // Descriptor 3 comes last because it may still be the source of an earlier move. With only 0
    // to 2 open beforehand, the input pipe gets 3 and 4, and filling 3 first would destroy its
    // read end.
    MoveTo(events.Write(), kChildEventsFd);
    close_range(kChildEventsFd + 1, ~0U, 0);  // the server's sockets and files stay with it
    if (setup.ownProcessGroup) setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // If the parent died before prctl took effect, no death signal would ever come. A changed
    // parent pid shows that case, and the child ends with 143, as if SIGTERM had killed it.
    if (getppid() != parent) _exit(128 + SIGTERM);
    RestoreSignals();
    execv(program.c_str(), argv.data());
    // Reached only when execv failed. _exit skips the exit handlers and buffered output copied
    // from the server, and the parent sees status 127.
    _exit(127);
  }
  close(err);
  close(null);
  if (pid_ < 0) throw std::runtime_error("não foi possível iniciar " + program);
  // Only the server's ends are kept. The child's ends close with the Pipe objects, so the events
  // reach their end once the child's side is closed.
  input_ = input.Take(1);
  events_ = events.Take(0);
}

ChildProcess::~ChildProcess() {
  if (input_ >= 0) close(input_);
  if (events_ >= 0) close(events_);
  // A set `status_` means the child was already reaped and its pid may have been reused, so no
  // signal is sent then. Otherwise this blocks until the child has ended.
  if (!status_ && pid_ > 0) {
    kill(pid_, SIGTERM);
    WaitFor(pid_);
  }
}

bool ChildProcess::Send(const std::string& line) {
  return input_ >= 0 && WriteAll(input_, line + "\n");
}

std::optional<nlohmann::json> ChildProcess::NextEvent() {
  while (events_ >= 0) {
    const std::optional<std::string> line = NextLine(events_, buffer_);
    if (!line) {
      close(events_);
      // With -1 here, later calls return nullopt at once and the destructor does not close the
      // descriptor again.
      events_ = -1;
      break;
    }
    nlohmann::json event = nlohmann::json::parse(*line, nullptr, false);
    if (event.is_object()) return event;
  }
  return std::nullopt;
}

int ChildProcess::Wait() {
  // The status is kept because a child can be reaped only once; later calls return the stored
  // value.
  if (!status_) status_ = WaitFor(pid_);
  return *status_;
}

bool WriteChildEvent(const nlohmann::json& event) {
  // Indent -1 keeps the event on one line, as line breaks inside strings are escaped. Invalid
  // UTF-8 is replaced instead of making dump throw.
  return WriteAll(kChildEventsFd,
                  event.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
}

std::optional<std::string> ReadServerLine() {
  // Static, because one read may bring in more than one line and the rest must be there for the
  // next call.
  static std::string buffer;
  return NextLine(STDIN_FILENO, buffer);
}

ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::function<void(pid_t)>& started) {
  Pipe err;
  const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
  if (null < 0) throw std::runtime_error("não foi possível abrir /dev/null");
  std::vector<char*> argv = Argv(program, args);
  const pid_t pid = fork();
  if (pid == 0) {
    MoveTo(null, STDIN_FILENO);
    MoveTo(null, STDOUT_FILENO);
    MoveTo(err.Write(), STDERR_FILENO);
    close_range(3, ~0U, 0);  // the server's sockets stay with the server
    RestoreSignals();
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  close(null);
  if (pid < 0) throw std::runtime_error("não foi possível iniciar " + program);
  // While the server itself held the write end, reading would never reach the end and the loop
  // below would hang.
  err.Close(1);
  started(pid);
  ProgramResult result;
  std::string buffer;
  // Standard error is drained before waiting; a child blocked on a full pipe would otherwise never
  // end.
  while (const std::optional<std::string> line = NextLine(err.Read(), buffer)) {
    result.err += *line + "\n";
  }
  result.err += buffer;
  result.status = WaitFor(pid);
  return result;
}

std::string OwnProgram() {
  std::error_code ec;
  const std::string exe = std::filesystem::read_symlink("/proc/self/exe", ec).string();
  if (ec) throw std::runtime_error("o programa não encontrou o próprio executável");
  return exe;
}

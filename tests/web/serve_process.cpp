// Starting and stopping the server process of a test.
#include "serve_process.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <regex>
#include <thread>
#include <vector>

namespace {

// Runs the livro-icms binary as a child process and learns from its standard output where it
// listens. Start forks, reads the pipe until the address line appears, and keeps the port and,
// outside office mode, the token for the test's HTTP client. Interrupt ends the child and collects
// its status, and the destructor falls back on SIGKILL. pid_ is positive just while a child
// remains to be collected, so stopping twice does no harm.
constexpr int kStartMilliseconds = 20000;

}  // namespace

// Port 0 lets the system choose a free port, so the real number is known only from the printed
// address.
ServeProcess::ServeProcess(const std::string& database, const std::string& outputFolder) {
  const std::string output = outputFolder.empty() ? database + ".livros" : outputFolder;
  Start({"--db", database, "--port", "0", "--output", output}, false);
}

ServeProcess::ServeProcess(const std::vector<std::string>& args, bool office) {
  Start(args, office);
}

void ServeProcess::Start(const std::vector<std::string>& args, bool office) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) {
    ADD_FAILURE() << "pipe";
    return;
  }
  std::vector<std::string> all = {"livro-icms", "serve"};
  all.insert(all.end(), args.begin(), args.end());
  // These pointers lead into the strings of all, which must stay unchanged until execv; the null
  // pointer ends the list.
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_ = fork();
  if (pid_ == 0) {
    dup2(pipeFds[1], STDOUT_FILENO);
    close(pipeFds[0]);
    close(pipeFds[1]);
    execv(LIVRO_BINARY_DIR "/bin/livro-icms", argv.data());
    // Reached only if execv fails; _exit keeps the child from running the test program's exit
    // handlers.
    _exit(127);
  }
  // With the parent's writing end closed, a server that dies early ends the read at once instead
  // of using up the deadline.
  close(pipeFds[1]);
  std::string out;
  static const std::regex kAddress(R"(http://127\.0\.0\.1:(\d+)/\?t=([0-9a-f]{64}))");
  static const std::regex kOffice(R"(servindo em https://127\.0\.0\.1:(\d+)/)");
  const std::regex& address = office ? kOffice : kAddress;
  std::smatch m;
  pollfd fd{pipeFds[0], POLLIN, 0};
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartMilliseconds);
  while (!std::regex_search(out, m, address) && std::chrono::steady_clock::now() < deadline) {
    if (poll(&fd, 1, 100) <= 0) continue;
    char buffer[512];
    const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
    if (n <= 0) break;
    out.append(buffer, static_cast<size_t>(n));
  }
  close(pipeFds[0]);
  if (!std::regex_search(out, m, address)) {
    ADD_FAILURE() << "the server printed no address: " << out;
    return;
  }
  port_ = std::stoi(m[1]);
  if (!office) token_ = m[2];
}

int ServeProcess::Interrupt(int seconds) {
  if (pid_ <= 0) return -1;
  kill(pid_, SIGINT);
  for (int i = 0; i < seconds * 10; ++i) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  // pid_ is kept, so the destructor can still kill the process.
  return -1;
}

ServeProcess::~ServeProcess() {
  if (pid_ <= 0) return;
  if (Interrupt(20) < 0 && pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

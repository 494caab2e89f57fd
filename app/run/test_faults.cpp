// Reading the internal fault setting of the tests.
#include "app/run/test_faults.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace livro {

namespace {

constexpr const char* kSetting = "LIVRO_ICMS_INTERNAL_TEST_FAULT";
constexpr unsigned kPauseSeconds = 2;

}  // namespace

bool TestFaultAt(const char* step, const std::string& what) {
  const char* setting = std::getenv(kSetting);
  // The whole setting must match, so "write:book" triggers that fault alone and an unset variable
  // triggers none.
  return setting != nullptr && std::string(setting) == std::string(step) + ":" + what;
}

void PauseForTestAt(const std::string& what) {
  if (!TestFaultAt("pause", what)) return;
  std::fprintf(stderr, "livro-icms: [teste] pausa em %s\n", what.c_str());
  std::fflush(stderr);
  // sleep returns the seconds left when a signal wakes it, so the loop goes on until the full
  // pause has passed.
  for (unsigned left = kPauseSeconds; left > 0;) left = ::sleep(left);
}

}  // namespace livro

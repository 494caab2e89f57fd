// A fresh folder of the running test.
#include "support/test_folder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>

namespace livro_test {

// Gives the running test an empty folder of its own, kept apart from other processes by the
// process id. Call it only while a test runs, because current_test_info() is null outside one.
std::filesystem::path FreshTestFolder(const std::string& prefix) {
  namespace fs = std::filesystem;
  std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
  std::replace(name.begin(), name.end(), '/', '_');
  const fs::path dir =
      fs::temp_directory_path() / (prefix + "-" + std::to_string(getpid()) + "-" + name);
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

}  // namespace livro_test

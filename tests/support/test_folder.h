// A fresh folder of the running test, under the system's temporary folder.
#pragma once

#include <filesystem>
#include <string>

namespace livro_test {

/// Creates `<tmp>/<prefix>-<pid>-<test name>` empty (removing what an earlier run left) and
/// returns it; '/' of parameterised names becomes '_'.
std::filesystem::path FreshTestFolder(const std::string& prefix);

/// True for the files SQLite keeps beside a database in WAL mode while it is open ("X-wal",
/// "X-shm"): they belong to the database, not to what a run wrote.
inline bool IsWalCompanion(const std::string& name) {
  for (const char* suffix : {"-wal", "-shm"}) {
    const std::string s(suffix);
    if (name.size() > s.size() && name.compare(name.size() - s.size(), s.size(), s) == 0) {
      return true;
    }
  }
  return false;
}

}  // namespace livro_test

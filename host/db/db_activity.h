// What the program is doing with the database, named by the database errors raised meanwhile.
#pragma once

#include <string>

namespace livro {

/// While it lives, a database error names `what` ("ler os lançamentos (LCTOFIS) da empresa 1,
/// estabelecimento 2, período 01/01/2020 a 31/01/2020"); the innermost one counts.
class DbActivity {
 public:
  explicit DbActivity(std::string what);
  ~DbActivity();
  DbActivity(const DbActivity&) = delete;
  DbActivity& operator=(const DbActivity&) = delete;

  /// The innermost activity ("" when none).
  static std::string Current();
};

}  // namespace livro

/// The Portuguese text of a database error: what the program was doing, what SQLite's result
/// `code` means for the user, and SQLite's own `message` in parentheses.
std::string DatabaseErrorText(int code, const std::string& message);

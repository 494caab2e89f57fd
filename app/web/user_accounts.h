// The office server's accounts: a file of names, roles and Argon2id password hashes (never a
// password), mode 0600, written whole or not at all.
#pragma once

#include <optional>
#include <string>
#include <vector>

/// What an account may do besides previewing and checking (which every account may).
enum Permission : unsigned {
  kMayPrint = 1U,   // print without storing the numbering
  kMayNumber = 2U,  // print storing the numbering (also print)
  kMayImport = 4U,  // import EFD files
};

/// The roles of the command line and the file: "previa", "imprimir", "numerar", "importar",
/// comma-separated; raises UsageError for an unknown one.
unsigned ParseRoles(const std::string& text);
/// The roles as the file writes them ("previa" for none).
std::string RolesText(unsigned permissions);

struct Account {
  std::string name;
  unsigned permissions = 0;
  std::string hash;  // crypto_pwhash_str (Argon2id)
};

class AccountFile {
 public:
  /// Reads `path`; a missing file is an empty list when `mayBeMissing`. Raises AppError for a
  /// file others may read or write, a line that is not an account, or one that cannot be read.
  static AccountFile Load(const std::string& path, bool mayBeMissing);

  const Account* Find(const std::string& name) const;
  const std::vector<Account>& Accounts() const { return accounts_; }
  /// Adds or replaces the account of its name.
  void Put(Account account);
  /// False when there is no such account.
  bool Remove(const std::string& name);
  /// Writes the file (mode 0600) through a temporary file renamed over it.
  void Save(const std::string& path) const;

 private:
  std::vector<Account> accounts_;
};

/// An account name: 1 to 32 of a-z, 0-9, '.', '_', '-' (upper case taken as lower); raises
/// UsageError otherwise.
std::string CheckedAccountName(const std::string& name);

/// The Argon2id hash (libsodium's crypto_pwhash_str, interactive limits) of `password`.
std::string HashPassword(const std::string& password);
/// Whether `password` matches `hash`; false for a hash that is not one.
bool VerifyPassword(const std::string& hash, const std::string& password);
/// A hash of a random password, to compare against for a name with no account (so that the
/// time of an answer does not tell whether the account exists).
std::string DecoyHash();

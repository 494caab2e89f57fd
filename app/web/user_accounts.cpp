// Reading, writing and checking the accounts file; hashing passwords with libsodium.
#include "app/web/user_accounts.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>

#include "app/app_error.h"
#include "app/web/access_token.h"

namespace {

// Turns role names into permission bits and back, reads and writes the accounts file, and hashes
// and checks passwords. A line of name, roles and hash passes through CheckedAccountName and
// ParseRoles into an Account, which Put adds to the list; Save writes the list back through
// RolesText. The name and role checks raise UsageError, which Load turns into an AppError with the
// line number. Nothing here locks, so an AccountFile shared between threads needs a lock of its
// caller's.
struct RoleName {
  const char* name;
  unsigned permissions;
};

constexpr RoleName kRoles[] = {
    {"previa", 0U},
    {"imprimir", kMayPrint},
    {"numerar", kMayPrint | kMayNumber},
    {"importar", kMayImport},
};

void InitSodium() {
  if (sodium_init() < 0) throw std::runtime_error("a biblioteca libsodium não pôde ser iniciada");
}

std::string Trim(const std::string& text) {
  const auto begin = text.find_first_not_of(" \t");
  if (begin == std::string::npos) return "";
  return text.substr(begin, text.find_last_not_of(" \t") - begin + 1);
}

}  // namespace

unsigned ParseRoles(const std::string& text) {
  unsigned permissions = 0;
  std::stringstream parts(text);
  std::string part;
  // "previa" adds no bit, so the bits alone cannot tell it from an empty text; this flag can.
  bool any = false;
  // An empty item between two commas matches no role and raises, while a comma at the end yields
  // no further item. "numerar, importar" gives 3 | 4 = 7.
  while (std::getline(parts, part, ',')) {
    part = Trim(part);
    const auto* role = std::find_if(std::begin(kRoles), std::end(kRoles),
                                    [&part](const RoleName& r) { return part == r.name; });
    if (role == std::end(kRoles)) {
      throw UsageError("--role", "'" + part +
                       "' não é um papel (previa, imprimir, numerar, importar)");
    }
    permissions |= role->permissions;
    any = true;
  }
  if (!any) throw UsageError("--role", "informe o papel (previa, imprimir, numerar, importar)");
  return permissions;
}

std::string RolesText(unsigned permissions) {
  std::string text;
  // Numbering includes printing, so it is tested first and stands alone: 3 gives "numerar" and 5
  // gives "imprimir,importar", and ParseRoles turns both back into the same bits.
  if ((permissions & kMayNumber) != 0) {
    text = "numerar";
  } else if ((permissions & kMayPrint) != 0) {
    text = "imprimir";
  }
  if ((permissions & kMayImport) != 0) text += text.empty() ? "importar" : ",importar";
  return text.empty() ? "previa" : text;
}

std::string CheckedAccountName(const std::string& name) {
  static const std::regex kName(R"(^[a-z0-9._-]{1,32}$)");
  std::string lower = name;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (!std::regex_match(lower, kName)) {
    throw UsageError("o nome da conta '" + name +
                     "' deve ter de 1 a 32 letras sem acento, algarismos, '.', '_' ou '-'");
  }
  return lower;
}

AccountFile AccountFile::Load(const std::string& path, bool mayBeMissing) {
  AccountFile file;
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) {
    // Only a file that does not exist counts as an empty list; another failure, such as a folder
    // without access, raises even when mayBeMissing is set.
    if (errno == ENOENT && mayBeMissing) return file;
    throw AppError(kExitRunFailed,
                   "o arquivo de contas " + path + " não pôde ser lido: " + std::strerror(errno));
  }
  // One group or other bit is enough to refuse the file: 0640 fails, 0600 and 0400 pass.
  if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
    throw AppError(kExitRunFailed, "o arquivo de contas " + path +
                                       " pode ser lido ou alterado por outros usuários; deixe-o "
                                       "só para o dono (chmod 600 " +
                                       path + ")");
  }
  std::ifstream in(path);
  if (!in) throw AppError(kExitRunFailed, "o arquivo de contas " + path + " não pôde ser lido");
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (line.empty() || line[0] == '#') continue;
    const auto first = line.find(':');
    const auto second = first == std::string::npos ? first : line.find(':', first + 1);
    if (second == std::string::npos) {
      throw AppError(kExitRunFailed, "o arquivo de contas " + path + ", linha " +
                                         std::to_string(number) + ", não é uma conta");
    }
    Account account;
    try {
      account.name = CheckedAccountName(line.substr(0, first));
      account.permissions = ParseRoles(line.substr(first + 1, second - first - 1));
    } catch (const UsageError& e) {
      throw AppError(kExitRunFailed, "o arquivo de contas " + path + ", linha " +
                                         std::to_string(number) + ": " + e.what());
    }
    // The hash is the rest of the line as it stands, trailing spaces included. Only its prefix is
    // checked here; damage further on shows up as a failed VerifyPassword.
    account.hash = line.substr(second + 1);
    if (account.hash.rfind("$argon2id$", 0) != 0) {
      throw AppError(kExitRunFailed, "o arquivo de contas " + path + ", linha " +
                                         std::to_string(number) +
                                         ", não tem um resumo Argon2id da senha");
    }
    file.Put(std::move(account));
  }
  return file;
}

const Account* AccountFile::Find(const std::string& name) const {
  const auto it = std::find_if(accounts_.begin(), accounts_.end(),
                               [&name](const Account& a) { return a.name == name; });
  return it == accounts_.end() ? nullptr : &*it;
}

// A name already present keeps its place and takes the new contents, so of two lines with the same
// name in the file the later one wins. Names are compared exactly; Load hands them over in lower
// case.
void AccountFile::Put(Account account) {
  for (Account& a : accounts_) {
    if (a.name == account.name) {
      a = std::move(account);
      return;
    }
  }
  accounts_.push_back(std::move(account));
}

bool AccountFile::Remove(const std::string& name) {
  const auto before = accounts_.size();
  accounts_.erase(std::remove_if(accounts_.begin(), accounts_.end(),
                                 [&name](const Account& a) { return a.name == name; }),
                  accounts_.end());
  return accounts_.size() != before;
}

// The text is built anew from the list, so comments and blank lines that Load skipped are not
// kept.
void AccountFile::Save(const std::string& path) const {
  std::string text = "# contas do livro-icms serve: nome:papéis:resumo Argon2id da senha\n";
  for (const Account& a : accounts_) {
    text += a.name + ":" + RolesText(a.permissions) + ":" + a.hash + "\n";
  }
  const std::filesystem::path target = std::filesystem::absolute(path);
  // The temporary file sits in the target's own folder because a rename replaces a file in one
  // step only within one file system.
  std::string temp =
      (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
  const int fd = mkstemp(temp.data());  // mode 0600
  if (fd < 0) {
    throw AppError(kExitRunFailed, "o arquivo de contas " + path +
                                       " não pôde ser gravado: " + std::strerror(errno));
  }
  bool ok = fchmod(fd, S_IRUSR | S_IWUSR) == 0;
  std::size_t written = 0;
  while (ok && written < text.size()) {
    const ssize_t n = write(fd, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) written += static_cast<std::size_t>(n);
  }
  // The data must reach the disk before the rename, or a crash could leave the final name on an
  // incomplete file.
  ok = ok && fsync(fd) == 0;
  // close stands first in the condition so that the descriptor is released after a failed write
  // too.
  ok = (close(fd) == 0) && ok;
  if (!ok || std::rename(temp.c_str(), target.c_str()) != 0) {
    const std::string reason = std::strerror(errno);
    unlink(temp.c_str());
    throw AppError(kExitRunFailed,
                   "o arquivo de contas " + path + " não pôde ser gravado: " + reason);
  }
}

std::string HashPassword(const std::string& password) {
  InitSodium();
  char hash[crypto_pwhash_STRBYTES];
  // The result carries its own salt and limits, so VerifyPassword needs nothing else, and hashing
  // one password twice gives two different texts.
  if (crypto_pwhash_str_alg(hash, password.data(), password.size(),
                            crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE,
                            crypto_pwhash_ALG_ARGON2ID13) != 0) {
    throw std::runtime_error("não houve memória para o resumo da senha");
  }
  return hash;
}

bool VerifyPassword(const std::string& hash, const std::string& password) {
  InitSodium();
  if (hash.size() >= crypto_pwhash_STRBYTES) return false;
  return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

std::string DecoyHash() {
  // Going through HashPassword gives the decoy the same limits as a real hash, so checking against
  // it takes about as long.
  return HashPassword(NewAccessToken());
}

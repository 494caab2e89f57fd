// `livro-icms user add|remove|passwd|list`: the office server's accounts file. Passwords are read
// from the terminal (twice, without echo) or one line of standard input, never from the command
// line; the file keeps only their Argon2id hashes.
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

#include "app/app_error.h"
#include "app/command.h"
#include "app/exit_status.h"
#include "app/web/user_accounts.h"

namespace {

// Keeps the office server's accounts file from the command line. SetupUserCommand gives the four
// subcommands one shared UserOptions, and its callback runs the function of the one that was
// parsed. Add, Remove and Passwd load the file, change the copy in memory and save it as the last
// step before their message, so an error thrown earlier leaves the file as it was. New passwords
// pass through ReadNewPassword, which enforces these limits: 10 and 1024 are accepted, 9 and 1025
// are not.
constexpr std::size_t kMinPasswordLength = 10;
constexpr std::size_t kMaxPasswordLength = 1024;

struct UserOptions {
  std::string file;  // --users
  std::string name;
  // `add` and `passwd` share this field, so its value cannot tell whether --role was given;
  // `passwd` asks the parser for that.
  std::string roles = "previa";  // --role
};

// Turns terminal echo off while it lives.
class NoEcho {
 public:
  // Active only when input is a terminal whose settings could be read; for a pipe or file the
  // constructor and destructor change nothing.
  NoEcho() : active_(isatty(STDIN_FILENO) == 1 && tcgetattr(STDIN_FILENO, &saved_) == 0) {
    if (!active_) return;
    termios quiet = saved_;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    // TCSAFLUSH also drops input typed but not yet read, so keys pressed before the prompt do not
    // become part of the password.
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
  }
  NoEcho(const NoEcho&) = delete;
  NoEcho& operator=(const NoEcho&) = delete;
  ~NoEcho() {
    if (active_) tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_);
  }

 private:
  // Must stay declared before `active_`: members are initialized in this order, and the test that
  // sets `active_` fills `saved_`. The other way round, `saved_{}` would wipe the settings to
  // restore.
  termios saved_{};
  bool active_;
};

std::string ReadLine(const char* prompt) {
  const bool terminal = isatty(STDIN_FILENO) == 1;
  if (terminal) std::fprintf(stderr, "%s", prompt);
  std::string line;
  {
    // Lives only in this block, so echo is back before anything else is printed, even if reading
    // throws.
    NoEcho quiet;
    // A failed read gives an empty line, which the minimum length then refuses.
    if (!std::getline(std::cin, line)) line.clear();
  }
  // The user's Enter was not echoed, so the line is ended here.
  if (terminal) std::fprintf(stderr, "\n");
  // A line from a file with Windows line ends keeps its '\r', which would otherwise become part of
  // the password.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

std::string ReadNewPassword(const std::string& name) {
  const std::string password = ReadLine(("Senha nova de " + name + ": ").c_str());
  if (password.size() < kMinPasswordLength) {
    throw UsageError("a senha precisa ter ao menos " + std::to_string(kMinPasswordLength) +
                     " caracteres");
  }
  if (password.size() > kMaxPasswordLength) throw UsageError("a senha é longa demais");
  // Only a terminal is asked twice, since typing there is unseen; piped input supplies a single
  // line.
  if (isatty(STDIN_FILENO) == 1 && ReadLine("Repita a senha: ") != password) {
    throw UsageError("as senhas digitadas não são iguais; nada foi alterado");
  }
  return password;
}

int Add(const UserOptions& o) {
  const std::string name = CheckedAccountName(o.name);
  const unsigned permissions = ParseRoles(o.roles);
  AccountFile file = AccountFile::Load(o.file, true);
  // Name, roles and duplicates are checked before the password is asked, so nobody types one in
  // vain.
  if (file.Find(name) != nullptr) {
    throw UsageError("a conta " + name + " já existe (troque a senha com: livro-icms user passwd)");
  }
  file.Put({name, permissions, HashPassword(ReadNewPassword(name))});
  file.Save(o.file);
  std::fprintf(stderr, "livro-icms: conta %s criada (%s).\n", name.c_str(),
               RolesText(permissions).c_str());
  return kExitPrinted;
}

int Remove(const UserOptions& o) {
  const std::string name = CheckedAccountName(o.name);
  AccountFile file = AccountFile::Load(o.file, false);
  // An unknown name throws before Save, so the file is not rewritten.
  if (!file.Remove(name)) throw UsageError("a conta " + name + " não existe");
  file.Save(o.file);
  std::fprintf(stderr, "livro-icms: conta %s removida.\n", name.c_str());
  return kExitPrinted;
}

int Passwd(const UserOptions& o, bool rolesGiven) {
  const std::string name = CheckedAccountName(o.name);
  AccountFile file = AccountFile::Load(o.file, false);
  const Account* account = file.Find(name);
  if (account == nullptr) throw UsageError("a conta " + name + " não existe");
  // Works on a copy, so the name and, without --role, the permissions carry over unchanged.
  Account changed = *account;
  if (rolesGiven) changed.permissions = ParseRoles(o.roles);
  changed.hash = HashPassword(ReadNewPassword(name));
  file.Put(changed);
  file.Save(o.file);
  std::fprintf(stderr, "livro-icms: senha da conta %s trocada.\n", name.c_str());
  return kExitPrinted;
}

// Writes one account a line to standard output, name and roles separated by a tab, while the other
// subcommands report on standard error.
int List(const UserOptions& o) {
  const AccountFile file = AccountFile::Load(o.file, false);
  for (const Account& a : file.Accounts()) {
    std::printf("%s\t%s\n", a.name.c_str(), RolesText(a.permissions).c_str());
  }
  return kExitPrinted;
}

}  // namespace

livro::Command SetupUserCommand(CLI::App& app) {
  auto o = std::make_shared<UserOptions>();
  CLI::App* cmd = app.add_subcommand("user", "contas do servidor do escritório (serve --listen)");
  // Requires exactly one subcommand, which is why the callback can treat whatever is not add,
  // remove or passwd as list.
  cmd->require_subcommand(1);
  // Each subcommand gets its own required --users, all bound to the same field; only one of them
  // is parsed in a run.
  auto fileOption = [o](CLI::App* sub) {
    sub->add_option("--users", o->file, "arquivo das contas")->type_name("ARQUIVO")->required();
  };
  CLI::App* add = cmd->add_subcommand("add", "cria uma conta (a senha é pedida)");
  fileOption(add);
  add->add_option("name", o->name, "nome da conta")->required();
  add->add_option("--role", o->roles,
                  "papéis, separados por vírgula: previa (só pré-visualiza), imprimir, numerar "
                  "(imprime atualizando a numeração), importar (padrão: previa)")
      ->type_name("PAPÉIS");
  CLI::App* remove = cmd->add_subcommand("remove", "remove uma conta");
  fileOption(remove);
  remove->add_option("name", o->name, "nome da conta")->required();
  CLI::App* passwd = cmd->add_subcommand("passwd", "troca a senha (e, com --role, os papéis)");
  fileOption(passwd);
  passwd->add_option("name", o->name, "nome da conta")->required();
  CLI::Option* passwdRoles =
      passwd->add_option("--role", o->roles, "papéis novos")->type_name("PAPÉIS");
  CLI::App* list = cmd->add_subcommand("list", "lista as contas e os papéis");
  fileOption(list);
  return {cmd, [o, add, remove, passwd, passwdRoles] {
            if (add->parsed()) return Add(*o);
            if (remove->parsed()) return Remove(*o);
            if (passwd->parsed()) return Passwd(*o, passwdRoles->count() > 0);
            return List(*o);
          }};
}

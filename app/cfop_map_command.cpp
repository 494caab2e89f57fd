// cfop-map show|set|import: the company's table converting a supplier's exit CFOP into the entry
// CFOP its purchases are booked under, before the standard rule.
#include <fmt/format.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>

#include "app/app_error.h"
#include "app/command.h"
#include "app/dfe_database.h"
#include "host/db/transaction.h"
#include "host/dfe/cfop_conversion.h"
#include "host/dfe/dfe_store.h"

namespace {

// Shows, edits or replaces the rows of one company in CFOPCONVERSAO. SetupCfopMapCommand binds a
// single shared options object to three subcommands, and its callback runs the one that was
// parsed. Set and Import refuse bad input before they open the database; each handler then checks
// the company before it touches the table. Changes go through Write inside a transaction that
// takes effect at Commit.
struct CfopMapOptions {
  std::string database;
  int company = 0;
  std::string from;
  std::string to;
  bool remove = false;
  std::string file;
};

// The conflict target needs a unique key over company and origin. An origin already stored gets
// the new destination instead of a second row.
constexpr const char* kSqlUpsert =
    "insert into CFOPCONVERSAO (CODIGOEMPRESA, CFOPORIGEM, CFOPDESTINO) values (:Empresa, "
    ":Origem, :Destino) on conflict (CODIGOEMPRESA, CFOPORIGEM) do update set CFOPDESTINO = "
    "excluded.CFOPDESTINO returning CFOPORIGEM";
constexpr const char* kSqlDelete =
    "delete from CFOPCONVERSAO where CODIGOEMPRESA = :Empresa and CFOPORIGEM = :Origem returning "
    "CFOPORIGEM";
constexpr const char* kSqlDeleteAll =
    "delete from CFOPCONVERSAO where CODIGOEMPRESA = :Empresa returning CFOPORIGEM";

// The problem of a pair, in Portuguese; empty when it is sound.
std::string PairProblem(const std::string& from, const std::string& to) {
  // The origin is tested first, so a pair wrong on both sides reports the origin alone.
  if (!livro::dfe::IsExitCfop(from))
    return fmt::format("CFOP de origem \"{}\" não é de saída (quatro dígitos, 5, 6 ou 7 primeiro)",
                       from);
  if (!livro::dfe::IsEntryCfop(to))
    return fmt::format(
        "CFOP de destino \"{}\" não é de entrada (quatro dígitos, 1, 2 ou 3 primeiro)", to);
  return {};
}

// Trims spaces and quotes at both ends and carriage returns at the end, in any mix: a field read
// as "5102" in quotes with a trailing CR becomes 5102. Characters inside the text stay.
std::string Strip(std::string text) {
  while (!text.empty() && (text.back() == '\r' || text.back() == ' ' || text.back() == '"'))
    text.pop_back();
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '"')) ++i;
  return text.substr(i);
}

// The callers list the values in the order the parameters appear in the statement: company,
// origin, destination.
void Write(livro::Database& db, const char* sql, const std::vector<TVariant>& values) {
  ExecutarSQL(sql, values, true, false, -1, {}, &db, true);
}

int Show(const CfopMapOptions& o) {
  livro::Database db = OpenDfeDatabase(o.database);
  RequireCompany(db, o.company);
  livro::dfe::DfeStore store(db);
  const auto map = store.CfopMap(o.company);
  // An empty table is a normal state, so it gets a message and the same exit status as a listing.
  if (map.empty()) {
    std::printf("a empresa %d não tem tabela de conversão de CFOP: vale a regra padrão\n",
                o.company);
    return kExitPrinted;
  }
  for (const auto& [from, to] : map) std::printf("%s;%s\n", from.c_str(), to.c_str());
  return kExitPrinted;
}

int Set(const CfopMapOptions& o) {
  // Exactly one of --remove and a destination must be given; the two tests cover both and neither.
  if (o.remove && !o.to.empty()) throw UsageError("--remove", "não informe o CFOP de destino");
  if (!o.remove && o.to.empty()) throw UsageError("informe o CFOP de destino (ou --remove)");
  // A removal skips the pair check, since its empty destination would be refused.
  if (!o.remove) {
    if (const std::string p = PairProblem(o.from, o.to); !p.empty()) throw UsageError(p);
  }
  livro::Database db = OpenDfeDatabase(o.database);
  RequireCompany(db, o.company);
  livro::DatabaseTransaction t(db);
  if (o.remove)
    Write(db, kSqlDelete, {o.company, o.from});
  else
    Write(db, kSqlUpsert, {o.company, o.from, o.to});
  t.Commit();
  return kExitPrinted;
}

int Import(const CfopMapOptions& o) {
  // Binary mode leaves line endings as they are in the file; Strip drops the CR of a CRLF file.
  std::ifstream in(o.file, std::ios::binary);
  if (!in) throw UsageError(o.file + ": arquivo não encontrado");
  std::vector<std::pair<std::string, std::string>> pairs;
  std::string line;
  std::string errors;
  // Blank lines and the header count too, so the number in a message matches the line seen in an
  // editor.
  for (long n = 1; std::getline(in, line); ++n) {
    // Without this cut, the first byte of a UTF-8 mark is no digit, and a first line holding a
    // pair would be skipped as a header.
    if (n == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0) line = line.substr(3);
    if (Strip(line).empty()) continue;
    // Only the first separator splits the line; anything after it, a further separator included,
    // belongs to the destination.
    const std::size_t sep = line.find_first_of(";,\t");
    const std::string from = Strip(line.substr(0, sep));
    // The npos case needs its own branch: npos + 1 wraps to 0, which would take the whole line as
    // the destination.
    const std::string to = sep == std::string::npos ? "" : Strip(line.substr(sep + 1));
    if (n == 1 && !from.empty() && (from[0] < '0' || from[0] > '9')) continue;  // a header
    const std::string problem = PairProblem(from, to);
    // Problems are gathered rather than thrown one by one, so a single run reports every bad line.
    if (!problem.empty()) {
      errors += fmt::format("\n{}, linha {}: {}", o.file, n, problem);
      continue;
    }
    pairs.emplace_back(from, to);
  }
  if (!errors.empty())
    throw AppError(kExitRunFailed, "tabela de conversão recusada; nada foi alterado" + errors);
  livro::Database db = OpenDfeDatabase(o.database);
  RequireCompany(db, o.company);
  livro::DatabaseTransaction t(db);
  // The file replaces the whole table, so a file without pairs leaves the company with none. The
  // delete and the inserts share one transaction.
  Write(db, kSqlDeleteAll, {o.company});
  // An origin repeated in the file meets the upsert, so its last line wins, while the count
  // printed below includes both lines.
  for (const auto& [from, to] : pairs) Write(db, kSqlUpsert, {o.company, from, to});
  t.Commit();
  std::printf("%zu conversões de CFOP gravadas para a empresa %d\n", pairs.size(), o.company);
  return kExitPrinted;
}

void AddCommon(CLI::App& cmd, CfopMapOptions& o) {
  cmd.add_option("--db", o.database, "arquivo SQLite ou servidor PostgreSQL")->required();
  cmd.add_option("--company", o.company, "código da empresa")->required();
}

}  // namespace

livro::Command SetupCfopMapCommand(CLI::App& app) {
  auto o = std::make_shared<CfopMapOptions>();
  CLI::App* cmd = app.add_subcommand(
      "cfop-map", "tabela da empresa que converte o CFOP do fornecedor no CFOP de entrada");
  // Exactly one subcommand is required, which lets the callback treat "neither show nor set" as
  // import.
  cmd->require_subcommand(1);
  CLI::App* show = cmd->add_subcommand("show", "mostra a tabela (ORIGEM;DESTINO)");
  AddCommon(*show, *o);
  CLI::App* set = cmd->add_subcommand("set", "grava (ou, com --remove, retira) uma conversão");
  AddCommon(*set, *o);
  set->add_option("ORIGEM", o->from, "CFOP de saída do fornecedor")->required();
  set->add_option("DESTINO", o->to, "CFOP de entrada");
  set->add_flag("--remove", o->remove, "retira a conversão do CFOP de origem");
  CLI::App* import = cmd->add_subcommand(
      "import", "substitui a tabela pela de um arquivo CSV (ORIGEM;DESTINO por linha)");
  AddCommon(*import, *o);
  import->add_option("ARQUIVO", o->file, "arquivo CSV")->required();
  // The options are bound by reference, so the callback's shared pointer keeps them alive after
  // this function returns.
  return {cmd, [o, show, set] {
            if (show->parsed()) return Show(*o);
            if (set->parsed()) return Set(*o);
            return Import(*o);
          }};
}

// Writing, reading and acting on the journal of a finish; the temporaries of killed runs.
#include "app/run/finish_journal.h"

#include <fmt/format.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "app/run/file_exchange.h"
#include "host/render/temp_file.h"

namespace livro {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Lets a later run settle a finish that was killed halfway. The journal is JSON holding each
// output's names and the new file's inode, plus a digest of the stored numbering when the run
// stores it. RecoverInterruptedRuns reads it back and chooses between RollBack and RollForward
// from the committing flag and a fresh digest of the numbering. Both then look at inodes and at
// which names exist to learn how far each output had got.
constexpr const char* kJournalSuffix = ".livro-icms-diario";

// lstat describes a symbolic link itself, not its target. Any failure, not only a missing file,
// gives nullopt, which never equals a recorded inode.
std::optional<unsigned long long> InodeOf(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
  return static_cast<unsigned long long>(st.st_ino);
}

bool Exists(const std::string& path) {
  return InodeOf(path).has_value();
}

bool Alive(pid_t pid) {
  // Signal 0 only tests for the process. EPERM means that it exists under another user, so it
  // counts as alive. Zero and negative values are excluded because kill takes them as process
  // groups.
  return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM);
}

void Remove(const std::string& path) noexcept {
  if (!path.empty()) ::unlink(path.c_str());
}

json ToJson(const FinishJournal& j) {
  json files = json::array();
  // The keys and their types must match what ReadJournal asks for with at() and get(): a missing
  // or mistyped one makes it discard the whole journal.
  for (const JournalFile& f : j.Files) {
    files.push_back(
        {{"final", f.Final}, {"temp", f.Temp}, {"aside", f.Aside}, {"inode", f.NewInode}});
  }
  json out = {{"pid", j.Pid}, {"committing", j.Committing}, {"files", files}};
  if (j.Numbering) {
    json scopes = json::array();
    for (const EstablishmentKey& k : j.Numbering->Scopes) {
      // Stored by position: company 3, establishment 1 becomes [3,1], which ReadJournal takes back
      // with at(0) and at(1).
      scopes.push_back({k.Company, k.Establishment});
    }
    out["numbering"] = {{"database", j.Numbering->DatabaseDigest},
                        {"scopes", scopes},
                        {"before", j.Numbering->Before}};
  }
  return out;
}

std::optional<FinishJournal> ReadJournal(const std::string& path) {
  std::ifstream in(path);
  if (!in) return std::nullopt;
  try {
    const json j = json::parse(in);
    FinishJournal journal;
    journal.Pid = j.at("pid").get<pid_t>();
    journal.Committing = j.at("committing").get<bool>();
    for (const json& f : j.at("files")) {
      journal.Files.push_back({f.at("final").get<std::string>(), f.at("temp").get<std::string>(),
                               f.at("aside").get<std::string>(),
                               f.at("inode").get<unsigned long long>()});
    }
    // The key is absent when the run stores no numbering, and Numbering then stays empty, which
    // RecoverInterruptedRuns handles as a case of its own.
    if (j.contains("numbering")) {
      const json& n = j.at("numbering");
      JournalNumbering numbering;
      numbering.DatabaseDigest = n.at("database").get<std::string>();
      numbering.Before = n.at("before").get<std::string>();
      for (const json& k : n.at("scopes")) {
        numbering.Scopes.push_back({k.at(0).get<int>(), k.at(1).get<int>()});
      }
      journal.Numbering = std::move(numbering);
    }
    return journal;
  } catch (const json::exception&) {
    return std::nullopt;  // cut short while written: no file was put in place before it was whole
  }
}

// FNV-1a, 64 bits: a digest that stays the same from one build to the next.
std::string Digest(const std::string& text) {
  std::uint64_t hash = 14695981039346656037ull;
  for (const char c : text) {
    // Without the cast, a signed char above 127 would be sign-extended: byte 0xC3 is -61 and would
    // flip the upper 56 bits too. The multiplication wraps modulo 2^64, as the algorithm expects.
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  return fmt::format("{:016x}", hash);
}

// The temporaries beside `output` that a process no longer running left: its own temporary,
// those of its pages and files per establishment (same stem), and the folders of workers' parts.
void RemoveStaleTemporaries(const std::string& output) {
  const fs::path path(output);
  // A bare file name has an empty parent path, which directory_iterator cannot open, so the
  // current folder is named explicitly.
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  const std::string stem = "." + path.stem().string();
  std::error_code ec;
  // With the error code, a folder that cannot be opened gives an empty loop instead of an
  // exception.
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    const pid_t owner = TempFileOwner(name);
    // Names that yield no owner are left alone, as are the temporaries of this process and of
    // other runs still going.
    if (owner == 0 || owner == ::getpid() || Alive(owner)) continue;
    const bool parts = name.rfind(".livro-icms-partes-", 0) == 0;
    // rfind with position 0 is a prefix test. For "out/livro.pdf" the stem is ".livro", so names
    // beginning with it qualify.
    if (!parts && name.rfind(stem, 0) != 0) continue;
    std::error_code ignored;
    fs::remove_all(entry.path(), ignored);
  }
}

}  // namespace

std::string JournalPathFor(const std::string& bookPath) {
  const fs::path path(bookPath);
  const std::string name = "." + path.filename().string() + kJournalSuffix;
  return path.has_parent_path() ? (path.parent_path() / name).string() : name;
}

void WriteJournal(const FinishJournal& journal, const std::string& path) {
  TempFile file(path);
  file.Write(ToJson(journal).dump());
  file.Commit();
}

std::string DatabaseDigest(const std::optional<std::string>& database) {
  return database ? Digest(*database) : "";
}

// The text is only ever compared for equality, so both queries need their fixed order: the same
// rows in another order would look like a change. Selecting every column lets a change in any of
// them show. The key line keeps rows of different establishments apart, and what is returned is
// the digest of the text, not the text itself.
std::string StoredNumberingOf(Database& db, const std::vector<EstablishmentKey>& scopes) {
  std::string text;
  auto add = [&text](const std::vector<std::vector<TVariant>>& rows) {
    for (const std::vector<TVariant>& row : rows) {
      for (const TVariant& value : row) text += value.AsString() + "\t";
      text += "\n";
    }
  };
  for (const EstablishmentKey& key : scopes) {
    const std::vector<TVariant> values = {key.Company, key.Establishment};
    text += PrintJob::KeyText(key) + "\n";
    add(StoredRows(db,
                   "select * from CONTROLELIVRO where CODIGOEMPRESA = :CodigoEmpresa and "
                   "CODIGOESTAB = :CodigoEstab order by TIPOLIVRO",
                   values));
    add(StoredRows(db,
                   "select * from CONTROLELIVROPERIODO where CODIGOEMPRESA = :CodigoEmpresa and "
                   "CODIGOESTAB = :CodigoEstab order by TIPOLIVRO, DATAINICIAL",
                   values));
  }
  return Digest(text);
}

void RollBack(const FinishJournal& journal) noexcept {
  for (auto f = journal.Files.rbegin(); f != journal.Files.rend(); ++f) {
    // The inode tells whether the new file already took the final name. If it did not, the file
    // found there is left as it is and only the temporary goes.
    const bool placed = InodeOf(f->Final) == f->NewInode;
    if (Exists(f->Aside)) {
      ::rename(f->Aside.c_str(), f->Final.c_str());  // the earlier file over the new one
    } else if (placed && Exists(f->Temp)) {
      try {
        // After an exchange the earlier file sits at Temp. Exchanging again returns it to Final
        // and leaves the new file at Temp for the removal below; the plain rename overwrites the
        // new file directly.
        if (!ExchangeFiles(f->Temp, f->Final)) ::rename(f->Temp.c_str(), f->Final.c_str());
      } catch (...) {
        continue;  // leaves both: the earlier file is kept under the temporary name
      }
    } else if (placed) {
      Remove(f->Final);  // there was no earlier file
    }
    Remove(f->Temp);
  }
}

void RollForward(const FinishJournal& journal) noexcept {
  for (const JournalFile& f : journal.Files) {
    Remove(f.Aside);
    // A different inode at Temp means that an exchange left the earlier file there, so it can go.
    // If Temp still holds the new file it is kept.
    if (InodeOf(f.Temp) != f.NewInode) Remove(f.Temp);
  }
}

std::vector<std::string> RecoverInterruptedRuns(const PrintJob& job, Database& db) {
  std::vector<std::string> said;
  const std::string journalPath = JournalPathFor(job.Output.Path);
  // A journal whose process is still running, or is this one, belongs to a finish in progress and
  // is not touched.
  if (const std::optional<FinishJournal> journal = ReadJournal(journalPath);
      journal && journal->Pid != ::getpid() && !Alive(journal->Pid)) {
    const std::string book = job.Output.Path;
    // Committing is still false, so the numbering's commit had not begun and undoing the files
    // cannot leave stored numbering without its book.
    if (!journal->Committing) {
      RollBack(*journal);
      said.push_back("A impressão anterior de '" + book +
                     "' foi interrompida enquanto punha os arquivos no lugar: os arquivos "
                     "anteriores foram restaurados e nada foi gravado.");
    } else if (!journal->Numbering ||
               journal->Numbering->DatabaseDigest != DatabaseDigest(job.Database)) {
      // This database cannot tell whether the commit went through, so the new files stay and the
      // message asks the user to check.
      RollForward(*journal);
      said.push_back("A impressão anterior de '" + book +
                     "' foi interrompida enquanto gravava a numeração, em outro banco de dados: "
                     "o livro impresso ficou no lugar; confira com 'livro-icms numbering show' "
                     "se a numeração dele foi gravada antes de imprimir de novo.");
    } else if (StoredNumberingOf(db, journal->Numbering->Scopes) != journal->Numbering->Before) {
      // The stored numbering differs from the digest taken before the run, which is taken as proof
      // that the commit succeeded.
      RollForward(*journal);
      said.push_back("A impressão anterior de '" + book +
                     "' foi interrompida ao fim da gravação: o livro e a numeração dele foram "
                     "gravados.");
    } else {
      RollBack(*journal);
      said.push_back("A impressão anterior de '" + book +
                     "' foi interrompida antes de gravar a numeração: o livro dela foi desfeito "
                     "e os arquivos anteriores foram restaurados; as mesmas folhas serão "
                     "numeradas de novo.");
    }
    // Removed only after the files are settled: a kill during the rollback leaves the journal for
    // the next run to go through again.
    Remove(journalPath);
  }
  // Comes after the journal is handled, because a temporary of the killed run may be the earlier
  // file that RollBack has to put back.
  RemoveStaleTemporaries(job.Output.Path);
  if (job.Trace) RemoveStaleTemporaries(*job.Trace);
  if (job.DumpPages) RemoveStaleTemporaries(*job.DumpPages);
  return said;
}

}  // namespace livro

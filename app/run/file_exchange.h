// Putting a file in place of another atomically: the two names exchanged in one step where the
// file system can, the earlier file renamed aside first where it cannot.
#pragma once

#include <string>

namespace livro {

/// Exchanges the files at `a` and `b` (both must exist, in one file system) in one step
/// (renameat2 RENAME_EXCHANGE). Returns false when the file system cannot; raises Exception naming
/// `b` on any other failure.
bool ExchangeFiles(const std::string& a, const std::string& b);

/// rename(2) that raises Exception naming `to` ("Não foi possível renomear o arquivo de saída").
void RenameFile(const std::string& from, const std::string& to);

/// fsync of a file written and closed earlier (perhaps changed since, as a signed PDF is);
/// raises Exception naming `final`, the name it is for.
void SyncFile(const std::string& path, const std::string& final);

/// fsync of a folder, so that the renames in it reach the disk; raises Exception naming `file`.
void SyncFolderOf(const std::string& file);

}  // namespace livro

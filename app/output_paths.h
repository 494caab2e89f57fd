// Output paths of a run checked, before anything is written, against the database and each other.
#pragma once

#include <string>
#include <vector>

namespace livro {

/// A file a run reads or writes, by the option that names it.
struct RunPath {
  std::string Option;  // "--db", "-o", "--trace", "--split"…
  std::string Path;
  bool PngPages = false;  // an output of PNG pages: "x.png" writes x-001.png, x-002.png…
  bool Database = false;  // the database (its -journal, -wal and -shm files count as it)
};

}  // namespace livro

/// Raises UsageError (exit 2) when an output names the same file as the database or as another
/// output. Paths are compared as real paths (links, "." and ".." resolved; a file that exists is
/// also compared by device and inode, so hard links count); PNG pages by the names they will take.
void CheckRunPaths(const std::vector<livro::RunPath>& paths);

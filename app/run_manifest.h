// A print run's manifest (JSON): the program and module versions, the parameters, the database
// (named without its password), each output's SHA-256, the pages, books and sheets, the
// numbering stored; and checking the outputs against a manifest later.
#pragma once

#include <string>
#include <utility>
#include <vector>

/// One book of the run: an establishment's book and the sheets it took.
struct ManifestBook {
  int company = 0;
  int establishment = 0;
  int book = 0;
  int firstSheet = 0;
  int lastSheet = 0;
};

struct RunManifest {
  std::string programVersion;
  std::string moduleClass;
  std::string moduleVersion;
  std::vector<std::pair<std::string, std::string>> parameters;  // report parameter, its text
  std::string database;                                         // without a password
  std::vector<std::string> outputs;                             // the files the run wrote
  int pages = 0;
  std::vector<ManifestBook> books;
  bool numberingStored = false;  // the run stored the numbering it reached
};

/// The manifest as JSON text, each output hashed now; outputs are named relative to the folder of
/// `manifestPath` (where the manifest goes), so the set can be moved together.
std::string ManifestJson(const RunManifest& manifest, const std::string& manifestPath);

enum class ManifestFileState { Unchanged, Changed, Missing };

struct ManifestCheck {
  std::string path;  // as the manifest names it, resolved against the manifest's folder
  ManifestFileState state = ManifestFileState::Missing;
};

/// Re-hashes every output `manifestPath` lists. Raises AppError(1) when the manifest cannot be
/// read or is not one.
std::vector<ManifestCheck> CheckManifestOutputs(const std::string& manifestPath);

/// "confere", "ALTERADO", "NÃO ENCONTRADO".
const char* ManifestStateText(ManifestFileState state);

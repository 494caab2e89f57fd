// A print run's manifest (JSON): the program and module versions, the job's parameters, the
// database (named without its password), each output's SHA-256, the pages, books and
// establishments, the numbering stored; and checking the outputs against a manifest later.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

/// One output: the name it takes and where its bytes are while the manifest is written (its
/// temporary name before the run puts it in place).
struct ManifestOutput {
  std::string file;
  std::string content;
};

/// A period of an establishment's book as the run stored its numbering.
struct ManifestNumbering {
  int company = 0;
  int establishment = 0;
  std::string from, to;  // the period, dd/mm/aaaa
  int firstBook = 0, firstSheet = 0;
  int lastBook = 0, lastSheet = 0;
};

struct RunManifest {
  std::string programVersion;
  std::string moduleClass;
  std::string moduleVersion;
  nlohmann::json parameters = nlohmann::json::object();  // the job's fields
  std::string database;                                  // without a password
  std::vector<ManifestOutput> outputs;
  int pages = 0;
  int books = 0;
  int establishments = 0;
  bool numberingStored = false;  // the run stored the numbering it reached
  std::vector<ManifestNumbering> numbering;
};

/// The manifest as JSON text, each output hashed now; outputs are named relative to the folder of
/// `manifestPath` (where the manifest goes), so the set can be moved together.
std::string ManifestJson(const RunManifest& manifest, const std::string& manifestPath);

enum class ManifestFileState { Unchanged, Changed, Missing };

struct ManifestCheck {
  std::string path;  // as the manifest names it (relative to the manifest's folder)
  ManifestFileState state = ManifestFileState::Missing;
};

/// Re-hashes every output `manifestPath` lists. Raises AppError(1) when the manifest cannot be
/// read or is not one.
std::vector<ManifestCheck> CheckManifestOutputs(const std::string& manifestPath);

/// "confere", "ALTERADO", "NÃO ENCONTRADO".
const char* ManifestStateText(ManifestFileState state);

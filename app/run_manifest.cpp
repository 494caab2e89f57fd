// Writing and checking a run's manifest.
#include "app/run_manifest.h"

#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "app/app_error.h"
#include "host/sign/file_digest.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Describes a run as JSON with a SHA-256 digest for each output, and later compares the files on
// disk with those digests. ManifestJson hashes the bytes where they are now but records the name
// they will take, relative to the manifest's folder. CheckManifestOutputs joins those names to the
// folder again, so both directions must get it from FolderOf. The format name ties them too: a
// manifest written under another name is rejected.
constexpr const char* kFormat = "livro-icms-manifest";
constexpr int kFormatVersion = 1;

fs::path FolderOf(const std::string& manifestPath) {
  // Made absolute first, so a bare name such as "run.json" gives the current directory rather than
  // an empty parent.
  const fs::path folder = fs::absolute(manifestPath).parent_path();
  return folder.empty() ? fs::current_path() : folder;
}

std::string UtcNow() {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  gmtime_r(&now, &parts);
  // The text takes 20 characters and a terminator for a four-digit year, as in
  // 2020-01-31T08:05:09Z.
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
  return text;
}

[[noreturn]] void NotAManifest(const std::string& path, const std::string& why) {
  throw AppError(kExitRunFailed, "manifesto inválido: " + path + " (" + why + ")");
}

}  // namespace

std::string ManifestJson(const RunManifest& manifest, const std::string& manifestPath) {
  const fs::path folder = FolderOf(manifestPath);
  json outputs = json::array();
  for (const ManifestOutput& output : manifest.outputs) {
    const fs::path absolute = fs::absolute(output.file);
    // The relative name is worked out from the text of the paths, so the file need not exist under
    // its final name yet: /out/jan/a.pdf beside /out/m.json becomes "jan/a.pdf". Digest and size
    // both come from the content path, which must exist.
    outputs.push_back({{"file", absolute.lexically_relative(folder).generic_string()},
                       {"sha256", livro::sign::FileSha256Hex(output.content)},
                       {"bytes", fs::file_size(output.content)}});
  }
  json numbering = json::array();
  for (const ManifestNumbering& n : manifest.numbering) {
    numbering.push_back({{"company", n.company},
                         {"establishment", n.establishment},
                         {"from", n.from},
                         {"to", n.to},
                         {"first_book", n.firstBook},
                         {"first_sheet", n.firstSheet},
                         {"last_book", n.lastBook},
                         {"last_sheet", n.lastSheet}});
  }
  // This JSON type keeps object keys sorted, so the text lists them alphabetically and not in the
  // order written here.
  const json document = {
      {"format", kFormat},
      {"format_version", kFormatVersion},
      {"created", UtcNow()},
      {"program", {{"name", "livro-icms"}, {"version", manifest.programVersion}}},
      {"module", {{"class", manifest.moduleClass}, {"version", manifest.moduleVersion}}},
      {"database", manifest.database},
      {"parameters", manifest.parameters},
      {"outputs", outputs},
      {"pages", manifest.pages},
      {"books", manifest.books},
      {"establishments", manifest.establishments},
      {"numbering_stored", manifest.numberingStored},
      {"numbering", numbering},
  };
  // dump throws when a string is not valid UTF-8.
  return document.dump(2) + "\n";
}

std::vector<ManifestCheck> CheckManifestOutputs(const std::string& manifestPath) {
  std::ifstream in(manifestPath, std::ios::binary);
  if (!in) throw AppError(kExitRunFailed, "não foi possível ler o manifesto: " + manifestPath);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // With exceptions turned off, malformed text yields a discarded value, which the next test turns
  // into an AppError.
  const json document = json::parse(text, nullptr, false);
  // The object test has to come before value(), which throws on any other JSON type.
  if (document.is_discarded() || !document.is_object()) NotAManifest(manifestPath, "não é JSON");
  if (document.value("format", "") != kFormat || !document.contains("outputs") ||
      !document["outputs"].is_array())
    NotAManifest(manifestPath, "não é um manifesto do livro-icms");
  const fs::path folder = FolderOf(manifestPath);
  std::vector<ManifestCheck> checks;
  for (const json& output : document["outputs"]) {
    // One malformed entry ends the whole check, and the results gathered so far are not returned.
    if (!output.is_object() || !output.contains("file") || !output["file"].is_string() ||
        !output.contains("sha256") || !output["sha256"].is_string())
      NotAManifest(manifestPath, "arquivo sem nome ou sem SHA-256");
    const fs::path file = folder / output["file"].get<std::string>();
    ManifestCheck check;
    check.path = output["file"].get<std::string>();
    std::error_code error;
    // The error_code overload does not throw, so a path that cannot be examined is reported as
    // Missing, like a directory or an absent file.
    if (!fs::is_regular_file(file, error)) {
      check.state = ManifestFileState::Missing;
    } else {
      // The digests are compared as text, so both sides need the same letter case.
      check.state = livro::sign::FileSha256Hex(file.string()) == output["sha256"].get<std::string>()
                        ? ManifestFileState::Unchanged
                        : ManifestFileState::Changed;
    }
    checks.push_back(std::move(check));
  }
  return checks;
}

const char* ManifestStateText(ManifestFileState state) {
  switch (state) {
    case ManifestFileState::Unchanged:
      return "confere";
    case ManifestFileState::Changed:
      return "ALTERADO";
    case ManifestFileState::Missing:
      return "NÃO ENCONTRADO";
  }
  // Reached only by a value outside the enumerators; without a default, a compiler can warn about
  // a new state that lacks a case.
  return "";
}

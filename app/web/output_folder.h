// The server's output folder: each book under a subfolder of its database and establishment,
// named by the establishment's CNPJ and the period; prints are written in a private staging
// folder first and moved into place when finished (also after a restart).
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

/// A print's staging folder and the output path the print writes to (one file per
/// establishment, by SplitFileName).
struct OutputStaging {
  std::string folder;
  std::string output;
};

class OutputFolder {
 public:
  /// Uses (and creates, mode 0750) `root`; books a previous server left finished in staging are
  /// moved into place, unfinished staging removed.
  explicit OutputFolder(std::string root);

  const std::string& Root() const { return root_; }
  /// A new staging folder for a print of database `databaseId`, from `from` to `to`
  /// (dd/mm/yyyy), with the CNPJ of each establishment ("EMP:EST" -> digits) and the output's
  /// extension (".pdf" or ".txt").
  OutputStaging Stage(const std::string& databaseId, const std::string& from, const std::string& to,
                      const nlohmann::json& federalIds, const std::string& extension);
  /// Moves the finished files of `staging` into place and removes it; gives their paths
  /// relative to the root.
  std::vector<std::string> Settle(const OutputStaging& staging);
  /// Removes a staging folder whose print did not finish.
  void Drop(const OutputStaging& staging) noexcept;

  /// The books of `databaseId`, newest first: [{"path", "name", "folder", "size", "modified"}].
  nlohmann::json List(const std::string& databaseId) const;
  /// The full path of the book `path` (as List gives it) of `databaseId`; nullopt for any
  /// other text.
  std::optional<std::string> Book(const std::string& databaseId, const std::string& path) const;

 private:
  std::vector<std::string> SettleFolder(const std::string& folder);
  std::string root_;
};

// The page's preview: the book of the choices drawn as PNG pages, without storing any numbering.
#pragma once

#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/options.h"

class Preview {
 public:
  /// The pages are written in `folder`.
  explicit Preview(std::string folder) : folder_(std::move(folder)) {}

  /// Draws the book of `options` as PNG pages (numbering never stored, no question asked);
  /// {"state": "done"|"empty"|"cancelled", "pages", "messages"}. Errors of the run raise.
  nlohmann::json Render(PrintOptions options);
  /// The PNG file of page `number` (from 1) of the last preview.
  std::optional<std::string> Page(int number) const;

 private:
  std::string folder_;
  mutable std::mutex mutex_;
  std::vector<std::string> files_;
};

// The page's preview: the book of the choices printed as a PDF by a print process of its own
// (numbering never stored), one per account at a time and as many accounts at once as there are
// cores, beside the server's print; each page drawn as PNG when it is first asked for.
#pragma once

#include <sys/types.h>

#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/options.h"

class Preview {
 public:
  /// The pages are written in a folder of each account under `folder`; at most `maxRuns`
  /// previews run at once.
  Preview(std::string folder, int maxRuns) : folder_(std::move(folder)), maxRuns_(maxRuns) {}
  Preview(const Preview&) = delete;
  Preview& operator=(const Preview&) = delete;
  /// Stops the previews still running.
  ~Preview();

  /// Draws the book of `options` for `owner`: {"state": "done"|"empty"|"cancelled"|"failed",
  /// "pages", "messages", "error"?}; nullopt when `owner` has a preview running or the cores are
  /// all taken.
  std::optional<nlohmann::json> Render(PrintOptions options, const std::string& owner);
  /// The PNG file of page `number` (from 1) of `owner`'s last preview, drawn now when it was not
  /// yet; nullopt for a page the preview does not have.
  std::optional<std::string> Page(const std::string& owner, int number) const;
  /// Stops every running preview (the server stops).
  void StopAll();

 private:
  bool Begin(const std::string& owner);
  void End(const std::string& owner, pid_t pid);

  std::string folder_;
  int maxRuns_;
  mutable std::mutex mutex_;
  std::set<std::string> running_;
  std::set<pid_t> processes_;
  bool stopping_ = false;
  struct Book {
    std::string pdf;
    int pages = 0;
  };
  std::map<std::string, Book> books_;
  mutable std::mutex drawMutex_;
};

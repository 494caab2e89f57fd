// The page's preview: the book of the choices laid out by a print process of its own (numbering
// never stored, preview_child.h), one per account at a time and as many accounts at once as there
// are cores, beside the server's prints. Its pages come in parts as they are laid out: the first
// shows at once, and each page is drawn as PNG when it is first asked for.
#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/options.h"

class Preview {
 public:
  /// The pages are written in a folder of each account under `folder`; at most `maxRuns`
  /// previews run at once.
  Preview(std::string folder, int maxRuns);
  Preview(const Preview&) = delete;
  Preview& operator=(const Preview&) = delete;
  /// Stops the previews still running.
  ~Preview();

  /// Starts laying out the book of `options` for `owner`; false when `owner` has a preview
  /// running or the cores are all taken.
  bool Start(PrintOptions options, const std::string& owner);
  /// `owner`'s last preview: {"state": "idle"|"running"|"done"|"empty"|"cancelled"|"failed",
  /// "pages" (those that can be shown), "laidOut", "done", "total" (establishments),
  /// "messages", "error"?}.
  nlohmann::json Status(const std::string& owner) const;
  /// Waits for the end of `owner`'s preview; its status.
  nlohmann::json Wait(const std::string& owner) const;
  /// The PNG file of page `number` (from 1) of `owner`'s last preview, drawn now when it was not
  /// yet; a page not laid out yet is waited for. nullopt for a page the preview does not have
  /// (or that has not come after a while: `coming` is then true).
  std::optional<std::string> Page(const std::string& owner, int number, bool& coming) const;
  /// Stops every running preview (the server stops).
  void StopAll();

 private:
  struct Run;
  void Follow(Run& run);

  std::string folder_;
  int maxRuns_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::map<std::string, std::unique_ptr<Run>> runs_;  // the last of each account
  bool stopping_ = false;
  mutable std::mutex drawMutex_;
};

// Drawing the preview through the print run, into PNG pages.
#include "app/web/preview.h"

#include <filesystem>

#include "app/app_error.h"
#include "app/print_command.h"
#include "app/web/print_choices.h"
#include "host/engine/host_ui.h"

nlohmann::json Preview::Render(PrintOptions options) {
  const std::filesystem::path folder = std::filesystem::path(folder_) / "previa";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    files_.clear();
  }
  options.output = (folder / "pagina.png").string();
  options.updateNumbering = false;
  options.yes = false;
  options.trace.reset();
  std::vector<std::string> messages;
  PrintHooks hooks;
  hooks.say = [&messages](const std::string& text, bool) { messages.push_back(PageWords(text)); };
  const PrintOutcome outcome = ExecutePrint(options, SilentHostUI(), hooks);
  std::lock_guard<std::mutex> lock(mutex_);
  files_ = outcome.files;
  const char* state = outcome.status == kExitPrinted     ? "done"
                      : outcome.status == kExitCancelled ? "cancelled"
                                                         : "empty";
  return {{"state", state}, {"pages", files_.size()}, {"messages", messages}};
}

std::optional<std::string> Preview::Page(int number) const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (number < 1 || static_cast<std::size_t>(number) > files_.size()) return std::nullopt;
  return files_[static_cast<std::size_t>(number) - 1];
}

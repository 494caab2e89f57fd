// The host UI in force (silent by default) and the platform's message dialog calls.
#include "host/engine/host_ui.h"

#include "host/base/run_context.h"

livro::HostUserInterface::~HostUserInterface() = default;

namespace {

/// Answers every dialog with its last button and shows nothing.
class SilentUI final : public livro::HostUserInterface {
 public:
  int MessageDlg(const std::string&, TMsgDlgType,
                 const std::vector<std::string>& captions) override {
    return captions.empty() ? 0 : static_cast<int>(captions.size()) - 1;
  }
  void ShowMessage(const std::string&) override {}
  void ShowProgress(int, int) override {}
};

// The UI installed in a run context.
struct InstalledUI {
  livro::HostUserInterface* UI = nullptr;
};

InstalledUI& Installed() {
  return livro::CurrentRunContext().Part<InstalledUI>();
}

}  // namespace

livro::HostUserInterface& SilentHostUI() {
  static SilentUI silent;  // holds nothing
  return silent;
}

livro::HostUserInterface& HostUI() {
  livro::HostUserInterface* ui = Installed().UI;
  return ui != nullptr ? *ui : SilentHostUI();
}

void SetHostUI(livro::HostUserInterface* ui) {
  Installed().UI = ui;
}

int kMessageDlg(const std::string& text, TMsgDlgType type, const std::vector<std::string>& captions,
                int /*helpContext*/, int /*defaultButton*/, int /*cancelButton*/) {
  return HostUI().MessageDlg(text, type, captions);
}

void ShowMessage(const std::string& text) {
  HostUI().ShowMessage(text);
}

// The host UI in force (silent by default) and the platform's message dialog calls.
#include "host/engine/host_ui.h"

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

SilentUI gSilentUI;
livro::HostUserInterface* gUI = nullptr;

}  // namespace

livro::HostUserInterface& SilentHostUI() {
  return gSilentUI;
}

livro::HostUserInterface& HostUI() {
  return gUI != nullptr ? *gUI : gSilentUI;
}

void SetHostUI(livro::HostUserInterface* ui) {
  gUI = ui;
}

int kMessageDlg(const std::string& text, TMsgDlgType type, const std::vector<std::string>& captions,
                int /*helpContext*/, int /*defaultButton*/, int /*cancelButton*/) {
  return HostUI().MessageDlg(text, type, captions);
}

void ShowMessage(const std::string& text) {
  HostUI().ShowMessage(text);
}

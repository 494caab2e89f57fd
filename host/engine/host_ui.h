// What the engine and the module ask of the host application's user interface.
#pragma once

#include <string>
#include <vector>

/// TMsgDlgType of the platform.
enum TMsgDlgType { mtWarning = 0, mtError = 1, mtInformation = 2, mtConfirmation = 3, mtCustom = 4 };

namespace livro {

class HostUserInterface {
 public:
  virtual ~HostUserInterface();
  /// Index of the pressed button among `captions`.
  virtual int MessageDlg(const std::string& text, TMsgDlgType type,
                         const std::vector<std::string>& captions) = 0;
  virtual void ShowMessage(const std::string& text) = 0;
  virtual void ShowProgress(int done, int total) = 0;
};

}  // namespace livro

/// The UI in force in the run context bound to the calling thread; by default a silent one that
/// answers every dialog with its last button.
livro::HostUserInterface& HostUI();
/// The UI that answers every dialog with its last button and shows nothing.
livro::HostUserInterface& SilentHostUI();
/// Installs a UI (not owned) in the calling thread's run context; nullptr restores the default.
void SetHostUI(livro::HostUserInterface* ui);

/// The platform's message dialog: returns the index of the pressed button.
int kMessageDlg(const std::string& text, TMsgDlgType type, const std::vector<std::string>& captions,
                int helpContext, int defaultButton, int cancelButton);
void ShowMessage(const std::string& text);

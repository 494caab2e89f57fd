// What the engine and the module ask of the host application's user interface.
#pragma once

#include <string>
#include <vector>

/// TMsgDlgType of the platform.
enum TMsgDlgType { mtWarning = 0, mtError = 1, mtInformation = 2, mtConfirmation = 3, mtCustom = 4 };

class TkHostUI {
 public:
  virtual ~TkHostUI();
  /// Index of the pressed button among `captions`.
  virtual int MessageDlg(const std::string& text, TMsgDlgType type,
                         const std::vector<std::string>& captions) = 0;
  virtual void ShowMessage(const std::string& text) = 0;
  virtual void ShowProgress(int done, int total) = 0;
};

/// The UI in force in the run context bound to the calling thread; by default a silent one that
/// answers every dialog with its last button.
TkHostUI& HostUI();
/// The UI that answers every dialog with its last button and shows nothing.
TkHostUI& SilentHostUI();
/// Installs a UI (not owned) in the calling thread's run context; nullptr restores the default.
void SetHostUI(TkHostUI* ui);

/// The platform's message dialog: returns the index of the pressed button.
int kMessageDlg(const std::string& text, TMsgDlgType type, const std::vector<std::string>& captions,
                int helpContext, int defaultButton, int cancelButton);
void ShowMessage(const std::string& text);

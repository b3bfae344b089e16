// What the program shows a person. Windows implements it with dialogs and message boxes
// from the resources; the POSIX build with a console that writes to standard output and
// standard error. The layers below never see a window handle.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/message_box.h"

namespace nv::ui {

class UserInterface {
 public:
  virtual ~UserInterface() = default;

  // A modal message box with text textId and caption 1 from the string table.
  virtual void ShowMessage(void* owner, std::uint32_t textId, platform::MessageIcon icon) = 0;

  // Shows the command-line help until it is closed; closing it goes through
  // HandleDialogCommand, so exitCode may change.
  virtual void RunHelpDialog(int& exitCode) = 0;
};

// The front end of this build. instance is the module instance handle on Windows.
[[nodiscard]] std::unique_ptr<UserInterface> CreateUserInterface(void* instance);

}  // namespace nv::ui

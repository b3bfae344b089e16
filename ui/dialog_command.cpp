/*
 * Turns a dialog command id into the action it asks for; Cancel and Close also store
 * kCancelledResult in exitCode, other commands leave it untouched.
 */
#include "ui/dialog_command.h"

namespace nv::ui {

DialogAction HandleDialogCommand(int& exitCode, unsigned commandId) {
  switch (commandId) {
    case kCommandCancel:
    case kCommandClose:
      exitCode = kCancelledResult;
      return DialogAction::EndDialog;
    case kCommandInstall:
      return DialogAction::Install;
    case kCommandExtract:
      return DialogAction::Extract;
    default:
      return DialogAction::None;
  }
}

}  // namespace nv::ui

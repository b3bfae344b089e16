// Start-up, mode selection and clean-up.
#include "app/setup_app.h"

#include "app/run_modes.h"
#include "platform/system.h"

namespace nv::app {

int RunSetup(SetupApp& app, ui::UserInterface& ui, std::span<const std::u16string> arguments) {
  app.exitCode = 1;
  const std::u16string language = DetectUiLanguage();
  // 0x64: shut down after most other applications, so an installation in progress is not
  // cut short by a log-off before the programs it depends on.
  platform::SetShutdownLevel(0x64);
  // The main dialog's description box is a rich edit control. Loaded from the system
  // folder only; a failure shows up later as a main dialog that cannot be created.
  const platform::UniqueLibrary richEdit = platform::LoadSystemLibrary(u"riched32.dll");
  ParseCommandLine(app, arguments);

  if (app.helpMode) {
    ui.RunHelpDialog(app.exitCode);
    return 1;  // whatever closed the dialog
  }
  return RunPackageModes(app, ui, language);
}

}  // namespace nv::app

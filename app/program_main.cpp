// The program: the one application object and the entry.
#include <vector>

#include "app/setup_app.h"
#include "platform/entry.h"
#include "platform/system.h"

namespace {
nv::app::SetupApp theApp;
}

int nv::platform::ProgramMain(void* instance) {
  // Before any library is loaded: never from the program's folder or the current one, which
  // for a downloaded package is a folder others can write to.
  RestrictLibrarySearch();
  theApp.instance = instance;
  const std::vector<std::u16string> arguments = ProgramArguments();
  const auto ui = nv::ui::CreateUserInterface(instance);
  return nv::app::RunSetup(theApp, *ui, arguments);
}

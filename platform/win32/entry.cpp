// The GUI entry of the Windows program.
#include <windows.h>

#include "platform/entry.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int) {
  return nv::platform::ProgramMain(instance);
}

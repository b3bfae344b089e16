// A decoy riched32.dll for the start-up defence tests: planted beside the setup program, it
// writes the file NV_DECOY_MARKER names as soon as any process loads it.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    wchar_t marker[1024];
    const DWORD n = ::GetEnvironmentVariableW(L"NV_DECOY_MARKER", marker, 1024);
    if (n > 0 && n < 1024) {
      HANDLE f = ::CreateFileW(marker, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
      if (f != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        ::WriteFile(f, "decoy riched32.dll loaded\n", 26, &written, nullptr);
        ::CloseHandle(f);
      }
    }
  }
  return TRUE;
}

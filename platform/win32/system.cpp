// The process on Windows: module path, command line, system locale, library loading.
#include "platform/system.h"

#include <windows.h>
#include <shellapi.h>

#include "platform/win32/wide.h"

namespace nv::platform {

std::u16string ModulePath() {
  // Grow the buffer until the whole path fits; the caller decides whether it is too long.
  std::wstring buffer(MAX_PATH + 2, L'\0');
  for (;;) {
    const DWORD n = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return {};
    if (n < buffer.size() - 1) return win32::U(buffer.c_str(), n);
    if (buffer.size() > 32768) return {};
    buffer.resize(buffer.size() * 2);
  }
}

std::vector<std::u16string> ProgramArguments() {
  // The whole command line, split by the shell's rules, without its first element: splitting
  // only the tail would treat the first argument by the program-name rules, which keep
  // quotes inside it (/extract:"C:\My Folder").
  std::vector<std::u16string> args;
  int count = 0;
  LPWSTR* argv = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (!argv) return args;
  for (int i = 1; i < count; ++i) args.push_back(win32::U(argv[i]));
  ::LocalFree(argv);
  return args;
}

std::u16string SystemLanguageName() {
  wchar_t name[256] = {};
  if (::GetLocaleInfoW(LOCALE_SYSTEM_DEFAULT, LOCALE_SENGLANGUAGE, name, 255) == 0) return {};
  return win32::U(name);
}

void RestrictLibrarySearch() {
  // Present from Windows 8 (and Windows 7 with KB2533623); looked up so that an older
  // system still starts.
  using SetDirs = BOOL(WINAPI*)(DWORD);
  HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
  auto fn = kernel ? reinterpret_cast<SetDirs>(reinterpret_cast<void*>(::GetProcAddress(kernel, "SetDefaultDllDirectories")))
                   : nullptr;
  if (fn) fn(LOAD_LIBRARY_SEARCH_SYSTEM32);
  ::SetDllDirectoryW(L"");  // drops the current directory from the search too
}

void SetShutdownLevel(std::uint32_t level) { ::SetProcessShutdownParameters(level, 0); }

void FreeLibraryHandle(void* library) { ::FreeLibrary(static_cast<HMODULE>(library)); }

UniqueLibrary LoadSystemLibrary(const char16_t* name) {
  HMODULE h = ::LoadLibraryExW(win32::W(name), nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (!h && ::GetLastError() == ERROR_INVALID_PARAMETER) {
    // Systems without the search flags: build the system-folder path by hand.
    wchar_t dir[MAX_PATH + 1];
    const UINT n = ::GetSystemDirectoryW(dir, MAX_PATH);
    if (n > 0 && n < MAX_PATH) {
      std::wstring path(dir, n);
      path += L'\\';
      path += win32::W(name);
      h = ::LoadLibraryW(path.c_str());
    }
  }
  return UniqueLibrary(h);
}

}  // namespace nv::platform

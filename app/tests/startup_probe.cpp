// A helper of the start-up defence tests. Run under any other name than startup_probe it is
// a decoy: it writes the file NV_DECOY_MARKER names and ends with 99. Under its own name:
//   startup_probe load NAME        LoadLibraryW(NAME) the ordinary way; 0 when it loaded
//   startup_probe run COMMANDLINE  CreateProcessW without an application name, as a program
//                                  that does not quote its command line would; the child's
//                                  exit code, 255 when it did not start
// The two ways in are the ones the setup program must not take: they show that the decoys
// the tests plant would be found.
#ifdef _WIN32
#include <windows.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int Decoy() {
  if (const char* marker = std::getenv("NV_DECOY_MARKER")) {
    if (std::FILE* f = std::fopen(marker, "ab")) {
      std::fputs("decoy program ran\n", f);
      std::fclose(f);
    }
  }
  return 99;
}

bool CalledAsProbe(const char* argv0) {
  std::string name = argv0;
  const auto slash = name.find_last_of("\\/");
  if (slash != std::string::npos) name.erase(0, slash + 1);
  for (char& c : name) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return name == "startup_probe" || name == "startup_probe.exe";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 1 || !CalledAsProbe(argv[0])) return Decoy();
  if (argc != 3) return 64;
#ifdef _WIN32
  const std::string mode = argv[1];
  const int size = ::MultiByteToWideChar(CP_ACP, 0, argv[2], -1, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  ::MultiByteToWideChar(CP_ACP, 0, argv[2], -1, wide.data(), size);
  if (mode == "load") return ::LoadLibraryW(wide.c_str()) ? 0 : 1;
  if (mode == "run") {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!::CreateProcessW(nullptr, wide.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
      return 255;
    ::CloseHandle(info.hThread);
    ::WaitForSingleObject(info.hProcess, INFINITE);
    DWORD code = 255;
    ::GetExitCodeProcess(info.hProcess, &code);
    ::CloseHandle(info.hProcess);
    return static_cast<int>(code);
  }
#endif
  return 64;
}

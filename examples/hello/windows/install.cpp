// The installation program of the Windows package. The setup program starts it in its
// temporary folder with "/log install.log", then its own arguments mapped through the
// package (/silent arrives as /quiet). It copies readme.txt to %HELLO_INSTALL_DIR% (default
// %LOCALAPPDATA%\NorvaleHello), writes a log of what it got there, and ends with 3010,
// "done, restart needed", which the package maps to 0.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

namespace fs = std::filesystem;

int wmain(int argc, wchar_t** argv) {
  std::wstring log = L"install.log";
  bool quiet = false;
  for (int i = 1; i < argc; ++i) {
    const std::wstring arg = argv[i];
    if (arg == L"/log" && i + 1 < argc) log = argv[++i];
    else if (arg == L"/quiet") quiet = true;
  }
  fs::path target;
  if (const wchar_t* dir = _wgetenv(L"HELLO_INSTALL_DIR"); dir && *dir) target = dir;
  else if (const wchar_t* local = _wgetenv(L"LOCALAPPDATA"); local && *local) target = fs::path(local) / L"NorvaleHello";
  else return 1;

  std::error_code ec;
  fs::create_directories(target, ec);
  fs::copy_file(L"readme.txt", target / L"readme.txt", fs::copy_options::overwrite_existing, ec);
  if (ec) return 1;
  std::ofstream out(target / fs::path(log).filename(), std::ios::binary);
  std::ifstream config(L"hello.ini", std::ios::binary);
  out << "installed by: windows/install.exe\n"
      << "working folder: " << fs::current_path(ec).string() << "\n"
      << "quiet: " << (quiet ? "yes" : "no") << "\n"
      << "configuration (hello.ini, staged in plain form):\n";
  for (std::string line; std::getline(config, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out << "  " << line << "\n";
  }
  if (!out) return 1;
  if (!quiet) std::wcout << L"Hello Example installed in " << target.wstring() << L"\n";
  return 3010;
}

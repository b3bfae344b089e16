// Package contents benchmark (Windows, a display needed): builds packages of growing entry
// counts up to the 65,535 entries a package can hold, then times reading the archive's
// directory, opening the real contents dialog on it (columns and rows) and its first paint.
// Medians of the rounds; the last column is the time from the archive to a painted list.
//
//   contents_bench [--rounds R] [--dir D]
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "archive/package_archive.h"
#include "resources/dialog_ids.h"
#include "resources/resource_ids.h"
#include "tools/pack/zip_writer.h"
#include "ui/win32/contents_dialog.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Writes stored entries so that building the package costs little and the timings measure only the
// directory and the dialog.
bool WritePackage(const fs::path& path, std::uint32_t entries) {
  nv::pack::FileSink sink;
  if (!sink.Open(path)) return false;
  nv::pack::ZipWriter zip(sink);
  for (std::uint32_t i = 0; i < entries; ++i) {
    nv::pack::ZipEntryOptions options;
    char name[64];
    // Entry 12345 becomes "folder012/file012345.dat", so each folder holds 1000 files.
    std::snprintf(name, sizeof name, "folder%03u/file%06u.dat", i / 1000, i);
    options.name = name;
    options.method = nv::pack::kStored;
    // Months cycle 1 to 12 and days 1 to 28, so every date field is valid while rows still differ.
    options.dosDate = static_cast<std::uint16_t>((44 << 9) | (1 + i % 12) << 5 | (1 + i % 28));
    // Hours, minutes and the two-second field cycle in their ranges, giving the list varied times
    // to sort and show.
    options.dosTime = static_cast<std::uint16_t>((i % 24) << 11 | (i % 60) << 5 | (i % 30));
    // Contents of 0 to 6 bytes give varied sizes, including empty entries.
    const std::string data(i % 7, 'x');
    if (!zip.Add(options, std::string_view(data))) {
      std::fprintf(stderr, "pack: %s\n", zip.error().c_str());
      return false;
    }
  }
  // Both must succeed: Finish writes the directory and Close flushes it to disk.
  return zip.Finish() && sink.Close();
}

struct Timing {
  double open = 0;   // the archive's directory
  double init = 0;   // dialog creation: columns and rows
  double paint = 0;  // showing it and its first paint
};

// Measures three spans on one fresh archive object: opening the archive, creating the dialog, and
// showing and painting it.
bool OpenOnce(const fs::path& path, Timing* timing) {
  const auto t0 = Clock::now();
  nv::archive::PackageArchive archive;
  if (archive.Open(path.u16string()) != nv::archive::ARC_OK) return false;
  const auto t1 = Clock::now();
  int exitCode = 0;
  nv::ui::win32::ContentsDialogState state{archive, exitCode};
  // The dialog procedure's initialisation runs before CreateDialogParamW returns, so t2 - t1
  // covers building the columns and rows.
  HWND dialog = ::CreateDialogParamW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_CONTENTS), nullptr,
                                     nv::ui::win32::ContentsDialogProc, reinterpret_cast<LPARAM>(&state));
  if (!dialog) return false;
  const auto t2 = Clock::now();
  ::ShowWindow(dialog, SW_SHOW);
  ::UpdateWindow(dialog);
  MSG message;
  while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&message);
  const auto t3 = Clock::now();
  const LRESULT rows = ::SendDlgItemMessageW(dialog, IDC_CONTENTS_LIST, 0x1004 /* LVM_GETITEMCOUNT */, 0, 0);
  ::DestroyWindow(dialog);
  // A list with fewer rows than entries would time an incomplete dialog, so the run fails instead.
  if (rows != static_cast<LRESULT>(archive.EntryCount())) {
    std::fprintf(stderr, "the list holds %ld rows for %u entries\n", static_cast<long>(rows), archive.EntryCount());
    return false;
  }
  *timing = {Milliseconds(t1 - t0), Milliseconds(t2 - t1), Milliseconds(t3 - t2)};
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 3;
  fs::path dir = fs::temp_directory_path() / "nv_contents_bench";
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) {
      // A missing or non-numeric count becomes 0 from atoi and is raised to one round.
      rounds = std::max(1, std::atoi(argv[++i]));
    } else if (std::strcmp(argv[i], "--dir") == 0 && i + 1 < argc) {
      dir = argv[++i];
    } else {
      std::fputs("usage: contents_bench [--rounds R] [--dir D]\n", stderr);
      // Any unknown or incomplete argument stops the run before anything is written.
      return 64;
    }
  }
  // comctl32 must load before any dialog is created; if it cannot, the run ends with 1.
  if (!::LoadLibraryW(L"comctl32.dll")) return 1;
  std::error_code error;
  fs::create_directories(dir, error);
  std::printf("%8s %12s %10s %10s %10s\n", "entries", "archive ms", "dialog ms", "paint ms", "total ms");
  // Counts grow by doubling up to 65,535, the largest number ZipWriter accepts.
  for (const std::uint32_t entries : {8191u, 16383u, 32767u, 65535u}) {
    const fs::path path = dir / ("contents_" + std::to_string(entries) + ".zip");
    if (!WritePackage(path, entries)) return 1;
    std::vector<Timing> runs;
    for (int r = 0; r < rounds; ++r) {
      Timing t;
      if (!OpenOnce(path, &t)) return 1;
      runs.push_back(t);
    }
    // Medians of the rounds.
    const auto median = [&runs](double Timing::*field) {
      std::vector<double> v;
      for (const Timing& t : runs) v.push_back(t.*field);
      std::sort(v.begin(), v.end());
      // Takes the middle value: index 1 of 3 rounds, and the upper middle, index 2, for 4.
      return v[v.size() / 2];
    };
    const double open = median(&Timing::open), init = median(&Timing::init), paint = median(&Timing::paint);
    std::printf("%8u %12.1f %10.1f %10.1f %10.1f\n", entries, open, init, paint, open + init + paint);
    std::fflush(stdout);
    // Each package is deleted after its row is printed, so only one is on disk at a time.
    fs::remove(path, error);
  }
  fs::remove(dir, error);
  return 0;
}

// The install and extract driver: from the disk-space check to the clean-up.
#pragma once

#include <cstdint>
#include <string>

#include "archive/package_archive.h"
#include "package/package_definition.h"
#include "ui/user_interface.h"

namespace nv::install {

// What one RunPackage call works with.
struct DriverContext {
  const archive::PackageArchive& archive;  // the program's own file, open
  const package::PackageDefinition& package;
  ui::UserInterface& ui;
  // The process's whole command line (platform::WholeCommandLine()); its arguments after
  // the program's name reach the installation program.
  std::u16string commandLine;
  // The pause after the progress bar reaches 100 and the one before the temporary folder
  // is deleted (the installation program's own helpers may still be ending).
  std::uint32_t pauseMilliseconds = 2000;
  // Wait slice while the installation program runs; messages are dispatched between slices.
  std::uint32_t waitSliceMilliseconds = 100;
};

// Installs (install true) or extracts the package.
//   owner:  the main dialog, or null from the entry function; owner of the progress dialog
//           and of the messages; hidden while the installation program runs and destroyed
//           at the end of an interactive installation or a failed interactive extraction.
//   folder: extraction only: the folder to extract to, used as given (null: the person
//           picks one).
//   silent: no window, no message, and the owner is left alone.
// Returns 0 when refused or failed, 1 when an extraction completed, and for an installation
// the installation program's exit code translated by the package's return-code map. An
// installation program that cannot be started gives the platform's error code of the
// start attempt, translated the same way. The current directory is the same afterwards.
[[nodiscard]] int RunPackage(DriverContext& context, void* owner, const std::u16string* folder, bool install,
                             bool silent);

// Message 1003 with its three "%lu" placeholders filled, in this order, with required,
// available and required minus available, each as the full unsigned 64-bit number.
[[nodiscard]] std::u16string FormatDiskSpaceText(std::u16string text, std::uint64_t required,
                                                 std::uint64_t available);

// The progress callback of the extraction: userData is the ui::ProgressDisplay to advance,
// or null. Sets the bar to index / total * 100, cut toward zero. Always true: go on.
bool ExtractProgress(void* userData, const archive::ExtractProgressInfo* info);

}  // namespace nv::install
